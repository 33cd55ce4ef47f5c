#pragma once
// MEMORY GET and PUT against the simulated transceiver, on a real file system:
// each test gets a directory of its own, the program's context over a fake
// clock, the simulator's in-process port and scripted keys, and the program's
// exit chain run in process (its end throws test::ProgramEnded). The screen is
// tall, so that a whole transfer stays readable on it.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/Context.h"
#include "app/ExitChain.h"
#include "base/Clock.h"
#include "memory/MemoryFile.h"
#include "rig/Status.h"
#include "screen/MemoryTerminal.h"
#include "sim/RigModel.h"
#include "sim/SimPort.h"
#include "support/InProcessExit.h"
#include "support/ScreenText.h"
#include "support/TestServices.h"

namespace talvor::test {

// The limits of the scenario tests' description file for the simulator's
// HF rigs: 30-30 000 kHz, channels 0-99.
inline RigSpec HfSpec(std::string_view idDigits) {
  RigSpec s;
  s.name = "TS-440";
  s.minRxFreq = 30;
  s.maxRxFreq = 30000;
  s.minTxFreq = 1800;
  s.memCh = 99;
  s.maxModes = 6;
  s.LearnIdentity(std::string(idDigits));
  return s;
}

// MEMORY GET or PUT with `name` as the file name, its case kept.
inline CommandLine Line(const std::string& sub, const std::string& name) {
  CommandLine cmd;
  cmd.command = "MEMORY";
  cmd.param1 = sub;
  cmd.param2 = name;
  cmd.typed = "MEMORY " + sub + " " + name;
  cmd.line = cmd.typed;
  return cmd;
}

// Files on disk.
inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}
inline bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}
// The names in a directory, "." and ".." left out, sorted.
inline std::vector<std::string> Entries(const std::string& directory) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(directory.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The 11-digit hertz text of the protocol.
inline std::string Digits(int64_t hz) {
  char text[16];
  std::snprintf(text, sizeof text, "%011lld", static_cast<long long>(hz));
  return text;
}

class MemoryFileFixture : public ::testing::Test {
 protected:
  explicit MemoryFileFixture(const sim::RigModel& model = sim::DefaultModel())
      : port(model, &clock) {
    rig.rigSpec = HfSpec(model.id);
    screen.Resize(kRows);
    EndInProcess(chain, finalLines);
    con.services = &services;
    chain.port = &port;
    chain.link = &link;
    chain.rig = &rig;
    chain.memoryFiles = &channels.files;
    chain.handlerInPlace = true;
    services.exitProgram = [this](int code) { chain.Exit(code); };
    services.fileFailed = [this](int error, const std::string& name) { chain.FileFailed(error, name); };
    services.sleepUntil = [this](int64_t deadline) { clock.AdvanceTo(deadline); };
    con.soundEnabled = false;
    con.colorEnabled = false;
    con.pickerAllowed = true;
    ResetStatus(rig);
    char pattern[] = "/tmp/talvor-memfile.XXXXXX";
    const char* made = ::mkdtemp(pattern);
    EXPECT_NE(made, nullptr);
    dir = std::string(made ? made : "/tmp") + "/";
    // Readable by anybody: some tests run a part as an unprivileged user.
    ::chmod(dir.c_str(), 0755);
  }
  ~MemoryFileFixture() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  static constexpr int kRows = 400;

  // Each run as its line would be, the panel following what it told.
  void Get(const std::string& name) {
    MemoryGet(channels, Line("GET", name));
    con.FollowReactions();
  }
  void Put(const std::string& name) {
    MemoryPut(channels, Line("PUT", name));
    con.FollowReactions();
  }
  // Runs `action` and returns the code the program ended with, if it ended.
  std::optional<int> Ends(const std::function<void()>& action) {
    try {
      action();
    } catch (const ProgramEnded& ended) {
      return ended.code;
    }
    return std::nullopt;
  }

  // The simulated rig's channels.
  void Store(int index, int64_t hz, char mode) { Core().StoreMemory(index, sim::ChannelData{hz, mode, "00000"}); }
  void StoreTx(int index, int64_t hz, char mode) {
    Core().StoreMemoryTx(index, sim::ChannelData{hz, mode, "00000"});
  }
  const sim::MemoryChannel& Channel(int index) { return State().memories.at(static_cast<std::size_t>(index)); }
  void ClearRigMemories() {
    for (sim::MemoryChannel& m : State().memories) m = sim::MemoryChannel{};
  }

  sim::RigCore& Core() { return port.core(); }
  sim::RigState& State() { return port.core().state(); }
  // Commands the rig received since the last Forget, without ";".
  std::vector<std::string> Sent() { return Core().Log(); }
  // The memory writes among them.
  std::vector<std::string> Writes() {
    std::vector<std::string> out;
    for (const std::string& c : Core().Log())
      if (c.starts_with("MW")) out.push_back(c);
    return out;
  }
  // The read and the write of a channel as the program sends them.
  std::string Mr(char half, int index) { return std::string("MR") + half + cat::ChannelText(index, rig.rigSpec.ChannelsPerBank()); }
  std::string Mw(char half, int index, std::string_view data) {
    return std::string("MW") + half + cat::ChannelText(index, rig.rigSpec.ChannelsPerBank()) + std::string(data) + "00000";
  }
  int Count(std::string_view command) {
    int n = 0;
    for (const std::string& c : Core().Log()) n += c == command;
    return n;
  }
  void Forget() {
    Core().ClearLog();
    screen.ClrScr();
  }
  std::vector<std::string> Lines() const { return RowsOf(screen); }
  // Whether some row of the screen holds `text`.
  bool Shows(std::string_view text) const {
    for (const std::string& row : Written())
      if (row.find(text) != std::string::npos) return true;
    return false;
  }
  // The screen's rows as the lines that were written: a full row that ran on
  // into the next is joined to it.
  std::vector<std::string> Written() const {
    std::vector<std::string> lines;
    bool runsOn = false;
    for (const std::string& row : Lines()) {
      if (runsOn) {
        lines.back() += row;
      } else {
        lines.push_back(row);
      }
      runsOn = row.size() == static_cast<std::size_t>(TextScreen::kColumns);
    }
    return lines;
  }
  std::string Screen() const {
    std::string all;
    for (const std::string& row : Lines()) all += row + "\n";
    return all;
  }

  FakeClock clock;
  SimPort port;
  ScriptedKeyboard keys{clock};
  Context ctx{clock, port, keys};
  TestServices services{clock, &ctx};
  Exchange& link = ctx.link;
  TextScreen& screen = ctx.screen;
  Console& con = ctx.con;
  Rig& rig = ctx.rig;
  Channels& channels = ctx.channels;
  ExitChain chain;
  std::vector<std::string> finalLines;  // what the exit chain printed
  std::string dir;                      // the test's own directory, ending in "/"
};

}  // namespace talvor::test
