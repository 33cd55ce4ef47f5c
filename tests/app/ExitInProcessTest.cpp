// The exit chain inside the test process, over the fake port and over the
// simulated rig: the final message, what the transceiver receives on the way
// out, the time that costs, and the port given back.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <type_traits>
#include <vector>

#include "app/Context.h"
#include "app/ExitChain.h"
#include "support/InProcessExit.h"
#include "base/Clock.h"
#include "link/Exchange.h"
#include "link/FakePort.h"
#include "screen/MemoryTerminal.h"
#include "sim/SimPort.h"

namespace talvor {
namespace {

using test::EndCode;
using test::EndInProcess;

constexpr int64_t kMs = 1'000'000;

// The program's state over a port, with the chain wired to it the way the
// program wires it once the connection test has passed.
template <typename Port>
struct ChainOver {
  ChainOver() {
    EndInProcess(chain, lines);
    chain.writeLine = [this](const std::string& line) {
      lines.push_back(line);
      restoredFirst = display.Restored();
    };
    chain.display = &display;
    chain.port = &port;
    chain.Attach(ctx);
    chain.handlerInPlace = true;
    ctx.link.onVanished = [this] {
      if (!chain.Exiting()) chain.Exit(1111);
    };
  }

  // FakePort takes its clock by reference, SimPort by pointer.
  static Port OnClock(FakeClock& clock) {
    if constexpr (std::is_same_v<Port, FakePort>) {
      return Port(clock);
    } else {
      return Port(&clock);
    }
  }

