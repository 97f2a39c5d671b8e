// The signing command as a real process: key generation, signing, verification.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/core/Signature.h"
#include "engine/core/Strings.h"
#include "engine/os/Process.h"
#include "tests/support/TempDir.h"

namespace {

// Runs the signing tool as a child process and checks that its exit codes, output and files agree
// with the signature check built into the app. RunSign puts the program path ahead of the
// arguments and waits for the process to end. The test carries one key through generation, signing
// and verification, so each stage relies on the files left by the stage before it.
eng::os::RunResult RunSign(const std::vector<std::string>& Args) {
  std::vector<std::string> Argv{ZELAN_SIGN_PATH};
  Argv.insert(Argv.end(), Args.begin(), Args.end());
  return eng::os::runToCompletion(Argv, 60);
}

TEST(ZelanSign, KeygenSignVerifyAndTheInAppCheckAgree) {
  test::TempDir Dir;
  const std::string Key = Dir.file("release.key");
  const auto Gen = RunSign({"keygen", Key});
  ASSERT_EQ(Gen.exitCode, 0) << Gen.output;
  const std::string Public = eng::trim(Gen.output);
  std::string Raw;
  ASSERT_TRUE(eng::base64Decode(Public, Raw));
  EXPECT_EQ(Raw.size(), 32u);
  struct stat St {};
  ASSERT_EQ(::stat(Key.c_str(), &St), 0);
  // The mask drops the file type bits; what remains must be read and write for the owner alone.
  EXPECT_EQ(St.st_mode & 0777, 0600u);
  // The private key is never printed, and an existing key file is never overwritten.
  EXPECT_EQ(Gen.output.find(eng::trim(Dir.read("release.key"))), std::string::npos);
  EXPECT_EQ(RunSign({"keygen", Key}).exitCode, 2);
  EXPECT_EQ(eng::trim(RunSign({"public-key", Key}).output), Public);

  const std::string List = Dir.write("1000002/PakFilesInfo.json", R"({"a":1})");
  const std::string Versions = Dir.write("VersionList.json", R"({"VersionList":{}})");
  ASSERT_EQ(RunSign({"sign", Key, List, Versions}).exitCode, 0);
  const std::string Sig = Dir.read("1000002/PakFilesInfo.json.sig");
  // An Ed25519 signature is 64 raw bytes, so the file holds no text encoding and no newline.
  ASSERT_EQ(Sig.size(), 64u);
  EXPECT_EQ(eng::ed25519Verify(Public, R"({"a":1})", Sig), eng::SignatureCheck::Ok);
  EXPECT_EQ(RunSign({"verify", Public, Versions}).exitCode, 0);

  // The signature beside the list still belongs to the old content, so verification must now fail
  // with 1. Code 2 stands apart from that: it answers a malformed key or a call without files.
  Dir.write("VersionList.json", R"({"VersionList":{"1":{}}})");
  EXPECT_EQ(RunSign({"verify", Public, Versions}).exitCode, 1);
  EXPECT_EQ(RunSign({"verify", Public, List, Dir.file("VersionList.json.sig")}).exitCode, 1);
  EXPECT_EQ(RunSign({"verify", "garbage", List}).exitCode, 2);
  EXPECT_EQ(RunSign({"sign", Key}).exitCode, 2);
}

}  // namespace
