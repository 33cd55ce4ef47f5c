// TALVOR_SERVE seen from outside: hamlib's own rigctl against TALVOR running
// in a terminal with the simulated rig behind it, raw sockets for what rigctl
// would not send, and what the rig received.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/Harness.h"

namespace talvor::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// A loopback port free a moment ago.
uint16_t FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(fd);
  return ntohs(a.sin_port);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A raw client of the server.
class RawClient {
 public:
  explicit RawClient(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~RawClient() { Close(); }
  bool connected() const { return connected_; }
  void Send(const std::string& text) { ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL); }
  // What arrives until `lines` line ends have come or `timeout` has passed.
  std::string Read(int lines, std::chrono::milliseconds timeout) {
    std::string got;
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
      const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, left > 0 ? left : 0) <= 0) break;
      char buffer[4096];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
      int ends = 0;
      for (char c : got) ends += c == '\n';
      if (ends >= lines) break;
    }
    return got;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

class RigServerE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
    char pattern[] = "/tmp/talvor-e2e-serve.XXXXXX";
    dir_ = mkdtemp(pattern);
    port_ = FreePort();
  }
  void TearDown() override {
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string Command(const Simulator& sim) const {
    return "cd '" + dir_ + "' && TALVOR_COM1='" + sim.Port() + "' TALVOR_SERVE=" + std::to_string(port_) +
           " TALVOR_TRACE='" + dir_ + "/trace' '" + Talvor() + "' 1; echo \"status=$?\"; sleep 60";
  }
  std::string DataDir() const { return std::string(std::getenv("TALVOR_SOURCE")) + "/data/"; }
  // rigctl's output (stdout and stderr) for one run of requests.
  std::string Rigctl(const std::vector<std::string>& requests) const {
    std::vector<std::string> argv{Rigctl_(), "-m", "2", "-r", "127.0.0.1:" + std::to_string(port_)};
    argv.insert(argv.end(), requests.begin(), requests.end());
    return RunProcess(argv, {}, std::chrono::seconds(20)).out;
  }
  // hamlib's rigctl as found on PATH.
  static std::string Rigctl_() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin");
    for (std::string dir; std::getline(dirs, dir, ':');)
      if (::access((dir + "/rigctl").c_str(), X_OK) == 0) return dir + "/rigctl";
    return "rigctl";
  }
  std::string dir_;
  uint16_t port_ = 0;
};

// hamlib's rigctl, with the VFO names a 4.5 client sends, while the panel is
// shown: its output, the rig's state, and nothing ill-formed on the line.
TEST_F(RigServerE2e, RigctlSetsAndReadsBackTheRig) {
  if (!OnPath("rigctl")) GTEST_SKIP() << "hamlib's rigctl is not installed";
  Simulator sim({"--save", dir_ + "/rig.state"});
  Tmux tmux(Command(sim), {{"TALVOR", DataDir()}});
  ASSERT_TRUE(tmux.WaitFor("INFORMATION:")) << tmux.Capture();
  ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();

  const std::string sets = Rigctl({"F", "VFOA", "14074000", "f", "VFOA", "f", "VFOB", "M", "VFOA", "LSB", "0",
                                   "m", "VFOA", "V", "VFOB", "S", "VFOA", "1", "VFOB", "s", "VFOA", "I", "VFOA",
                                   "14075000", "T", "VFOA", "1", "t", "VFOA", "T", "VFOA", "0"});
  EXPECT_EQ(sets, "14074000\n7050000\nLSB\n2400\n1\nVFOB\n1\n");
  // Read back by a client of its own: the first one answers gets from its cache.
  const std::string reads = Rigctl({"f", "VFOA", "f", "VFOB", "v", "s", "VFOA", "m", "VFOA", "i", "VFOA", "t", "VFOA"});
  EXPECT_EQ(reads, "14074000\n14075000\nVFOA\n1\nVFOB\nLSB\n2400\n14075000\n0\n");

  const std::string state = ReadFile(dir_ + "/rig.state");
  for (const char* line : {"\nvfoa 14074000 1\n", "\nvfob 14075000 ", "\nfunction 0\n", "\nsplit 1\n", "\ntransmit 0\n"})
    EXPECT_NE(state.find(line), std::string::npos) << line << " in\n" << state;
  // The panel shows what the client did.
  EXPECT_TRUE(tmux.WaitFor("14.074.00")) << tmux.Capture();

  // Every command a well-formed one of the family; the rig's only "?;" the
  // answer to the lone ";" of the connection test.
  const std::vector<std::string> commands = sim.Commands();
  const std::regex wellFormed("(|[A-Z]{2}[0-9]*)");
  for (const std::string& c : commands) EXPECT_TRUE(std::regex_match(c, wellFormed)) << c;
  EXPECT_NE(std::find(commands.begin(), commands.end(), "TX"), commands.end());
  EXPECT_NE(std::find(commands.begin(), commands.end(), "RX"), commands.end());
  const std::string trace = ReadFile(dir_ + "/trace");
  std::size_t rejected = 0;
  for (std::size_t at = trace.find("< ?;"); at != std::string::npos; at = trace.find("< ?;", at + 1)) ++rejected;
  EXPECT_EQ(rejected, 1u) << trace;
  EXPECT_NE(trace.find("? client 1: F VFOA 14074000.000000"), std::string::npos) << trace;
  EXPECT_NE(trace.find("= client 1: RPRT 0"), std::string::npos);
}

