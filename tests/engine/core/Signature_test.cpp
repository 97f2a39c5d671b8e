/*
 * Checks the base64 helpers and the Ed25519 functions, first against a published test vector and
 * then with a fresh key whose message, signature and key are altered one at a time. Seeds, public
 * keys and signatures are raw bytes held in strings, while ed25519Verify takes its key as base64
 * text. Its result tells a key that cannot be used from a signature that does not match.
 */
#include "engine/core/Signature.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string FromHex(std::string_view hex) {
  std::string out;
  // Takes two digits at a time, so "9d61" gives the bytes 9D and 61. A single digit left at the
  // end is dropped, and text that is not hex makes stoi throw.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += char(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return out;
}

// The first known-answer vector of the Ed25519 definition (an empty message).
const std::string kSeed =
    FromHex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
const std::string kPublic =
    FromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
const std::string kSignature = FromHex(
    "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9"
    "b46bd25bf5f0595bbe24655141438e7a100b");

TEST(Base64, RoundTripsEveryLengthAndRejectsGarbage) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  // One, two and three bytes give two, one and no padding signs. The bytes FF 00 10 split into the
  // six-bit values 63, 48, 0 and 16, which are '/', 'w', 'A' and 'Q'.
  for (const Case& c : {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"},
                        Case{"foob", "Zm9vYg=="}, Case{std::string("\xff\x00\x10", 3), "/wAQ"}}) {
    EXPECT_EQ(eng::base64Encode(c.bytes), c.text);
    std::string back;
    ASSERT_TRUE(eng::base64Decode(c.text, back)) << c.text;
    EXPECT_EQ(back, c.bytes);
  }
  std::string out;
  // Blanks and line breaks are skipped, as in a key or signature stored as a text file.
  EXPECT_TRUE(eng::base64Decode(" Zm9v\nYg==\n", out));
  EXPECT_EQ(out, "foob");
  // In order: a length that is no multiple of four, a foreign character, data after the padding,
  // too much padding and too little. The output still holds "foob" at first, so finding it empty
  // shows that a failure clears it.
  for (const char* bad : {"Zm9", "Zm9v!", "Zg==Zg==", "Z===", "Zm9vYg="}) {
    EXPECT_FALSE(eng::base64Decode(bad, out)) << bad;
    EXPECT_TRUE(out.empty());
  }
}

TEST(Ed25519, KnownAnswerSignsAndVerifies) {
  std::string pub, sig;
  ASSERT_TRUE(eng::ed25519PublicKey(kSeed, pub));
  EXPECT_EQ(pub, kPublic);
  ASSERT_TRUE(eng::ed25519Sign(kSeed, "", sig));
  EXPECT_EQ(sig, kSignature);
  EXPECT_EQ(eng::ed25519Verify(eng::base64Encode(kPublic), "", kSignature),
            eng::SignatureCheck::Ok);
}

TEST(Ed25519, TamperedBytesSignatureOrKeyFail) {
  std::string seed, pub, sig;
  ASSERT_TRUE(eng::ed25519GenerateKey(seed, pub));
  const std::string message = R"({"VersionList":{"1000002":{"PatchVersion":1000002}}})";
  ASSERT_TRUE(eng::ed25519Sign(seed, message, sig));
  const std::string key = eng::base64Encode(pub);
  EXPECT_EQ(eng::ed25519Verify(key, message, sig), eng::SignatureCheck::Ok);

  std::string changed = message;
  // Index 30 is the 't' in PatchVersion, so one byte differs and the length stays the same.
  changed[30] = '3';
  EXPECT_EQ(eng::ed25519Verify(key, changed, sig), eng::SignatureCheck::BadSignature);
  EXPECT_EQ(eng::ed25519Verify(key, message + "\n", sig), eng::SignatureCheck::BadSignature);
  std::string flipped = sig;
  flipped[5] = char(flipped[5] ^ 1);
  EXPECT_EQ(eng::ed25519Verify(key, message, flipped), eng::SignatureCheck::BadSignature);
  // A signature of the wrong length counts as a bad signature, while a key of the wrong length is
  // reported as a bad key below.
  EXPECT_EQ(eng::ed25519Verify(key, message, sig.substr(0, 63)), eng::SignatureCheck::BadSignature);
  EXPECT_EQ(eng::ed25519Verify(key, message, ""), eng::SignatureCheck::BadSignature);
  // Another key, a key of the wrong length, text that is no base64.
  EXPECT_EQ(eng::ed25519Verify(eng::base64Encode(kPublic), message, sig),
            eng::SignatureCheck::BadSignature);
  EXPECT_EQ(eng::ed25519Verify(eng::base64Encode(pub.substr(0, 31)), message, sig),
            eng::SignatureCheck::BadKey);
  EXPECT_EQ(eng::ed25519Verify("not base64!", message, sig), eng::SignatureCheck::BadKey);
  // A seed of 31 bytes is refused instead of being filled up.
  EXPECT_FALSE(eng::ed25519Sign(seed.substr(1), message, sig));
}

}  // namespace
