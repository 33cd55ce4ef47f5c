/*
 * Checks line settings from three sides, each through a table of cases: the numbers and text
 * derived from a setting, the parsing of baud and framing texts, and the reading of both from
 * environment variables. The environment test changes process-wide state, so it sets or clears
 * both variables before every case and clears them at the end.
 */
#include "link/LineSettings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace talvor {
namespace {

TEST(LineSettings, WireTimeAndTextOfEachSetting) {
  struct Case {
    LineSettings line;
    // Start bit, eight data bits and the stop bits: 11 with two stop bits, 10 with one.
    int bits;
    // Bits times 1'000'000'000 over the baud rate, fraction dropped: 11 bits at 4800 baud give
    // 2'291'666.67, expected as 2'291'666.
    int64_t charNs;
    std::string text;
  };
  const Case cases[] = {
      {{}, 11, 2'291'666, "4800 baud 8N2"},  // the family's own line
      {{4800, Framing::k8N1}, 10, 2'083'333, "4800 baud 8N1"},
      {{1200, Framing::k8N2}, 11, 9'166'666, "1200 baud 8N2"},
      {{38400, Framing::k8N1}, 10, 260'416, "38400 baud 8N1"},
      {{115200, Framing::k8N1}, 10, 86'805, "115200 baud 8N1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.line.BitsPerChar(), c.bits) << c.text;
    EXPECT_EQ(c.line.CharNs(), c.charNs) << c.text;
    EXPECT_EQ(c.line.Text(), c.text);
  }
}

// Only the listed texts count: no blanks, signs, leading zeros or units.
TEST(LineSettings, BaudAndFramingTexts) {
  for (int baud : kBauds) EXPECT_EQ(ParseBaud(std::to_string(baud)), baud);
  // Near misses of listed rates must fail too, and a number too large for any integer type must
  // yield nullopt, not an exception.
  for (const char* bad : {"", "0", "300", "4801", "9601", "04800", "+4800", "-4800", " 4800", "4800 ",
                          "4800baud", "4.8k", "4800.0", "1152000", "11520", "99999999999999999999",
                          "\t9600", "9600\n"})
    EXPECT_EQ(ParseBaud(bad), std::nullopt) << '"' << bad << '"';

  EXPECT_EQ(ParseFraming("8N2"), Framing::k8N2);
  EXPECT_EQ(ParseFraming("8n2"), Framing::k8N2);
  EXPECT_EQ(ParseFraming("8N1"), Framing::k8N1);
  EXPECT_EQ(ParseFraming("8n1"), Framing::k8N1);
  for (const char* bad : {"", "8", "8N", "8N3", "8E1", "8O1", "7N2", "N81", "8-N-1", "8N1 ", " 8N1", "8N12",
                          "8n1\n"})
    EXPECT_EQ(ParseFraming(bad), std::nullopt) << '"' << bad << '"';
}

TEST(LineSettings, FromTheEnvironment) {
  const std::string baudLine =
      " TALVOR_BAUD must be 1200, 2400, 4800, 9600, 19200, 38400, 57600 or 115200";
  const std::string framingLine = " TALVOR_FRAMING must be 8N2 or 8N1";
  struct Case {
    const char* baud;     // nullptr: unset
    const char* framing;  // nullptr: unset
    bool ok;
    LineSettings line;
    std::vector<std::string> complaints;
  };
  // An empty variable counts as unset. A bad value leaves its own field at the default while the
  // other still applies: "19200" with "8E1" gives 19200 8N2 and one complaint. With both bad, the
  // baud complaint comes first.
  const Case cases[] = {
      {nullptr, nullptr, true, {}, {}},
      {"", "", true, {}, {}},
      {"9600", nullptr, true, {9600, Framing::k8N2}, {}},
      {nullptr, "8n1", true, {4800, Framing::k8N1}, {}},
      {"115200", "8N1", true, {115200, Framing::k8N1}, {}},
      {"9601", "8N1", false, {4800, Framing::k8N1}, {baudLine}},
      {"19200", "8E1", false, {19200, Framing::k8N2}, {framingLine}},
      {"fast", "7N1", false, {}, {baudLine, framingLine}},
  };
  for (const Case& c : cases) {
    auto set = [](const char* name, const char* value) {
      // A null pointer must not reach setenv, and "" has to stay distinct from unset.
      if (value) {
        ::setenv(name, value, 1);
      } else {
        ::unsetenv(name);
      }
    };
    set("TALVOR_BAUD", c.baud);
    set("TALVOR_FRAMING", c.framing);
    LineSettings line;
    std::vector<std::string> complaints;
    const std::string what = std::string(c.baud ? c.baud : "(unset)") + " " + (c.framing ? c.framing : "(unset)");
    EXPECT_EQ(LineSettingsFromEnv(line, complaints), c.ok) << what;
    EXPECT_EQ(line, c.line) << what;
    EXPECT_EQ(complaints, c.complaints) << what;
  }
  ::unsetenv("TALVOR_BAUD");
  ::unsetenv("TALVOR_FRAMING");
}

}  // namespace
}  // namespace talvor
