// The faults of a station, in process: start-up, the command loop and the exit
// chain as the program runs them, over the in-process simulator on the fake
// clock, with scripted keys and an in-memory terminal. Time-outs cost nothing
// here, so the moments at which things end can be measured to the tick.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Context.h"
#include "app/ExitChain.h"
#include "base/Clock.h"
#include "console/CommandLoop.h"
#include "link/Exchange.h"
#include "rig/Status.h"
#include "screen/MemoryTerminal.h"
#include "sim/SimPort.h"
#include "support/InProcessExit.h"
#include "support/ScreenText.h"
#include "support/TestServices.h"
#include "support/WholeProgram.h"

namespace talvor {
namespace {

namespace fs = std::filesystem;
using test::EndInProcess;
using test::ProgramEnded;
using Strings = std::vector<std::string>;

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kSecond = 1'000 * kMs;
const std::string kNoResponse = " *** Error: No response during timeout period !";
// The moment after the start of a receive at which it gives up.
const int64_t kReceiveLimit = TicksToNs(kReceiveTimeoutTicks + 1);

// The whole program over the simulated rig. Keys are queued before Run(); the
// rig's faults are set before or, through onCommand, while it runs.
struct Station : test::WholeProgram {
  Station() {
    // The simulator's identity, no pause after a command: answers come at the
    // moments the rig sends them.
    std::ofstream(dir + "TALVOR.ID") << "ID004 TS-440S\nNAME TS-440\nMINRXFREQ 30\nMAXRXFREQ 30000\n"
                                          "MINTXFREQ 1800\nMEMCH 100\nMEMBANKS 1\nMAXMODES 6\nDELAY 0\n";
    keys.beforeWait = [this] {
      display.Present(ctx.screen);
      if (beforeEachWait) beforeEachWait();
    };
    // Every command the rig hears, with the clock time it heard it at.
    port.core().SetCommandObserver([this](std::string_view command) {
      heard.push_back({std::string(command), clock.NowNs()});
      if (onCommand) onCommand(command);
    });
  }

  // Start-up, the command loop and the way out, as the program runs them; the
  // exit code the program ended with.
  int Run() {
    StartupHooks hooks;
    hooks.printLine = [this](const std::string& line) { printed.push_back(line); };
    hooks.connected = [this] {
      ctx.link.onVanished = [this] {
        if (!chain.Exiting()) chain.Exit(1111);
      };
      chain.handlerInPlace = true;
    };
    const int code = RunProgram(hooks);
    endedAt = clock.NowNs();
    return code;
  }

  // Start-up alone; false when it did not get through.
  bool StartUp() {
    StartupHooks hooks;
    hooks.printLine = [this](const std::string& line) { printed.push_back(line); };
    hooks.connected = [this] { chain.handlerInPlace = true; };
    ResetStatus(ctx.rig);
    return ctx.StartUp("/dev/ttySIM", true, hooks) == StartupResult::Connected;
  }
  // Stray bytes that reach the port as the rig hears the first command that
  // begins with `prefix`: after that command's flush, ahead of its answer.
  void StrayBytesBefore(const std::string& prefix, const std::string& bytes) {
    onCommand = [this, prefix, bytes, done = false](std::string_view command) mutable {
      if (!done && command.rfind(prefix, 0) == 0) {
        done = true;
        port.Deliver(bytes);
      }
    };
  }

