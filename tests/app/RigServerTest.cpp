// The rig server's sockets in process: lines, their limits, clients coming and
// going, and the trace, served through the Poller's zero-wait serve and its
// waits, on the rig's fake clock.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/RigServer.h"
#include "app/RigctlProtocol.h"
#include "base/Poller.h"
#include "link/CatTrace.h"
#include "rig/RigFixture.h"

namespace talvor::test {
namespace {

int Connect(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  return fd;
}

void SendAll(int fd, const std::string& bytes) {
  ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

std::string Repeated(const std::string& line, int times) {
  std::string lines;
  for (int i = 0; i < times; ++i) lines += line;
  return lines;
}

int LinesIn(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kSecond = 1000 * kMs;

// The simulator's port with a look at every write, at the clock time it is
// made: what reached the rig when.
class TappedPort final : public SerialPort {
 public:
  TappedPort(SimPort& port, Clock& clock) : port_(port), clock_(clock) {}
  std::size_t RxCount() override { return port_.RxCount(); }
  uint8_t ReadByte() override { return port_.ReadByte(); }
  void FlushRx() override { port_.FlushRx(); }
  std::size_t TxPending() override { return port_.TxPending(); }
  std::size_t TxFree() override { return port_.TxFree(); }
  void WriteBlock(std::string_view bytes) override {
    writes.push_back({clock_.NowNs(), std::string(bytes)});
    if (onWrite) onWrite(bytes);
    port_.WriteBlock(bytes);
  }
  void WaitIo(int64_t deadlineNs) override { port_.WaitIo(deadlineNs); }
  void ExpectAnswer(std::size_t bytes) override { port_.ExpectAnswer(bytes); }
  bool Vanished() const override { return port_.Vanished(); }
  void Release() override { port_.Release(); }

  struct Write {
    int64_t atNs;
    std::string bytes;
  };
  std::vector<Write> writes;
  std::function<void(std::string_view)> onWrite;

 private:
  SimPort& port_;
  Clock& clock_;
};

class RigServerTest : public RigFixture {
 protected:
  RigServerTest() {
    Tune(sim::kVfoA, 14'250'000);
    Settle();
    std::string why;
    server = RigServer::Listen(0, protocol, link, &why);
    EXPECT_TRUE(server) << why;
    poller.Watch(server.get());
  }
  ~RigServerTest() override {
    for (int fd : fds) ::close(fd);
  }
  int Client() {
    fds.push_back(Connect(server->Port()));
    return fds.back();
  }
  // Serves until `fd` has an answer holding `lines` line ends (or a second
  // has passed), and returns what came.
  std::string Read(int fd, int lines) {
    std::string got;
    for (int round = 0; round < 100; ++round) {
      poller.ServeNow();
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 10) > 0) {
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0) return got + "<closed>";
        got.append(buffer, static_cast<std::size_t>(n));
        int ends = 0;
        for (char c : got) ends += c == '\n';
        if (ends >= lines) return got;
      }
    }
    return got;
  }
  // A few serves with short pauses: what was just sent is taken in.
  void ServeBriefly() {
    for (int round = 0; round < 3; ++round) {
      poller.ServeNow();
      ::poll(nullptr, 0, 2);
    }
  }
  // Serves for a while, so that the server notices what happened.
  void ServeAWhile() {
    for (int round = 0; round < 20; ++round) {
      poller.ServeNow();
      ::poll(nullptr, 0, 5);
    }
  }

