// The rigsim program on its pseudo-terminal, driven as other programs drive it.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "tests/sim/RigsimProcess.h"

namespace talvor::simtest {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int64_t RealtimeUs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

class RigsimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(RigsimBinary())) GTEST_FAIL() << RigsimBinary() << " is not built";
  }
  TempDir dir;
};

TEST_F(RigsimTest, PrintsItsSlaveAndKeepsALinkToItUntilStopped) {
  for (int sig : {SIGTERM, SIGINT}) {
    const fs::path link = dir / "port";
    RigsimProcess sim({"--link", link.string()});
    ASSERT_EQ(sim.path().rfind("/dev/pts/", 0), 0u) << sim.path();
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link).string(), sim.path());
    PtyClient client(link.string());
    ASSERT_TRUE(client.ok());
    client.Send("ID;");
    EXPECT_EQ(client.ReadAnswer(), "ID004;");
    EXPECT_EQ(sim.Stop(sig), 0) << "signal " << sig;
    EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << "signal " << sig;
  }
}

TEST_F(RigsimTest, LogsEveryCommandAtOnceWithItsTime) {
  const fs::path log = dir / "rig.log";
  const int64_t startUs = RealtimeUs();
  RigsimProcess sim({"--log", log.string()});
  PtyClient client(sim.path());
  const struct {
    const char* command;
    const char* answer;
  } steps[] = {{"ID", "ID004;"}, {"", "?;"}, {"FA00007000000", ""}, {"FA", "FA00007000000;"},
               {"XY", "?;"}};
  for (const auto& step : steps) {
    client.Send(std::string(step.command) + ";");
    if (*step.answer != '\0') {
      EXPECT_EQ(client.ReadAnswer(), step.answer) << step.command;
    }
  }
  client.Send("IF;");
  EXPECT_EQ(client.ReadAnswer().size(), 38u);
  // Read while the simulator runs: the lines are there as soon as the answers.
  const std::vector<std::string> lines = Lines(ReadFile(log));
  ASSERT_EQ(lines.size(), std::size(steps) + 1);
  const std::regex layout("([0-9]{16}) (.*)");
  int64_t previous = startUs;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, layout)) << lines[i];
    EXPECT_EQ(m[2].str(), i < std::size(steps) ? steps[i].command : "IF");
    const int64_t at = std::stoll(m[1].str());
    EXPECT_GE(at, previous);
    EXPECT_LE(at, RealtimeUs());
    previous = at;
  }
}

TEST_F(RigsimTest, LoadsAPresetAndSavesAfterEveryCommand) {
  const fs::path state = dir / "preset.state";
  const fs::path saved = dir / "rig.state";
  std::ofstream(state) << "model 009\nvfoa 3550000 3\nmemory 5 7050000 1\n";
  RigsimProcess sim({"--state", state.string(), "--save", saved.string()});
  EXPECT_NE(ReadFile(saved).find("vfoa 3550000 3\n"), std::string::npos);
  PtyClient client(sim.path());
  client.Send("ID;");
  EXPECT_EQ(client.ReadAnswer(), "ID009;");  // the model of the state file
  client.Send("MR0005;");
  EXPECT_EQ(client.ReadAnswer(), "MR000500007050000100000;");
  client.Send("FB00021200000;MW0007000142500002" "00000;FB;");
  EXPECT_EQ(client.ReadAnswer(), "FB00021200000;");
  const std::string running = ReadFile(saved);
  EXPECT_NE(running.find("vfob 21200000 1\n"), std::string::npos) << running;
  EXPECT_NE(running.find("memory 7 14250000 2 00000\n"), std::string::npos) << running;
  EXPECT_EQ(sim.Stop(SIGTERM), 0);
  EXPECT_EQ(ReadFile(saved), running);
}

