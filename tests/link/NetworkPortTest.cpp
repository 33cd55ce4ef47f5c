#include "link/NetworkPort.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/Clock.h"
#include "base/Poller.h"
#include "link/Exchange.h"

namespace talvor {
namespace {

constexpr int64_t kMs = 1'000'000;

// A socket on 127.0.0.1 that listens (or only holds its port, when `listen`
// is false, so that a connection there is refused).
class Listener {
 public:
  explicit Listener(bool listen = true, int backlog = 4) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    if (listen) ::listen(fd_, backlog);
    socklen_t n = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    address_.length = n;
    std::memcpy(&address_.storage, &a, n);
    port_ = ntohs(a.sin_port);
  }
  ~Listener() { ::close(fd_); }
  int fd() const { return fd_; }
  std::string Name(const std::string& host = "127.0.0.1") const {
    return "tcp:" + host + ":" + std::to_string(port_);
  }
  std::string Port() const { return std::to_string(port_); }
  const SocketAddress& address() const { return address_; }
  // The far end of the next connection, or -1 within a second.
  int Accept() const {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 1000) != 1) return -1;
    return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  SocketAddress address_;
};

// Fills the listener's queue (backlog 0) so that the next connection hangs.
std::vector<int> FillQueue(const Listener& l) {
  std::vector<int> held;
  for (int i = 0; i < 8; ++i) {
    const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ::connect(c, reinterpret_cast<const sockaddr*>(&l.address().storage), l.address().length);
    pollfd p{c, POLLOUT, 0};
    if (::poll(&p, 1, 300) == 0) {
      ::close(c);
      break;
    }
    held.push_back(c);
  }
  return held;
}

