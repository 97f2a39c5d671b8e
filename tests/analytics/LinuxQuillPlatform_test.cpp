// The Linux backend of the platform facts: its text helpers, and the real values' forms.
#include "analytics/LinuxQuillPlatform.h"

#include <gtest/gtest.h>

namespace {

using quill::LinuxQuillPlatform;

TEST(LinuxQuillPlatform, ReadsCpuInfoLocaleAndKernelVersionTexts) {
  // The two processor blocks disagree on vendor_id, so the lookup has to take the first match and
  // drop the tab and space around the colon. A key that is missing gives empty text.
  const std::string cpuinfo =
      "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i7 @ 2.80GHz\n"
      "processor\t: 1\nvendor_id\t: Other\n";
  EXPECT_EQ(LinuxQuillPlatform::cpuInfoValue(cpuinfo, "vendor_id"), "GenuineIntel");
  EXPECT_EQ(LinuxQuillPlatform::cpuInfoValue(cpuinfo, "model name"),
            "Intel(R) Core(TM) i7 @ 2.80GHz");
  EXPECT_EQ(LinuxQuillPlatform::cpuInfoValue(cpuinfo, "flags"), "");

  // The codeset after the dot and the modifier after the at sign are cut, and the underscore
  // becomes a hyphen. C and POSIX name no language and give empty text, with or without a codeset.
  struct LocaleRow {
    const char* posix;
    const char* locale;
  } locales[] = {{"en_US.UTF-8", "en-US"},
                 {"zh_CN.GB18030", "zh-CN"},
                 {"de_DE@euro", "de-DE"},
                 {"fr", "fr"},
                 {"C", ""},
                 {"POSIX", ""},
                 {"C.UTF-8", ""}};
  for (const LocaleRow& row : locales) {
    EXPECT_EQ(LinuxQuillPlatform::localeFromPosix(row.posix), row.locale) << row.posix;
  }

  // The build number ends at the first hyphen, so the 13 is not part of it; the bitness follows
  // the machine argument.
  auto v = LinuxQuillPlatform::versionFromUname("6.1.0-13-amd64", "x86_64");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->major, 6);
  EXPECT_EQ(v->minor, 1);
  EXPECT_EQ(v->build, 0);
  EXPECT_TRUE(v->is64Bit);
  // A release with only two numbers still parses.
  auto old = LinuxQuillPlatform::versionFromUname("4.19", "i686");
  ASSERT_TRUE(old);
  EXPECT_EQ(old->minor, 19);
  EXPECT_FALSE(old->is64Bit);
  EXPECT_FALSE(LinuxQuillPlatform::versionFromUname("unknown", "x86_64"));
}

TEST(LinuxQuillPlatform, RealValuesHaveTheFormsTheDocumentsNeed) {
  LinuxQuillPlatform p;
  std::string a = p.newGuid(), b = p.newGuid();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_NE(a, b);
  std::vector<uint8_t> mac = p.macAddress();
  // A host may have no hardware address to offer, so an empty result passes too.
  EXPECT_TRUE(mac.empty() || mac.size() == 6u);
  EXPECT_TRUE(p.osVersion().has_value());
  // The size stays unset until setViewportSize supplies one.
  EXPECT_FALSE(p.viewportSize().has_value());
  p.setViewportSize(quill::QuillViewportSize{1344, 642});
  EXPECT_EQ(p.viewportSize()->width, 1344);
  EXPECT_GT(p.unixSeconds(), 1600000000);
}

}  // namespace
