// zelan-sign: Ed25519 keys and detached signatures for the files the self-updater checks.
//
//   zelan-sign keygen <private-key-file>
//       Makes a new key pair, writes the private key (base64 of its raw 32-byte seed, mode 0600;
//       an existing file is never overwritten) and prints the public key (base64 of its raw 32
//       bytes) on standard output: the value of the setting UpdatePublicKey.
//   zelan-sign public-key <private-key-file>
//       Prints the public key of a private key file.
//   zelan-sign sign <private-key-file> <file>...
//       Writes "<file>.sig" beside every file: the raw 64-byte signature of its exact bytes.
//   zelan-sign verify <public-key-base64> <file> [<signature-file>]
//       Checks "<file>.sig" (or the given signature file); exit code 0 when it is valid.
//
// Exit codes: 0 done, 1 a signature did not verify, 2 wrong usage or an unreadable or unwritable
// file. The private key is never printed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Files.h"
#include "engine/core/Signature.h"
#include "engine/core/Strings.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: zelan-sign keygen <private-key-file>\n"
               "       zelan-sign public-key <private-key-file>\n"
               "       zelan-sign sign <private-key-file> <file>...\n"
               "       zelan-sign verify <public-key-base64> <file> [<signature-file>]\n");
  return 2;
}

bool ReadPrivateKey(const std::string& Path, std::string& Seed) {
  std::string Text;
  if (!eng::files::readBytes(Path, Text)) {
    std::fprintf(stderr, "zelan-sign: cannot read the private key %s\n", Path.c_str());
    return false;
  }
  if (!eng::base64Decode(Text, Seed) || Seed.size() != 32) {
    std::fprintf(stderr, "zelan-sign: %s is not a private key (base64 of 32 bytes)\n",
                 Path.c_str());
    return false;
  }
  return true;
}

// Creates the key file with mode 0600; fails when it exists.
bool WritePrivateKey(const std::string& Path, const std::string& Text) {
  const int Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (Fd < 0) {
    std::fprintf(stderr, "zelan-sign: cannot create %s (it must not exist yet)\n", Path.c_str());
    return false;
  }
  std::size_t Done = 0;
  bool bOk = true;
  while (Done < Text.size()) {
    const ssize_t N = ::write(Fd, Text.data() + Done, Text.size() - Done);
    if (N <= 0) {
      bOk = false;
      break;
    }
    Done += static_cast<std::size_t>(N);
  }
  if (::fsync(Fd) != 0) bOk = false;
  if (::close(Fd) != 0) bOk = false;
  if (!bOk) {
    ::unlink(Path.c_str());
    std::fprintf(stderr, "zelan-sign: cannot write %s\n", Path.c_str());
  }
  return bOk;
}

int KeyGen(const std::string& Path) {
  std::string Seed, Public;
  if (!eng::ed25519GenerateKey(Seed, Public)) {
    std::fprintf(stderr, "zelan-sign: no key could be made\n");
    return 2;
  }
  if (!WritePrivateKey(Path, eng::base64Encode(Seed) + "\n")) return 2;
  std::printf("%s\n", eng::base64Encode(Public).c_str());
  return 0;
}

int PublicKey(const std::string& Path) {
  std::string Seed, Public;
  if (!ReadPrivateKey(Path, Seed) || !eng::ed25519PublicKey(Seed, Public)) return 2;
  std::printf("%s\n", eng::base64Encode(Public).c_str());
  return 0;
}

int Sign(const std::string& KeyPath, const std::vector<std::string>& Files) {
  std::string Seed;
  if (!ReadPrivateKey(KeyPath, Seed)) return 2;
  for (const std::string& File : Files) {
    std::string Bytes, Signature;
    if (!eng::files::readBytes(File, Bytes)) {
      std::fprintf(stderr, "zelan-sign: cannot read %s\n", File.c_str());
      return 2;
    }
    if (!eng::ed25519Sign(Seed, Bytes, Signature) ||
        !eng::files::writeAtomic(File + ".sig", Signature)) {
      std::fprintf(stderr, "zelan-sign: cannot sign %s\n", File.c_str());
      return 2;
    }
  }
  return 0;
}

int Verify(const std::string& PublicKeyText, const std::string& File,
           const std::string& SignatureFile) {
  std::string Bytes, Signature;
  if (!eng::files::readBytes(File, Bytes)) {
    std::fprintf(stderr, "zelan-sign: cannot read %s\n", File.c_str());
    return 2;
  }
  if (!eng::files::readBytes(SignatureFile, Signature)) {
    std::fprintf(stderr, "zelan-sign: no signature %s\n", SignatureFile.c_str());
    return 1;
  }
  const eng::SignatureCheck Check = eng::ed25519Verify(eng::trim(PublicKeyText), Bytes, Signature);
  if (Check == eng::SignatureCheck::BadKey) {
    std::fprintf(stderr, "zelan-sign: %s\n", eng::toString(Check));
    return 2;
  }
  if (Check != eng::SignatureCheck::Ok) {
    std::fprintf(stderr, "zelan-sign: %s: %s\n", File.c_str(), eng::toString(Check));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> Args(argv + 1, argv + argc);
  if (Args.empty()) return Usage();
  const std::string Command = Args[0];
  if (Command == "keygen" && Args.size() == 2) return KeyGen(Args[1]);
  if (Command == "public-key" && Args.size() == 2) return PublicKey(Args[1]);
  if (Command == "sign" && Args.size() >= 3) {
    return Sign(Args[1], std::vector<std::string>(Args.begin() + 2, Args.end()));
  }
  if (Command == "verify" && (Args.size() == 3 || Args.size() == 4)) {
    return Verify(Args[1], Args[2], Args.size() == 4 ? Args[3] : Args[2] + ".sig");
  }
  return Usage();
}