  struct Heard {
    std::string command;
    int64_t atNs;
  };
  // When the rig heard the n-th command (from 0) that begins with `prefix`.
  std::optional<int64_t> HeardAt(const std::string& prefix, int n = 0) const {
    for (const Heard& h : heard)
      if (h.command.rfind(prefix, 0) == 0 && n-- == 0) return h.atNs;
    return std::nullopt;
  }
  Strings Log() { return port.core().Log(); }
  // The terminal given back and the device released: every end's last steps.
  void ExpectGivenBack() const {
    EXPECT_TRUE(display.Restored());
    EXPECT_EQ(display.Restores(), 1);
    EXPECT_TRUE(port.released());
  }
  Strings printed;
  std::vector<Heard> heard;
  std::function<void(std::string_view)> onCommand;
  std::function<void()> beforeEachWait;
  int64_t endedAt = 0;
};

// 2. The rig switched off while the panel is shown and the user is idle: the
// next idle poll goes unanswered and ends the program 37 ticks after it was
// sent, well within 4 s of the last answer; nothing is sent after it.
TEST(StationInProcess, RigSwitchedOffWhileIdleEndsAtTheNextPollsTimeOut) {
  Station s;
  s.keys.Type("INFORMATION ON\r");
  s.keys.whenExhausted = WhenExhausted::ThrowAfter(60);  // a wait that comes back at once would use these up
  // Served: the connection test, "ID", "AI0", the panel's first reads, two idle polls.
  const int served = 3 + 4 + 2;
  s.port.SetMuteAfter(served);
  EXPECT_EQ(s.Run(), 1111);
  EXPECT_EQ(s.finalLines, Strings{kNoResponse});
  ASSERT_EQ(s.heard.size(), static_cast<std::size_t>(served + 1));
  EXPECT_EQ(s.heard.back().command, "IF");
  EXPECT_EQ(s.endedAt - s.heard.back().atNs, kReceiveLimit);
  EXPECT_LT(s.endedAt - s.heard[served - 1].atNs, 4 * kSecond);
  // The idle polls come about once a second.
  EXPECT_GT(s.heard[served].atNs - s.heard[served - 1].atNs, TicksToNs(18));
  EXPECT_LE(s.heard[served].atNs - s.heard[served - 1].atNs, TicksToNs(20));
  s.ExpectGivenBack();
}

// 4. On a line without handshake a rig switched off cannot hold GET up: every
// channel is sent, the transfer ends with its unlock, and the panel's poll
// after it is the exchange that fails and ends the program.
TEST(StationInProcess, ARigSwitchedOffDuringGetIsSeenByThePollAfterIt) {
  Station s;
  std::ofstream(s.dir + "LOAD.MEM") << "7000\n7010\n7020\n7030\n7040\n";
  s.keys.Type("INFORMATION ON\r");
  s.keys.PushAfter(Key::Char('M'), 5 * kSecond);
  s.keys.Type("EMORY GET " + s.dir + "LOAD\r");
  s.keys.whenExhausted = WhenExhausted::ThrowAfter(60);
  s.onCommand = [&s](std::string_view command) {
    if (command == "LK1") s.port.SetSilent(true);
  };
  EXPECT_EQ(s.Run(), 1111);
  EXPECT_EQ(s.finalLines, Strings{kNoResponse});
  const Strings log = s.Log();
  const auto lock = std::find(log.begin(), log.end(), "LK1");
  ASSERT_NE(lock, log.end());
  EXPECT_EQ(Strings(lock, log.end()),
            (Strings{"LK1", "MW010000007000000300000", "MW010100007010000300000", "MW010200007020000300000",
                     "MW010300007030000300000", "MW010400007040000300000", "LK0", "IF"}));
  EXPECT_EQ(s.endedAt - s.heard.back().atNs, kReceiveLimit);
  s.ExpectGivenBack();
}

// 5. The device vanishes: with the panel shown the next poll ends the program
// at once, without waiting out a time-out; with it hidden nothing happens until
// a command needs the rig. Neither spins: the keyboard's waits stay few.
TEST(StationInProcess, VanishedDeviceEndsAtTheNextPollWithThePanelShown) {
  Station s;
  s.keys.Type("INFORMATION ON\r");
  s.keys.whenExhausted = WhenExhausted::ThrowAfter(60);
  const int64_t vanishAt = s.clock.NowNs() + 3 * kSecond;
  s.beforeEachWait = [&s, vanishAt] {
    if (s.clock.NowNs() >= vanishAt && !s.port.Vanished()) s.port.Vanish();
  };
  EXPECT_EQ(s.Run(), 1111);
  EXPECT_EQ(s.finalLines, Strings{kNoResponse});
  EXPECT_GE(s.endedAt, vanishAt);
  EXPECT_LE(s.endedAt - vanishAt, TicksToNs(20)) << "at the next idle poll";
  s.ExpectGivenBack();
}

TEST(StationInProcess, VanishedDeviceWithThePanelHiddenEndsAtTheNextCommand) {
  Station s;
  s.keys.Type("IDENT\r");
  s.keys.PushAfter(Key::Char('M'), 60 * kSecond);
  s.keys.Type("EMORY\r");
  s.keys.whenExhausted = WhenExhausted::ThrowAfter(60);
  const int64_t vanishAt = s.clock.NowNs() + kSecond;
  s.beforeEachWait = [&s, vanishAt] {
    if (s.clock.NowNs() >= vanishAt && !s.port.Vanished()) s.port.Vanish();
  };
  EXPECT_EQ(s.Run(), 1111);
  EXPECT_EQ(s.finalLines, Strings{kNoResponse});
  EXPECT_EQ(s.Log(), (Strings{"", "ID", "AI0"})) << "nothing reached the rig after it went";
  EXPECT_GE(s.endedAt, vanishAt + 59 * kSecond) << "not before the command";
  EXPECT_NE(s.Shown().find(" Your unit is a TS-440"), std::string::npos) << s.Shown();
  s.ExpectGivenBack();
}

// 7. Answers late and in pieces, on the simulator's own clock: an answer
// complete 50 ms before the receive gives up is taken, one complete 50 ms
// after it ends the program. From the panel's first poll on every answer is
// late; start-up's came in time.
TEST(StationInProcess, ALateAnswerIsTakenUpToItsTimeOutAndNotAfter) {
  struct Case {
    const char* what;
    bool dribble;
    int64_t completeAfterNs;  // from the command to the answer's last byte
    int code;
  };
  // An IF answer with its ";" is 38 bytes: 13 pieces, 12 gaps between them.
  const int64_t dribbled = 12 * sim::kDribbleGapNs;
  const Case cases[] = {
      {"whole, 50 ms early", false, kReceiveLimit - 50 * kMs, 0},
      {"whole, 50 ms late", false, kReceiveLimit + 50 * kMs, 1111},
      {"in pieces, 50 ms early", true, kReceiveLimit - 50 * kMs, 0},
      {"in pieces, 50 ms late", true, kReceiveLimit + 50 * kMs, 1111},
  };
  for (const Case& c : cases) {
    Station s;
    s.keys.Type("INFORMATION ON\r");
    s.keys.PushAfter(Key::Char('E'), 10 * kSecond);
    s.keys.Type("XIT\r");
    s.onCommand = [&s, &c, dribbled](std::string_view command) {
      if (command != "AI0") return;
      s.port.SetDribble(c.dribble);
      s.port.SetAnswerDelay(c.completeAfterNs - (c.dribble ? dribbled : 0));
    };
    EXPECT_EQ(s.Run(), c.code) << c.what;
    const std::optional<int64_t> poll = s.HeardAt("IF");
    ASSERT_TRUE(poll) << c.what;
    if (c.code == 0) {
      EXPECT_EQ(s.ctx.rig.state.Status().frequency, s.port.core().state().vfoHz[0]) << c.what;
      EXPECT_NE(s.ctx.rig.state.Status().frequency, 0) << c.what;
      EXPECT_EQ(s.finalLines, Strings{" TALVOR terminated by user"}) << c.what;
    } else {
      EXPECT_EQ(s.endedAt - *poll, kReceiveLimit) << c.what;
      EXPECT_EQ(s.finalLines, Strings{kNoResponse}) << c.what;
      EXPECT_EQ(s.ctx.rig.state.Status(), RigStatus{}) << c.what << ": nothing of the late answer was taken";
    }
    s.ExpectGivenBack();
  }
}

// 6. Stray bytes on the line. Bytes that came before a command are flushed
// with it; bytes that come between a command and its answer stand in front of
// the answer's letters and are thrown away, as is a stray piece closed by its
// own ";": every answer is taken as the rig gave it. (On a real line bytes that
// trail an answer by a moment arrive after the next command's flush and stand
// in front of its answer: the paced end-to-end session shows that.)
TEST(StationInProcess, StrayBytesAheadOfAnAnswerAreThrownAway) {
  struct Case {
    const char* what;
    const char* command;
    std::string bytes;
  };
  const Case cases[] = {
      {"control bytes ahead of IF", "IF", std::string("\x01\xFE\x00", 3)},
      {"a stray \";\" ahead of IF", "IF", "~;"},
      {"a stray answer ahead of IF", "IF", "FA00007000000;"},
      {"ahead of FA", "FA", "\x07\x1B"},
      {"ahead of FB", "FB", "\xFF"},
      {"before IF was sent", "AI0", "xyz"},
  };
  for (const Case& c : cases) {
    Station s;
    s.port.core().state().vfoHz[0] = 14'250'000;
    s.port.core().state().vfoHz[1] = 7'050'000;
    s.StrayBytesBefore(c.command, c.bytes);
    ASSERT_TRUE(s.StartUp()) << c.what;
    PollStatus(s.ctx.rig);
    const RigStatus& st = s.ctx.rig.state.Status();
    EXPECT_EQ(st.frequency, 14'250'000) << c.what;
    EXPECT_EQ(st.vfoA, 14'250'000) << c.what;
    EXPECT_EQ(st.vfoB, 7'050'000) << c.what;
    EXPECT_EQ(s.Log(), (Strings{"", "ID", "AI0", "IF", "FA", "FB", "MR0100"})) << c.what;
  }
}

// A garbled answer, one that has its letters but not its layout, is a bad
// one: a garbled identity is an unknown one (the defaults, and the program
// goes on), a garbled channel in DUMP shows as an empty one under the index
// asked for. Noise ahead of the letters garbles nothing.
TEST(StationInProcess, AGarbledIdentityOrChannelShowsAsAnUnknownOrEmptyOne) {
  const struct {
    const char* what;
    std::string bytes;
    const char* name;
  } identities[] = {
      {"noise ahead of the identity", "\x02\xFF", "TS-440"},
      {"a garbled identity", "ID\x02;", "Uknown"},
  };
  for (const auto& c : identities) {
    Station s;
    s.StrayBytesBefore("ID", c.bytes);
    ASSERT_TRUE(s.StartUp()) << c.what;
    EXPECT_EQ(s.ctx.rig.rigSpec.name, c.name) << c.what;
    EXPECT_EQ(s.Log(), (Strings{"", "ID", "AI0"})) << c.what;
  }
  const struct {
    const char* what;
    std::string bytes;
    bool shown;
  } channels[] = {
      {"noise ahead of the channel", "\x10", true},
      {"a garbled channel", "MR0105\x10;", false},
  };
  for (const auto& c : channels) {
    Station s;
    s.port.core().StoreMemory(5, sim::ChannelData{7'050'000, '1', "00000"});
    s.port.core().StoreMemory(6, sim::ChannelData{7'060'000, '1', "00000"});
    s.StrayBytesBefore("MR0105", c.bytes);
    ASSERT_TRUE(s.StartUp()) << c.what;
    s.keys.PushAfter(Key::Char('x'), kSecond);
    s.ctx.dispatcher.Dispatch("MEMORY DUMP");
    const std::string row = test::RowOf(s.ctx.screen, 6);
    EXPECT_EQ(row.substr(0, 4), "05: ") << c.what;
    EXPECT_EQ(row.find("07.050.00") != std::string::npos, c.shown) << c.what << ": " << row;
    EXPECT_EQ(test::RowOf(s.ctx.screen, 7).substr(0, 19), "06: 07.060.00 LSB  ") << c.what;
    EXPECT_EQ(s.Log().back(), "LK0") << c.what;
  }
}

}  // namespace
}  // namespace talvor
