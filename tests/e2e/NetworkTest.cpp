// The rig over the network (TALVOR_COMn=tcp:HOST:PORT against rigsim --listen)
// and the line settings TALVOR_BAUD and TALVOR_FRAMING, seen from outside:
// output, exit status, and what the transceiver received.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "e2e/Harness.h"

namespace talvor::e2e {
namespace {

const std::string kMessage101 = " *** Error: No response during timeout period !";
const std::string kMessage104 = " *** Error: Can't install RS232-handler !";

// A port on 127.0.0.1 that nobody listens on (bound, never listening, so that
// no other test takes it meanwhile).
class ClosedPort {
 public:
  ClosedPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
  }
  ~ClosedPort() { ::close(fd_); }
  std::string Name() const { return "tcp:127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A listener that never accepts and whose queue is full: a connection to it
// is neither taken nor refused, the SYN goes unanswered.
class FullListener {
 public:
  FullListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 0);
    socklen_t n = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    // Fill the queue until a connection hangs; that one only probes and goes.
    for (int i = 0; i < 8; ++i) {
      const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
      pollfd p{c, POLLOUT, 0};
      if (::poll(&p, 1, 300) == 0) {
        ::close(c);
        full_ = true;
        break;
      }
      held_.push_back(c);
    }
  }
  ~FullListener() {
    for (int c : held_) ::close(c);
    ::close(fd_);
  }
  bool full() const { return full_; }
  std::string Name() const { return "tcp:127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
  bool full_ = false;
  std::vector<int> held_;
};

TEST(Network, StartUpSendsTheConnectionTestIdentityAndReportsOff) {
  for (const std::string host : {"127.0.0.1", "localhost"}) {
    Simulator sim({}, Line::Tcp);
    std::string name = sim.Port();
    name.replace(name.find("127.0.0.1"), 9, host);
    RunResult r = RunProcess({Talvor(), "1"}, {{"TALVOR_COM1", name}, {"TALVOR", BuildDir()}});
    // Without a terminal start-up stops at the screen, after "AI0".
    EXPECT_EQ(r.status, 25) << host << "\n" << r.out;
    EXPECT_EQ(r.out.find(" Testing connection to Transceiver, please wait ...\n"), 0u) << r.out;
    EXPECT_EQ(r.out.find("*** Error"), std::string::npos) << r.out;
    EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"", "ID", "AI0"})) << host;
  }
}

// Over the network the same failure handling holds: a silent rig is message
// 101 after the same time-out, and the reason never names the handshake lines.
TEST(Network, SilentRigGivesMessage101WithoutTheHandshakeHint) {
  Simulator sim({"--silent"}, Line::Tcp);
  RunResult r = RunProcess({Talvor(), "1"}, {{"TALVOR_COM1", sim.Port()}});
  EXPECT_EQ(r.status, 87);
  EXPECT_EQ(r.out, " Testing connection to Transceiver, please wait ...\n" + kMessage101 + "\n " +
                       sim.Port() + ": no answer; is the transceiver switched on and set to 4800 baud?\n");
  // The empty command and the identity, each with its time-out.
  EXPECT_GT(r.seconds, 3.9);
  EXPECT_LT(r.seconds, 6.0);
}

// A connection that cannot be made is message 104's failure, with the reason
// after the name, and nothing goes anywhere.
TEST(Network, AConnectionThatCannotBeMadeGivesMessage104AndItsReason) {
  ClosedPort closed;
  struct Case {
    std::string name;
    std::string reason;
  };
  const Case cases[] = {
      {closed.Name(), "Connection refused"},
      {"tcp:127.0.0.1", "the address must be tcp:HOST:PORT"},
      {"tcp:127.0.0.1:0", "the port must be a number from 1 to 65535"},
      {"tcp:::1:4532", "an IPv6 address goes in brackets: tcp:[ADDRESS]:PORT"},
      {"tcp:[127.0.0.1]:4532", "no IPv6 address between the brackets"},
  };
  for (const Case& c : cases) {
    RunResult r = RunProcess({Talvor(), "1"}, {{"TALVOR_COM1", c.name}});
    EXPECT_EQ(r.status, 90) << c.name;
    EXPECT_EQ(r.out, kMessage104 + "\n " + c.name + ": " + c.reason + "\n") << c.name;
    EXPECT_LT(r.seconds, 2.0) << c.name;
  }
}

