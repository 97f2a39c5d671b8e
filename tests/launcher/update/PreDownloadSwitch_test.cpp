/*
 * Runs the switch reader over small JSON bodies and checks how it tells open, closed and
 * unreadable apart. Wrong types and absent fields count as closed, while a body that is not a JSON
 * object is NotJson.
 */
#include "launcher/update/PreDownloadSwitch.h"

#include <gtest/gtest.h>

namespace {

TEST(PreDownloadSwitch, OpenOnlyWithATrueSwitchAndAVersion) {
  struct Case {
    const char* body;
    EPreDownloadSwitch result;
    const char* version;
  };
  // Key case is ignored and 12.9 is cut to 12. 9007199254740993 is 2^53 + 1, which a double cannot
  // hold, so a detour through floating point would change the last digit.
  const Case cases[] = {
      {R"({"bOpen": true, "BaseVersion": 200012345})", EPreDownloadSwitch::Open, "200012345"},
      {R"({"bopen": true, "baseversion": 7, "other": 1})", EPreDownloadSwitch::Open, "7"},
      {R"({"bOpen": true, "BaseVersion": 9007199254740993})", EPreDownloadSwitch::Open,
       "9007199254740993"},
      {R"({"bOpen": true, "BaseVersion": 12.9})", EPreDownloadSwitch::Open, "12"},
      {R"({"bOpen": false, "BaseVersion": 7})", EPreDownloadSwitch::Closed, ""},
      {R"({"bOpen": true})", EPreDownloadSwitch::Closed, ""},
      {R"({"BaseVersion": 7})", EPreDownloadSwitch::Closed, ""},
      {R"({"bOpen": true, "BaseVersion": "7"})", EPreDownloadSwitch::Closed, ""},
      {R"({"bOpen": 1, "BaseVersion": 7})", EPreDownloadSwitch::Closed, ""},
      {R"({})", EPreDownloadSwitch::Closed, ""},
      {R"([true, 7])", EPreDownloadSwitch::NotJson, ""},
      {"closed", EPreDownloadSwitch::NotJson, ""},
      {"", EPreDownloadSwitch::NotJson, ""},
  };
  for (const Case& c : cases) {
    FPreDownloadSwitch out;
    EXPECT_EQ(ReadPreDownloadSwitch(c.body, out), c.result) << c.body;
    EXPECT_EQ(out.VersionText, c.version) << c.body;
  }
}

}  // namespace
