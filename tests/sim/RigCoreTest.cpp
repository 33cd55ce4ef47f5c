#include "sim/RigCore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talvor::sim {
namespace {

struct Exchange {
  const char* command;
  const char* answer;
};

void Expect(RigCore& rig, const std::vector<Exchange>& steps) {
  for (const Exchange& step : steps) {
    EXPECT_EQ(rig.Execute(step.command), step.answer) << "command " << step.command;
  }
}

void Repeat(RigCore& rig, const char* command, int times) {
  for (int i = 0; i < times; ++i) ASSERT_EQ(rig.Execute(command), "");
}

// The IF answer without its ";", checked field by field.
struct Field {
  int position;  // from 1
  const char* text;
};

void ExpectStatus(RigCore& rig, const std::vector<Field>& fields) {
  const std::string answer = rig.Execute("IF");
  ASSERT_EQ(answer.size(), 38u) << answer;
  ASSERT_EQ(answer.back(), ';');
  for (const Field& f : fields) {
    const std::string expected = f.text;
    EXPECT_EQ(answer.substr(f.position - 1, expected.size()), expected)
        << "IF positions from " << f.position << " in " << answer;
  }
}

TEST(RigCoreTest, QueriesAndSettingsOfATs440) {
  RigCore rig;
  Expect(rig, {
               {"ID", "ID004;"},
               {"FA", "FA00014250000;"},
               {"FB", "FB00007050000;"},
               {"FA00003550000", ""},
               {"FA", "FA00003550000;"},
               // The GHz places may come as blanks.
               {"FB  014100000", ""},
               {"FB", "FB00014100000;"},
               {"LK", "LK0;"},
               {"LK1", ""},
               {"LK", "LK1;"},
               // Locked is the front panel only: the interface still takes settings.
               {"FA00007000000", ""},
               {"FA", "FA00007000000;"},
               {"LK0", ""},
               {"LK", "LK0;"},
               {"VR", ""},
               {"AI1", ""},
               {"AI0", ""},
               {"TX", ""},
               {"RX", ""},
           });
}

TEST(RigCoreTest, StatusAnswerCarriesEveryFieldInItsPlace) {
  RigCore rig;
  Expect(rig, {{"FA00014250000", ""}, {"MD3", ""}, {"RT1", ""}, {"XT1", ""},
            {"MC007", ""}, {"SC1", ""}, {"SP1", ""}});
  Repeat(rig, "RU", 12);
  ExpectStatus(rig, {{1, "IF"}, {3, "00014250000"}, {14, "     "}, {19, "+0120"},
                     {24, "1"}, {25, "1"}, {26, "007"}, {29, "0"}, {30, "3"},
                     {31, "0"}, {32, "1"}, {33, "1"}, {34, "    "}});

  // Transmitting with split on VFO A: the display shows VFO B.
  Expect(rig, {{"TX", ""}});
  ExpectStatus(rig, {{3, "00007050000"}, {29, "1"}, {30, "1"}, {31, "0"}});

  Expect(rig, {{"RX", ""}, {"RT0", ""}, {"XT0", ""}, {"SC0", ""}, {"SP0", ""}, {"FN1", ""}});
  Repeat(rig, "RD", 24);
  ExpectStatus(rig, {{3, "00007050000"}, {19, "-0120"}, {24, "0"}, {25, "0"}, {29, "0"},
                     {30, "1"}, {31, "1"}, {32, "0"}, {33, "0"}});
}

TEST(RigCoreTest, OffsetMovesInTenHertzAndStopsAtNineNinetyNine) {
  RigCore rig;
  Repeat(rig, "RU", 1000);
  ExpectStatus(rig, {{19, "+9990"}});
  Repeat(rig, "RD", 1);
  ExpectStatus(rig, {{19, "+9980"}});
  Repeat(rig, "RD", 2000);
  ExpectStatus(rig, {{19, "-9990"}});
  Expect(rig, {{"RC", ""}});
  ExpectStatus(rig, {{19, "+0000"}});
}

TEST(RigCoreTest, RejectsEmptyUnknownAndMalformedCommandsWithoutActing) {
  RigCore rig;
  const std::string before = rig.Execute("IF");
  const char* rejected[] = {
      "", "I", "XX", "id", "IDX", "IF0", "FA123", "FA0001425000A", "FA000142500000",
      "FA00050000000",  // above the TS-440S's 30 MHz
      "FA00000000000", "FN", "FN3", "FNA", "FR0", "FT1", "MD", "MD0", "MD7", "MD12",
      "MC", "MC1A0", "MC0050", "MR", "MR0", "MR2005", "MR00055", "MW0005",
      "MW1005000142500002" "00000",  // transmit data only from channel 90 on
      "MW0005000142500009" "00000",  // no mode 9
      "MW0005000142500002" "0A000", "LK2", "LK01", "SC", "SC2", "SP11", "RT", "XT",
      "RC1", "RU1", "RD0", "UP1", "DN1", "TX0", "RX1", "AI", "AI2", "VR1", "MX", "F",
  };
  for (const char* command : rejected) EXPECT_EQ(rig.Execute(command), "?;") << command;
  EXPECT_EQ(rig.Execute("IF"), before);
  EXPECT_EQ(rig.Execute("MR0005"), "MR000500000000000000000;");
}

TEST(RigCoreTest, MemoryChannelsStoreAndReadBack) {
  RigCore rig;
  Expect(rig, {
               // An empty channel: zero frequency, mode "0".
               {"MR0005", "MR000500000000000000000;"},
               {"MW0005000142500002" "00000", ""},
               // The client's channel text for index 5 has bank digit 1.
               {"MR0105", "MR000500014250000200000;"},
               {"MR0005", "MR000500014250000200000;"},
               // A channel without transmit data of its own transmits where it receives.
               {"MR1005", "MR100500014250000200000;"},
               // hamlib's way: blank bank, blanks in the further digits.
               {"MW0 07000070500001" "0    ", ""},
               {"MR0007", "MR000700007050000100000;"},
               {"MW0095000142000002" "00000", ""},
               {"MW1095000142300002" "00000", ""},
               {"MR0095", "MR009500014200000200000;"},
               {"MR1095", "MR109500014230000200000;"},
               {"MR1099", "MR109900000000000000000;"},
               // 17 zeros clear a channel, its transmit half too.
               {"MW0095" "00000000000000000", ""},
               {"MR0095", "MR009500000000000000000;"},
               {"MR1095", "MR109500000000000000000;"},
               {"MW0005000500000002" "00000", "?;"},  // 50 MHz is no TS-440S frequency
               {"MR0005", "MR000500014250000200000;"},
           });
}

TEST(RigCoreTest, MemoryModePlaysTheSelectedChannel) {
  RigCore rig;
  Expect(rig, {{"MW0012000211500003" "00000", ""}, {"MC012", ""}});
  // Selecting a channel does not leave VFO mode.
  ExpectStatus(rig, {{3, "00014250000"}, {26, "012"}, {30, "2"}, {31, "0"}});
  Expect(rig, {{"FN2", ""}});
  ExpectStatus(rig, {{3, "00021150000"}, {26, "012"}, {30, "3"}, {31, "2"}});
  // A mode change in memory mode retunes what is played, not what is stored.
  Expect(rig, {{"MD2", ""}});
  ExpectStatus(rig, {{30, "2"}});
  EXPECT_EQ(rig.Execute("MR0012"), "MR001200021150000300000;");
  // An empty channel plays nothing.
  Expect(rig, {{"UP", ""}});
  ExpectStatus(rig, {{3, "00000000000"}, {26, "013"}, {30, "0"}, {31, "2"}});
  Expect(rig, {{"DN", ""}});
  ExpectStatus(rig, {{3, "00021150000"}, {26, "012"}, {30, "3"}});
  // The channels go round.
  Expect(rig, {{"MC000", ""}, {"DN", ""}});
  ExpectStatus(rig, {{26, "099"}});
  Expect(rig, {{"UP", ""}});
  ExpectStatus(rig, {{26, "000"}});
  Expect(rig, {{"FN0", ""}});
  ExpectStatus(rig, {{3, "00014250000"}, {31, "0"}});
}

TEST(RigCoreTest, UpAndDownStepAVfoWithinItsRange) {
  RigCore rig;
  Expect(rig, {{"UP", ""}});
  ExpectStatus(rig, {{3, "00014250010"}});
  Expect(rig, {{"DN", ""}, {"DN", ""}});
  ExpectStatus(rig, {{3, "00014249990"}});
  Expect(rig, {{"FA00030000000", ""}, {"UP", ""}});
  ExpectStatus(rig, {{3, "00030000000"}});
  Expect(rig, {{"FA00000100000", ""}, {"DN", ""}});
  ExpectStatus(rig, {{3, "00000100000"}});
}

TEST(RigCoreTest, SplitMemoryChannelTransmitsItsTransmitData) {
  RigCore rig;
  Expect(rig, {{"MW0095000142000002" "00000", ""}, {"MW1095000142300002" "00000", ""},
            {"MC095", ""}, {"FN2", ""}, {"SP1", ""}, {"TX", ""}});
  ExpectStatus(rig, {{3, "00014230000"}, {29, "1"}, {31, "2"}, {33, "1"}});
}

TEST(RigCoreTest, EveryModelSaysWhoItIs) {
  const struct {
    const char* word;  // what --model takes
    const char* id;
    const char* name;
  } models[] = {
      {"001", "001", "TS-940S"}, {"002", "002", "TS-811"},  {"003", "003", "TS-711"},
      {"004", "004", "TS-440S"}, {"005", "005", "R-5000"},  {"006", "006", "TS-680S"},
      {"007", "007", "TS-790"},  {"008", "008", "TS-950S"}, {"009", "009", "TS-850S"},
      {"010", "010", "TS-450S"}, {"011", "011", "TS-690S"}, {"019", "019", "TS-2000"},
      {"020", "020", "TS-480"},  {"021", "021", "TS-590S"}, {"022", "022", "TS-990S"},
      {"023", "023", "TS-590SG"}, {"024", "024", "TS-890S"}, {"qmx", "020", "QMX"},
      {"trusdx", "020", "truSDX"},
  };
  EXPECT_EQ(AllModels().size(), std::size(models));
  for (const auto& m : models) {
    const RigModel* model = FindModel(m.word);
    ASSERT_NE(model, nullptr) << m.word;
    EXPECT_EQ(model->name, m.name);
    RigCore rig(*model);
    EXPECT_EQ(rig.Execute("ID"), "ID" + std::string(m.id) + ";");
    // Every model starts on frequencies it can receive.
    EXPECT_TRUE(model->InRange(rig.state().vfoHz[kVfoA])) << m.id;
    EXPECT_TRUE(model->InRange(rig.state().vfoHz[kVfoB])) << m.id;
  }
  EXPECT_EQ(FindModel("012"), nullptr);
  EXPECT_EQ(DefaultModel().id, "004");
}

TEST(RigCoreTest, BanksNumberChannelsWithinTheBank) {
  RigModel banked = DefaultModel();  // 100 channels in two banks of 50
  banked.banks = 2;
  RigCore rig(banked);
  Expect(rig, {{"MC210", ""}, {"MC250", "?;"}, {"MC300", "?;"},
               {"MW0249000070000003" "00000", ""}, {"MR0249", "MR024900007000000300000;"}});
  ExpectStatus(rig, {{26, "210"}});
  EXPECT_EQ(rig.state().channel, 60);
  // Bank digit 0 stands for the first bank.
  Expect(rig, {{"MC005", ""}});
  ExpectStatus(rig, {{26, "105"}});
  Expect(rig, {{"MC149", ""}, {"FN2", ""}, {"UP", ""}});
  ExpectStatus(rig, {{3, "00000000000"}, {26, "200"}});
  Expect(rig, {{"MC249", ""}});
  ExpectStatus(rig, {{3, "00007000000"}, {26, "249"}, {30, "3"}});
}

TEST(RigCoreTest, SmallMemoriesRejectChannelsTheyDoNotHave) {
  RigCore rig(*FindModel("006"));  // 31 channels
  EXPECT_EQ(rig.Execute("MR0030"), "MR003000000000000000000;");
  EXPECT_EQ(rig.Execute("MR0131"), "?;");
  EXPECT_EQ(rig.Execute("MC099"), "?;");
}

// The later layout as each rig's PC command reference numbers its channels:
// the TS-480's hundreds place is always 0 (channels 00 to 99), the TS-590S adds
// P0-P9 as 100-109 and the SG E0-E9 as 110-119, and the TS-590 pair answers a
// blank in the hundreds place below 100 and takes a blank or "0" there.
TEST(RigCoreTest, LaterRigsNumberTheirChannelsAsTheirReferencesDo) {
  const std::string settings(kLaterFields, '0');
  const std::string write3 = std::string("MW0003000142500002") + settings + "DX NET";
  const std::string read3 = std::string("00014250000") + "2" + settings + "DX NET;";
  const struct {
    const char* model;
    char hundreds;  // answered below 100
    bool blankTaken;
    int channels;
  } table[] = {
      {"019", '0', true, 300}, {"020", '0', false, 100}, {"021", ' ', true, 110}, {"023", ' ', true, 120},
  };
  for (const auto& c : table) {
    RigCore rig(*FindModel(c.model));
    EXPECT_EQ(rig.Execute(write3), "") << c.model;
    EXPECT_EQ(rig.Execute("MR0003"), std::string("MR0") + c.hundreds + "03" + read3) << c.model;
    EXPECT_EQ(rig.Execute("MR0 03"), c.blankTaken ? std::string("MR0") + c.hundreds + "03" + read3 : "?;")
        << c.model;
    const auto three = [](int n) { return std::string(n < 100 ? "0" : "") + std::to_string(n); };
    EXPECT_NE(rig.Execute("MR0" + three(c.channels - 1)), "?;") << c.model << " has its last channel";
    EXPECT_EQ(rig.Execute("MR0" + three(c.channels)), "?;") << c.model;
    // At and past 100 the hundreds place is a digit.
    if (c.channels > 100) {
      EXPECT_EQ(rig.Execute("MR0105").substr(0, 6), "MR0105") << c.model;
    }
  }
}

TEST(RigCoreTest, Ts850SelectsFunctionsWithFrAndFt) {
  RigCore rig(*FindModel("009"));
  Expect(rig, {{"FN1", "?;"}, {"FR0", ""}, {"FT1", ""}});
  ExpectStatus(rig, {{3, "00014250000"}, {31, "0"}, {33, "1"}});
  Expect(rig, {{"TX", ""}});
  ExpectStatus(rig, {{3, "00007050000"}, {29, "1"}});
  Expect(rig, {{"RX", ""}, {"FT0", ""}, {"MD7", ""}});
  ExpectStatus(rig, {{30, "7"}, {33, "0"}});
  // FR alone receives and transmits on the same side.
  Expect(rig, {{"FT1", ""}, {"FR1", ""}});
  ExpectStatus(rig, {{3, "00007050000"}, {31, "1"}, {33, "0"}});
  Expect(rig, {{"TX", ""}});
  ExpectStatus(rig, {{3, "00007050000"}, {29, "1"}});
}

TEST(RigCoreTest, ReceiverRefusesToTransmit) {
  RigCore rig(*FindModel("005"));
  Expect(rig, {{"TX", "?;"}, {"RX", "?;"}, {"XT1", "?;"}, {"RT1", ""},
            {"FA00150000000", ""}, {"FA", "FA00150000000;"}});
}

TEST(RigCoreTest, FeedFramesCommandsAtTheSemicolon) {
  RigCore rig;
  EXPECT_EQ(rig.Feed("ID;FA"), "ID004;");
  EXPECT_EQ(rig.Feed(";"), "FA00014250000;");
  EXPECT_EQ(rig.Feed(";;LK1;LK;"), "?;?;LK1;");
  EXPECT_EQ(rig.Feed(std::string(300, 'A') + ";ID;"), "?;ID004;");
  EXPECT_EQ(rig.Log(), (std::vector<std::string>{"ID", "FA", "", "", "LK1", "LK",
                                                  std::string(256, 'A'), "ID"}));
  EXPECT_EQ(rig.CommandCount(), 8);
}

TEST(RigCoreTest, SilentObeysAndMutedIsSwitchedOff) {
  RigCore silent;
  silent.SetSilent(true);
  EXPECT_EQ(silent.Feed("ID;FA00007000000;FA;"), "");
  EXPECT_EQ(silent.state().vfoHz[kVfoA], 7'000'000);

  RigCore muted;
  muted.SetMuteAfter(2);
  EXPECT_EQ(muted.Feed("ID;FB;FA00007000000;ID;"), "ID004;FB00007050000;");
  EXPECT_EQ(muted.state().vfoHz[kVfoA], 14'250'000);
  EXPECT_EQ(muted.Log().size(), 4u);
}

TEST(RigCoreTest, AutomaticInformationReportsPanelChanges) {
  RigCore rig;
  EXPECT_EQ(rig.PanelChanged(), "");
  rig.Execute("AI1");
  rig.state().vfoHz[kVfoA] = 21'200'000;
  EXPECT_EQ(rig.PanelChanged(), rig.Execute("IF"));
  EXPECT_EQ(rig.PanelChanged().substr(2, 11), "00021200000");
  rig.Execute("AI0");
  EXPECT_EQ(rig.PanelChanged(), "");
}

}  // namespace
}  // namespace talvor::sim
