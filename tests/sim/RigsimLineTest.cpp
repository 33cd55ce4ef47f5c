// rigsim on a TCP port (--listen), as a serial-to-network server offers a
// rig, and at line settings of its own (--baud, --framing).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>

#include <algorithm>
#include <cstdio>

#include "tests/sim/RigsimProcess.h"

namespace talvor::simtest {
namespace {

namespace fs = std::filesystem;

// A client on the simulator's port of 127.0.0.1.
class TcpClient {
 public:
  explicit TcpClient(const std::string& port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(std::stoi(port)));
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~TcpClient() { Close(); }
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;
  bool connected() const { return connected_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  bool Send(std::string_view bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // Bytes up to the first ";", or what came before the time-out or the end.
  std::string ReadAnswer(int timeoutMs = 3000) {
    std::string bytes;
    ended_ = false;
    const int64_t deadline = NowMs() + timeoutMs;
    for (int64_t now = NowMs(); now < deadline; now = NowMs()) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(deadline - now)) <= 0) break;
      char c = 0;
      const ssize_t n = ::recv(fd_, &c, 1, 0);
      if (n != 1) {
        ended_ = true;
        break;
      }
      bytes += c;
      if (c == ';') break;
    }
    return bytes;
  }
  // Whether the last read ended because the server closed the connection.
  bool ended() const { return ended_; }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool ended_ = false;
};

class RigsimLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(RigsimBinary())) GTEST_FAIL() << RigsimBinary() << " is not built";
  }
  TempDir dir;
};

TEST_F(RigsimLineTest, ListenPrintsThePortFirstAndServesTheRigThere) {
  const fs::path log = dir / "rig.log";
  RigsimProcess sim({"--listen", "0", "--log", log.string()});
  ASSERT_FALSE(sim.path().empty());
  ASSERT_EQ(sim.path().find_first_not_of("0123456789"), std::string::npos) << sim.path();
  TcpClient client(sim.path());
  ASSERT_TRUE(client.connected());
  client.Send("ID;");
  EXPECT_EQ(client.ReadAnswer(), "ID004;");
  client.Send("FA00007000000;FA;");
  EXPECT_EQ(client.ReadAnswer(), "FA00007000000;");
  EXPECT_EQ(ReadFile(log).find(" FA00007000000\n") != std::string::npos, true) << ReadFile(log);
  EXPECT_EQ(sim.Stop(SIGTERM), 0);
}

