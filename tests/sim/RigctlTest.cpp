// An independent client: hamlib's rigctl drives the simulator as the TS-440S it
// presents. Skipped where rigctl is not installed.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/sim/RigsimProcess.h"

namespace talvor::simtest {
namespace {

namespace fs = std::filesystem;

// An unset PATH finds nothing, and empty entries are skipped rather than taken as the current
// directory.
bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (!dir.empty() && ::access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Runs rigctl with the commands and returns its output lines.
std::vector<std::string> Rigctl(const std::string& model, const std::string& port,
                                const std::string& commands, int& status) {
  // The shell splits the line at blanks, which turns the command string into separate arguments.
  // The time limit keeps a hanging rigctl from blocking the test run.
  const std::string line =
      "timeout 60 rigctl -m " + model + " -r " + port + " -s 4800 " + commands + " 2>/dev/null";
  std::FILE* out = ::popen(line.c_str(), "r");
  std::vector<std::string> lines;
  // The status isn't set on this path, so callers start it at -1 to have the failure show.
  if (out == nullptr) return lines;
  char buf[256];
  // An output line longer than 255 characters would arrive as several entries.
  while (std::fgets(buf, sizeof buf, out) != nullptr) {
    std::string l(buf);
    if (!l.empty() && l.back() == '\n') l.pop_back();
    lines.push_back(l);
  }
  const int raw = ::pclose(out);
  // The exit code is meaningful only after a normal exit; an end by signal becomes -1.
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return lines;
}

class RigctlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A missing rigctl skips the test, but a missing simulator fails it; either way the test body
    // doesn't run.
    if (!OnPath("rigctl")) GTEST_SKIP() << "rigctl (hamlib) is not installed";
    if (!fs::exists(RigsimBinary())) GTEST_FAIL() << RigsimBinary() << " is not built";
  }
  TempDir dir;
};

TEST_F(RigctlTest, ReadsAndSetsFrequencyModeVfoAndPtt) {
  const fs::path link = dir / "port";
  const fs::path saved = dir / "rig.state";
  RigsimProcess sim({"--link", link.string(), "--save", saved.string()});
  ASSERT_FALSE(sim.path().empty());

  int status = -1;
  const std::vector<std::string> out =
      Rigctl("2002", link.string(),
             "f F 7050000 f m M LSB 0 m v V VFOB v F 3550000 f V VFOA v f T 1 t T 0 t", status);
  EXPECT_EQ(status, 0);
  // Only queries print, one line each, except m, which gives mode and passband: eleven queries
  // make these thirteen lines.
  const std::vector<std::string> expected = {
      "14250000", "7050000", "USB", "2200", "LSB", "2200", "VFOA", "VFOB",
      "3550000",  "VFOA",    "7050000", "1", "0",
  };
  EXPECT_EQ(out, expected);

  // What the rig holds now, as its state file tells.
  const std::string state = ReadFile(saved);
  // The line end is part of the search, so a longer last value can't match by its first digit.
  EXPECT_NE(state.find("vfoa 7050000 1\n"), std::string::npos) << state;
  EXPECT_NE(state.find("vfob 3550000 1\n"), std::string::npos) << state;
  EXPECT_NE(state.find("function 0\n"), std::string::npos) << state;
  EXPECT_NE(state.find("transmit 0\n"), std::string::npos) << state;
}

TEST_F(RigctlTest, KeyedRigStaysKeyedUntilReleased) {
  const fs::path link = dir / "port";
  RigsimProcess sim({"--link", link.string()});
  int status = -1;
  EXPECT_EQ(Rigctl("2002", link.string(), "T 1", status), std::vector<std::string>{});
  EXPECT_EQ(status, 0);
  // The first rigctl has exited by now, so this asks whether the rig stays keyed without it.
  PtyClient client(link.string());
  client.Send("IF;");
  const std::string answer = client.ReadAnswer();
  ASSERT_EQ(answer.size(), 38u);
  // Offset 28 is position 29 of the status.
  EXPECT_EQ(answer[28], '1');  // transmitting
  EXPECT_EQ(Rigctl("2002", link.string(), "T 0 t", status), std::vector<std::string>{"0"});
}

}  // namespace
}  // namespace talvor::simtest
