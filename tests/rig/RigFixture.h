#pragma once
// The rig commands against the simulated transceiver: the program's context
// (the real exchange, an in-memory screen, a console and the rig) over a fake
// clock, the simulator's in-process port and scripted keys. Lines run through
// a dispatcher over the program's own command table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/Messages.h"
#include "app/CommandTable.h"
#include "app/Context.h"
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
#include "support/InProcessExit.h"
#include "support/ScreenText.h"
#include "sim/SimPort.h"
#include "support/TestServices.h"

namespace talvor::test {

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
  s.LearnIdentity("004");
  return s;
}

class RigFixture : public ::testing::Test {
 protected:
  RigFixture() {
    rig.rigSpec = ScenarioSpec(con);
    // The program's way out, run in process: its last step throws ProgramEnded.
    EndInProcess(chain, finalLines);
    con.services = &services;
    chain.port = &port;
    chain.link = &link;
    chain.rig = &rig;
    chain.handlerInPlace = true;
    services.exitProgram = [this](int code) { chain.Exit(code); };
    services.dispatch = [this](std::string_view line) {
      dispatched.emplace_back(line);
      dispatcher.Dispatch(line);
    };
    services.sleepUntil = [this](int64_t deadline) { clock.AdvanceTo(deadline); };
    con.soundEnabled = false;
    ResetStatus(rig);
  }

  // The program's own table, but for MEMORY: memory commands are another
  // room's, and the scenarios only see that they were asked for.
  std::vector<CommandEntry> Table() {
    std::vector<CommandEntry> table = BuildCommandTable(ctx);
    for (CommandEntry& e : table)
      if (e.keyword == "MEMORY") e.handler = [this](const CommandLine& cmd) { memoryLines.push_back(cmd.line); };
    return table;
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
  ScriptedKeyboard keys{clock};
  Context ctx{clock, port, keys};
  // The fixture's own dispatching and way out over the context's services.
  TestServices services{clock, &ctx};
  Exchange& link = ctx.link;
  TextScreen& screen = ctx.screen;
  Console& con = ctx.con;
  Rig& rig = ctx.rig;
  Channels& channels = ctx.channels;
  StatusView& panel = ctx.panel;
  Dispatcher dispatcher{con, Table()};
  ExitChain chain;
  std::vector<std::string> finalLines;  // what the exit chain printed
  std::vector<std::string> dispatched;   // lines handed to the console's Dispatch
  std::vector<std::string> memoryLines;  // MEMORY lines that reached the stub
};

}  // namespace talvor::test
