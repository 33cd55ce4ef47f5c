// Start-up from the connection test to "AI0", run in process over the
// simulated rig and over a fake port that does not answer: what is printed,
// what the transceiver receives and in which order, and what start-up leaves
// in the program's state.
#include <algorithm>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Context.h"
#include "base/Clock.h"
#include "link/Exchange.h"
#include "link/FakePort.h"
#include "screen/MemoryTerminal.h"
#include "sim/SimPort.h"

namespace talvor {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kMs = 1'000'000;
constexpr const char kDevice[] = "/dev/ttyTEST";
const std::string kMessage3 = " Testing connection to Transceiver, please wait ...";
const std::string kMessage101 = " *** Error: No response during timeout period !";

// A program directory of the test's own, removed afterwards.
class ProgramDir {
 public:
  ProgramDir() {
    char pattern[] = "/tmp/talvor-startup-XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~ProgramDir() { fs::remove_all(path_); }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ + "/" + name, std::ios::binary) << text;
  }
  std::string Dir() const { return path_ + "/"; }

 private:
  std::string path_;
};

// What start-up printed, and what the rig had received when it said that the
// connection test was answered.
struct Watch {
  std::vector<std::string> printed;
  int connectedCalls = 0;
  std::vector<std::string> receivedAtConnected;
};

StartupHooks HooksFor(Watch& watch, std::function<std::vector<std::string>()> received) {
  StartupHooks hooks;
  hooks.printLine = [&watch](const std::string& line) { watch.printed.push_back(line); };
  hooks.connected = [&watch, received] {
    ++watch.connectedCalls;
    watch.receivedAtConnected = received();
  };
  return hooks;
}

class StartUpOverSimulator : public ::testing::Test {
 protected:
  StartupResult StartUp() {
    ctx.con.programDir = dir.Dir();
    return ctx.StartUp(kDevice, true, HooksFor(watch, [this] { return port.core().Log(); }));
  }