// A listener that neither takes nor refuses: the one deadline of five seconds
// ends the attempt.
TEST(Network, AListenerWithAFullQueueEndsAtTheFiveSecondDeadline) {
  FullListener listener;
  ASSERT_TRUE(listener.full());
  RunResult r = RunProcess({Talvor(), "1"}, {{"TALVOR_COM1", listener.Name()}});
  EXPECT_EQ(r.status, 90);
  EXPECT_EQ(r.out, kMessage104 + "\n " + listener.Name() + ": Connection timed out\n");
  EXPECT_GT(r.seconds, 4.9);
  EXPECT_LT(r.seconds, 6.5);
}

// Ctrl-C while the connection is being made ends the program at once, as a
// signal does anywhere else, and says which connection it gave up.
TEST(Network, ASignalEndsTheWaitForTheConnection) {
  FullListener listener;
  ASSERT_TRUE(listener.full());
  int out[2];
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int devnull = ::open("/dev/null", O_RDONLY);
    ::dup2(devnull, 0);
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::setenv("TALVOR_COM1", listener.Name().c_str(), 1);
    const std::string program = Talvor();
    ::execl(program.c_str(), program.c_str(), "1", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ::kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::string printed;
  char buf[512];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) printed.append(buf, static_cast<std::size_t>(n));
  ::close(out[0]);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_LT(seconds, 2.0);
  EXPECT_EQ(printed, " " + listener.Name() + ": connection given up\n");
}

class NetworkSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  }
  static std::string Command(const Simulator& sim) {
    return "TALVOR_COM1='" + sim.Port() + "' '" + Talvor() + "' 1; echo \"status=$?\"; sleep 60";
  }
  static void Enter(const Tmux& tmux, const std::string& text) {
    tmux.Type(text);
    tmux.SendKeys({"Enter"});
  }
  static std::string TalvorPid(const Tmux& tmux) {
    std::string shell = tmux.PanePid();
    shell.erase(shell.find_last_not_of("\n") + 1);
    return RunProcess({"/usr/bin/pgrep", "-P", shell, "-x", "talvor"}).out;
  }
};

TEST_F(NetworkSession, ACommandArrivesAndTheDroppedConnectionEndsTheIdleProgram) {
  Simulator sim({}, Line::Tcp);
  Tmux tmux(Command(sim), {{"TALVOR", DataDirWithoutStartupScript(sim.Dir())}});
  ASSERT_TRUE(tmux.WaitFor("TS-440 CI >")) << tmux.Capture();
  Enter(tmux, "VFO A 7050");
  ASSERT_TRUE(tmux.WaitFor("VFO A", std::chrono::seconds(3))) << tmux.Capture();
  std::vector<std::string> commands;
  for (int i = 0; i < 40; ++i) {
    commands = sim.Commands();
    if (std::find(commands.begin(), commands.end(), "FA00007050000") != commands.end()) break;
  }
  EXPECT_NE(std::find(commands.begin(), commands.end(), "FA00007050000"), commands.end());

  // The panel polls while the prompt waits; the poll finds the connection gone.
  Enter(tmux, "INFORMATION ON");
  ASSERT_TRUE(tmux.WaitFor("INFORMATION:")) << tmux.Capture();
  sim.Stop();
  ASSERT_TRUE(tmux.WaitFor("status=87", std::chrono::seconds(5))) << tmux.Capture();
  EXPECT_NE(tmux.Capture().find(kMessage101), std::string::npos) << tmux.Capture();
}

