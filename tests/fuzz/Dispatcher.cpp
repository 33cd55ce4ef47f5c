// The dispatcher with every handler behind it, on the in-process simulated rig.
// The input, in parts separated by NUL bytes:
//
//   1. flags: bits 0-2 the rig model, bit 3 the shipped TALVOR.RUN runs first,
//      bit 4 the rig falls silent after 4 x (the next byte) commands, bit 5
//      its answers come in pieces, bit 6 each answer starts 30 ms late
//   2. command lines, one a line, dispatched as typed at the prompt
//   3. keys: a byte is a character; FF x the extended key x; FE x a pause of
//      20 x ms before the keys that follow
//   4. 5. 6. the files A.RUN, B.RUN and C.MEM
//
// Around it everything from outside is a fake: the clock moves at every wait,
// files are looked up in a private directory of the process (also holding
// SUB/D.RUN, a directory F.RUN and an unreadable E.RUN) and their contents come
// through the file seam, from the shipped data files and the input; programs
// are recorded, not started; the exit chain's last step throws back here with
// the code, after "RX", "LK0" and the port's release have run. Once the keys of
// the input are used up the keyboard answers Ctrl-C, Esc, then EXIT and Enter,
// over and over; a command line that still asks for keys after 16 rounds of
// those never ends, and that is a finding.
//
// After each line: the screen keeps to 80 x ScreenLines with no region left
// saved and no update held, no collected answer is longer than 255 characters,
// no transfer lock and no script level is left over. At the end: the terminal
// restored and the port released, and a rig the program saw keyed or locked for
// a transfer is receiving and unlocked.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Context.h"
#include "app/ExitChain.h"
#include "base/Clock.h"
#include "fuzz/FuzzSupport.h"
#include "rig/Status.h"
#include "screen/MemoryTerminal.h"
#include "sim/RigModel.h"
#include "sim/SimPort.h"
#include "support/InProcessExit.h"
#include "support/TestServices.h"

namespace {

using namespace talvor;
using fuzz::Shown;

constexpr int64_t kMs = 1'000'000;

// Keys of the input at their arrival times on the fake clock, then the answer
// that ends every question, dialog and mode: Ctrl-C, Esc, "EXIT", Enter.
class FuzzKeyboard final : public Keyboard {
 public:
  static constexpr std::string_view kEnding =
      "\x03\x1b"
      "EXIT\r";
  static constexpr int kRounds = 16;

  explicit FuzzKeyboard(FakeClock& clock) : clock_(clock) {}

  void Push(Key key, int64_t atNs) { script_.push_back({key, atNs}); }
  // A new command line: its own rounds of the ending keys.
  void NextLine(const std::string& line) {
    endingKeys_ = 0;
    line_ = line;
  }

  bool KeyPressed() override { return script_.empty() || script_.front().at <= clock_.NowNs(); }
  Key ReadKey() override {
    if (!script_.empty()) {
      const Entry e = script_.front();
      script_.pop_front();
      clock_.AdvanceTo(e.at);
      return e.key;
    }
    FUZZ_CHECK(endingKeys_ < kRounds * static_cast<int>(kEnding.size()),
               "\"" + Shown(line_) + "\" keeps asking for keys");
    return Key::Char(
        static_cast<uint8_t>(kEnding[static_cast<size_t>(endingKeys_++) % kEnding.size()]));
  }
  bool WaitKey(int64_t deadlineNs) override {
    if (script_.empty()) return true;
    if (script_.front().at <= std::max(deadlineNs, clock_.NowNs())) {
      clock_.AdvanceTo(script_.front().at);
      return true;
    }
    clock_.AdvanceTo(deadlineNs);
    return false;
  }
  // The ending keys come only when asked for: none of them waits, none is new.
  bool TakeWaiting(Key key) override {
    for (auto it = script_.begin(); it != script_.end() && it->at <= clock_.NowNs(); ++it) {
      if (it->key != key) continue;
      script_.erase(it);
      return true;
    }
    return false;
  }
  bool WaitNewKey(int64_t deadlineNs) override {
    for (const Entry& e : script_) {
      if (e.at <= clock_.NowNs()) continue;
      if (e.at > deadlineNs) break;
      clock_.AdvanceTo(e.at);
      return true;
    }
    clock_.AdvanceTo(deadlineNs);
    return false;
  }
  void DiscardNewArrivals() override {}
  void DiscardAll() override {
    while (!script_.empty() && script_.front().at <= clock_.NowNs()) script_.pop_front();
  }

 private:
  struct Entry {
    Key key;
    int64_t at;
  };
  FakeClock& clock_;
  std::deque<Entry> script_;
  int endingKeys_ = 0;
  std::string line_;
};

std::string Dir() {
  static const std::string dir = [] {
    const std::string d = fuzz::PrivateDir(
        {"TALVOR.ID", "TALVOR.RUN", "TALVOR.HLP", "A.RUN", "B.RUN", "C.MEM", "E.RUN", "low.run"});
    std::filesystem::create_directory(d + "SUB");
    std::filesystem::create_directory(d + "F.RUN");
    std::ofstream(d + "SUB/D.RUN").flush();
    return d;
  }();
  return dir;
}

}  // namespace

