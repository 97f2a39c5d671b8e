/*
 * Converts between bytes and base64, and runs Ed25519 key and signature operations through
 * OpenSSL's EVP interface. Verification takes its key as base64 and decodes it first, while
 * signing and key derivation take the raw seed. Key generation draws a seed and passes it to the
 * same derivation that callers can use directly. Results are built in local buffers and handed
 * over only on success, except in base64Decode(), which clears its output first.
 */
#include "engine/core/Signature.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdint>
#include <memory>

namespace eng {

namespace {

constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kSignatureBytes = 64;

// With these deleters the OpenSSL objects are released on every early return below.
struct PkeyDeleter {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxDeleter {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyDeleter>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxDeleter>;

const unsigned char* bytesOf(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// Inverse of kAlphabet in base64Encode(): the position of the digit, or -1 for any other
// character, "=" included.
int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The uint8_t step stops a negative char from sign-extending over the neighbouring bytes.
    const uint32_t v = (uint32_t(uint8_t(bytes[i])) << 16) |
                       (uint32_t(uint8_t(bytes[i + 1])) << 8) | uint32_t(uint8_t(bytes[i + 2]));
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  // One byte left fills two digits, the second padded with zero bits: "M" (0x4D) gives 19 and 16,
  // so "TQ==". Two bytes left fill three digits: "Ma" gives "TWE=".
  if (rest == 1) {
    const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    const uint32_t v = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

bool base64Decode(std::string_view text, std::string& out) {
  out.clear();
  std::string digits;
  digits.reserve(text.size());
  std::size_t padding = 0;
  for (char c : text) {
    if (isBlank(c)) continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    if (padding > 0 || base64Value(c) < 0) return false;  // data after padding, or garbage
    digits += c;
  }
  // Padding is required, not optional: "TQ==" passes with 2 + 2 characters, while "TQ" fails.
  // Empty or all-blank text passes and decodes to no bytes.
  if ((digits.size() + padding) % 4 != 0 || padding > 2) return false;
  if (digits.size() % 4 == 1) return false;
  uint32_t acc = 0;
  int bits = 0;
  for (char c : digits) {
    // Only the low `bits` bits of acc are still pending; older ones drift up and drop off the top,
    // which is well defined for an unsigned type. For "TQ==", 19 and 16 make 12 bits: the upper 8
    // give 0x4D and the last 4 are left unused.
    acc = (acc << 6) | uint32_t(base64Value(c));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += char((acc >> bits) & 0xFF);
    }
  }
  return true;
}

const char* toString(SignatureCheck check) {
  switch (check) {
    case SignatureCheck::Ok:
      return "valid";
    case SignatureCheck::BadKey:
      return "the public key is not base64 of 32 bytes";
    case SignatureCheck::BadSignature:
      return "the signature does not match";
  }
  return "unknown";
}

// The key is judged before the signature, so a call with both wrong reports BadKey.
SignatureCheck ed25519Verify(std::string_view publicKeyBase64, std::string_view message,
                             std::string_view signature) {
  std::string key;
  if (!base64Decode(publicKeyBase64, key) || key.size() != kKeyBytes) {
    return SignatureCheck::BadKey;
  }
  PkeyPtr pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytesOf(key), key.size()));
  if (!pkey) return SignatureCheck::BadKey;
  if (signature.size() != kSignatureBytes) return SignatureCheck::BadSignature;
  MdCtxPtr ctx(EVP_MD_CTX_new());
  // No digest is named because Ed25519 does its own hashing and EVP expects null here. A failed
  // setup also counts as BadSignature, so an internal error can't come out as Ok.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) {
    return SignatureCheck::BadSignature;
  }
  const int rc = EVP_DigestVerify(ctx.get(), bytesOf(signature), signature.size(), bytesOf(message),
                                  message.size());
  // Only 1 means a match; 0 and negative values are a mismatch or an error.
  return rc == 1 ? SignatureCheck::Ok : SignatureCheck::BadSignature;
}

bool ed25519GenerateKey(std::string& privateSeed, std::string& publicKey) {
  std::string seed(kKeyBytes, '\0');
  if (RAND_priv_bytes(reinterpret_cast<unsigned char*>(seed.data()), int(seed.size())) != 1) {
    return false;
  }
  // publicKey is written only when derivation succeeds and privateSeed after that, so a failure
  // leaves both arguments as they were.
  if (!ed25519PublicKey(seed, publicKey)) return false;
  privateSeed = std::move(seed);
  return true;
}

bool ed25519PublicKey(std::string_view privateSeed, std::string& publicKey) {
  if (privateSeed.size() != kKeyBytes) return false;
  PkeyPtr pkey(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, bytesOf(privateSeed),
                                            privateSeed.size()));
  if (!pkey) return false;
  // Goes in as the buffer's capacity and comes back as the number of bytes written, hence the
  // second check below.
  std::size_t len = kKeyBytes;
  std::string out(kKeyBytes, '\0');
  if (EVP_PKEY_get_raw_public_key(pkey.get(), reinterpret_cast<unsigned char*>(out.data()), &len) !=
          1 ||
      len != kKeyBytes) {
    return false;
  }
  publicKey = std::move(out);
  return true;
}

// Ed25519 signing uses no random input: the same seed and message give the same signature each
// time. On failure `signature` keeps its old content.
bool ed25519Sign(std::string_view privateSeed, std::string_view message, std::string& signature) {
  if (privateSeed.size() != kKeyBytes) return false;
  PkeyPtr pkey(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, bytesOf(privateSeed),
                                            privateSeed.size()));
  if (!pkey) return false;
  MdCtxPtr ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) {
    return false;
  }
  std::size_t len = kSignatureBytes;
  std::string out(kSignatureBytes, '\0');
  // The message goes in as a whole in one call, since EVP offers no update steps for plain
  // Ed25519.
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len,
                     bytesOf(message), message.size()) != 1 ||
      len != kSignatureBytes) {
    return false;
  }
  signature = std::move(out);
  return true;
}

}  // namespace eng