// The exit chain gives the connection back through the port like a device: a
// transmitter keyed when a signal ends the program gets "RX" first.
TEST_F(NetworkSession, ASignalWhileTransmittingSendsRxOverTheConnection) {
  Simulator sim({}, Line::Tcp);
  Tmux tmux(Command(sim), {{"TALVOR", DataDirWithoutStartupScript(sim.Dir())}});
  ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();
  Enter(tmux, "TX");
  ASSERT_TRUE(tmux.WaitFor("Transceiver switched to TX Mode ...")) << tmux.Capture();
  const std::string pid = TalvorPid(tmux);
  ASSERT_FALSE(pid.empty());
  kill(std::stoi(pid), SIGHUP);
  ASSERT_TRUE(tmux.WaitFor("status=129")) << tmux.Capture();
  const std::vector<std::string> commands = sim.Commands();
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back(), "RX");
}

TEST_F(NetworkSession, TheConnectionDroppedDuringMemoryPutEndsWithStatus87) {
  char pattern[] = "/tmp/talvor-e2e-netput.XXXXXX";
  const std::string dir = mkdtemp(pattern);
  std::ifstream id(std::string(std::getenv("TALVOR_SOURCE")) + "/data/TALVOR.ID", std::ios::binary);
  std::ofstream(dir + "/TALVOR.ID", std::ios::binary) << id.rdbuf();
  {
    std::ofstream state(dir + "/rig.state");
    state << "model 004\n";
    for (int i = 0; i < 100; ++i) state << "memory " << i << " " << 7'000'000 + i * 1000 << " 1 00000\n";
  }
  {
    Simulator sim({"--answer-delay", "30", "--state", dir + "/rig.state"}, Line::Tcp);
    Tmux tmux("cd '" + dir + "' && " + Command(sim), {{"TALVOR", dir}});
    ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();
    Enter(tmux, "MEMORY PUT NET");
    ASSERT_TRUE(tmux.WaitFor(" Puting Ch. 0")) << tmux.Capture();
    sim.Stop();
    ASSERT_TRUE(tmux.WaitFor("status=87", std::chrono::seconds(5))) << tmux.Capture();
    EXPECT_NE(tmux.Capture().find(kMessage101), std::string::npos) << tmux.Capture();
  }
  // Nothing half-written is left: no new file and no hidden one.
  const std::string left = RunProcess({"/bin/ls", "-A", dir}).out;
  EXPECT_EQ(left, "TALVOR.ID\nrig.state\n") << left;
  std::system(("rm -rf '" + dir + "'").c_str());
}

// A rig at another speed and framing: TALVOR set to the same works with it,
// TALVOR at its defaults gets no answer, as from a real rig at 38400 8N1.
TEST(LineSettings, TalvorSetToTheRigsSpeedAndFramingReachesIt) {
  Simulator sim({"--baud", "38400", "--framing", "8N1"});
  RunResult r = RunProcess({Talvor(), "1"}, {{"TALVOR_COM1", sim.Port()},
                                             {"TALVOR", BuildDir()},
                                             {"TALVOR_BAUD", "38400"},
                                             {"TALVOR_FRAMING", "8N1"}});
  EXPECT_EQ(r.status, 25) << r.out;
  EXPECT_EQ(r.out.find("*** Error"), std::string::npos) << r.out;
  EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"", "ID", "AI0"}));

  RunResult defaults = RunProcess({Talvor(), "1"}, {{"TALVOR_COM1", sim.Port()}});
  EXPECT_EQ(defaults.status, 87);
  EXPECT_EQ(defaults.out, " Testing connection to Transceiver, please wait ...\n" + kMessage101 + "\n " +
                              sim.Port() +
                              ": no answer; is the transceiver switched on and set to 4800 baud?\n");
  // The rig heard nothing of the second run.
  EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"", "ID", "AI0"}));
}

TEST(LineSettings, TheNoAnswerReasonNamesTheSpeedTalvorUsed) {
  Simulator sim({"--baud", "9600"});
  RunResult r = RunProcess({Talvor(), "1"}, {{"TALVOR_COM1", sim.Port()}, {"TALVOR_BAUD", "19200"}});
  EXPECT_EQ(r.status, 87);
  EXPECT_NE(r.out.find(" " + sim.Port() + ": no answer; is the transceiver switched on and set to 19200 baud?\n"),
            std::string::npos)
      << r.out;
}

