// Detached Ed25519 signatures of files, and the base64 text that carries keys.
//
// A signature is the raw 64-byte Ed25519 signature of a file's exact bytes (no hashing or
// framing of ours before it); a key travels as base64 of its raw 32 bytes (the private key's
// seed, or the public key). OpenSSL's EVP_DigestSign / EVP_DigestVerify do the work.
//
// All functions are pure and thread-safe; they never throw and report failure through their
// result.
#pragma once

#include <string>
#include <string_view>

namespace eng {

// Standard base64 with "=" padding.
std::string base64Encode(std::string_view bytes);
// Decodes standard base64; blanks and line breaks around and inside are ignored. False (out
// emptied) on any other character or a wrong length.
bool base64Decode(std::string_view text, std::string& out);

// Why a verification failed (Ok when it passed).
enum class SignatureCheck {
  Ok,            // the signature is the key's signature of the bytes
  BadKey,        // the public key text is not base64 of 32 bytes
  BadSignature,  // the signature is not 64 bytes, or does not match the bytes and the key
};
const char* toString(SignatureCheck check);

// Checks a detached signature of `message` against the base64 public key.
SignatureCheck ed25519Verify(std::string_view publicKeyBase64, std::string_view message,
                             std::string_view signature);

// A new key pair: raw 32-byte private seed and public key. False when the random source failed.
bool ed25519GenerateKey(std::string& privateSeed, std::string& publicKey);
// The public key of a raw 32-byte private seed. False when the seed is not 32 bytes.
bool ed25519PublicKey(std::string_view privateSeed, std::string& publicKey);
// Signs `message` with a raw 32-byte private seed; `signature` gets the raw 64 bytes.
bool ed25519Sign(std::string_view privateSeed, std::string_view message, std::string& signature);

}  // namespace eng
