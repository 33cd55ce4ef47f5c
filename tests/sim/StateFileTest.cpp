#include "sim/StateFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace talvor::sim {
namespace {

TEST(StateFileTest, StateSurvivesTheRoundTrip) {
  RigCore rig;
  rig.Feed("FA00021200000;FB00003550000;FN1;MD3;MC095;RT1;XT1;SC1;SP1;LK1;AI1;TX;");
  rig.Feed("RD;RD;RD;MW0095000142000002" "00012;MW1095000142300001" "00000;");
  rig.Feed("MW0003000070500001" "00000;");

  RigCore copy;
  std::string error;
  ASSERT_TRUE(ApplyStateText(StateText(rig), copy, error)) << error;
  EXPECT_EQ(StateText(copy), StateText(rig));
  for (const char* query : {"IF", "FA", "FB", "LK", "MR0095", "MR1095", "MR0003", "MR0004"}) {
    EXPECT_EQ(copy.Execute(query), rig.Execute(query)) << query;
  }
}

TEST(StateFileTest, PresetsWhatItNamesAndPowersOnTheRest) {
  RigCore rig;
  rig.Feed("FB00003550000;MW0009000070000003" "00000;");
  std::string error;
  ASSERT_TRUE(ApplyStateText("# preset\n\nvfoa 7050000 1\nfunction 2\nchannel 4\n"
                             "memory 4 14250000 2\nmemorytx 95 14300000 2 12345\n",
                             rig, error))
      << error;
  EXPECT_EQ(rig.Execute("FB"), "FB00007050000;");  // power-on value again
  EXPECT_EQ(rig.Execute("MR0009"), "MR000900000000000000000;");
  EXPECT_EQ(rig.Execute("MR1095"), "MR109500014300000212345;");
  // Memory mode plays the preset channel.
  EXPECT_EQ(rig.Execute("IF").substr(2, 11), "00014250000");
  EXPECT_EQ(rig.Execute("IF").substr(25, 6), "004022");
}

// The later rigs keep a name with a channel: the state file presets it, MR
// answers it, and it survives the round trip.
TEST(StateFileTest, KeepsTheNamesOfTheLaterRigsChannels) {
  RigCore rig(*FindModel("019"));
  std::string error;
  ASSERT_TRUE(ApplyStateText("memory 3 14250000 2\nname 3 DX NET\nname 7 CONTEST\n", rig, error)) << error;
  const std::string answer = rig.Execute("MR0003");
  ASSERT_GE(answer.size(), 7u) << answer;
  EXPECT_EQ(answer.substr(answer.size() - 7), "DX NET;");
  EXPECT_NE(StateText(rig).find("\nname 3 DX NET\n"), std::string::npos) << StateText(rig);

  RigCore copy(*FindModel("019"));
  ASSERT_TRUE(ApplyStateText(StateText(rig), copy, error)) << error;
  EXPECT_EQ(StateText(copy), StateText(rig));
  EXPECT_EQ(copy.Execute("MR0003"), answer);
}

TEST(StateFileTest, RejectsLinesItDoesNotKnow) {
  const char* bad[] = {
      "vfoa 14250000",        "vfoa 14250000 22",  "vfoa -5 2",     "memory 100 14250000 2",
      "memory 5 14250000",    "memory 5 1 2 123",  "offset 10000",  "function 3",
      "channel 100",          "rit 2",             "scan",          "bogus 1",
      "name 5",               "name 100 DX",       "name 5 NINECHARS",
  };
  for (const char* line : bad) {
    RigCore rig;
    std::string error;
    EXPECT_FALSE(ApplyStateText(std::string("vfob 7000000 1\n") + line + "\n", rig, error)) << line;
    EXPECT_EQ(error, std::string("line 2: ") + line);
  }
}

TEST(StateFileTest, NamesItsModel) {
  EXPECT_EQ(StateModelId("# x\nvfoa 1 2\nmodel 009\n"), "009");
  EXPECT_EQ(StateModelId("vfoa 1 2\n"), "");
  EXPECT_EQ(StateModelId(StateText(RigCore(*FindModel("007")))), "007");
}

TEST(StateFileTest, SaveReplacesTheWholeFile) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("rigsim-state-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "rig.state").string();
  RigCore rig;
  std::string error;
  ASSERT_TRUE(SaveStateFile(path, rig, error)) << error;
  rig.Execute("FA00007000000");
  ASSERT_TRUE(SaveStateFile(path, rig, error)) << error;
  std::string text;
  ASSERT_TRUE(ReadTextFile(path, text, error)) << error;
  EXPECT_EQ(text, StateText(rig));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // no temporary left
  EXPECT_FALSE(SaveStateFile((dir / "missing" / "rig.state").string(), rig, error));
  EXPECT_FALSE(ReadTextFile((dir / "missing").string(), text, error));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace talvor::sim