// Requests this rig does not serve: one RPRT -11 line each, at once, at the
// prompt; a client that keyed the rig and goes away leaves it receiving.
TEST_F(RigServerE2e, UnservedRequestsAndAKeyingClientThatGoes) {
  Simulator sim;
  Tmux tmux(Command(sim), {{"TALVOR", DataDir()}});
  ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();

  RawClient raw(port_);
  ASSERT_TRUE(raw.connected());
  const auto start = Clock::now();
  raw.Send("\\get_rig_info\nl VFOA STRENGTH\nxyz\n");
  EXPECT_EQ(raw.Read(3, std::chrono::milliseconds(2000)), "RPRT -11\nRPRT -11\nRPRT -11\n");
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(100));

  raw.Send("T VFOA 1\n");
  EXPECT_EQ(raw.Read(1, std::chrono::milliseconds(2000)), "RPRT 0\n");
  std::vector<std::string> commands = sim.Commands();
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back(), "TX");
  raw.Close();
  bool received = false;
  for (int i = 0; i < 100 && !received; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    commands = sim.Commands();
    const auto tx = std::find(commands.begin(), commands.end(), "TX");
    received = std::find(tx, commands.end(), "RX") != commands.end();
  }
  EXPECT_TRUE(received);
}

// EXIT while a client keeps the rig keyed: RX before the port is let go.
TEST_F(RigServerE2e, ExitWhileAClientKeepsTheRigKeyedSendsRx) {
  Simulator sim({"--save", dir_ + "/rig.state"});
  Tmux tmux(Command(sim), {{"TALVOR", DataDir()}});
  ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();
  RawClient raw(port_);
  raw.Send("T VFOA 1\n");
  ASSERT_EQ(raw.Read(1, std::chrono::milliseconds(2000)), "RPRT 0\n");
  tmux.Type("EXIT");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("status=0")) << tmux.Capture();
  const std::vector<std::string> commands = sim.Commands();
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back(), "RX");
  EXPECT_NE(ReadFile(dir_ + "/rig.state").find("\ntransmit 0\n"), std::string::npos);
}

// During MEMORY PUT a client's request is answered within a second, from the
// last status, and a set is refused while the transfer holds the rig.
TEST_F(RigServerE2e, ARequestDuringMemoryPutIsAnsweredWithinASecond) {
  {
    std::ofstream state(dir_ + "/rig.state");
    state << "model 004\n";
    for (int i = 0; i < 100; ++i) state << "memory " << i << " " << 7'000'000 + i * 1000 << " 1 00000\n";
  }
  Simulator sim({"--answer-delay", "30", "--state", dir_ + "/rig.state"});
  // With the panel, whose status the answers come from.
  Tmux tmux(Command(sim), {{"TALVOR", DataDir()}});
  ASSERT_TRUE(tmux.WaitFor("INFORMATION:")) << tmux.Capture();
  ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();
  tmux.Type("MEMORY PUT ALL");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor(" Puting Ch. 0")) << tmux.Capture();
  RawClient raw(port_);
  ASSERT_TRUE(raw.connected());
  for (const auto& [request, answer] : std::vector<std::pair<std::string, std::string>>{
           {"t VFOA\n", "0\n"}, {"F VFOA 14074000\n", "RPRT -9\n"}, {"v\n", "VFOA\n"}}) {
    const auto start = Clock::now();
    raw.Send(request);
    EXPECT_EQ(raw.Read(1, std::chrono::milliseconds(3000)), answer) << request;
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000)) << request;
  }
  // The transfer still running: the requests came between its channels.
  EXPECT_EQ(tmux.Capture().find(" CI >", tmux.Capture().find("MEMORY PUT ALL")), std::string::npos)
      << tmux.Capture();
}

