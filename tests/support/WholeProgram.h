#pragma once
// The whole program in a test process: the context wired as the program wires
// it, over the in-process simulator on the fake clock, with scripted keys and
// an in-memory terminal. The exit chain ends in ProgramEnded, files that fail
// and exits go through it, sleeps move the fake clock, the panel's clock turns
// with it, and each wait for a key shows the screen on the terminal. The
// program directory is a fresh one, removed at the end; the test puts the
// description file there.
#include <stdlib.h>

#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Context.h"
#include "app/ExitChain.h"
#include "base/Clock.h"
#include "console/CommandLoop.h"
#include "rig/Status.h"
#include "screen/MemoryTerminal.h"
#include "sim/SimPort.h"
#include "support/InProcessExit.h"
#include "support/TestServices.h"

namespace talvor::test {

struct WholeProgram {
  explicit WholeProgram(const sim::RigModel& model = sim::DefaultModel()) : port(model, &clock) {
    char pattern[] = "/tmp/talvor-program-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr) throw std::runtime_error("mkdtemp failed");
    dir = std::string(made) + "/";
    EndInProcess(chain, finalLines);
    chain.display = &display;
    chain.port = &port;
    chain.Attach(ctx);
    services.exitProgram = [this](int code) { chain.Exit(code); };
    ctx.con.services = &services;
    services.fileFailed = [this](int error, const std::string& name) { chain.FileFailed(error, name); };
    services.sleepUntil = [this](int64_t deadline) { clock.AdvanceTo(deadline); };
    services.terminalRows = [this] { return display.TerminalRows(); };
    ctx.con.soundEnabled = false;
    // The panel's clock turns with the fake clock.
    ctx.con.wallClock = [this] { return static_cast<std::time_t>(clock.NowNs() / 1'000'000'000); };
    ctx.con.programDir = dir;
    keys.beforeWait = [this] { display.Present(ctx.screen); };
  }
  ~WholeProgram() { std::filesystem::remove_all(dir); }
  WholeProgram(const WholeProgram&) = delete;
  WholeProgram& operator=(const WholeProgram&) = delete;

  // Start-up, the command loop and the way out, as the program runs them; the
  // exit code the program ended with.
  int RunProgram(const StartupHooks& hooks) {
    try {
      ResetStatus(ctx.rig);
      if (ctx.StartUp("/dev/ttySIM", true, hooks) != StartupResult::Connected) chain.Exit(1111);
      CommandLoop(ctx.con, ctx.dispatcher, ctx.rig.rigSpec.name, ctx.startupNotice);
      chain.Exit(0);
    } catch (const ProgramEnded& ended) {
      return ended.code;
    }
  }

  // The rows the terminal shows.
  std::string Shown() const {
    std::string text;
    for (int row = 1; row <= display.ShownRows(); ++row) text += display.ShownRow(row) + "\n";
    return text;
  }

  std::string dir;
  FakeClock clock;
  SimPort port;
  ScriptedKeyboard keys{clock};
  Context ctx{clock, port, keys};
  TestServices services{clock, &ctx};
  MemoryTerminal display;
  ExitChain chain;
  std::vector<std::string> finalLines;
};

}  // namespace talvor::test