  FakeClock clock;
  Port port = OnClock(clock);
  ScriptedKeyboard keys{clock};
  Context ctx{clock, port, keys};
  MemoryTerminal display;
  ExitChain chain;
  std::vector<std::string> lines;
  bool restoredFirst = false;
};

TEST(ExitInProcess, EveryEndWritesItsMessageSendsWhatIsDueAndReleasesThePort) {
  struct Case {
    const char* what;
    int code;
    int signal;
    bool handlerInPlace;
    bool transmitting;
    bool transferLocked;
    bool vanished;
    // Expected:
    std::vector<std::string> lines;
    std::string wire;
  };
  const Case cases[] = {
      {"exit by the user", 0, 0, true, false, false, false, {" TALVOR terminated by user"}, ""},
      {"exit by the user while transmitting", 0, 0, true, true, false, false,
       {" TALVOR terminated by user"}, "RX;"},
      {"exit by the user in a transfer", 0, 0, true, false, true, false,
       {" TALVOR terminated by user"}, "LK0;"},
      {"silent rig while transmitting in a transfer", 1111, 0, true, true, true, false,
       {" *** Error: No response during timeout period !"}, "RX;LK0;"},
      {"I/O error while transmitting", 5, 0, true, true, false, false, {"Exitcode is : 5"}, "RX;"},
      {"vanished device while transmitting in a transfer", 1111, 0, true, true, true, true,
       {" *** Error: No response during timeout period !"}, ""},
      {"SIGTERM while transmitting in a transfer", 128 + SIGTERM, SIGTERM, true, true, true, false,
       {"Exitcode is : 143"}, "RX;LK0;"},
      {"SIGHUP in a transfer", 128 + SIGHUP, SIGHUP, true, false, true, false,
       {"Exitcode is : 129"}, "LK0;"},
      {"SIGHUP from a vanished device while transmitting", 128 + SIGHUP, SIGHUP, true, true, true,
       true, {"Exitcode is : 129"}, ""},
      {"before the handler is in place", 1111, 0, false, false, false, false, {}, ""},
      {"no valid port argument", 1, 0, true, false, false, false, {}, ""},
  };
  for (const Case& c : cases) {
    ChainOver<FakePort> run;
    run.chain.handlerInPlace = c.handlerInPlace;
    run.ctx.rig.state.LearnTransmitting(c.transmitting);
    run.ctx.rig.transferLocked = c.transferLocked;
    if (c.vanished) run.port.Vanish();

    EXPECT_EQ(EndCode(run.chain, c.code, c.signal), c.code) << c.what;
    EXPECT_EQ(run.lines, c.lines) << c.what;
    if (!c.lines.empty()) {
      EXPECT_TRUE(run.restoredFirst) << c.what;
    }
    EXPECT_EQ(run.display.Restores(), 1) << c.what;
    EXPECT_EQ(run.port.wire(), c.wire) << c.what;
    EXPECT_EQ(run.port.releases(), 1) << c.what;
    EXPECT_TRUE(run.chain.Exiting()) << c.what;
  }
}

// The simulated rig is keyed with its panel locked for a transfer; whatever
// ends the program, the rig is left receiving and unlocked, the port given back.
TEST(ExitInProcess, EveryEndLeavesTheSimulatedRigReceivingAndUnlocked) {
  struct Case {
    const char* what;
    int code;
    int signal;
    bool rigSilent;
  };
  const Case cases[] = {
      {"EXIT", 0, 0, false},
      {"a rig that stopped answering", 1111, 0, true},
      {"SIGTERM", 128 + SIGTERM, SIGTERM, false},
  };
  for (const Case& c : cases) {
    ChainOver<SimPort> run;
    run.port.SetSilent(c.rigSilent);
    run.port.core().state().transmitting = true;
    run.port.core().state().locked = true;
    run.ctx.rig.state.LearnTransmitting(true);
    run.ctx.rig.transferLocked = true;
    const int64_t start = run.clock.NowNs();

    EXPECT_EQ(EndCode(run.chain, c.code, c.signal), c.code) << c.what;
    EXPECT_EQ(run.port.core().Log(), (std::vector<std::string>{"RX", "LK0"})) << c.what;
    EXPECT_FALSE(run.port.core().state().transmitting) << c.what;
    EXPECT_FALSE(run.port.core().state().locked) << c.what;
    EXPECT_FALSE(run.ctx.rig.state.Status().transmitting) << c.what;
    EXPECT_FALSE(run.ctx.rig.transferLocked) << c.what;
    EXPECT_TRUE(run.port.released()) << c.what;
    // Neither command waits for an answer.
    EXPECT_EQ(run.clock.NowNs(), start) << c.what;
  }
}

// A client of the rig server that keyed the transmitter keeps it keyed even
// when the panel's last poll saw it receiving (or never polled): every end
// sends RX all the same, and a rig nobody keyed hears nothing.
TEST(ExitInProcess, EveryEndWhileAClientKeepsTheRigKeyedSendsRx) {
  struct Case {
    const char* what;
    int code;
    int signal;
    bool clientKeyed;
  };
  const Case cases[] = {
      {"EXIT", 0, 0, true},
      {"a rig that stopped answering", 1111, 0, true},
      {"an I/O error", 5, 0, true},
      {"SIGTERM", 128 + SIGTERM, SIGTERM, true},
      {"SIGHUP", 128 + SIGHUP, SIGHUP, true},
      {"EXIT with no client keying", 0, 0, false},
  };
  for (const Case& c : cases) {
    ChainOver<SimPort> run;
    run.port.core().state().transmitting = c.clientKeyed;
    run.ctx.rig.state.LearnTransmitting(false);
    int asked = 0;
    run.chain.keyedFromOutside = [&] {
      ++asked;
      return c.clientKeyed;
    };
    EXPECT_EQ(EndCode(run.chain, c.code, c.signal), c.code) << c.what;
    EXPECT_EQ(run.port.core().Log(),
              c.clientKeyed ? std::vector<std::string>{"RX"} : std::vector<std::string>{})
        << c.what;
    EXPECT_FALSE(run.port.core().state().transmitting) << c.what;
    EXPECT_EQ(asked, 1) << c.what;
  }
}

// A rig switched off behind a cable with handshake holds CTS off: "RX" waits
// the send time-out once, "LK0" is not tried after it, and the command still
// pending is discarded with the port, so nothing reaches the rig later.
TEST(ExitInProcess, AHeldOffLineCostsOneSendTimeOutAndNoMore) {
  ChainOver<FakePort> run;
  run.port.HoldCts(true);
  run.ctx.rig.state.LearnTransmitting(true);
  run.ctx.rig.transferLocked = true;
  const int64_t start = run.clock.NowNs();

  EXPECT_EQ(EndCode(run.chain, 1111), 1111);
  EXPECT_EQ(run.clock.NowNs() - start, TicksToNs(kSendTimeoutTicks));
  EXPECT_LE(run.port.waitCount(), 2);
  EXPECT_EQ(run.port.releases(), 1);
  run.port.HoldCts(false);
  EXPECT_EQ(run.port.wire(), "");
  EXPECT_EQ(run.lines, std::vector<std::string>{" *** Error: No response during timeout period !"});
}

// The device goes away while "RX" is held off: the exchange reports it (the
// program's handler then asks for 1111), the chain goes on under the first code
// without waiting out the time-out, sends nothing more and releases the port.
TEST(ExitInProcess, ADeviceVanishingOnTheWayOutEndsUnderTheFirstCode) {
  ChainOver<FakePort> run;
  run.port.HoldCts(true);
  const int64_t vanishAt = run.clock.NowNs() + 100 * kMs;
  run.port.At(vanishAt, [&run] { run.port.Vanish(); });
  run.ctx.rig.state.LearnTransmitting(true);
  run.ctx.rig.transferLocked = true;

  EXPECT_EQ(EndCode(run.chain, 0), 0);
  EXPECT_EQ(run.clock.NowNs(), vanishAt);
  EXPECT_EQ(run.port.wire(), "");
  EXPECT_EQ(run.port.releases(), 1);
  EXPECT_EQ(run.lines, std::vector<std::string>{" TALVOR terminated by user"});
}

// A step that ends the program again (here the terminal's restore) finishes
// the chain under the first code; in process the inner end's throw carries it
// out through the outer one, and nothing runs twice.
TEST(ExitInProcess, ASecondEndWhileTheChainRunsFinishesTheFirst) {
  struct ReenteringDisplay final : Display {
    ExitChain* chain = nullptr;
    int restores = 0;
    void Present(const TextScreen&) override {}
    void Repaint(const TextScreen&) override {}
    void SetColorMode(bool) override {}
    bool HasColors() const override { return false; }
    int TerminalRows() const override { return 25; }
    void Restore() override {
      ++restores;
      chain->Exit(1111);
    }
    void Resume() override {}
  };
  ChainOver<FakePort> run;
  ReenteringDisplay display;
  display.chain = &run.chain;
  run.chain.display = &display;
  run.ctx.rig.state.LearnTransmitting(true);
  run.ctx.rig.transferLocked = true;

  EXPECT_EQ(EndCode(run.chain, 128 + SIGTERM, SIGTERM), 128 + SIGTERM);
  EXPECT_EQ(display.restores, 1);
  EXPECT_EQ(run.lines, std::vector<std::string>{"Exitcode is : 143"});
  EXPECT_EQ(run.port.wire(), "RX;LK0;");
  EXPECT_EQ(run.port.releases(), 1);
}

}  // namespace
}  // namespace talvor
