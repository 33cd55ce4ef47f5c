// Start-up and its failures, seen from outside: output, exit status, and what
// the transceiver received.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <thread>

#include "e2e/Harness.h"

namespace talvor::e2e {
namespace {

const char* const kUsage =
    " TALVOR  V1.47\n"
    " Control program for KENWOOD transceivers\n"
    "\n"
    " Usage: TALVOR <COM port number>\n"
    "\n"
    "\n"
    "\n"
    " Connections between Host- and transceiver's serial interface:\n"
    "        Transceiver :      Host:\n"
    "          1 GND            5 GND\n"
    "          2 TXD            2 RXD\n"
    "          3 RXD            3 TXD\n"
    "          4 CTS   n.c\n"
    "          5 RTS            8 CTS\n"
    "          6 (Vcc) n.c.\n"
    "                           4 DTR with 6 DSR\n";

TEST(Startup, WrongArgumentsPrintTheUsageTextAndNothingElse) {
  const std::vector<std::vector<std::string>> cases = {{}, {"5"}, {"01"}, {"0"}, {" 1"}};
  for (const auto& args : cases) {
    std::vector<std::string> argv{Talvor()};
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult r = RunProcess(argv);
    EXPECT_EQ(r.out, kUsage) << "arguments: " << (args.empty() ? "(none)" : args[0]);
    EXPECT_EQ(r.status, 1);
  }
}

TEST(Startup, MissingDeviceGivesMessage104AndStatus90) {
  RunResult r = RunProcess({Talvor(), "1"}, {{"TALVOR_COM1", "/nonexistent/ttyX"}});
  EXPECT_EQ(r.status, 90);
  EXPECT_EQ(r.out.find(" *** Error: Can't install RS232-handler !\n"), 0u) << r.out;
  EXPECT_NE(r.out.find("/nonexistent/ttyX"), std::string::npos) << r.out;
}

TEST(Startup, PortInUseGivesMessage104) {
  Simulator sim;
  int held = open(sim.Port().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  RunResult r = RunProcess({Talvor(), "1"}, {{"TALVOR_COM1", sim.Port()}});
  close(held);
  EXPECT_EQ(r.status, 90);
  EXPECT_NE(r.out.find("port in use"), std::string::npos) << r.out;
}

TEST(Startup, SilentRigGivesMessage101OnceAfterTheEmptyCommandAndTheIdentity) {
  Simulator sim({"--silent"});
  const termios before = DeviceSettings(sim.Port());
  RunResult r = RunProcess({Talvor(), "1"}, {{"TALVOR_COM1", sim.Port()}});
  EXPECT_TRUE(SameSettings(DeviceSettings(sim.Port()), before)) << "the device keeps its settings";
  EXPECT_EQ(r.status, 87);
  const std::string m101 = " *** Error: No response during timeout period !";
  ASSERT_EQ(r.out.find(" Testing connection to Transceiver, please wait ...\n" + m101 + "\n"), 0u) << r.out;
  EXPECT_EQ(r.out.find(m101, r.out.find(m101) + 1), std::string::npos) << "message 101 twice";
  // One line more, naming the device and what to try; nothing after it.
  EXPECT_EQ(r.out.substr(r.out.find(m101) + m101.size() + 1),
            " " + sim.Port() + ": no answer; is the transceiver switched on and set to 4800 baud?\n");
  // The empty command and, unanswered, the identity once: two time-outs.
  EXPECT_GT(r.seconds, 3.9);
  EXPECT_LT(r.seconds, 6.0);
  EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"", "ID"}));
}

TEST(Startup, SendsConnectionTestIdentityAndReportsOffInThatOrder) {
  Simulator sim;
  // Without a terminal start-up stops at the screen, after "AI0".
  RunResult r = RunProcess({Talvor(), "1"}, {{"TALVOR_COM1", sim.Port()}, {"TALVOR", BuildDir()}});
  EXPECT_EQ(r.status, 25);
  EXPECT_NE(r.out.find(" TALVOR needs a terminal (TERM="), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Exitcode is : 25"), std::string::npos) << r.out;
  std::vector<std::string> expected{"", "ID", "AI0"};
  EXPECT_EQ(sim.Commands(), expected);
}

// Start-up goes through on a slow, chatty or slow-to-answer line, and a rig
// that answers the connection test but not "ID" only costs the identity.
TEST(Startup, GoesThroughOnAnImperfectLine) {
  const std::vector<std::vector<std::string>> faults = {
      {"--pace"}, {"--dribble"}, {"--noise"}, {"--answer-delay", "500"}, {"--mute-after", "1"},
  };
  for (const auto& options : faults) {
    Simulator sim(options);
    RunResult r = RunProcess({Talvor(), "1"}, {{"TALVOR_COM1", sim.Port()}, {"TALVOR", BuildDir()}});
    EXPECT_EQ(r.status, 25) << options[0] << "\n" << r.out;
    EXPECT_EQ(r.out.find("*** Error"), std::string::npos) << options[0] << "\n" << r.out;
    EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"", "ID", "AI0"})) << options[0];
  }
}

// A program started with descriptors 0 and 1 closed would get the serial
// device as its standard output, and message 3 would go to the transceiver.
TEST(Startup, ClosedStandardDescriptorsDoNotBecomeTheSerialDevice) {
  Simulator sim;
  RunResult r = RunProcess({Talvor(), "1"}, {{"TALVOR_COM1", sim.Port()}}, std::chrono::seconds(20),
                           Stdout::Closed);
  EXPECT_EQ(r.status, 25);
  EXPECT_EQ(r.out, "") << "standard error stays unused";
  EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"", "ID", "AI0"}));
}

// Output piped into a reader that has gone (talvor 1 | head -1) ends nothing
// by itself, and the device gets its settings back as on any other end.
TEST(Startup, StandardOutputWithoutReaderStillRestoresTheDevice) {
  Simulator sim;
  const termios before = DeviceSettings(sim.Port());
  RunResult r = RunProcess({Talvor(), "1"}, {{"TALVOR_COM1", sim.Port()}}, std::chrono::seconds(20),
                           Stdout::Broken);
  EXPECT_EQ(r.status, 25);
  EXPECT_EQ(r.out, "") << "standard error stays unused";
  EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"", "ID", "AI0"}));
  const termios after = DeviceSettings(sim.Port());
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
}

}  // namespace
}  // namespace talvor::e2e
