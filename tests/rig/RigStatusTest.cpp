// The answer decoders, the frequency groups and the channel numbering.
#include <gtest/gtest.h>

#include <string>

#include "rig/ModelLimits.h"
#include "rig/RigStatus.h"

namespace talvor {
namespace {

FreqText Groups(std::string g1, std::string g2, std::string g3, std::string g4, int64_t hz) {
  FreqText f;
  f.groups = {g1, g2, g3, g4};
  f.hz = hz;
  return f;
}

TEST(FormatFreqText, BlanksLeadingZerosGroupByGroup) {
  struct Case {
    const char* text;
    FreqText expected;
  } cases[] = {
      {"FA00014250000", Groups("  ", " 14", "250", "000", 14'250'000)},
      {"FA00007050000", Groups("  ", "  7", "050", "000", 7'050'000)},
      {"FA00000500000", Groups("  ", "   ", "500", "000", 500'000)},
      {"FA00000050000", Groups("  ", "   ", " 50", "000", 50'000)},
      {"FA01296000000", Groups(" 1", "296", "000", "000", 1'296'000'000)},
      // The hertz group is never blanked, not even for 0 Hz.
      {"FA00000000000", Groups("  ", "   ", "   ", "000", 0)},
      // Zeros after the first significant digit of a group stay.
      {"IF10000000000", Groups("10", "000", "000", "000", 10'000'000'000)},
      {"IF00100000005", Groups("  ", "100", "000", "005", 100'000'005)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatFreqText(c.text), c.expected) << c.text;
  }
}

TEST(FormatFreqText, ReadsOnlyCharactersThreeToThirteen) {
  EXPECT_EQ(FormatFreqText("IF00014250000+01200XYZ"),
            Groups("  ", " 14", "250", "000", 14'250'000));
}

TEST(FormatFreqText, HoldsTheHertzItsGroupsShow) {
  for (const char* t : {"FA00014250000", "FA00000050000", "FA01296000000", "FA00000000000"}) {
    EXPECT_EQ(FormatFreqText(t).hz, std::stoll(std::string(t).substr(2))) << t;
  }
  EXPECT_EQ(FreqText{}.hz, 0);  // never filled
  const FreqText garbled = FormatFreqText("FA0001x000000");
  EXPECT_EQ(garbled.groups, Groups("  ", " 1x", "000", "000", 0).groups);
  EXPECT_EQ(garbled.hz, 0) << "groups that do not read give 0 Hz";
}

// The bar's kilohertz are the whole frequency, the gigahertz digits with it.
TEST(FormatFreqText, KilohertzOfTheBar) {
  const std::pair<const char*, int64_t> table[] = {
      {"FA00014250000", 14250}, {"FA00007050000", 7050},     {"FA00000500000", 500},
      {"FA00000050000", 50},    {"FA00021345670", 21345},    {"FA01296000000", 1296000},
      {"FA0001x250000", 0},     {"FA99999999999", 99999999},
  };
  for (auto [text, kHz] : table) EXPECT_EQ(FormatFreqText(text).hz / 1000, kHz) << text;
  EXPECT_EQ(FreqText{}.hz / 1000, 0);
}

TEST(DecodeFrequencyAnswer, OnlyThirteenCharacters) {
  EXPECT_EQ(DecodeFrequencyAnswer("FB00007050000"), Groups("  ", "  7", "050", "000", 7'050'000));
  EXPECT_FALSE(DecodeFrequencyAnswer("FB0000705000").has_value());
  EXPECT_FALSE(DecodeFrequencyAnswer("FB000070500000").has_value());
  EXPECT_FALSE(DecodeFrequencyAnswer("?").has_value());
}

// An IF answer with every field distinct, built by position.
std::string IfAnswerText(char function = '1') {
  std::string a = "IF";
  a += "00014250000";  // 3-13 frequency
  a += "12345";        // 14-18 not read
  a += "-012";         // 19-22 offset
  a += "0";            // 23 not read
  a += "1";            // 24 RIT
  a += "0";            // 25 XIT
  a += "2";            // 26 bank
  a += "07";           // 27-28 channel
  a += "1";            // 29 transmitting
  a += "3";            // 30 mode
  a += function;       // 31 function
  a += "0";            // 32 scan
  a += "1";            // 33 split
  a += "    ";         // 34-37
  return a;
}

TEST(DecodeIf, ReadsEveryFieldFromItsPosition) {
  const std::string a = IfAnswerText();
  ASSERT_EQ(a.size(), 37u);
  const auto d = DecodeIf(a);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->frequency, Groups("  ", " 14", "250", "000", 14'250'000));
  EXPECT_EQ(d->offset, "-0.12");
  EXPECT_EQ(d->offsetHz, -120);
  EXPECT_TRUE(d->ritEnabled);
  EXPECT_FALSE(d->xitEnabled);
  EXPECT_EQ(d->channelText, "207");
  EXPECT_TRUE(d->transmitting);
  EXPECT_EQ(d->mode, '3');
  EXPECT_EQ(d->vfoFunction, 'B');
  EXPECT_FALSE(d->scanning);
  EXPECT_TRUE(d->split);
}

TEST(DecodeIf, FunctionLetters) {
  const std::pair<char, char> table[] = {{'0', 'A'}, {'1', 'B'}, {'2', 'M'}, {'3', ' '}, {'x', ' '}};
  for (auto [digit, letter] : table) {
    EXPECT_EQ(DecodeIf(IfAnswerText(digit))->vfoFunction, letter) << digit;
  }
}

TEST(DecodeIf, OnlyTheDigitOneSetsAFlag) {
  std::string a = IfAnswerText();
  a[23] = 'Y';  // RIT
  a[32] = '2';  // split
  const auto d = DecodeIf(a);
  EXPECT_FALSE(d->ritEnabled);
  EXPECT_FALSE(d->split);
}

TEST(DecodeIf, PositionTwentyThreePlaysNoPart) {
  std::string a = IfAnswerText();
  a[22] = '9';
  EXPECT_EQ(DecodeIf(a)->offset, "-0.12");
  EXPECT_EQ(DecodeIf(a)->offsetHz, -120);
}

// The offset as shown and in hertz; four characters that are no signed number
// give 0 Hz and keep their text.
TEST(DecodeIf, OffsetInHertz) {
  struct Case {
    const char* field;  // positions 19-22
    const char* text;
    int64_t hz;
  } cases[] = {
      {"+000", "+0.00", 0},     {"+050", "+0.50", 500},   {"-120", "-1.20", -1200},
      {"-004", "-0.04", -40},   {"+005", "+0.05", 50},    {"+012", "+0.12", 120},
      {"-105", "-1.05", -1050}, {"+125", "+1.25", 1250},  {"-125", "-1.25", -1250},
      {"+999", "+9.99", 9990},  {"-999", "-9.99", -9990}, {"    ", "  .  ", 0},
      {"????", "??.??", 0},     {"+0?2", "+0.?2", 0},     {"+ 12", "+ .12", 0},
  };
  for (const Case& c : cases) {
    std::string a = IfAnswerText();
    a.replace(18, 4, c.field);
    const auto d = DecodeIf(a);
    ASSERT_TRUE(d.has_value()) << c.field;
    EXPECT_EQ(d->offset, c.text) << c.field;
    EXPECT_EQ(d->offsetHz, c.hz) << c.field;
  }
}

TEST(DecodeIf, RejectsAnyOtherLength) {
  const std::string a = IfAnswerText();
  EXPECT_FALSE(DecodeIf(a.substr(0, 36)).has_value());
  EXPECT_FALSE(DecodeIf(a + " ").has_value());
  EXPECT_FALSE(DecodeIf("").has_value());
}

TEST(DecodeMr, SplitsTheAnswer) {
  const auto mr = DecodeMr("MR0105000070500003" "10000");
  ASSERT_TRUE(mr.has_value());
  EXPECT_EQ(mr->dataKind, '0');
  EXPECT_EQ(mr->channelText, "105");
  EXPECT_EQ(mr->hzText, "00007050000");
  EXPECT_EQ(mr->mode, '3');
  EXPECT_EQ(mr->extra, "10000");
  EXPECT_FALSE(mr->Empty());
  EXPECT_EQ(mr->frequency.hz / 1000, 7050);
  EXPECT_EQ(mr->ShownFrequency(), "07.050.00");
  EXPECT_EQ(mr->frequency, Groups("  ", "  7", "050", "000", 7'050'000));
}

TEST(DecodeMr, EmptyChannelAndWrongLengths) {
  const auto mr = DecodeMr("MR1199000000000000" "00000");
  ASSERT_TRUE(mr.has_value());
  EXPECT_TRUE(mr->Empty());
  EXPECT_EQ(mr->dataKind, '1');
  EXPECT_EQ(mr->ShownFrequency(), "00.000.00");
  EXPECT_FALSE(DecodeMr("MR010500007050000310000X").has_value());
  EXPECT_FALSE(DecodeMr("MR01050000705000031000").has_value());
}

TEST(DecodeMr, NonNumericFrequencyGivesZeroKilohertz) {
  EXPECT_EQ(DecodeMr("MR0105000?70500003" "10000")->frequency.hz, 0);
}

RigSpec Layout(uint8_t memCh, uint8_t memBanks) {
  RigSpec s;
  s.memCh = memCh;
  s.memBanks = memBanks;
  return s;
}

TEST(ChannelIndex, OneBankOfHundred) {
  const RigSpec limits = Layout(99, 1);
  const std::pair<const char*, int> table[] = {
      {"105", 5}, {"005", 5}, {" 05", 5}, {"199", 99}, {"100", 0},
      {"1x5", 0}, {"x05", 0}, {"", 0},    {"1", 0},    {"10512", 5},
      {"205", 105}, {"305", 205}, {"405", 49},  // kept to 8 bits: 305 % 256
  };
  for (auto [text, index] : table) EXPECT_EQ(ChannelIndex(text, limits), index) << '"' << text << '"';
}

TEST(ChannelIndex, TwoBanksOfFifty) {
  const RigSpec limits = Layout(99, 2);
  const std::pair<const char*, int> table[] = {{"210", 60}, {"110", 10}, {"010", 10}, {"149", 49},
                                               {"200", 50}, {"249", 99}};
  for (auto [text, index] : table) EXPECT_EQ(ChannelIndex(text, limits), index) << text;
}

// The record PUT asked for: the half and the channel it names, the bank digit
// of a rig without banks as "0", "1" or a blank; a frequency of digits only.
TEST(ReadsChannel, TheHalfAndTheChannelAskedForWithAFrequencyOfDigits) {
  const struct {
    const char* head;  // "MR", the half's digit, the channel's three characters
    const char* hz;
    char half;
    int index;
    uint8_t banks;
    bool reads;
  } table[] = {
      {"MR0005", "00007050000", '0', 5, 1, true},
      {"MR0105", "00007050000", '0', 5, 1, true},
      {"MR0 05", "00007050000", '0', 5, 1, true},
      {"MR0006", "00007050000", '0', 5, 1, false},  // another channel
      {"MR1005", "00007050000", '0', 5, 1, false},  // the other half
      {"MR0005", "00007050000", '1', 5, 1, false},
      {"MR0005", "0000705#000", '0', 5, 1, false},  // a frequency that is no number
      {"MR0005", " 0007050000", '0', 5, 1, false},
      {"MR0210", "00007050000", '0', 60, 2, true},  // bank 2, channel 10
      {"MR0110", "00007050000", '0', 60, 2, false},
      {"MR0010", "00007050000", '0', 10, 2, true},  // "0" is the first bank
  };
  for (const auto& c : table) {
    const std::string answer = std::string(c.head) + c.hz + "100000";
    const std::optional<MrAnswer> mr = DecodeMr(answer);
    ASSERT_TRUE(mr) << answer;
    EXPECT_EQ(ReadsChannel(*mr, c.half, c.index, Layout(99, c.banks)), c.reads)
        << answer << " for " << c.half << " " << c.index;
  }
}

TEST(ChannelText, RoundTripsEveryChannel) {
  for (const RigSpec& limits : {Layout(99, 1), Layout(99, 2), Layout(98, 9), Layout(39, 1)}) {
    for (int i = 0; i <= limits.memCh; ++i) {
      const std::string t = ChannelText(i, limits);
      ASSERT_EQ(t.size(), 3u);
      EXPECT_EQ(ChannelIndex(t, limits), i) << t;
    }
  }
}

TEST(ChannelText, Examples) {
  EXPECT_EQ(ChannelText(5, Layout(99, 1)), "105");
  EXPECT_EQ(ChannelText(99, Layout(99, 1)), "199");
  EXPECT_EQ(ChannelText(0, Layout(99, 1)), "100");
  EXPECT_EQ(ChannelText(60, Layout(99, 2)), "210");
  EXPECT_EQ(ChannelText(49, Layout(99, 2)), "149");
  EXPECT_EQ(ChannelText(50, Layout(99, 2)), "200");
}

TEST(FitMemoryLayout, KeepsBanksAndChannelsAddressable) {
  struct Case {
    uint8_t memCh, memBanks;  // as read
    int wantMemCh, wantBanks, wantPerBank;
  } cases[] = {
      {99, 1, 99, 1, 100},  {99, 2, 99, 2, 50}, {99, 3, 98, 3, 33}, {99, 9, 98, 9, 11},
      {99, 0, 99, 1, 100},  {4, 9, 4, 5, 1},    {255, 1, 99, 1, 100}, {255, 3, 254, 3, 85},
      {99, 200, 98, 9, 11}, {0, 1, 0, 1, 1},    {39, 1, 39, 1, 40},
  };
  for (const Case& c : cases) {
    RigSpec s = Layout(c.memCh, c.memBanks);
    s.FitMemoryLayout();
    EXPECT_EQ(s.memCh, c.wantMemCh) << int(c.memCh) << "/" << int(c.memBanks);
    EXPECT_EQ(s.memBanks, c.wantBanks) << int(c.memCh) << "/" << int(c.memBanks);
    EXPECT_EQ(s.ChannelsPerBank(), c.wantPerBank) << int(c.memCh) << "/" << int(c.memBanks);
  }
}

TEST(ChannelsPerBank, NeverZeroEvenUnfitted) {
  EXPECT_EQ(Layout(99, 0).ChannelsPerBank(), 100);
  EXPECT_EQ(Layout(4, 9).ChannelsPerBank(), 1);
  EXPECT_EQ(ChannelText(3, Layout(4, 9)), "400");
}

}  // namespace
}  // namespace talvor

namespace talvor::test {
namespace {

TEST(IdentityDigitsTest, ModelDigitsOfTheIdentityAnswer) {
  const std::pair<const char*, const char*> cases[] = {
      {"ID004", "004"}, {"ID01", "01"}, {"ID", ""}, {"", ""}, {"ID0091", "009"}};
  for (const auto& [answer, digits] : cases) EXPECT_EQ(IdentityDigits(answer), digits) << answer;
}

}  // namespace
}  // namespace talvor::test