TEST_F(RigsimTest, ClientsComeAndGoWithoutTheLineHangingUp) {
  RigsimProcess sim({});
  for (int i = 0; i < 25; ++i) {
    PtyClient client(sim.path());
    ASSERT_TRUE(client.ok()) << i;
    client.Send("FB;");
    ASSERT_EQ(client.ReadAnswer(), "FB00007050000;") << i;
  }
  // Nobody attached: the simulator sleeps instead of spinning on a hang-up.
  ::usleep(200'000);
  const long before = sim.CpuTicks();
  ::usleep(500'000);
  EXPECT_LE(sim.CpuTicks() - before, 2);
  PtyClient late(sim.path());
  late.Send("ID;");
  EXPECT_EQ(late.ReadAnswer(), "ID004;");
}

TEST_F(RigsimTest, SilentRigHearsButNeverAnswers) {
  const fs::path log = dir / "rig.log";
  RigsimProcess sim({"--silent", "--log", log.string()});
  PtyClient client(sim.path());
  client.Send("ID;IF;;");
  EXPECT_EQ(client.ReadFor(400), "");
  EXPECT_EQ(Lines(ReadFile(log)).size(), 3u);
}

TEST_F(RigsimTest, MutedRigGoesQuietAfterItsCount) {
  RigsimProcess sim({"--mute-after", "2"});
  PtyClient client(sim.path());
  client.Send("ID;");
  EXPECT_EQ(client.ReadAnswer(), "ID004;");
  client.Send("FA;");
  EXPECT_EQ(client.ReadAnswer(), "FA00014250000;");
  client.Send("ID;");
  EXPECT_EQ(client.ReadFor(400), "");
}

TEST_F(RigsimTest, ModelOptionSetsTheIdentity) {
  {
    RigsimProcess sim({"--model", "008"});
    PtyClient client(sim.path());
    client.Send("ID;");
    EXPECT_EQ(client.ReadAnswer(), "ID008;");
  }
  RigsimProcess unknown({"--model", "012"});
  EXPECT_EQ(unknown.path(), "");
  EXPECT_EQ(unknown.Stop(SIGTERM), 2);
}

TEST_F(RigsimTest, AnswerDelayHoldsEveryAnswerBack) {
  RigsimProcess sim({"--answer-delay", "200"});
  PtyClient client(sim.path());
  const int64_t sent = NowMs();
  client.Send("ID;");
  EXPECT_EQ(client.ReadAnswer(), "ID004;");
  EXPECT_GE(NowMs() - sent, 200);
}

TEST_F(RigsimTest, DribbleSendsAnswersInPiecesWithPauses) {
  RigsimProcess sim({"--dribble"});
  PtyClient client(sim.path());
  const int64_t sent = NowMs();
  client.Send("IF;");
  std::string first = client.ReadFor(20);
  EXPECT_EQ(first, "IF0");
  const std::string rest = client.ReadAnswer();
  // 38 bytes in pieces of 3: twelve pauses of 40 ms after the first piece. A late
  // reader only lengthens this, so the bound holds on a busy machine too.
  EXPECT_GE(NowMs() - sent, 12 * 40);
  EXPECT_EQ((first + rest).size(), 38u);
}

TEST_F(RigsimTest, NoiseFollowsEveryAnswer) {
  RigsimProcess sim({"--noise"});
  PtyClient client(sim.path());
  for (int i = 0; i < 3; ++i) {
    client.Send("ID;");
    EXPECT_EQ(client.ReadAnswer(), "ID004;");
    const std::string stray = client.ReadFor(100);
    EXPECT_FALSE(stray.empty());
    EXPECT_EQ(stray.find(';'), std::string::npos);
  }
}

TEST_F(RigsimTest, PaceGivesEveryByteItsWireTime) {
  RigsimProcess sim({"--pace"});
  PtyClient client(sim.path());
  const int64_t sent = NowMs();
  client.Send("IF;");
  EXPECT_EQ(client.ReadAnswer().size(), 38u);
  // 3 bytes in and 38 out at 11/4800 s each: 93.96 ms at the least.
  EXPECT_GE(NowMs() - sent, 93);
}

TEST_F(RigsimTest, HelpNamesTheOptionsAndTheStateFile) {
  std::FILE* help = ::popen((RigsimBinary() + " --help").c_str(), "r");
  ASSERT_NE(help, nullptr);
  std::string text;
  char buf[512];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, help)) > 0;) text.append(buf, n);
  EXPECT_EQ(::pclose(help), 0);
  for (const char* word : {"--model", "--link", "--state", "--save", "--log", "--silent",
                           "--mute-after", "--answer-delay", "--dribble", "--noise", "--pace",
                           "memorytx", "rigctl -m 2002"}) {
    EXPECT_NE(text.find(word), std::string::npos) << word;
  }
}

}  // namespace
}  // namespace talvor::simtest
