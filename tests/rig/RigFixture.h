#pragma once
// The rig commands against the simulated transceiver: a fake clock, the
// simulator's in-process port, the real exchange, an in-memory screen, scripted
// keys, the message catalogue, a console and the rig. Lines run through a real
// dispatcher over the transceiver keywords, in the program's table order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/Messages.h"
#include "app/DescriptionFile.h"
#include "console/Console.h"
#include "console/Dispatcher.h"
#include "base/Clock.h"
#include "link/Exchange.h"
#include "rig/DirectMode.h"
#include "rig/FrequencyCommands.h"
#include "rig/Modes.h"
#include "rig/StatusView.h"
#include "rig/Switches.h"
#include "rig/Rig.h"
#include "rig/Status.h"
#include "screen/MemoryTerminal.h"
#include "screen/TextScreen.h"
#include "support/ScreenText.h"
#include "sim/SimPort.h"

namespace talvor::test {

// What the exit chain would do when the rig stops answering; thrown so that a
// scenario can assert on it.
struct ProgramExit {
  int code;
};

// The limits the scenarios run with, read the way start-up reads them from a
// description file of the tests' own (tests/rig/data/TALVOR.ID): the
// simulator's identity, 30-30 000 kHz.
inline RigSpec ScenarioSpec(Console& con) {
  const std::string savedDir = con.programDir;
  con.programDir = std::string(std::getenv("TALVOR_SOURCE")) + "/tests/rig/data/";
  RigSpec s;
  const bool printed = LoadRigSpec("ID004", con, s);
  con.programDir = savedDir;
  EXPECT_FALSE(printed) << "the scenario description file did not read cleanly";
  s.idDigits = "004";
  return s;
}

class RigFixture : public ::testing::Test {
 protected:
  RigFixture() {
    rig.limits = ScenarioSpec(con);
    rig.exitProgram = [](int code) { throw ProgramExit{code}; };
    con.exitProgram = [](int code) { throw ProgramExit{code}; };
    con.dispatch = [this](std::string_view line) {
      dispatched.emplace_back(line);
      dispatcher.Dispatch(line);
    };
    con.sleepUntil = [this](int64_t deadline) { clock.AdvanceTo(deadline); };
    con.soundEnabled = false;
    ResetStatus(rig);
  }

  std::vector<CommandEntry> Table() {
    return {
        {"DOWN", [this] { CmdDown(rig); }},
        {"TSCOM", [this] { CmdTscom(rig); }},
        {"VFO", [this] { CmdVfo(rig); }},
        {"INFORMATION", [this] { CmdInformation(rig); }},
        {"IF", [this] { CmdInformation(rig); }},
        {"LOCK", [this] { CmdLock(rig); }},
        // Memory commands are another room's; the scenarios only see that they were asked for.
        {"MEMORY", [this] { memoryLines.push_back(con.cmd.line); }},
        {"MODE", [this] { CmdMode(rig); }},
        {"RX", [this] { CmdRx(rig); }},
        {"RIT", [this] { CmdRit(rig); }},
        {"SCAN", [this] { CmdScan(rig); }},
        {"SPLIT", [this] { CmdSplit(rig); }},
        {"TX", [this] { CmdTx(rig); }},
        {"UP", [this] { CmdUp(rig); }},
        {"XIT", [this] { CmdXit(rig); }},
        {"STEP", [this] { CmdStep(rig); }},
        {"PTT", [this] { CmdPtt(rig); }},
        {"VFOMEMORY", [this] { CmdVfoMemory(rig); }},
    };
  }

  sim::RigCore& Core() { return port.core(); }
  sim::RigState& State() { return port.core().state(); }

  // Runs one line as if typed at the prompt.
  void Run(std::string_view line) { dispatcher.Dispatch(line); }

  // A poll that settles the snapshot, then a clean slate: the commands received
  // and the screen start empty.
  void Settle() {
    PollStatus(rig);
    Forget();
  }
  void Forget() {
    Core().ClearLog();
    screen.ClrScr();
    dispatched.clear();
  }

  // Commands the rig received since the last Forget, without ";".
  std::vector<std::string> Sent() { return Core().Log(); }
  // Sent() without the status queries, for scenarios that only care what was set.
  std::vector<std::string> Settings() {
    std::vector<std::string> out;
    for (const std::string& c : Core().Log())
      if (c != "IF" && c != "FA" && c != "FB" && c.rfind("MR0", 0) != 0) out.push_back(c);
    return out;
  }
  int Count(std::string_view command) {
    int n = 0;
    for (const std::string& c : Core().Log()) n += c == command;
    return n;
  }

  std::string Row(int row) const { return RowOf(screen, row); }
  // Rows from the top down to the last one that holds anything.
  std::vector<std::string> Lines() const { return RowsOf(screen); }

  // Puts the rig on VFO A or B at hz (the function digit as the protocol has it).
  void Tune(int function, int64_t hz) {
    State().vfoHz[function] = hz;
    Core().SetFunction(function);
  }
  // Memory mode on channel `index`, which holds hz.
  void TuneMemory(int index, int64_t hz, char mode = '2') {
    Core().StoreMemory(index, sim::ChannelData{hz, mode, "00000"});
    Core().SelectChannel(index);
    Core().SetFunction(sim::kMemory);
  }

  FakeClock clock;
  SimPort port{&clock};
  Exchange link{port, clock};
  TextScreen screen;
  ScriptedKeyboard keys{clock};
  Console con{screen, keys, clock};
  Rig rig{link, con};
  Dispatcher dispatcher{con, Table()};
  std::vector<std::string> dispatched;   // lines handed to con.dispatch
  std::vector<std::string> memoryLines;  // MEMORY lines that reached the stub
};

}  // namespace talvor::test