// A client's T 0 while a memory transfer holds the rig, on a line paced at
// 4800 baud: carried out between two channels of MEMORY PUT, and at once at
// MEMORY LIST's page pause; RPRT 0 after RX went out, while other sets stay
// refused. The times from the request to RX on the wire are printed.
TEST_F(RigServerE2e, UnkeyingIsCarriedOutDuringMemoryPutAndAtListsPause) {
  {
    std::ofstream state(dir_ + "/rig.state");
    state << "model 004\n";
    for (int i = 0; i < 100; ++i) state << "memory " << i << " " << 7'000'000 + i * 1000 << " 1 00000\n";
  }
  Simulator sim({"--pace", "--state", dir_ + "/rig.state", "--save", dir_ + "/now.state"});
  Tmux tmux(Command(sim), {{"TALVOR", DataDirWithoutStartupScript(dir_)}});
  ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();
  RawClient raw(port_);
  ASSERT_TRUE(raw.connected());

  // The request's time, and that of the first RX the rig heard after it; the
  // channels read in between (MR commands).
  struct Unkeyed {
    int64_t askedUs = 0, rxUs = -1;
    int channelsBetween = 0;
    std::string answer;
  };
  auto unkey = [&] {
    Unkeyed u;
    u.askedUs = RealtimeUs();
    raw.Send("T 0\n");
    u.answer = raw.Read(1, std::chrono::milliseconds(3000));
    for (int i = 0; i < 100 && u.rxUs < 0; ++i) {
      u.channelsBetween = 0;
      for (const auto& [at, command] : sim.TimedCommands()) {
        if (at < u.askedUs) continue;
        if (command == "RX") {
          u.rxUs = at;
          break;
        }
        if (command.rfind("MR", 0) == 0) ++u.channelsBetween;
      }
      if (u.rxUs < 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return u;
  };

  raw.Send("T VFOA 1\n");
  ASSERT_EQ(raw.Read(1, std::chrono::milliseconds(2000)), "RPRT 0\n");
  tmux.Type("MEMORY PUT ALL");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor(" Puting Ch. 05")) << tmux.Capture();
  raw.Send("F VFOA 14074000\n");
  EXPECT_EQ(raw.Read(1, std::chrono::milliseconds(3000)), "RPRT -9\n");
  const Unkeyed put = unkey();
  EXPECT_EQ(put.answer, "RPRT 0\n");
  ASSERT_GE(put.rxUs, 0);
  // The channel on the wire when it came, at most, went before it.
  EXPECT_LE(put.channelsBetween, 1);
  ASSERT_TRUE(tmux.WaitFor(" Put memories to ", std::chrono::seconds(30))) << tmux.Capture();
  int64_t lastChannelUs = 0;
  std::vector<int64_t> channelGapsUs;
  for (const auto& [at, command] : sim.TimedCommands()) {
    if (command.rfind("MR", 0) != 0) continue;
    if (lastChannelUs > 0) channelGapsUs.push_back(at - lastChannelUs);
    lastChannelUs = at;
  }
  EXPECT_GT(lastChannelUs, put.rxUs) << "the transfer went on after RX";
  ASSERT_FALSE(channelGapsUs.empty());
  std::sort(channelGapsUs.begin(), channelGapsUs.end());
  const int64_t channelUs = channelGapsUs[channelGapsUs.size() / 2];

  raw.Send("T VFOA 1\n");
  ASSERT_EQ(raw.Read(1, std::chrono::milliseconds(2000)), "RPRT 0\n");
  tmux.Type("MEMORY LIST");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor(">> Press any key to continue <<")) << tmux.Capture();
  const Unkeyed pause = unkey();
  EXPECT_EQ(pause.answer, "RPRT 0\n");
  ASSERT_GE(pause.rxUs, 0);
  EXPECT_EQ(pause.channelsBetween, 0);
  EXPECT_LT(pause.rxUs - pause.askedUs, 1'000'000);
  EXPECT_NE(tmux.Capture().find(">> Press any key to continue <<"), std::string::npos);
  EXPECT_NE(ReadFile(dir_ + "/now.state").find("\ntransmit 0\n"), std::string::npos);
  std::printf("T 0 to RX on the wire: %.1f ms during MEMORY PUT (a channel every %.1f ms), %.1f ms at LIST's "
              "page pause\n",
              (put.rxUs - put.askedUs) / 1000.0, channelUs / 1000.0, (pause.rxUs - pause.askedUs) / 1000.0);

  // In the trace: each RX on the line before its RPRT 0 to the client.
  const std::string trace = ReadFile(dir_ + "/trace");
  std::size_t at = 0;
  for (int n = 0; n < 2; ++n) {
    at = trace.find("? client 1: T 0", at);
    ASSERT_NE(at, std::string::npos) << trace;
    const std::size_t rx = trace.find("> RX;", at), answer = trace.find("= client 1: RPRT 0", at);
    EXPECT_LT(rx, answer) << trace.substr(at, 400);
    at = answer;
  }
  tmux.SendKeys({"Escape"});
}