std::string ReadPeer(int fd, int ms = 500) {
  std::string got;
  pollfd p{fd, POLLIN, 0};
  while (::poll(&p, 1, got.empty() ? ms : 50) > 0) {
    char buf[512];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

class NetworkPortTest : public ::testing::Test {
 protected:
  void Connect(const LineSettings& line = {}) {
    std::string error;
    port = NetworkPort::Open(listener.Name(), line, poller, &error);
    ASSERT_TRUE(port) << error;
    peer = listener.Accept();
    ASSERT_GE(peer, 0);
  }
  void TearDown() override {
    if (peer >= 0) ::close(peer);
  }
  void PeerSends(const std::string& bytes) {
    ASSERT_EQ(::send(peer, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }
  // Until the port's socket has the bytes, so that nothing is still in flight.
  void UntilReadable() {
    pollfd p{port->fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 1000), 1);
  }

  MonotonicClock clock;
  Poller poller{clock};
  Listener listener;
  std::unique_ptr<NetworkPort> port;
  int peer = -1;
};

TEST_F(NetworkPortTest, CarriesAnExchangeWithoutDelayingSmallWrites) {
  Connect();
  int nodelay = 0;
  socklen_t n = sizeof nodelay;
  ASSERT_EQ(::getsockopt(port->fd(), IPPROTO_TCP, TCP_NODELAY, &nodelay, &n), 0);
  EXPECT_NE(nodelay, 0);

  std::thread rig([this] {
    if (ReadPeer(peer, 2000) == "ID;") PeerSends("ID004;");
  });
  Exchange link(*port, clock);
  std::string answer;
  const bool ok = link.Query("ID", answer);
  rig.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(answer, "ID004");
  EXPECT_FALSE(port->Vanished());
}

// The socket takes a command at once; what holds the next one back is the
// wire time of the serial line behind the server, at its settings.
TEST_F(NetworkPortTest, SendCountsAsDrainedAfterItsWireTimeAtTheLineSettings) {
  const LineSettings lines[] = {{}, {38400, Framing::k8N1}, {1200, Framing::k8N1}};
  for (const LineSettings& line : lines) {
    Connect(line);
    const int64_t start = clock.NowNs();
    port->WriteBlock(std::string(100, 'U'));
    EXPECT_GE(port->TxPending(), 99u) << line.Text();
    int waits = 0;
    while (port->TxPending() > 0 && clock.NowNs() - start < 2'000 * kMs) {
      port->WaitIo(start + 2'000 * kMs);
      ++waits;
    }
    const int64_t took = clock.NowNs() - start;
    EXPECT_GE(took, 100 * line.CharNs()) << line.Text();
    EXPECT_LT(took, 100 * line.CharNs() + 100 * kMs) << line.Text();
    EXPECT_LE(waits, 5) << line.Text();  // sleeps until the drain moment, no spinning
    EXPECT_EQ(ReadPeer(peer), std::string(100, 'U')) << line.Text();
    port->Release();
    ::close(peer);
    peer = -1;
  }
}

TEST_F(NetworkPortTest, FlushRxReadsAndDropsWhatTheSocketHolds) {
  Connect();
  PeerSends("FA00014250000;IF;");
  UntilReadable();
  port->FlushRx();
  EXPECT_EQ(port->RxCount(), 0u);
  PeerSends("X;");
  port->WaitIo(clock.NowNs() + 1000 * kMs);
  ASSERT_EQ(port->RxCount(), 2u);
  EXPECT_EQ(port->ReadByte(), 'X');
}

// However the far end goes, the exchange ends at once instead of waiting out
// its time-out, the end is noticed once per exchange, and nothing raises
// SIGPIPE (this test process has the default action, which would end it).
TEST_F(NetworkPortTest, AConnectionThatEndsIsAVanishedDevice) {
  struct Case {
    const char* what;
    bool reset;      // an abortive close instead of an orderly one
    bool whileSend;  // gone before the command is written, not while the answer is awaited
  };
  const Case cases[] = {
      {"closed while waiting for the answer", false, false},
      {"reset while waiting for the answer", true, false},
      {"closed before the send", false, true},
      {"reset before the send", true, true},
  };
  // Whatever the test runner left it at.
  struct sigaction defaultAction {}, before {};
  defaultAction.sa_handler = SIG_DFL;
  ::sigaction(SIGPIPE, &defaultAction, &before);
  for (const Case& c : cases) {
    Connect();
    Exchange link(*port, clock);
    int calls = 0;
    link.onVanished = [&] { ++calls; };
    auto drop = [this, &c] {
      if (c.reset) {
        const linger abort{1, 0};
        ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
      }
      ::close(peer);
      peer = -1;
    };
    std::string answer = "old";
    const int64_t start = clock.NowNs();
    if (c.whileSend) {
      drop();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      // The first write after a close may still be taken; the reset it earns
      // ends the next one.
      link.SendCommand("IF");
      if (!port->Vanished()) link.SendCommand("IF");
      EXPECT_TRUE(link.LinkFailed()) << c.what;
    } else {
      std::thread unplug([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        drop();
      });
      EXPECT_FALSE(link.ReceiveAnswer(answer)) << c.what;
      unplug.join();
    }
    EXPECT_LT(clock.NowNs() - start, 1'000 * kMs) << c.what;  // not the 2 s time-out
    EXPECT_TRUE(port->Vanished()) << c.what;
    EXPECT_EQ(calls, 1) << c.what;
    EXPECT_EQ(answer, "old") << c.what;

    const int64_t again = clock.NowNs();
    EXPECT_FALSE(link.Query("IF", answer)) << c.what;
    EXPECT_LT(clock.NowNs() - again, 100 * kMs) << c.what;
    EXPECT_EQ(calls, 2) << c.what;
    port->WaitIo(clock.NowNs() + 1'000 * kMs);
    EXPECT_LT(clock.NowNs() - again, 100 * kMs) << c.what;
    port->Release();
  }
  ::sigaction(SIGPIPE, &before, nullptr);
}

// Writing on after the far end has gone: the reset it earns makes the next
// write fail with EPIPE, which is a vanished device and no SIGPIPE.
TEST_F(NetworkPortTest, WritingToAConnectionThatHasGoneRaisesNoSignal) {
  struct sigaction defaultAction {}, before {};
  defaultAction.sa_handler = SIG_DFL;
  ::sigaction(SIGPIPE, &defaultAction, &before);
  Connect();
  ::close(peer);
  peer = -1;
  for (int i = 0; i < 20 && !port->Vanished(); ++i) {
    port->WriteBlock("IF;");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(port->Vanished());
  ::sigaction(SIGPIPE, &before, nullptr);
}

// Whatever bytes the far end sends, the exchange reads them as it reads a
// device's: up to a ";", in pieces or whole, control and telnet bytes in front
// of the answer thrown away as noise (only raw TCP is spoken, so nothing
// answers a telnet negotiation), the rest of a burst dropped by the next
// command; silence, and an answer too long ever to complete, a time-out.
TEST_F(NetworkPortTest, BytesFromTheNetworkAreReadAsFromADevice) {
  struct Piece {
    int pauseMs;
    std::string bytes;
  };
  struct Case {
    const char* what;
    std::vector<Piece> answer;
    bool answered;
    std::string expected;
  };
  const std::string iac = "\xff\xfd\x01\xff\xfb\x03";  // telnet: DO ECHO, WILL SUPPRESS-GO-AHEAD
  const Case cases[] = {
      {"whole", {{0, "ID004;"}}, true, "ID004"},
      {"a byte at a time", {{0, "I"}, {30, "D"}, {30, "0"}, {30, "0"}, {30, "4"}, {30, ";"}}, true, "ID004"},
      {"two answers at once", {{0, "ID004;FA00007000000;"}}, true, "ID004"},
      {"control and high bytes", {{0, std::string("\0\x11\r\n\xffID004;", 11)}}, true, "ID004"},
      {"a telnet port's negotiation", {{0, iac + "ID004;"}}, true, "ID004"},
      {"longer than an answer may be", {{0, std::string(300, 'A') + ";"}}, false, "old"},
      {"nothing", {}, false, "old"},
  };
  Connect();
  Exchange link(*port, clock);
  for (const Case& c : cases) {
    std::thread rig([&] {
      const std::string command = ReadPeer(peer, 2000);
      if (command != "ID;") return;
      for (const Piece& piece : c.answer) {
        std::this_thread::sleep_for(std::chrono::milliseconds(piece.pauseMs));
        ::send(peer, piece.bytes.data(), piece.bytes.size(), MSG_NOSIGNAL);
      }
    });
    std::string answer = "old";
    const int64_t start = clock.NowNs();
    EXPECT_EQ(link.Query("ID", answer), c.answered) << c.what;
    rig.join();
    EXPECT_EQ(answer, c.expected) << c.what;
    if (!c.answered) {
      EXPECT_TRUE(link.LinkFailed()) << c.what;
      EXPECT_GE(clock.NowNs() - start, TicksToNs(kReceiveTimeoutTicks)) << c.what;
    }
    EXPECT_FALSE(port->Vanished()) << c.what;
  }
  // What was left of the last burst is gone before the next command.
  std::thread rig([&] {
    if (ReadPeer(peer, 2000) == "FA;") PeerSends("FA00014250000;");
  });
  std::string answer;
  EXPECT_TRUE(link.Query("FA", answer));
  rig.join();
  EXPECT_EQ(answer, "FA00014250000");
}

// An answer that came before the far end closed is still an answer.
TEST_F(NetworkPortTest, TheLastAnswerBeforeTheCloseIsDelivered) {
  Connect();
  PeerSends("ID004;");
  ::shutdown(peer, SHUT_WR);
  Exchange link(*port, clock);
  std::string answer;
  EXPECT_TRUE(link.ReceiveAnswer(answer));
  EXPECT_EQ(answer, "ID004");
  EXPECT_TRUE(port->Vanished());
}

// The exit chain's last command reaches the far end, followed by an orderly
// end of the connection, even when bytes nobody read were waiting: a close
// with unread bytes would reset the connection instead.
TEST_F(NetworkPortTest, ReleaseDeliversTheLastCommandAndClosesInOrder) {
  Connect();
  PeerSends("stray;bytes;");
  UntilReadable();
  port->WriteBlock("RX;");
  port->Release();
  port->Release();  // a second time does nothing
  std::string got;
  ssize_t n = 0;
  char buf[64];
  pollfd p{peer, POLLIN, 0};
  while (::poll(&p, 1, 1000) == 1 && (n = ::recv(peer, buf, sizeof buf, 0)) > 0)
    got.append(buf, static_cast<std::size_t>(n));
  EXPECT_EQ(got, "RX;");
  EXPECT_EQ(n, 0) << "ended by " << std::strerror(errno);
}

TEST(NetworkName, WhatIsANetworkNameAndHowItReads) {
  for (const char* name : {"tcp:h:1", "TCP:h:1", "Tcp:", "tcp:"}) EXPECT_TRUE(IsNetworkName(name)) << name;
  for (const char* name : {"/dev/ttyUSB0", "tcp", "udp:h:1", "./tcp:h:1", ""})
    EXPECT_FALSE(IsNetworkName(name)) << name;

  struct Good {
    const char* name;
    const char* host;
    const char* port;
    bool bracketed;
  };
  const Good good[] = {
      {"tcp:192.168.1.20:4000", "192.168.1.20", "4000", false},
      {"tcp:shack.example.org:2000", "shack.example.org", "2000", false},
      {"TCP:localhost:65535", "localhost", "65535", false},
      {"tcp:[::1]:1", "::1", "1", true},
      {"tcp:[fe80::1%eth0]:4532", "fe80::1%eth0", "4532", true},
  };
  for (const Good& g : good) {
    std::string error;
    const auto address = ParseNetworkName(g.name, &error);
    ASSERT_TRUE(address) << g.name << ": " << error;
    EXPECT_EQ(address->host, g.host);
    EXPECT_EQ(address->port, g.port);
    EXPECT_EQ(address->bracketed, g.bracketed);
  }

  const std::string form = "the address must be tcp:HOST:PORT";
  const std::string range = "the port must be a number from 1 to 65535";
  const std::string brackets = "an IPv6 address goes in brackets: tcp:[ADDRESS]:PORT";
  const std::string character = "the host holds a character no host name has";
  struct Bad {
    std::string name;
    std::string error;
  };
  const Bad bad[] = {
      {"tcp:", form},
      {"tcp:host", form},
      {"tcp::4000", form},
      {"tcp:[]:4000", form},
      {"tcp:[::1]", form},
      {"tcp:[::1]4000", form},
      {"tcp:[::1:4000", form},
      {"tcp:host:", range},
      {"tcp:host:0", range},
      {"tcp:host:65536", range},
      {"tcp:host:123456", range},
      {"tcp:host:-1", range},
      {"tcp:host:+80", range},
      {"tcp:host:80 ", range},
      {"tcp:host:http", range},
      {"tcp:[::1]:", range},
      {"tcp:::1:4000", brackets},
      {"tcp:fe80::1:4000", brackets},
      {"tcp:my host:4000", character},
      {"tcp: host:4000", character},
      {"tcp:host\t:4000", character},
      {"tcp:ho\x1bst:4000", character},
      {std::string("tcp:ho\0st:4000", 14), character},
      {"tcp:ho]st:4000", character},
      {"/dev/ttyS0", form},
  };
  for (const Bad& b : bad) {
    std::string error;
    EXPECT_FALSE(ParseNetworkName(b.name, &error)) << b.name;
    EXPECT_EQ(error, b.error) << b.name;
  }
}

class NetworkConnect : public ::testing::Test {
 protected:
  std::unique_ptr<NetworkPort> Open(const std::string& name, std::string& error,
                                    int64_t timeoutNs = kConnectTimeoutNs,
                                    const HostLookup& lookup = SystemLookup) {
    return NetworkPort::Open(name, LineSettings{}, poller, &error, timeoutNs, lookup);
  }
  MonotonicClock clock;
  Poller poller{clock};
};

TEST_F(NetworkConnect, ARefusedConnectionGivesTheSystemsReason) {
  Listener closed(false);
  std::string error;
  const int64_t start = clock.NowNs();
  EXPECT_FALSE(Open(closed.Name(), error));
  EXPECT_EQ(error, "Connection refused");
  EXPECT_LT(clock.NowNs() - start, 500 * kMs);
}

TEST_F(NetworkConnect, ANameIsLookedUpAndEachAddressTriedInTurn) {
  Listener listening;
  std::string error;
  // localhost, through the system's name service.
  EXPECT_TRUE(Open(listening.Name("localhost"), error)) << error;
  ::close(listening.Accept());

  // A name whose first address refuses and whose second takes the connection.
  Listener closed(false);
  std::vector<std::string> asked;
  HostLookup twoAddresses = [&](const std::string& host, const std::string& port,
                                std::vector<SocketAddress>& found, std::string&) {
    asked.push_back(host + " " + port);
    found = {closed.address(), listening.address()};
    return true;
  };
  auto port = Open("tcp:rig.example:" + listening.Port(), error, kConnectTimeoutNs, twoAddresses);
  ASSERT_TRUE(port) << error;
  EXPECT_EQ(asked, std::vector<std::string>{"rig.example " + listening.Port()});
  const int peer = listening.Accept();
  ASSERT_GE(peer, 0);
  port->WriteBlock("ID;");
  EXPECT_EQ(ReadPeer(peer), "ID;");
  ::close(peer);

  // Every address refuses: the last reason is given.
  HostLookup refusing = [&](const std::string&, const std::string&, std::vector<SocketAddress>& found,
                            std::string&) {
    found = {closed.address(), closed.address()};
    return true;
  };
  EXPECT_FALSE(Open("tcp:rig.example:1", error, kConnectTimeoutNs, refusing));
  EXPECT_EQ(error, "Connection refused");

  // A literal address asks nobody.
  asked.clear();
  EXPECT_TRUE(Open(listening.Name(), error, kConnectTimeoutNs, twoAddresses)) << error;
  EXPECT_TRUE(asked.empty());

  HostLookup unknown = [](const std::string&, const std::string&, std::vector<SocketAddress>&,
                          std::string& why) {
    why = "Name or service not known";
    return false;
  };
  EXPECT_FALSE(Open("tcp:rig.example:1", error, kConnectTimeoutNs, unknown));
  EXPECT_EQ(error, "Name or service not known");
}

// A listener that neither takes nor refuses: the deadline ends the attempt.
TEST_F(NetworkConnect, AConnectionThatHangsEndsAtTheDeadline) {
  Listener full(true, 0);
  const std::vector<int> held = FillQueue(full);
  ASSERT_FALSE(held.empty());
  std::string error;
  const int64_t start = clock.NowNs();
  EXPECT_FALSE(Open(full.Name(), error, 300 * kMs));
  const int64_t took = clock.NowNs() - start;
  EXPECT_EQ(error, "Connection timed out");
  EXPECT_GE(took, 300 * kMs);
  EXPECT_LT(took, 500 * kMs);
  for (int c : held) ::close(c);
}

// A name service that does not answer holds only its own thread: the wait for
// it ends at the deadline, which the lookup and the connection share, and a
// signal whose handler ends the wait ends it at once. The lookup's thread
// takes no signal, so that they all reach the poller.
TEST_F(NetworkConnect, ASlowLookupEndsAtTheDeadlineOrBySignal) {
  ASSERT_TRUE(poller.InstallSignals());
  int release[2];
  ASSERT_EQ(::pipe(release), 0);
  std::atomic<bool> signalsBlocked{false};
  HostLookup hanging = [&signalsBlocked, fd = release[0]](const std::string&, const std::string&,
                                                          std::vector<SocketAddress>&, std::string&) {
    sigset_t mask;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    signalsBlocked = sigismember(&mask, SIGINT) == 1 && sigismember(&mask, SIGTERM) == 1 &&
                     sigismember(&mask, SIGWINCH) == 1 && sigismember(&mask, SIGPIPE) == 1;
    char c;
    [[maybe_unused]] const ssize_t n = ::read(fd, &c, 1);  // until the test lets it go
    return false;
  };

  std::string error;
  int64_t start = clock.NowNs();
  EXPECT_FALSE(Open("tcp:rig.example:4000", error, 300 * kMs, hanging));
  int64_t took = clock.NowNs() - start;
  EXPECT_EQ(error, "Name lookup timed out");
  EXPECT_GE(took, 300 * kMs);
  EXPECT_LT(took, 500 * kMs);
  EXPECT_TRUE(signalsBlocked);

  // The program's handler ends the program; this one only ends the wait.
  std::vector<int> seen;
  poller.onSignal = [&](int sig) {
    seen.push_back(sig);
    poller.EndWait();
  };
  std::thread sender([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(::getpid(), SIGWINCH);
  });
  start = clock.NowNs();
  EXPECT_FALSE(Open("tcp:rig.example:4000", error, kConnectTimeoutNs, hanging));
  took = clock.NowNs() - start;
  sender.join();
  EXPECT_EQ(error, "name lookup given up");
  EXPECT_LT(took, 1'000 * kMs);
  EXPECT_EQ(seen, std::vector<int>{SIGWINCH});

  // Both lookups given up finish once the name service answers.
  EXPECT_EQ(::write(release[1], "xx", 2), 2);
  ::close(release[1]);
  poller.onSignal = nullptr;
}

}  // namespace
}  // namespace talvor
