// The family's language: every encoder's text, and the decoders on good and
// odd answers (short, long, non-digits), the channel numbering and the model's
// limits that the language depends on.
#include "rig/Cat.h"

#include <gtest/gtest.h>

#include <string>

#include "rig/ModelLimits.h"

namespace talvor::cat {
namespace {

TEST(CatEncoders, EveryCommandText) {
  const std::pair<std::string, const char*> table[] = {
      {ReadIdentity(), "ID"},
      {AutoInformationOff(), "AI0"},
      {ReadStatus(), "IF"},
      {ReadVfoFrequency('A'), "FA"},
      {ReadVfoFrequency('B'), "FB"},
      {SetVfoFrequency('A', 14'250'000), "FA00014250000"},
      {SetVfoFrequency('B', 0), "FB00000000000"},
      {SetVfoFrequency('A', 99'999'999'999), "FA99999999999"},
      {SetVfoFrequency('A', 123'456'789'012), "FA123456789012"},  // never cut
      {SetVfoFrequency('B', -5), "FB00000000000"},
      {SetMode('3'), "MD3"},
      {SelectFunction('0'), "FN0"},
      {SelectFunction('2'), "FN2"},
      {SelectReceiveFunction('1'), "FR1"},
      {SelectTransmitFunction('1'), "FT1"},
      {ReadMemory('0', 5, 100), "MR0105"},
      {ReadMemory('1', 99, 100), "MR1199"},
      {ReadMemory('0', 60, 50), "MR0210"},
      {WriteMemory('0', 7, 7'050'000, '1', 100), "MW01070000705000010" "0000"},
      {WriteMemory('1', 95, 29'520'000, '4', 100), "MW11950002952000040" "0000"},
      {WriteMemory('0', 3, 0, '0', 100), "MW0103" "00000000000" "0" "00000"},  // an empty channel
      {SelectChannel(12, 100), "MC112"},
      {SelectChannel(0, 100), "MC100"},
      {ReadLock(), "LK"},
      {Lock(true), "LK1"},
      {Lock(false), "LK0"},
      {Scan(true), "SC1"},
      {Scan(false), "SC0"},
      {Split(true), "SP1"},
      {Split(false), "SP0"},
      {Rit(true), "RT1"},
      {Rit(false), "RT0"},
      {Xit(true), "XT1"},
      {Xit(false), "XT0"},
      {ClearRit(), "RC"},
      {RitStep(true), "RU"},
      {RitStep(false), "RD"},
      {Step(true), "UP"},
      {Step(false), "DN"},
      {Transmit(), "TX"},
      {Receive(), "RX"},
      {Voice(), "VR"},
  };
  for (const auto& [text, expected] : table) EXPECT_EQ(text, expected);
}

TEST(DecodeFrequencyAnswer, HertzOfThirteenCharacters) {
  const std::pair<const char*, std::optional<int64_t>> table[] = {
      {"FA00014250000", 14'250'000},
      {"FB00007050000", 7'050'000},
      {"FA00000000000", 0},
      {"FA99999999999", 99'999'999'999},
      {"FA01296000000", 1'296'000'000},
      // Leading zeros that a rig sends as blanks read as zeros.
      {"FA   14250000", 14'250'000},
      // Digits that do not read give 0 Hz.
      {"FA0001x000000", 0},
      {"FA000142500-0", 0},
      {"FA00014 50000", 0},
      // Any other length is no answer.
      {"FB0000705000", std::nullopt},
      {"FB000070500000", std::nullopt},
      {"?", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [answer, hz] : table) EXPECT_EQ(DecodeFrequencyAnswer(answer), hz) << answer;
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
  const auto d = DecodeIf(a, 100);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->hz, 14'250'000);
  EXPECT_EQ(d->offset, "-0.12");
  EXPECT_EQ(d->offsetHz, -120);
  EXPECT_TRUE(d->ritEnabled);
  EXPECT_FALSE(d->xitEnabled);
  EXPECT_EQ(d->channel, 107);
  EXPECT_TRUE(d->transmitting);
  EXPECT_EQ(d->mode, '3');
  EXPECT_EQ(d->vfoFunction, 'B');
  EXPECT_FALSE(d->scanning);
  EXPECT_TRUE(d->split);
  // The channel's bank is counted in the model's banks.
  EXPECT_EQ(DecodeIf(a, 50)->channel, 57);
}

TEST(DecodeIf, FunctionLetters) {
  const std::pair<char, char> table[] = {{'0', 'A'}, {'1', 'B'}, {'2', 'M'}, {'3', ' '}, {'x', ' '}};
  for (auto [digit, letter] : table) EXPECT_EQ(DecodeIf(IfAnswerText(digit), 100)->vfoFunction, letter) << digit;
}

TEST(DecodeIf, OnlyTheDigitOneSetsAFlag) {
  std::string a = IfAnswerText();
  a[23] = 'Y';  // RIT
  a[32] = '2';  // split
  const auto d = DecodeIf(a, 100);
  EXPECT_FALSE(d->ritEnabled);
  EXPECT_FALSE(d->split);
}

TEST(DecodeIf, PositionTwentyThreePlaysNoPart) {
  std::string a = IfAnswerText();
  a[22] = '9';
  EXPECT_EQ(DecodeIf(a, 100)->offset, "-0.12");
  EXPECT_EQ(DecodeIf(a, 100)->offsetHz, -120);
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
    const auto d = DecodeIf(a, 100);
    ASSERT_TRUE(d.has_value()) << c.field;
    EXPECT_EQ(d->offset, c.text) << c.field;
    EXPECT_EQ(d->offsetHz, c.hz) << c.field;
  }
}

TEST(DecodeIf, OddFrequencyAndChannelFields) {
  const std::pair<const char*, int64_t> frequencies[] = {
      {"00007050000", 7'050'000}, {"   07050000", 7'050'000}, {"0000705000x", 0}, {"ABCDEFGHIJK", 0}};
  for (auto [field, hz] : frequencies) {
    std::string a = IfAnswerText();
    a.replace(2, 11, field);
    EXPECT_EQ(DecodeIf(a, 100)->hz, hz) << field;
  }
  std::string a = IfAnswerText();
  a.replace(25, 3, "1x5");
  EXPECT_EQ(DecodeIf(a, 100)->channel, 0) << "a channel that does not read is channel 0";
}

TEST(DecodeIf, RejectsAnyOtherLength) {
  const std::string a = IfAnswerText();
  EXPECT_FALSE(DecodeIf(a.substr(0, 36), 100).has_value());
  EXPECT_FALSE(DecodeIf(a + "    ", 100).has_value());
  // Wider than the family's only as an IF answer: stray bytes ahead of one are no answer.
  EXPECT_FALSE(DecodeIf("\x01" + a, 100).has_value());
  EXPECT_FALSE(DecodeIf("", 100).has_value());
  EXPECT_FALSE(DecodeIf("?", 100).has_value());
}

// The kits widen the offset field: QRP Labs' firmware to 38 characters, the
// truSDX to 40. The frequency stands where it always does; the fields after
// the offset are read where the widening moved them, the offset itself is not.
TEST(DecodeIf, ReadsTheKitsWiderAnswers) {
  struct Case {
    std::string answer;
    int64_t hz;
    char mode, function;
    bool transmitting, split;
  };
  const Case cases[] = {
      {"IF00007074000     +0.0000000002000000 ", 7'074'000, '2', 'A', false, false},
      {"IF00014074000     +0.000" "00" "000" "1" "2" "1" "0" "0" "000 ", 14'074'000, '2', 'B', true, false},
      {"IF00007050000     +0000000" "00" "000" "0" "3" "0" "0" "1" "0000", 7'050'000, '3', 'A', false, true},
  };
  for (const Case& c : cases) {
    const auto a = DecodeIf(c.answer, 100);
    ASSERT_TRUE(a.has_value()) << c.answer.size();
    EXPECT_EQ(a->hz, c.hz) << c.answer;
    EXPECT_EQ(a->mode, c.mode) << c.answer;
    EXPECT_EQ(a->vfoFunction, c.function) << c.answer;
    EXPECT_EQ(a->transmitting, c.transmitting) << c.answer;
    EXPECT_EQ(a->split, c.split) << c.answer;
    EXPECT_EQ(a->offset, "") << "the offset of a wider field is not known";
    EXPECT_EQ(a->offsetHz, 0);
  }
}

TEST(DecodeMr, SplitsTheAnswer) {
  const auto mr = DecodeMr("MR0105000070500003" "10000", 100);
  ASSERT_TRUE(mr.has_value());
  EXPECT_EQ(mr->half, '0');
  EXPECT_EQ(mr->channel, 5);
  EXPECT_EQ(mr->hz, 7'050'000);
  EXPECT_EQ(mr->mode, '3');
  EXPECT_EQ(mr->firstExtra, '1');
  EXPECT_FALSE(mr->Empty());
}

TEST(DecodeMr, EmptyChannelOddDigitsAndWrongLengths) {
  const auto mr = DecodeMr("MR1199000000000000" "00000", 100);
  ASSERT_TRUE(mr.has_value());
  EXPECT_TRUE(mr->Empty());
  EXPECT_EQ(mr->half, '1');
  EXPECT_EQ(mr->channel, 99);
  EXPECT_EQ(mr->hz, 0);
  EXPECT_EQ(DecodeMr("MR0105000?70500003" "10000", 100)->hz, 0) << "digits that do not read give 0 Hz";
  EXPECT_EQ(DecodeMr("MR0210000070500003" "10000", 50)->channel, 60);
  EXPECT_FALSE(DecodeMr("MR010500007050000310000X", 100).has_value());
  EXPECT_FALSE(DecodeMr("MR01050000705000031000", 100).has_value());
  EXPECT_FALSE(DecodeMr("?", 100).has_value());
}

TEST(DecodeLock, OnlyLkOneIsLocked) {
  const std::pair<const char*, bool> table[] = {
      {"LK1", true}, {"LK0", false}, {"LK", false}, {"LK10", false}, {"?", false}, {"", false}};
  for (auto [answer, locked] : table) EXPECT_EQ(DecodeLock(answer), locked) << answer;
}

TEST(IdentityDigits, ModelDigitsOfTheIdentityAnswer) {
  const std::pair<const char*, const char*> cases[] = {
      {"ID004", "004"}, {"ID01", "01"}, {"ID", ""}, {"", ""}, {"ID0091", "009"}};
  for (const auto& [answer, digits] : cases) EXPECT_EQ(IdentityDigits(answer), digits) << answer;
}

TEST(ChannelIndex, OneBankOfHundred) {
  const std::pair<const char*, int> table[] = {
      {"105", 5}, {"005", 5}, {" 05", 5}, {"199", 99}, {"100", 0},
      {"1x5", 0}, {"x05", 0}, {"", 0},    {"1", 0},    {"10512", 5},
      {"205", 105}, {"305", 205}, {"405", 49},  // kept to 8 bits: 305 % 256
  };
  for (auto [text, index] : table) EXPECT_EQ(ChannelIndex(text, 100), index) << '"' << text << '"';
}

TEST(ChannelIndex, TwoBanksOfFifty) {
  const std::pair<const char*, int> table[] = {{"210", 60}, {"110", 10}, {"010", 10}, {"149", 49},
                                               {"200", 50}, {"249", 99}};
  for (auto [text, index] : table) EXPECT_EQ(ChannelIndex(text, 50), index) << text;
}

RigSpec Layout(uint8_t memCh, uint8_t memBanks) {
  RigSpec s;
  s.memCh = memCh;
  s.memBanks = memBanks;
  return s;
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
    EXPECT_EQ(ReadsChannel(answer, c.half, c.index, Layout(99, c.banks).ChannelsPerBank()), c.reads)
        << answer << " for " << c.half << " " << c.index;
  }
  EXPECT_FALSE(ReadsChannel("MR000500007050000100000X", '0', 5, 100));  // one too many
  EXPECT_FALSE(ReadsChannel("MR00050000705000010000", '0', 5, 100));    // one too few
}

// The later layout as the TS-2000, TS-480 and TS-590S/SG references print it:
// half, hundreds place and two channel digits, 11 digits of hertz, the mode,
// 23 characters of tone, offset, step and lockout settings, a name of up to 8.
constexpr MemoryFormat kLater{MemoryLayout::Later, 100};
constexpr const char* kLaterSettings = "00000000000000000000000";

TEST(LaterLayout, ReadAndWriteTexts) {
  EXPECT_EQ(ReadMemory('0', 3, kLater), "MR0003");
  EXPECT_EQ(ReadMemory('1', 99, kLater), "MR1099");
  EXPECT_EQ(SelectChannel(42, kLater), "MC042");
  EXPECT_EQ(WriteMemory('0', 3, 14'250'000, '2', kLater, "DX NET"),
            std::string("MW000300014250000") + "2" + kLaterSettings + "DX NET");
  // The name is cut to the 8 places the layout has, and ";" would end the command.
  EXPECT_EQ(WriteMemory('0', 3, 7'050'000, '3', kLater, "A;B-LONGNAME"),
            std::string("MW000300007050000") + "3" + kLaterSettings + "A B-LONG");
  // A vacant channel is written with zeros everywhere and no name.
  EXPECT_EQ(WriteMemory('0', 3, 0, '0', kLater, ""), std::string("MW000300000000000") + "0" + kLaterSettings);
  EXPECT_EQ(std::string("MW000300000000000").size() + 1 + 23, 41u);
}

TEST(LaterLayout, DecodesTheAnswerOfEachRig) {
  const struct {
    std::string answer;
    char half;
    int channel;
    int64_t hz;
    char mode;
    const char* name;
  } table[] = {
      // TS-2000 and TS-480: "0" in the hundreds place.
      {std::string("MR000300014250000") + "2" + kLaterSettings + "DX NET", '0', 3, 14'250'000, '2', "DX NET"},
      // The TS-590 pair answers a blank there below channel 100.
      {std::string("MR0 0300014250000") + "2" + kLaterSettings + "DX NET  ", '0', 3, 14'250'000, '2', "DX NET"},
      {std::string("MR110500007050000") + "3" + kLaterSettings, '1', 105, 7'050'000, '3', ""},
      // A vacant channel answers zeros in every field but the channel.
      {std::string("MR0 0700000000000") + "0" + kLaterSettings, '0', 7, 0, '0', ""},
  };
  for (const auto& c : table) {
    const auto mr = DecodeMr(c.answer, kLater);
    ASSERT_TRUE(mr.has_value()) << c.answer;
    EXPECT_EQ(mr->half, c.half) << c.answer;
    EXPECT_EQ(mr->channel, c.channel) << c.answer;
    EXPECT_EQ(mr->hz, c.hz) << c.answer;
    EXPECT_EQ(mr->mode, c.mode) << c.answer;
    EXPECT_EQ(mr->name, c.name) << c.answer;
    EXPECT_TRUE(ReadsChannel(c.answer, c.half, c.channel, kLater)) << c.answer;
  }
  const std::string three = std::string("MR0 0300014250000") + "2" + kLaterSettings;
  EXPECT_FALSE(ReadsChannel(three, '0', 4, kLater)) << "another channel";
  EXPECT_FALSE(ReadsChannel(three, '1', 3, kLater)) << "the other half";
  EXPECT_FALSE(ReadsChannel(three.substr(0, 40), '0', 3, kLater)) << "one too few";
  EXPECT_FALSE(ReadsChannel(three + "123456789", '0', 3, kLater)) << "a name of 9";
  EXPECT_FALSE(DecodeMr(three.substr(0, 40), kLater).has_value());
}

TEST(ChannelText, RoundTripsEveryChannel) {
  for (const RigSpec& rigSpec : {Layout(99, 1), Layout(99, 2), Layout(98, 9), Layout(39, 1)}) {
    const int perBank = rigSpec.ChannelsPerBank();
    for (int i = 0; i <= rigSpec.memCh; ++i) {
      const std::string t = ChannelText(i, perBank);
      ASSERT_EQ(t.size(), 3u);
      EXPECT_EQ(ChannelIndex(t, perBank), i) << t;
    }
  }
}

TEST(ChannelText, Examples) {
  const std::tuple<int, int, const char*> table[] = {
      {5, 100, "105"}, {99, 100, "199"}, {0, 100, "100"}, {60, 50, "210"},
      {49, 50, "149"}, {50, 50, "200"},  {3, 1, "400"},
  };
  for (auto [index, perBank, text] : table) EXPECT_EQ(ChannelText(index, perBank), text) << index;
}

}  // namespace
}  // namespace talvor::cat

namespace talvor {
namespace {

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
    RigSpec s;
    s.memCh = c.memCh;
    s.memBanks = c.memBanks;
    s.FitMemoryLayout();
    EXPECT_EQ(s.memCh, c.wantMemCh) << int(c.memCh) << "/" << int(c.memBanks);
    EXPECT_EQ(s.memBanks, c.wantBanks) << int(c.memCh) << "/" << int(c.memBanks);
    EXPECT_EQ(s.ChannelsPerBank(), c.wantPerBank) << int(c.memCh) << "/" << int(c.memBanks);
  }
}

TEST(ChannelsPerBank, NeverZeroEvenUnfitted) {
  RigSpec s;
  s.memBanks = 0;
  EXPECT_EQ(s.ChannelsPerBank(), 100);
  s.memCh = 4;
  s.memBanks = 9;
  EXPECT_EQ(s.ChannelsPerBank(), 1);
}

TEST(RigSpecRanges, ReceiveEdgesIncludedTransmitEdgeOnlyWithSplit) {
  RigSpec s;
  s.minRxFreq = 100;
  s.maxRxFreq = 30000;
  s.minTxFreq = 1800;
  const std::pair<int64_t, bool> receives[] = {
      {99'999, false}, {100'000, true}, {14'250'000, true}, {30'000'000, true}, {30'000'001, false}};
  for (auto [hz, in] : receives) EXPECT_EQ(s.Receives(hz), in) << hz;
  const std::tuple<int64_t, bool, bool> transmits[] = {
      {1'799'999, false, false}, {1'800'000, false, false}, {1'800'001, false, true},
      {1'799'999, true, false},  {1'800'000, true, true},   {1'800'999, true, true},
  };
  for (auto [hz, split, allowed] : transmits) EXPECT_EQ(s.Transmits(hz, split), allowed) << hz << " split " << split;
}

TEST(LearnIdentity, TheModelsDifferencesFollowFromItsDigits) {
  const struct {
    const char* digits;
    FunctionSelect select;
    bool onVfoA, narrowCw;
    int firstSplit;
  } table[] = {
      {"001", FunctionSelect::Together, false, false, 90}, {"003", FunctionSelect::Together, true, false, 90},
      {"004", FunctionSelect::Together, false, false, 90}, {"005", FunctionSelect::Together, false, false, 256},
      {"008", FunctionSelect::Apart, false, true, 90},     {"009", FunctionSelect::Apart, false, true, 90},
      {"", FunctionSelect::Together, false, false, 90},    {"00", FunctionSelect::Together, false, false, 90},
  };
  for (const auto& c : table) {
    RigSpec s;
    s.LearnIdentity(c.digits);
    EXPECT_EQ(s.idDigits, c.digits);
    EXPECT_EQ(s.functionSelect, c.select) << c.digits;
    EXPECT_EQ(s.transferOnVfoA, c.onVfoA) << c.digits;
    EXPECT_EQ(s.narrowCw, c.narrowCw) << c.digits;
    EXPECT_EQ(s.firstSplitChannel, c.firstSplit) << c.digits;
  }
  // A model learnt after another keeps none of the other's differences.
  RigSpec s;
  s.LearnIdentity("009");
  s.LearnIdentity("004");
  EXPECT_EQ(s.functionSelect, FunctionSelect::Together);
  EXPECT_FALSE(s.narrowCw);
  s.LearnIdentity("005");
  s.LearnIdentity("004");
  EXPECT_EQ(s.firstSplitChannel, 90);
}

}  // namespace
}  // namespace talvor
