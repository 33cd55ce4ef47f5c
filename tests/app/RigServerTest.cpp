// The rig server's sockets in process: lines, their limits, clients coming and
// going, and the trace, served through the Poller's zero-wait serve.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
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
  // Serves for a while, so that the server notices what happened.
  void ServeAWhile() {
    for (int round = 0; round < 20; ++round) {
      poller.ServeNow();
      ::poll(nullptr, 0, 5);
    }
  }

  MonotonicClock realClock;
  Poller poller{realClock};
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
