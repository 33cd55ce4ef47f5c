// The frequency reader and the band plan.
#include <gtest/gtest.h>

#include "rig/Frequency.h"
#include "tests/rig/RigFixture.h"

namespace talvor::test {
namespace {

using ParseFrequencyTest = RigFixture;

// The hertz an 11-digit text stands for; nothing for an empty one (a rejection).
std::optional<int64_t> Hz(const char* digits) {
  if (*digits == '\0') return std::nullopt;
  return std::stoll(digits);
}

TEST_F(ParseFrequencyTest, ReadsEveryUnitAndDecimalForm) {
  // Limits 30 kHz to 30 000 kHz.
  struct Case {
    const char* text;
    const char* expected;  // empty: rejected (the caller reports message 62)
  } cases[] = {
      {"14250", "00014250000"},   {"14250,5", "00014250500"}, {"14250.5", "00014250500"},
      {"14.25M", "00014250000"},  {"7MHZ", "00007000000"},    {"7MH", "00007000000"},
      {"7m", "00007000000"},      {"14250K", "00014250000"},  {"14250KH", "00014250000"},
      {"14250KHZ", "00014250000"}, {"7050000HZ", "00007050000"}, {"7050000H", "00007050000"},
      {"0.00003G", "00000030000"},   {"0.0141GHZ", "00014100000"}, {"30", "00000030000"},
      {"30000", "00030000000"},   {"14250.123456", "00014250123"},  // further decimals dropped
      {"0014250", "00014250000"}, {".5M", "00000500000"},
      {"3.5", ""},        // 3.5 kHz, below the lower limit
      {"29.99", ""},      {"30000.001", ""},
      {"14250X", ""},     // no unit fits: read as GHz, too big for 32 bits
      {"", ""},           {"ABC", ""},       {"14 250", ""},
      {"2147484", ""},    // 2 147 484 000 Hz does not fit 32 bits and reads as 0
      {"14250KHZZ", ""},  // no unit begins like this
  };
  for (const Case& c : cases) {
    screen.ClrScr();
    EXPECT_EQ(ParseFrequency(c.text, true, rig.rigSpec), Hz(c.expected)) << '"' << c.text << '"';
    EXPECT_EQ(Row(1), "") << "the reader prints nothing: " << c.text;
  }
}

TEST_F(ParseFrequencyTest, WithoutRangeCheckOnlyAnUnknownUnitIsChecked) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"3.5", "00000003500"},
      {"50000", "00050000000"},
      {"2147484", "02147484000"},  // the caller's number reading gives 0
      {"", "00000000000"},
      {"14250X", ""},
      {"0.0001X", "00000100000"},  // GHz: 100 kHz, inside the range, returned
      {"99999999999HZ", "99999999999"},
      {"123456789012HZ", "12345678901"},  // cut to the 11 digits a command carries
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseFrequency(c.text, false, rig.rigSpec), Hz(c.expected)) << '"' << c.text << '"';
}

TEST_F(ParseFrequencyTest, TheRangeComesFromTheLimitsGiven) {
  RigSpec vhf;
  vhf.minRxFreq = 144000;
  vhf.maxRxFreq = 148000;
  EXPECT_EQ(ParseFrequency("145.5M", true, vhf), 145'500'000);
  EXPECT_EQ(ParseFrequency("143999.999", true, vhf), std::nullopt);
  EXPECT_EQ(ParseFrequency("148000", true, vhf), 148'000'000);
  // The default upper limit (9 999 999 kHz) lies beyond what 32 bits hold.
  RigSpec defaults;
  EXPECT_EQ(ParseFrequency("1.2G", true, defaults), 1'200'000'000);
  EXPECT_EQ(ParseFrequency("2.2G", true, defaults), std::nullopt);
}

// A MINRXFREQ that does not read leaves a lower limit of 0 kHz: a value too big
// for 32 bits is still refused, not taken as 0 Hz and sent as it stands.
TEST_F(ParseFrequencyTest, AValueBeyond32BitsIsOutOfEveryRange) {
  RigSpec fromZero;
  fromZero.minRxFreq = 0;
  fromZero.maxRxFreq = 30000;
  const struct {
    const char* text;
    bool checkRange;
    const char* expected;
  } cases[] = {
      {"14250X", false, ""},    {"14250X", true, ""},     {"2147484", true, ""},
      {"99999999999HZ", true, ""}, {"0", true, "00000000000"}, {"", true, "00000000000"},
      {"14250", true, "00014250000"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseFrequency(c.text, c.checkRange, fromZero), Hz(c.expected)) << '"' << c.text << '"';
}

TEST(DefaultMode, BandPlanAndItsSharedEdges) {
  const std::pair<int64_t, char> table[] = {
      {0, '2'},          {150'000, '2'},    {151'000, '5'},    {1'600'000, '5'},
      {1'700'000, '5'},  {1'810'000, '3'},  {1'840'000, '3'},  {1'845'000, '1'},
      {1'850'000, '1'},  {1'900'000, '3'},  {3'620'000, '3'},  {3'700'000, '1'},
      {3'850'000, '5'},  {7'000'000, '3'},  {7'040'000, '3'},  {7'050'000, '1'},
      {7'100'000, '1'},  {7'200'000, '5'},  {10'120'000, '3'}, {14'000'000, '3'},
      {14'101'000, '3'}, {14'101'999, '3'}, {14'102'000, '2'}, {14'250'000, '2'},
      {14'350'000, '2'}, {14'351'000, '5'}, {18'110'000, '3'}, {18'150'000, '2'},
      {21'151'000, '3'}, {21'300'000, '2'}, {21'450'000, '2'}, {21'500'000, '5'},
      {24'930'000, '3'}, {24'950'000, '2'}, {27'000'000, '4'}, {28'300'000, '3'},
      {29'000'000, '2'}, {29'700'000, '2'}, {29'800'000, '5'}, {30'000'000, '5'},
      // Above 30 MHz the 2 m band plan, FM elsewhere.
      {30'001'000, '4'},  {144'050'000, '3'}, {144'150'000, '3'}, {144'160'000, '2'},
      {144'300'000, '2'}, {145'500'000, '4'}, {145'850'000, '4'}, {145'900'000, '2'},
      {146'000'000, '2'}, {146'010'000, '4'}, {432'000'000, '4'}, {50'100'000, '4'},
  };
  for (auto [hz, mode] : table) EXPECT_EQ(DefaultMode(hz), mode) << hz;
  // Only whole kilohertz count: a shared edge is the earlier row's to its last hertz.
  EXPECT_EQ(DefaultMode(1'840'999), '3');
  EXPECT_EQ(DefaultMode(1'841'000), '1');
}

}  // namespace
}  // namespace talvor::test