// Typed names are looked up from the current directory, which becomes the
// private one; paths given to libFuzzer are made absolute first, so that its
// corpus and artifacts stay where they were meant to be.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<std::string> args;
  static std::vector<char*> pointers;
  for (int i = 0; i < *argc; ++i) {
    std::string a = (*argv)[i];
    for (const char* flag :
         {"-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-seed_inputs="})
      if (a.starts_with(flag) && a.size() > std::strlen(flag) && a[std::strlen(flag)] != '/')
        a = flag + std::filesystem::absolute(a.substr(std::strlen(flag))).string();
    if (i > 0 && !a.starts_with("-") && !a.empty() && a[0] != '/')
      a = std::filesystem::absolute(a).string();
    args.push_back(a);
  }
  for (std::string& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  *argv = pointers.data();
  if (::chdir(Dir().c_str()) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool initialised = false;
  if (!initialised) {
    // The replay main calls no initialiser of libFuzzer's.
    if (::chdir(Dir().c_str()) != 0) std::abort();
    initialised = true;
  }
  const std::string dir = Dir();
  fuzz::Input in(data, size);
  const uint8_t flags = in.Byte();
  const uint8_t muteAfter = (flags & 0x10) ? in.Byte() : 0;
  const std::string_view lines = in.Until('\0');
  const std::string_view keyBytes = in.Until('\0');
  const std::string_view scriptA = in.Until('\0');
  const std::string_view scriptB = in.Until('\0');
  const std::string_view memoryFile = in.Rest();

  FakeClock clock;
  const auto models = sim::AllModels();
  SimPort port(models[flags % 8 % models.size()], &clock);
  if (flags & 0x10) port.SetMuteAfter(4 * muteAfter);
  port.SetDribble(flags & 0x20);
  if (flags & 0x40) port.SetAnswerDelay(30 * kMs);

  FuzzKeyboard keys(clock);
  int64_t at = clock.NowNs();
  for (fuzz::Input k(keyBytes); !k.Empty();) {
    const uint8_t b = k.Byte();
    if (b == 0xFF) {
      keys.Push(Key::Ext(k.Byte()), at);
    } else if (b == 0xFE) {
      at += 20 * kMs * k.Byte();
    } else {
      keys.Push(Key::Char(b), at);
    }
  }

  Context ctx(clock, port, keys);
  Console& con = ctx.con;
  TestServices services{clock, &ctx};
  ctx.con.services = &services;
  MemoryFileReader files;
  files.Put(dir + "TALVOR.ID", fuzz::ShippedFile("TALVOR.ID"));
  files.Put(dir + "TALVOR.RUN", fuzz::ShippedFile("TALVOR.RUN"));
  files.Put(dir + "TALVOR.HLP", fuzz::ShippedFile("TALVOR.HLP"));
  files.Put(dir + "A.RUN", std::string(scriptA));
  files.Put(dir + "B.RUN", std::string(scriptB));
  files.Put(dir + "C.MEM", std::string(memoryFile));
  files.Put(dir + "low.run", "IDENT\n");
  files.Put(dir + "SUB/D.RUN", "RUN A\n");
  files.Fail(dir + "E.RUN", EACCES);
  files.Fail(dir + "F.RUN", EISDIR);
  RecordingProgramRunner programs;
  con.fileReader = &files;
  con.programRunner = &programs;
  con.programDir = dir;
  con.soundEnabled = false;
  con.wallClock = [&clock] { return std::time_t{1'700'000'000} + clock.NowNs() / 1'000'000'000; };
  services.sleepUntil = [&clock](int64_t deadline) { clock.AdvanceTo(deadline); };

  MemoryTerminal display;
  ExitChain chain;
  std::vector<std::string> finalLines;
  test::EndInProcess(chain, finalLines);
  chain.display = &display;
  chain.port = &port;
  chain.Attach(ctx);
  bool sawKeyed = false, sawLocked = false;
  auto end = [&](int code) {
    if (!chain.Exiting()) {
      sawKeyed = ctx.rig.state.Status().transmitting;
      sawLocked = ctx.rig.transferLocked;
    }
    chain.Exit(code);
  };
  services.exitProgram = end;
  ctx.link.onVanished = [&] {
    if (!chain.Exiting()) end(1111);
  };
  ResetStatus(ctx.rig);

  std::string line;
  auto checkLine = [&] {
    const auto what = [&] { return "after \"" + Shown(line) + "\""; };
    fuzz::CheckScreen(ctx.screen);
    FUZZ_CHECK(ctx.screen.Rows() == 25 && ctx.screen.SavedCount() == 0 && !ctx.screen.UpdatesHeld(),
               what());
    FUZZ_CHECK(ctx.rig.lastAnswer.size() <= kMaxAnswer,
               what() + ": \"" + Shown(ctx.rig.lastAnswer) + "\"");
    FUZZ_CHECK(!ctx.rig.transferLocked && con.scripts.running.empty(), what());
    for (const auto& argv : programs.runs) FUZZ_CHECK(!argv.empty() && !argv[0].empty(), what());
  };
  try {
    StartupHooks hooks;
    hooks.connected = [&chain] { chain.handlerInPlace = true; };
    if (ctx.StartUp("/dev/ttyFUZZ", true, hooks) != StartupResult::Connected) return 0;
    con.pickerAllowed = true;
    if (flags & 0x08) {
      line = "RUN " + dir + "TALVOR";
      keys.NextLine(line);
      ctx.dispatcher.Dispatch(line);
      checkLine();
    }
    for (fuzz::Input l(lines); !l.Empty() && !con.quitRequested;) {
      line = std::string(l.Until('\n'));
      keys.NextLine(line);
      ctx.dispatcher.Dispatch(line);
      checkLine();
    }
    end(0);
  } catch (const test::ProgramEnded&) {
    const auto what = [&] { return "the end after \"" + Shown(line) + "\""; };
    FUZZ_CHECK(display.Restores() == 1 && port.released(), what());
    if (!(flags & 0x10)) {
      if (sawKeyed) FUZZ_CHECK(!port.core().state().transmitting, what());
      if (sawLocked) FUZZ_CHECK(!port.core().state().locked, what());
    }
  }
  return 0;
}