  MonotonicClock realClock;
  Poller poller{clock};
  RigctlProtocol protocol{rig};
  std::unique_ptr<RigServer> server;
  std::vector<int> fds;
};

TEST_F(RigServerTest, LinesAreAnsweredInOrderAndOverlongOnesOnce) {
  const int c = Client();
  // Several lines in one piece, CR LF and LF, each with its own answer.
  SendAll(c, "v\r\nf VFOA\n\\get_lock_mode\r\n");
  EXPECT_EQ(Read(c, 3), "VFOA\n14250000\n0\n");

  // 1,024 bytes is a line; one more is not, and gets one RPRT -1 however it
  // arrives; the line after it is served again.
  SendAll(c, std::string(1024, 'z') + "\n");
  EXPECT_EQ(Read(c, 1), "RPRT -11\n");
  SendAll(c, std::string(1025, 'z') + "\nv\n");
  EXPECT_EQ(Read(c, 2), "RPRT -1\nVFOA\n");
  SendAll(c, std::string(3000, 'y'));
  EXPECT_EQ(Read(c, 1), "RPRT -1\n");
  SendAll(c, std::string(3000, 'y'));
  SendAll(c, "yyy\nt\n");
  EXPECT_EQ(Read(c, 1), "0\n");
  EXPECT_EQ(Count("TX"), 0);
}

TEST_F(RigServerTest, EightClientsAtOnceAndTheNinthIsClosed) {
  std::vector<int> clients;
  for (int i = 0; i < 8; ++i) {
    clients.push_back(Client());
    SendAll(clients.back(), "\\chk_vfo\n");
    EXPECT_EQ(Read(clients.back(), 1), "1\n") << i;
  }
  const int ninth = Client();
  EXPECT_EQ(Read(ninth, 1), "<closed>");
  EXPECT_EQ(server->Clients(), 8u);
  // q closes, and makes room.
  SendAll(clients[0], "q\n");
  EXPECT_EQ(Read(clients[0], 2), "RPRT 0\n<closed>");
  const int tenth = Client();
  SendAll(tenth, "\\get_powerstat\n");
  EXPECT_EQ(Read(tenth, 1), "1\n");
}

TEST_F(RigServerTest, AClientThatKeyedAndVanishesLeavesTheRigReceiving) {
  const int keyer = Client();
  const int listener = Client();
  SendAll(keyer, "T VFOA 1\n");
  EXPECT_EQ(Read(keyer, 1), "RPRT 0\n");
  ASSERT_TRUE(State().transmitting);
  // Another client going leaves the transmitter alone.
  ::shutdown(listener, SHUT_RDWR);
  ServeAWhile();
  EXPECT_TRUE(State().transmitting);
  ::shutdown(keyer, SHUT_RDWR);
  ServeAWhile();
  EXPECT_FALSE(State().transmitting);
  EXPECT_EQ(Count("RX"), 1);
  EXPECT_EQ(server->Clients(), 0u);
}

TEST_F(RigServerTest, RequestsAndRepliesAreTraced) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  CatTrace trace(::dup(::fileno(file)), realClock);
  link.SetTrace(&trace);
  const int c = Client();
  SendAll(c, "f VFOB\nxyz\n");
  EXPECT_EQ(Read(c, 2), "7050000\nRPRT -11\n");
  link.SetTrace(nullptr);
  std::string text;
  std::rewind(file);
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  std::fclose(file);
  for (const char* expected : {"# client 1: connected", "? client 1: f VFOB", "> FB;", "< FB00007050000;",
                               "= client 1: 7050000", "? client 1: xyz", "= client 1: RPRT -11"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
  EXPECT_LT(text.find("? client 1: f VFOB"), text.find("> FB;"));
  EXPECT_LT(text.find("< FB00007050000;"), text.find("= client 1: 7050000"));
}

// A client's lines wait for their answers, 64 at most: the lines past them are
// answered RPRT -1 as they arrive, ahead of the answers to those waiting, and
// cost the rig nothing.
TEST_F(RigServerTest, LinesPastAClientsQueueAreAnsweredAtOnce) {
  const int c = Client();
  SendAll(c, Repeated("f VFOB\n", RigServer::kMaxQueued + 6));
  EXPECT_EQ(Read(c, 7), Repeated("RPRT -1\n", 6) + "7050000\n");
  const std::string rest = Read(c, RigServer::kMaxQueued - 1);
  EXPECT_EQ(rest, Repeated("7050000\n", RigServer::kMaxQueued - 1));
  EXPECT_EQ(Count("FB"), static_cast<int>(RigServer::kMaxQueued));
  // Answered, the queue takes lines again.
  SendAll(c, "f VFOB\n");
  EXPECT_EQ(Read(c, 1), "7050000\n");
}

// One request of each client in turn: a client's one line is answered after
// at most one of another client's flood.
TEST_F(RigServerTest, ClientsAreServedInTurn) {
  const int flooder = Client();
  const int other = Client();
  ServeBriefly();
  ASSERT_EQ(server->Clients(), 2u);
  SendAll(flooder, Repeated("f VFOB\n", 10));
  SendAll(other, "m\n");
  EXPECT_EQ(Read(other, 2), "USB\n2400\n");
  const std::vector<std::string> sent = Sent();
  const auto status = std::find(sent.begin(), sent.end(), "IF");
  ASSERT_NE(status, sent.end());
  EXPECT_LE(status - sent.begin(), 1) << "IF came after " << (status - sent.begin()) << " of the flood's FB";
  EXPECT_EQ(Read(flooder, 10), Repeated("7050000\n", 10));
}

// A line unfinished for more than 30 s costs its client the connection: eight
// clients that send a byte a second no longer hold every slot against a
// ninth. A line finished in time is answered, and a client that sends
// nothing stays connected for hours.
TEST_F(RigServerTest, ALineUnfinishedForThirtySecondsDisconnectsItsClient) {
  const int quiet = Client();
  const int finisher = Client();
  std::vector<int> dribblers;
  for (std::size_t i = 2; i < RigServer::kMaxClients; ++i) dribblers.push_back(Client());
  ServeBriefly();
  ASSERT_EQ(server->Clients(), RigServer::kMaxClients);
  SendAll(finisher, "\\chk_vf");
  for (int second = 0; second <= 30; ++second) {
    for (int d : dribblers) SendAll(d, "f");
    if (second == 30) SendAll(finisher, "o\n");
    ServeBriefly();
    // 30 s old at the most: not older than the rule allows.
    ASSERT_EQ(server->Clients(), RigServer::kMaxClients) << second << " s";
    clock.Advance(kSecond);
  }
  EXPECT_EQ(Read(finisher, 1), "1\n");
  // Nothing more arrives: the server looks again at the lines' deadline.
  poller.ServeNow();
  EXPECT_EQ(server->Clients(), 2u);
  for (int d : dribblers) EXPECT_EQ(Read(d, 1), "<closed>");
  const int ninth = Client();
  SendAll(ninth, "\\get_powerstat\n");
  EXPECT_EQ(Read(ninth, 1), "1\n");

  clock.Advance(10 * 3600 * kSecond);
  ServeBriefly();
  EXPECT_EQ(server->Clients(), 3u);
  SendAll(quiet, "\\chk_vfo\n");
  EXPECT_EQ(Read(quiet, 1), "1\n");
}

// Eight clients flooding the rig with requests that each cost an exchange: a
// key typed at the prompt (the Enter of a typed RX) is taken once the
// exchange in hand is over, and its command reaches the rig within two
// exchange times of the key.
TEST_F(RigServerTest, AKeyAtThePromptReachesTheRigWithinTwoExchangesOfAFlood) {
  constexpr int64_t kExchangeNs = 40 * kMs;
  port.SetAnswerDelay(kExchangeNs);
  TappedPort tap(port, clock);
  link.SetPort(tap);
  int keyboard[2];
  ASSERT_EQ(::pipe(keyboard), 0);
  std::vector<int> clients;
  for (std::size_t i = 0; i < RigServer::kMaxClients; ++i) clients.push_back(Client());
  ServeBriefly();
  ASSERT_EQ(server->Clients(), RigServer::kMaxClients);
  for (int c : clients) SendAll(c, Repeated("f VFOB\n", 50));

  // The key comes as the rig is asked the flood's 20th question.
  int asked = 0;
  int64_t typedAt = -1;
  tap.onWrite = [&](std::string_view bytes) {
    if (bytes != "FB;" || ++asked != 20) return;
    typedAt = clock.NowNs();
    ASSERT_EQ(::write(keyboard[1], "\r", 1), 1);
  };
  // The prompt's wait for a key, as the terminal makes it.
  short key = 0;
  {
    const Poller::MayServe serving(&poller);
    for (int round = 0; round < 100 && key == 0; ++round)
      key = poller.Wait(keyboard[0], POLLIN, clock.NowNs() + kSecond);
  }
  ASSERT_EQ(key, POLLIN);
  ASSERT_GE(typedAt, 0);
  EXPECT_EQ(asked, 20) << "requests served after the key";
  EXPECT_LE(clock.NowNs() - typedAt, kExchangeNs);
  char c;
  ASSERT_EQ(::read(keyboard[0], &c, 1), 1);
  Run("RX");
  const auto rx = std::find_if(tap.writes.begin(), tap.writes.end(),
                               [](const TappedPort::Write& w) { return w.bytes == "RX;"; });
  ASSERT_NE(rx, tap.writes.end());
  EXPECT_LE(rx->atNs - typedAt, 2 * kExchangeNs);

  // The flood goes on after the command, every client in turn.
  tap.onWrite = nullptr;
  for (int c : clients) EXPECT_EQ(LinesIn(Read(c, 50)), 50);
  link.SetPort(port);
  ::close(keyboard[0]);
  ::close(keyboard[1]);
}

// A client that sends and never reads holds up nobody: its replies wait in a
// bounded buffer, then nothing more of it is read and its sends stall in its
// own socket, while another client is answered all along.
TEST_F(RigServerTest, AClientThatDoesNotReadIsReadNoFurther) {
  const int deaf = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  fds.push_back(deaf);
  // Its replies jam soon: a small receive buffer.
  const int small = 4096;
  ::setsockopt(deaf, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(server->Port());
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(deaf, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  const int other = Client();
  ServeBriefly();
  ASSERT_EQ(server->Clients(), 2u);

  // Empty lines: each past the queue is a reply of eight bytes.
  const std::string requests(4096, '\n');
  std::size_t sent = 0;
  // Stalled: no send has got through for 300 ms of serving.
  const int64_t giveUp = realClock.NowNs() + 10 * kSecond;
  int64_t lastThrough = realClock.NowNs();
  int rounds = 0;
  while (realClock.NowNs() - lastThrough < 300 * kMs && realClock.NowNs() < giveUp) {
    const ssize_t n = ::send(deaf, requests.data(), requests.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK) << errno;
      ::poll(nullptr, 0, 1);
    } else {
      sent += static_cast<std::size_t>(n);
      lastThrough = realClock.NowNs();
    }
    poller.ServeNow();
    if (++rounds % 100 == 0) {
      SendAll(other, "\\chk_vfo\n");
      ASSERT_EQ(Read(other, 1), "1\n") << rounds;
    }
  }
  EXPECT_GE(realClock.NowNs() - lastThrough, 300 * kMs) << sent << " bytes sent, all of them read";
  SendAll(other, "f VFOB\n");
  EXPECT_EQ(Read(other, 1), "7050000\n");
}

// A client that says all it has to say and closes its side still gets every
// line answered before the server closes the connection.
TEST_F(RigServerTest, LinesBeforeTheEndOfAClientsInputAreAnswered) {
  const int c = Client();
  SendAll(c, "f VFOB\nv\nt\nf VFOA");
  ::shutdown(c, SHUT_WR);
  EXPECT_EQ(Read(c, 4), "7050000\nVFOA\n0\n<closed>");
  EXPECT_EQ(server->Clients(), 0u);
}

TEST_F(RigServerTest, APortInUseIsAReasonAndLoopbackOnly) {
  std::string why;
  EXPECT_EQ(RigServer::Listen(server->Port(), protocol, link, &why), nullptr);
  EXPECT_NE(why.find("in use"), std::string::npos) << why;
  // The listener is bound to 127.0.0.1, not to every interface.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(server->Port());
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // Another address of the same port is free: ours is not the wildcard.
  a.sin_addr.s_addr = inet_addr("127.0.0.2");
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ::close(fd);
}

}  // namespace
}  // namespace talvor::test