  ProgramDir dir;
  FakeClock clock;
  SimPort port{&clock};
  ScriptedKeyboard keys{clock};
  Context ctx{clock, port, keys};
  Watch watch;
};

TEST_F(StartUpOverSimulator, RunsTheSequenceInItsOrderAndTakesTheLimitsOfTheAnsweringModel) {
  dir.Write("TALVOR.ID", "ID004 the simulated rig\nNAME SIM440\nMAXRXFREQ 30000\nDELAY 30\n");
  ctx.con.pickerAllowed = true;
  const int64_t start = clock.NowNs();

  EXPECT_EQ(StartUp(), StartupResult::Connected);
  EXPECT_EQ(port.core().Log(), (std::vector<std::string>{"", "ID", "AI0"}));
  EXPECT_EQ(watch.printed, std::vector<std::string>{kMessage3});
  EXPECT_EQ(watch.connectedCalls, 1);
  EXPECT_EQ(watch.receivedAtConnected, std::vector<std::string>{""});
  EXPECT_EQ(ctx.rig.lastAnswer, "ID004");
  EXPECT_EQ(ctx.rig.rigSpec.name, "SIM440");
  EXPECT_EQ(ctx.rig.rigSpec.maxRxFreq, 30000);
  EXPECT_EQ(ctx.rig.rigSpec.idDigits, "004");
  EXPECT_FALSE(ctx.con.pickerAllowed);
  EXPECT_EQ(ctx.startupNotice, "");
  // The file's pause is in force for "AI0" and was not for the commands before
  // it: the answers come at once, so only that one pause has passed.
  EXPECT_EQ(ctx.link.Delay(), 30);
  EXPECT_EQ(clock.NowNs() - start, 30 * kMs);
}

// On a noisy line, with stray bytes in front of every answer, the rig is
// known all the same: the identity is read by its letters, and so is the
// connection test's "?".
TEST_F(StartUpOverSimulator, NoiseInFrontOfEveryAnswerStillIdentifiesTheRig) {
  dir.Write("TALVOR.ID", "ID004 the simulated rig\nNAME SIM440\nMAXRXFREQ 30000\n");
  for (const std::string& noise : {std::string("\xFF"), std::string("\0\r\n\x7F\x11#Z", 7), std::string("Z;")}) {
    FakeClock clk;
    SimPort noisy{&clk};
    noisy.noise = [&noise] { return noise; };
    ScriptedKeyboard k{clk};
    Context c{clk, noisy, k};
    c.con.programDir = dir.Dir();
    Watch w;
    EXPECT_EQ(c.StartUp(kDevice, true, HooksFor(w, [&noisy] { return noisy.core().Log(); })),
              StartupResult::Connected);
    EXPECT_EQ(c.rig.lastAnswer, "ID004") << TraceText(noise);
    EXPECT_EQ(c.rig.rigSpec.name, "SIM440") << TraceText(noise);
    EXPECT_EQ(c.rig.rigSpec.idDigits, "004") << TraceText(noise);
    EXPECT_EQ(noisy.core().Log(), (std::vector<std::string>{"", "ID", "AI0"}));
  }
}

// Without a description file the defaults apply; the line that says so goes
// out as plain text and is kept for the banner, and the screen model is clean
// for the terminal.
TEST_F(StartUpOverSimulator, AMissingDescriptionFileIsPrintedAndKeptAsTheNotice) {
  EXPECT_EQ(StartUp(), StartupResult::Connected);
  ASSERT_EQ(watch.printed.size(), 2u);
  EXPECT_EQ(watch.printed[0], kMessage3);
  EXPECT_NE(watch.printed[1].find("TALVOR.ID doesn't exist"), std::string::npos) << watch.printed[1];
  EXPECT_EQ(ctx.startupNotice, watch.printed[1] + "\n");
  EXPECT_EQ(ctx.screen.RowText(1), std::string(TextScreen::kColumns, ' '));
  EXPECT_EQ(ctx.rig.rigSpec.name, "Uknown");
  EXPECT_EQ(ctx.rig.rigSpec.idDigits, "004");
  EXPECT_EQ(port.core().Log(), (std::vector<std::string>{"", "ID", "AI0"}));
}

// A rig that answers the connection test and then falls silent costs only its
// identity: the file is searched for the connection test's answer, and "AI0"
// still goes out.
TEST_F(StartUpOverSimulator, ARigSilentAfterTheConnectionTestKeepsItsFirstAnswer) {
  dir.Write("TALVOR.ID", "ID004 the simulated rig\nNAME SIM440\n");
  port.SetMuteAfter(1);
  EXPECT_EQ(StartUp(), StartupResult::Connected);
  EXPECT_EQ(port.core().Log(), (std::vector<std::string>{"", "ID", "AI0"}));
  EXPECT_EQ(ctx.rig.lastAnswer, "?");
  EXPECT_EQ(ctx.rig.rigSpec.name, "Uknown");
  EXPECT_EQ(ctx.rig.rigSpec.idDigits, "");
  EXPECT_EQ(watch.printed, std::vector<std::string>{kMessage3});
}

class StartUpOverFakePort : public ::testing::Test {
 protected:
  StartupResult StartUp(bool handshake = true) {
    return ctx.StartUp(kDevice, handshake, HooksFor(watch, [this] {
                         std::vector<std::string> texts;
                         for (const auto& r : port.received()) texts.push_back(r.text);
                         return texts;
                       }));
  }

