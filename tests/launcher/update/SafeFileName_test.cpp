/*
 * Runs the file name check over two lists, names that must be refused and names that must pass.
 */
#include "launcher/update/SafeFileName.h"

#include <gtest/gtest.h>

#include <string>

TEST(SafeFileName, RefusesNamesThatCouldLeaveTheFolder) {
  // The length 3 keeps the embedded NUL in the name. The literal with \x7f is split because the
  // following b would otherwise be read as another hex digit.
  const std::string hostile[] = {
      "",
      ".",
      "..",
      "../Zelan.exe",
      "a/b.7z",
      "/etc/passwd",
      "a\\b.7z",
      "..\\x",
      "C:evil.7z",
      "a\"b.7z",
      "a\tb.7z",
      "a\nb",
      "a\x7f"
      "b",
      "\x1b[0m",
      std::string("a\0b", 3),
  };
  for (const std::string& name : hostile) {
    EXPECT_FALSE(IsSafeRemoteFileName(name)) << "accepted: " << name;
  }
}

TEST(SafeFileName, AcceptsOrdinaryArchiveAndPakNames) {
  // Leading dots alone are no reason to refuse: "..a.7z" is an ordinary name.
  const std::string ordinary[] = {
      "A.7z",   "Game_Content-01.7z",  "ZelanLauncher-WindowsNoEditor_0_P.pak",
      "..a.7z", "name with blanks.7z", "档案.7z",
      "a.b.c",
  };
  for (const std::string& name : ordinary) {
    EXPECT_TRUE(IsSafeRemoteFileName(name)) << "refused: " << name;
  }
}