// Requests are served in WAIT, while a SHELL child runs and between the
// steps of UP: answered within a second while the command still runs.
TEST_F(RigServerE2e, RequestsAreServedDuringWaitShellAndSteps) {
  Simulator sim;
  Tmux tmux(Command(sim), {{"TALVOR", DataDirWithoutStartupScript(dir_)}});
  ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();
  struct Case {
    const char* line;
    int runsMs;  // about how long the command takes
  };
  const Case cases[] = {{"WAIT 3000", 3000}, {"SHELL sleep 3", 3000}, {"UP 400", 2500}};
  RawClient raw(port_);
  ASSERT_TRUE(raw.connected());
  for (const Case& c : cases) {
    tmux.Type(c.line);
    const auto start = Clock::now();
    tmux.SendKeys({"Enter"});
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const auto asked = Clock::now();
    raw.Send("\\get_lock_mode\nt\n");
    EXPECT_EQ(raw.Read(2, std::chrono::milliseconds(5000)), "0\n0\n") << c.line;
    EXPECT_LT(Clock::now() - asked, std::chrono::milliseconds(1000)) << c.line;
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(c.runsMs)) << c.line;
    // Back at the prompt (SHELL's "press a key" taken) before the next one.
    std::this_thread::sleep_for(std::chrono::milliseconds(c.runsMs));
    if (std::string(c.line).rfind("SHELL", 0) == 0) tmux.SendKeys({"Enter"});
    tmux.SendKeys({"C-l"});
    ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();
  }
}

// A client that opens the rig while it is in memory mode reads the mode by
// switching to VFO A and back (V VFOA, m VFOA, V MEM): served as sent, the
// rig ends where it was, and a frequency for it is refused.
TEST_F(RigServerE2e, AClientOpeningTheRigInMemoryModeLeavesItThere) {
  if (!OnPath("rigctl")) GTEST_SKIP() << "hamlib's rigctl is not installed";
  {
    std::ofstream state(dir_ + "/start.state");
    state << "model 004\nmemory 5 14200000 2 00000\nchannel 5\nfunction 2\n";
  }
  Simulator sim({"--state", dir_ + "/start.state", "--save", dir_ + "/rig.state"});
  Tmux tmux(Command(sim), {{"TALVOR", DataDirWithoutStartupScript(dir_)}});
  ASSERT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();
  const std::string out = Rigctl({"v", "f", "currVFO", "F", "VFOA", "14074000"});
  EXPECT_EQ(out.substr(0, out.find('\n', out.find('\n') + 1) + 1), "MEM\n14200000\n") << out;
  EXPECT_NE(out.find("Command rejected"), std::string::npos) << out;
  std::vector<std::string> selections;
  for (const std::string& c : sim.Commands())
    if (c.rfind("FN", 0) == 0 || c.rfind("FA0", 0) == 0) selections.push_back(c);
  EXPECT_EQ(selections, (std::vector<std::string>{"FN0", "FN2"}));
  const std::string state = ReadFile(dir_ + "/rig.state");
  EXPECT_NE(state.find("\nfunction 2\n"), std::string::npos) << state;
  EXPECT_NE(state.find("\nchannel 5\n"), std::string::npos) << state;
}

// A port that cannot be had is said at start-up; TALVOR goes on without it.
TEST_F(RigServerE2e, APortInUseIsAMessageAndTalvorGoesOn) {
  const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port_);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(holder, 1), 0);
  Simulator sim;
  Tmux tmux(Command(sim), {{"TALVOR", DataDirWithoutStartupScript(dir_)}});
  EXPECT_TRUE(tmux.WaitFor("TALVOR_SERVE 127.0.0.1:" + std::to_string(port_) +
                           ": Address already in use; nothing is served"))
      << tmux.Capture();
  EXPECT_TRUE(tmux.WaitFor(" CI >")) << tmux.Capture();
  ::close(holder);
}

// A value that is no port number is a configuration error, as the line
// settings' are: one line naming the variable, status 1, nothing opened.
TEST(RigServerSetting, AValueThatIsNoPortEndsWithStatusOne) {
  for (const char* value : {"abc", "0", "65536", "45 32", "-1", "4532x"}) {
    const RunResult r = RunProcess({Talvor(), "1"}, {{"TALVOR_SERVE", value}, {"TALVOR_COM1", "/nonexistent"}});
    EXPECT_EQ(r.status, 1) << value;
    EXPECT_NE(r.out.find("TALVOR_SERVE must be a TCP port number from 1 to 65535"), std::string::npos)
        << value << ": " << r.out;
    EXPECT_EQ(r.out.find("RS232"), std::string::npos) << value;
  }
}

}  // namespace
}  // namespace talvor::e2e