// One line, one client: a second one is closed at once while the first is
// served on; once the first has gone, the next one finds the rig as it was.
TEST_F(RigsimLineTest, ASecondClientIsClosedAtOnceAndTheNextOneServedLater) {
  RigsimProcess sim({"--listen", "0"});
  TcpClient first(sim.path());
  ASSERT_TRUE(first.connected());
  first.Send("FA00007123000;ID;");
  EXPECT_EQ(first.ReadAnswer(), "ID004;");

  TcpClient second(sim.path());
  ASSERT_TRUE(second.connected());  // the queue takes it; the simulator closes it
  second.Send("FA;");
  const int64_t start = NowMs();
  EXPECT_EQ(second.ReadAnswer(), "");
  EXPECT_TRUE(second.ended());
  EXPECT_LT(NowMs() - start, 1000);

  first.Send("ID;");
  EXPECT_EQ(first.ReadAnswer(), "ID004;");
  first.Close();
  for (int i = 0; i < 3; ++i) {
    TcpClient next(sim.path());
    ASSERT_TRUE(next.connected()) << i;
    next.Send("FA;");
    EXPECT_EQ(next.ReadAnswer(), "FA00007123000;") << i;
  }
  // Nobody connected: the simulator sleeps.
  ::usleep(200'000);
  const long before = sim.CpuTicks();
  ::usleep(500'000);
  EXPECT_LE(sim.CpuTicks() - before, 2);
}

// A client that sets the line otherwise than the rig is heard by nobody, as a
// rig at another speed would see only garbage; at the rig's settings it is.
TEST_F(RigsimLineTest, ARigAtItsOwnSettingsHearsNothingOnALineSetOtherwise) {
  const fs::path log = dir / "rig.log";
  RigsimProcess sim({"--baud", "38400", "--framing", "8N1", "--log", log.string()});
  const int fd = ::open(sim.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  auto setLine = [fd](speed_t speed, bool twoStopBits) {
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    t.c_cflag = (t.c_cflag & ~CSTOPB) | (twoStopBits ? CSTOPB : 0);
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
  };
  PtyClient client(sim.path());
  struct Case {
    const char* what;
    speed_t speed;
    bool twoStopBits;
    bool heard;
  };
  const Case cases[] = {
      {"as the simulator set it", B38400, false, true},
      {"4800 8N2", B4800, true, false},
      {"38400 8N2", B38400, true, false},
      {"9600 8N1", B9600, false, false},
      {"back at 38400 8N1", B38400, false, true},
  };
  std::size_t logged = 0;
  for (const Case& c : cases) {
    ASSERT_TRUE(setLine(c.speed, c.twoStopBits)) << c.what;
    client.Send("ID;");
    EXPECT_EQ(client.ReadAnswer(c.heard ? 3000 : 300), c.heard ? "ID004;" : "") << c.what;
    const std::string text = ReadFile(log);
    const auto now = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    EXPECT_EQ(now, logged + (c.heard ? 1 : 0)) << c.what;
    logged = now;
  }
  ::close(fd);
}

// Without --baud and --framing the simulator hears every setting, as before.
TEST_F(RigsimLineTest, WithoutLineOptionsEverySettingIsHeard) {
  RigsimProcess sim({});
  const int fd = ::open(sim.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  termios t{};
  ::tcgetattr(fd, &t);
  EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B4800));
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  ::cfsetospeed(&t, B9600);
  ::cfsetispeed(&t, B9600);
  t.c_cflag &= ~CSTOPB;
  ASSERT_EQ(::tcsetattr(fd, TCSANOW, &t), 0);
  PtyClient client(sim.path());
  client.Send("ID;");
  EXPECT_EQ(client.ReadAnswer(), "ID004;");
  ::close(fd);
}

// --pace follows the rig's speed: at 1200 baud 8N1 "IF;" and its 38-byte
// answer are 41 characters of 10/1200 s, 341.7 ms at the least, where the
// default line takes 94 ms.
TEST_F(RigsimLineTest, PaceFollowsTheRigsSpeed) {
  RigsimProcess sim({"--pace", "--baud", "1200", "--framing", "8N1"});
  PtyClient client(sim.path());
  const int64_t sent = NowMs();
  client.Send("IF;");
  EXPECT_EQ(client.ReadAnswer().size(), 38u);
  EXPECT_GE(NowMs() - sent, 341);
}

TEST_F(RigsimLineTest, BadLineOptionsEndWithStatus2) {
  const std::vector<std::vector<std::string>> cases = {
      {"--baud", "9601"},       {"--baud", "04800"},      {"--baud", ""},
      {"--framing", "8E1"},     {"--framing", "7N2"},     {"--listen", "65536"},
      {"--listen", "-1"},       {"--listen", "http"},     {"--listen", "0", "--link", (dir / "port").string()},
  };
  for (const auto& args : cases) {
    RigsimProcess sim(args);
    EXPECT_EQ(sim.path(), "") << args[0] << " " << args[1];
    EXPECT_EQ(sim.Stop(SIGTERM), 2) << args[0] << " " << args[1];
  }
}

TEST_F(RigsimLineTest, HelpNamesTheLineOptions) {
  std::FILE* help = ::popen((RigsimBinary() + " --help").c_str(), "r");
  ASSERT_NE(help, nullptr);
  std::string text;
  char buf[512];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, help)) > 0;) text.append(buf, n);
  EXPECT_EQ(::pclose(help), 0);
  for (const char* word : {"--listen", "--baud", "--framing", "tcp:127.0.0.1:PORT"})
    EXPECT_NE(text.find(word), std::string::npos) << word;
}

}  // namespace
}  // namespace talvor::simtest