// A value that is none of the allowed ones is named with the values it takes,
// before any port is opened, and the program ends with status 1.
TEST(LineSettings, ABadValueNamesTheVariableAndItsValuesAndEndsWithStatus1) {
  const std::string baud = " TALVOR_BAUD must be 1200, 2400, 4800, 9600, 19200, 38400, 57600 or 115200\n";
  const std::string framing = " TALVOR_FRAMING must be 8N2 or 8N1\n";
  struct Case {
    std::map<std::string, std::string> env;
    std::string out;
  };
  const Case cases[] = {
      {{{"TALVOR_BAUD", "9601"}}, baud},
      {{{"TALVOR_BAUD", "38400 "}}, baud},
      {{{"TALVOR_BAUD", "04800"}}, baud},
      {{{"TALVOR_BAUD", "4800baud"}}, baud},
      {{{"TALVOR_BAUD", "0"}}, baud},
      {{{"TALVOR_BAUD", "-4800"}}, baud},
      {{{"TALVOR_BAUD", "\x1b[2J"}}, baud},
      {{{"TALVOR_FRAMING", "8E1"}}, framing},
      {{{"TALVOR_FRAMING", "7N2"}}, framing},
      {{{"TALVOR_FRAMING", "8N1 "}}, framing},
      {{{"TALVOR_FRAMING", "8-N-1"}}, framing},
      {{{"TALVOR_BAUD", "4800"}, {"TALVOR_FRAMING", "N81"}}, framing},
      {{{"TALVOR_BAUD", "fast"}, {"TALVOR_FRAMING", "8N1"}}, baud},
      {{{"TALVOR_BAUD", "300"}, {"TALVOR_FRAMING", "5N1"}}, baud + framing},
  };
  for (const Case& c : cases) {
    Simulator sim;
    std::map<std::string, std::string> env = c.env;
    env["TALVOR_COM1"] = sim.Port();
    RunResult r = RunProcess({Talvor(), "1"}, env);
    std::string what;
    for (const auto& [k, v] : c.env) what += k + "=" + v + " ";
    EXPECT_EQ(r.status, 1) << what;
    EXPECT_EQ(r.out, c.out) << what;
    EXPECT_TRUE(sim.Commands().empty()) << what;
  }
  // The usage text still comes first for a wrong argument.
  RunResult usage = RunProcess({Talvor(), "9"}, {{"TALVOR_BAUD", "9601"}});
  EXPECT_EQ(usage.status, 1);
  EXPECT_EQ(usage.out.find(" TALVOR  V1.47\n"), 0u) << usage.out;
  EXPECT_EQ(usage.out.find("TALVOR_BAUD"), std::string::npos) << usage.out;
}

// Unset and empty are the defaults, and the allowed values in either case work.
TEST(LineSettings, EmptyValuesAreTheDefaultsAndFramingTakesEitherCase) {
  struct Case {
    std::map<std::string, std::string> env;
    std::vector<std::string> rig;
  };
  const Case cases[] = {
      {{{"TALVOR_BAUD", ""}, {"TALVOR_FRAMING", ""}}, {}},
      {{{"TALVOR_BAUD", "4800"}, {"TALVOR_FRAMING", "8n2"}}, {}},
      {{{"TALVOR_BAUD", "115200"}, {"TALVOR_FRAMING", "8n1"}}, {"--baud", "115200", "--framing", "8N1"}},
      {{{"TALVOR_BAUD", "1200"}}, {"--baud", "1200"}},
  };
  for (const Case& c : cases) {
    Simulator sim(c.rig);
    std::map<std::string, std::string> env = c.env;
    env["TALVOR_COM1"] = sim.Port();
    env["TALVOR"] = BuildDir();
    RunResult r = RunProcess({Talvor(), "1"}, env);
    std::string what;
    for (const auto& [k, v] : c.env) what += k + "=" + v + " ";
    EXPECT_EQ(r.status, 25) << what << "\n" << r.out;
    EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"", "ID", "AI0"})) << what;
  }
}

}  // namespace
}  // namespace talvor::e2e