  FakeClock clock;
  FakePort port{clock};
  ScriptedKeyboard keys{clock};
  Context ctx{clock, port, keys};
  Watch watch;
};

// Today's rigs and kits answer only the commands they know: a ";" that gets no
// answer is followed by "ID;" once, and an identity that answers goes on as a
// connection test that passed. A rig that answers ";" is never asked twice.
TEST_F(StartUpOverFakePort, ARigThatIgnoresTheEmptyCommandIsAskedForItsIdentity) {
  port.Silence();
  port.Answer("ID", "ID020;");
  const int64_t start = clock.NowNs();
  EXPECT_EQ(StartUp(), StartupResult::Connected);
  EXPECT_EQ(port.wire(), ";ID;ID;AI0;");
  EXPECT_EQ(clock.NowNs() - start, TicksToNs(kReceiveTimeoutTicks + 1)) << "one time-out, the empty command's";
  EXPECT_EQ(watch.connectedCalls, 1);
  EXPECT_EQ(ctx.rig.lastAnswer, "ID020");
  EXPECT_EQ(ctx.rig.rigSpec.idDigits, "020");
  EXPECT_EQ(watch.printed.front(), kMessage3);
  EXPECT_EQ(std::count(watch.printed.begin(), watch.printed.end(), std::string(kMessage101)), 0);
}

TEST_F(StartUpOverFakePort, ARigThatAnswersTheEmptyCommandIsAskedForItsIdentityOnce) {
  port.Silence();
  port.Answer("", "?;");
  port.Answer("ID", "ID004;");
  EXPECT_EQ(StartUp(), StartupResult::Connected);
  EXPECT_EQ(port.wire(), ";ID;AI0;");
}

// The connection test fails: message 101 and a reason that tells a send held
// off by CTS (the cable may lack the handshake line) from a ";" that went out
// and was not answered (the rig is off or on another speed). Each costs its own
// time-out only; nothing else goes out and the exit chain is not told.
TEST_F(StartUpOverFakePort, AFailedConnectionTestSaysWhetherTheSendOrTheAnswerFailed) {
  struct Case {
    const char* what;
    bool ctsHeld;
    bool handshake;
    // Expected:
    std::string reason;
    std::string wire;
    int64_t takesNs;
  };
  const std::string noAnswer = ": no answer; is the transceiver switched on and set to 4800 baud?";
  const Case cases[] = {
      // The empty command and then the identity once, each with its time-out.
      {"silent rig", false, true, noAnswer, ";ID;", 2 * TicksToNs(kReceiveTimeoutTicks + 1)},
      {"silent rig without handshake", false, false, noAnswer, ";ID;",
       2 * TicksToNs(kReceiveTimeoutTicks + 1)},
      {"CTS held off", true, true,
       ": the send was held off by CTS; a cable without handshake lines needs TALVOR_HANDSHAKE=off",
       "", TicksToNs(kSendTimeoutTicks)},
      {"send stuck without handshake", true, false, ": the send did not go out", "",
       TicksToNs(kSendTimeoutTicks)},
  };
  for (const Case& c : cases) {
    FakeClock clk;
    FakePort p(clk);
    ScriptedKeyboard k(clk);
    Context context(clk, p, k);
    Watch w;
    p.Silence();
    p.HoldCts(c.ctsHeld);
    StartupHooks hooks = HooksFor(w, [] { return std::vector<std::string>{}; });
    const int64_t start = clk.NowNs();

    EXPECT_EQ(context.StartUp(kDevice, c.handshake, hooks), StartupResult::NoConnection) << c.what;
    EXPECT_EQ(clk.NowNs() - start, c.takesNs) << c.what;
    EXPECT_EQ(p.wire(), c.wire) << c.what;
    EXPECT_EQ(w.printed, (std::vector<std::string>{kMessage3, kMessage101,
                                                   std::string(" ") + kDevice + c.reason}))
        << c.what;
    EXPECT_EQ(w.connectedCalls, 0) << c.what;
  }
}

// A line set to another speed asks whether the rig is set to that one.
TEST_F(StartUpOverFakePort, TheNoAnswerReasonNamesTheSpeedOfTheLine) {
  for (int baud : {1200, 38400, 115200}) {
    FakeClock clk;
    FakePort p(clk);
    ScriptedKeyboard k(clk);
    Context context(clk, p, k);
    Watch w;
    p.Silence();
    EXPECT_EQ(context.StartUp(kDevice, false, HooksFor(w, [] { return std::vector<std::string>{}; }), baud),
              StartupResult::NoConnection);
    EXPECT_EQ(w.printed,
              (std::vector<std::string>{kMessage3, kMessage101,
                                        std::string(" ") + kDevice +
                                            ": no answer; is the transceiver switched on and set to " +
                                            std::to_string(baud) + " baud?"}))
        << baud;
  }
}

TEST_F(StartUpOverFakePort, ADeviceGoneDuringTheConnectionTestIsReportedAsSuch) {
  port.Silence();
  port.At(clock.NowNs() + 100 * kMs, [this] { port.Vanish(); });
  EXPECT_EQ(StartUp(), StartupResult::NoConnection);
  EXPECT_EQ(watch.printed, (std::vector<std::string>{kMessage3, kMessage101,
                                                     std::string(" ") + kDevice +
                                                         ": the device went away"}));
  EXPECT_EQ(watch.connectedCalls, 0);
}

}  // namespace
}  // namespace talvor
