#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/Clock.h"
#include "link/Exchange.h"
#include "base/Poller.h"
#include "link/TermiosPort.h"

namespace talvor {
namespace {

constexpr int64_t kMs = 1'000'000;

// A pseudo-terminal whose slave stands in for the serial device; the test plays
// the transceiver on the master.
class TermiosPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    slave_ = ::ptsname(master_);
  }
  void TearDown() override { CloseMaster(); }

  void CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }
  std::unique_ptr<TermiosPort> Open(bool handshake = true) {
    std::string error;
    auto port = TermiosPort::Open(slave_, handshake, poller, &error);
    EXPECT_TRUE(port) << error;
    return port;
  }
  // Reads what the port sent, waiting at most `ms` for the first byte.
  std::string ReadMaster(int ms = 500) {
    std::string got;
    pollfd p{master_, POLLIN, 0};
    while (::poll(&p, 1, got.empty() ? ms : 20) > 0 && (p.revents & POLLIN)) {
      char buf[512];
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }
  void WriteMaster(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  MonotonicClock clock;
  Poller poller{clock};
  int master_ = -1;
  std::string slave_;
};

// The master sees the slave's settings, so the test reads them from there.
TEST_F(TermiosPortTest, AppliesRaw4800EightN2AndRestoresTheOldSettings) {
  termios before{};
  ASSERT_EQ(::tcgetattr(master_, &before), 0);
  before.c_cflag = (before.c_cflag & ~(CSIZE | CSTOPB)) | CS7 | PARENB;
  before.c_lflag |= ICANON | ECHO;
  ::cfsetispeed(&before, B9600);
  ::cfsetospeed(&before, B9600);
  ASSERT_EQ(::tcsetattr(master_, TCSANOW, &before), 0);
  ASSERT_EQ(::tcgetattr(master_, &before), 0);

  for (bool handshake : {true, false}) {
    auto port = Open(handshake);
    ASSERT_TRUE(port);
    termios now{};
    ASSERT_EQ(::tcgetattr(master_, &now), 0);
    EXPECT_EQ(::cfgetospeed(&now), static_cast<speed_t>(B4800));
    EXPECT_EQ(now.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_TRUE(now.c_cflag & CSTOPB);
    EXPECT_FALSE(now.c_cflag & PARENB);
    EXPECT_TRUE(now.c_cflag & CLOCAL);
    EXPECT_TRUE(now.c_cflag & CREAD);
    EXPECT_EQ(static_cast<bool>(now.c_cflag & CRTSCTS), handshake);
    EXPECT_FALSE(now.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(now.c_oflag & OPOST);

    port->Release();
    port->Release();  // a second time does nothing
    termios after{};
    ASSERT_EQ(::tcgetattr(master_, &after), 0);
    EXPECT_EQ(::cfgetospeed(&after), static_cast<speed_t>(B9600));
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
  }
}

TEST_F(TermiosPortTest, PseudoTerminalWithoutModemLinesCarriesAnExchange) {
  auto port = Open();
  ASSERT_TRUE(port);
  EXPECT_FALSE(port->hasModemLines());

  std::thread rig([this] {
    const std::string command = ReadMaster(2000);
    if (command == "ID;") WriteMaster("ID004;");
  });
  Exchange link(*port, clock);
  std::string answer;
  const bool ok = link.Query("ID", answer);
  rig.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(answer, "ID004");
}

// The last command before the end still reaches a reader that is slow to read
// it: releasing the port after the send has drained loses nothing.
TEST_F(TermiosPortTest, ReleaseKeepsWhatTheReaderHasNotReadYet) {
  auto port = Open();
  ASSERT_TRUE(port);
  Exchange link(*port, clock);
  link.SendCommand("AI0");
  ASSERT_FALSE(link.LinkFailed());
  port->Release();
  EXPECT_EQ(ReadMaster(), "AI0;");
}

TEST_F(TermiosPortTest, FlushRxDropsWhatTheDeviceAlreadyReceived) {
  auto port = Open();
  ASSERT_TRUE(port);
  WriteMaster("FA00014250000;");
  // Wait until the bytes are readable on the slave before they are thrown away.
  pollfd p{port->fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 1000), 1);
  port->FlushRx();
  EXPECT_EQ(port->RxCount(), 0u);
  WriteMaster("X;");
  port->WaitIo(clock.NowNs() + 1000 * kMs);
  EXPECT_EQ(port->RxCount(), 2u);
  EXPECT_EQ(port->ReadByte(), 'X');
}

// Bytes that reached the device after the caller last looked must end the wait,
// or an answer would sit unread until the time-out.
TEST_F(TermiosPortTest, WaitIoReturnsAtOnceForBytesAlreadyReceived) {
  auto port = Open();
  ASSERT_TRUE(port);
  WriteMaster("IF;");
  pollfd p{port->fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 1000), 1);
  const int64_t start = clock.NowNs();
  port->WaitIo(start + 1'000 * kMs);
  EXPECT_LT(clock.NowNs() - start, 500 * kMs);
  EXPECT_EQ(port->RxCount(), 3u);
}

// A send whose wire time ended after the caller last asked: that is news
// too, and the wait must not last until the caller's deadline.
TEST_F(TermiosPortTest, WaitIoReturnsAtOnceWhenTheWireTimeHasPassedMeanwhile) {
  std::string error;
  auto port = TermiosPort::Open(slave_, false, {115200, Framing::k8N1}, poller, &error);
  ASSERT_TRUE(port) << error;
  port->WriteBlock("IF;");
  EXPECT_GT(port->TxPending(), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const int64_t start = clock.NowNs();
  port->WaitIo(start + 2'000 * kMs);
  EXPECT_LT(clock.NowNs() - start, 1'000 * kMs);
  EXPECT_EQ(port->TxPending(), 0u);
  // Drained, the port waits for what the line brings, to the deadline.
  const int64_t idle = clock.NowNs();
  port->WaitIo(idle + 50 * kMs);
  EXPECT_GE(clock.NowNs() - idle, 50 * kMs);
  EXPECT_EQ(ReadMaster(), "IF;");
}

TEST_F(TermiosPortTest, SecondOpenOfTheSameDeviceIsRefused) {
  auto first = Open();
  ASSERT_TRUE(first);
  std::string error;
  EXPECT_FALSE(TermiosPort::Open(slave_, true, poller, &error));
  EXPECT_EQ(error, "port in use");
  first->Release();
  EXPECT_TRUE(TermiosPort::Open(slave_, true, poller, &error)) << error;
}

TEST_F(TermiosPortTest, DeviceThatCannotBeUsedGivesItsReason) {
  struct Case {
    std::string device;
    std::string error;
  };
  const Case cases[] = {
      {"/dev/talvor-no-such-port", "No such file or directory"},
      {"/dev/null", "not a terminal"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(TermiosPort::Open(c.device, true, poller, &error));
    EXPECT_EQ(error, c.error);
  }
}

// The terminal TALVOR runs on is no port by any of its names: a command sent
// there would land on the user's own screen, and its settings must stay as they
// are. Each case runs in a child process of its own session that takes a fresh
// pseudo-terminal as its controlling terminal, as some of its standard
// descriptors, or both.
TEST(OwnTerminal, IsRefusedByAnyNameAndKeepsItsSettings) {
  struct Case {
    const char* what;
    bool controlling;
    std::vector<int> standardFds;  // the ones that are the terminal; the rest are /dev/null
  };
  const Case cases[] = {
      {"controlling and all three", true, {0, 1, 2}},
      {"controlling only", true, {}},
      {"standard input only", false, {0}},
      {"standard output only", false, {1}},
      {"standard error only", false, {2}},
  };
  const std::string own = "this is TALVOR's own terminal";
  for (const Case& c : cases) {
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(report[0]);
      std::string out;
      auto say = [&](const std::string& line) { out += line + "\n"; };
      const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
      if (::setsid() < 0 || master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        ::_exit(3);
      const std::string slave = ::ptsname(master);
      const int term = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
      if (term < 0) ::_exit(4);
      if (c.controlling && ::ioctl(term, TIOCSCTTY, 0) != 0) ::_exit(5);
      const int null = ::open("/dev/null", O_RDWR);
      for (int fd = 0; fd <= 2; ++fd) {
        const bool isTerm = std::find(c.standardFds.begin(), c.standardFds.end(), fd) !=
                            c.standardFds.end();
        ::dup2(isTerm ? term : null, fd);
      }
      const std::string alias = (std::filesystem::temp_directory_path() /
                                 ("talvor-own-terminal-" + std::to_string(::getpid())))
                                    .string();
      if (::symlink(slave.c_str(), alias.c_str()) != 0) ::_exit(6);

      termios before{};
      ::tcgetattr(term, &before);
      MonotonicClock clock;
      Poller poller(clock);
      std::vector<std::string> names = {slave, alias};
      if (c.controlling) names.push_back("/dev/tty");
      bool kept = true;
      for (const std::string& name : names) {
        std::string error;
        auto port = TermiosPort::Open(name, true, poller, &error);
        // Looked at while a port opened by mistake would still hold the device.
        termios now{};
        ::tcgetattr(term, &now);
        kept = kept && now.c_cflag == before.c_cflag && now.c_lflag == before.c_lflag &&
               now.c_iflag == before.c_iflag && now.c_oflag == before.c_oflag &&
               ::cfgetospeed(&now) == ::cfgetospeed(&before);
        say(port ? "opened" : error);
      }
      say(kept ? "kept" : "changed");
      // Any other pseudo-terminal is a port as before.
      const int other = ::posix_openpt(O_RDWR | O_NOCTTY);
      if (other < 0 || ::grantpt(other) != 0 || ::unlockpt(other) != 0) ::_exit(7);
      std::string error;
      say(TermiosPort::Open(::ptsname(other), true, poller, &error) ? "opened" : error);
      ::unlink(alias.c_str());
      const ssize_t n = ::write(report[1], out.data(), out.size());
      ::_exit(n == static_cast<ssize_t>(out.size()) ? 0 : 8);
    }
    ::close(report[1]);
    std::string got;
    char buf[512];
    for (ssize_t n; (n = ::read(report[0], buf, sizeof buf)) > 0;)
      got.append(buf, static_cast<std::size_t>(n));
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what << ": " << status;
    std::string expected = own + "\n" + own + "\n";
    if (c.controlling) expected += own + "\n";
    expected += "kept\nopened\n";
    EXPECT_EQ(got, expected) << c.what;
  }
}

// A pseudo-terminal reports no output queue, so only the wire-time floor keeps
// a run of commands from racing ahead of the line: 100 characters at 4800 baud
// 8N2 are 229 ms on the wire.
TEST_F(TermiosPortTest, SendCountsAsDrainedOnlyAfterItsWireTime) {
  auto port = Open();
  ASSERT_TRUE(port);
  const int64_t start = clock.NowNs();
  port->WriteBlock(std::string(100, 'U'));
  EXPECT_GE(port->TxPending(), 99u);
  int waits = 0;
  while (port->TxPending() > 0 && clock.NowNs() - start < 2'000 * kMs) {
    port->WaitIo(start + 2'000 * kMs);
    ++waits;
  }
  const int64_t took = clock.NowNs() - start;
  EXPECT_GE(took, 100 * TermiosPort::kCharNs);
  EXPECT_LT(took, 600 * kMs);
  EXPECT_LE(waits, 5);  // sleeps until the drain moment, no spinning
  EXPECT_EQ(ReadMaster(), std::string(100, 'U'));
}

// An answer of known length arriving at the line's pace is taken in a few
// wake-ups, not one a byte, and its ";" is seen as soon as it comes; an answer
// shorter than expected ("?;") still ends the exchange, and one that comes
// faster than the line's pace (a simulator) is not held up by the pace.
TEST_F(TermiosPortTest, AnAnswerOfKnownLengthCostsAFewWakeUpsAndIsNotLate) {
  struct Case {
    const char* what;
    std::string answer;
    bool paced;
  };
  const Case cases[] = {
      {"a whole IF answer", "IF00014074000     +000000000002000000;", true},
      {"a refusal", "?;", true},
      {"an IF answer at once", "IF00014074000     +000000000002000000;", false},
  };
  for (const Case& c : cases) {
    auto port = Open(false);
    ASSERT_TRUE(port);
    Exchange link(*port, clock);
    int waits = 0;
    poller.beforeWait = [&] { ++waits; };
    int64_t semicolonNs = 0;
    std::thread rig([&] {
      // The rig: reads the command, then sends its answer a byte per
      // character time, as the line would deliver it.
      std::string command;
      pollfd p{master_, POLLIN, 0};
      while (command.find(';') == std::string::npos && ::poll(&p, 1, 2000) > 0) {
        char buf[64];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) break;
        command.append(buf, static_cast<std::size_t>(n));
      }
      timespec at{};
      ::clock_gettime(CLOCK_MONOTONIC, &at);
      if (!c.paced) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const std::string head = c.answer.substr(0, 20);
        const std::string rest = c.answer.substr(20);
        ASSERT_EQ(::write(master_, head.data(), head.size()), 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(::write(master_, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
        semicolonNs = clock.NowNs();
        return;
      }
      for (char byte : c.answer) {
        at.tv_nsec += TermiosPort::kCharNs;
        while (at.tv_nsec >= 1'000'000'000) {
          at.tv_nsec -= 1'000'000'000;
          ++at.tv_sec;
        }
        ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
        ASSERT_EQ(::write(master_, &byte, 1), 1);
      }
      semicolonNs = clock.NowNs();
    });
    std::string answer;
    const bool ok = link.QueryFixed("IF", answer, 38);
    const int64_t doneNs = clock.NowNs();
    rig.join();
    poller.beforeWait = nullptr;
    ASSERT_TRUE(ok) << c.what;
    EXPECT_EQ(answer + ";", c.answer) << c.what;
    EXPECT_LE(waits, 10) << c.what;
    if (c.answer.size() == 38) {
      EXPECT_LT(doneNs - semicolonNs, 10 * kMs) << c.what;
    }
    // A wait that took the fast far end for the line would sleep ~80 ms.
    if (!c.paced) {
      EXPECT_LT(doneNs - semicolonNs, 10 * kMs) << c.what;
    }
  }
}

// Other speeds and framings take as the family's own does, the wire time
// follows them, and the device gets its settings back all the same.
TEST_F(TermiosPortTest, OtherLineSettingsTakeAndSetTheWireTime) {
  struct Case {
    LineSettings line;
    speed_t speed;
  };
  const Case cases[] = {
      {{1200, Framing::k8N1}, B1200},
      {{9600, Framing::k8N2}, B9600},
      {{38400, Framing::k8N1}, B38400},
      {{115200, Framing::k8N1}, B115200},
  };
  termios before{};
  ASSERT_EQ(::tcgetattr(master_, &before), 0);
  for (const Case& c : cases) {
    std::string error;
    auto port = TermiosPort::Open(slave_, false, c.line, poller, &error);
    ASSERT_TRUE(port) << c.line.Text() << ": " << error;
    EXPECT_EQ(port->line(), c.line);
    termios now{};
    ASSERT_EQ(::tcgetattr(master_, &now), 0);
    EXPECT_EQ(::cfgetospeed(&now), c.speed) << c.line.Text();
    EXPECT_EQ(now.c_cflag & CSIZE, static_cast<tcflag_t>(CS8)) << c.line.Text();
    EXPECT_EQ(static_cast<bool>(now.c_cflag & CSTOPB), c.line.framing == Framing::k8N2) << c.line.Text();
    EXPECT_FALSE(now.c_cflag & PARENB) << c.line.Text();

    // 60 characters, so that even 1200 baud drains well within the wait.
    const int64_t start = clock.NowNs();
    port->WriteBlock(std::string(60, 'U'));
    while (port->TxPending() > 0 && clock.NowNs() - start < 2'000 * kMs) port->WaitIo(start + 2'000 * kMs);
    const int64_t took = clock.NowNs() - start;
    EXPECT_GE(took, 60 * c.line.CharNs()) << c.line.Text();
    EXPECT_LT(took, 60 * c.line.CharNs() + 100 * kMs) << c.line.Text();
    EXPECT_EQ(ReadMaster(), std::string(60, 'U')) << c.line.Text();

    port->Release();
    termios after{};
    ASSERT_EQ(::tcgetattr(master_, &after), 0);
    EXPECT_EQ(after.c_cflag, before.c_cflag) << c.line.Text();
    EXPECT_EQ(::cfgetospeed(&after), ::cfgetospeed(&before)) << c.line.Text();
  }
}

TEST_F(TermiosPortTest, HangUpMakesThePortVanishAndEndsTheExchange) {
  auto port = Open();
  ASSERT_TRUE(port);
  Exchange link(*port, clock);
  int calls = 0;
  link.onVanished = [&] { ++calls; };

  std::thread unplug([this] {
    ::usleep(100'000);
    CloseMaster();
  });
  const int64_t start = clock.NowNs();
  std::string answer = "old";
  EXPECT_FALSE(link.ReceiveAnswer(answer));
  unplug.join();
  EXPECT_LT(clock.NowNs() - start, 1'000 * kMs);  // not the 2 s time-out
  EXPECT_TRUE(port->Vanished());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(answer, "old");

  // Later exchanges stop at once as well, and giving the port back still works.
  const int64_t again = clock.NowNs();
  EXPECT_FALSE(link.Query("IF", answer));
  EXPECT_LT(clock.NowNs() - again, 100 * kMs);
  EXPECT_EQ(calls, 2);
  port->WaitIo(clock.NowNs() + 1'000 * kMs);
  EXPECT_LT(clock.NowNs() - again, 100 * kMs);
  port->Release();
}

// A line flooded past the receive ring (RF on the cable, a rig on another
// speed): the ring keeps the first 1024 bytes and drops what comes on top, in
// the termios port as in the fakes. A receive meeting such a flood without a
// ";" fails at its time-out, reading no further than its 255 characters and the
// ring, and the next command's flush makes the line clean again.
TEST_F(TermiosPortTest, AFloodPastTheRingKeepsItsFirst1024BytesAndTheNextSendStartsClean) {
  auto port = Open();
  ASSERT_TRUE(port);
  std::string flood;
  for (int i = 0; i < 1500; ++i) flood += static_cast<char>('a' + i % 26);
  WriteMaster(flood + "X;");
  // The pseudo-terminal hands the bytes on in pieces: pull until it has no more.
  const int64_t giveUp = clock.NowNs() + 2'000 * kMs;
  for (std::size_t had = 0; (port->RxCount() != had || had == 0) && clock.NowNs() < giveUp;) {
    had = port->RxCount();
    port->WaitIo(clock.NowNs() + 200 * kMs);
  }
  EXPECT_EQ(port->RxCount(), kRingSize);
  std::string got;
  while (port->RxCount() > 0) got.push_back(static_cast<char>(port->ReadByte()));
  EXPECT_EQ(got, flood.substr(0, kRingSize)) << "the bytes on top, the \";\" among them, are dropped";

  Exchange link(*port, clock);
  WriteMaster(flood);
  std::string answer = "earlier";
  const int64_t start = clock.NowNs();
  EXPECT_FALSE(link.ReceiveAnswer(answer));
  EXPECT_GE(clock.NowNs() - start, TicksToNs(kReceiveTimeoutTicks + 1));
  EXPECT_LT(clock.NowNs() - start, TicksToNs(kReceiveTimeoutTicks + 1) + 500 * kMs);
  EXPECT_EQ(answer, "earlier");

  WriteMaster(flood);  // more of it, still in the device when the next command goes
  std::thread rig([this] {
    const std::string command = ReadMaster(2000);
    if (command == "ID;") WriteMaster("ID004;");
  });
  EXPECT_TRUE(link.Query("ID", answer));
  rig.join();
  EXPECT_EQ(answer, "ID004");
}

TEST(PortEnvironment, DeviceNamesAndHandshake) {
  struct Case {
    int port;
    const char* env;
    std::string device;
  };
  const Case cases[] = {
      {1, nullptr, "/dev/ttyS0"},
      {4, nullptr, "/dev/ttyS3"},
      {2, "/dev/ttyUSB0", "/dev/ttyUSB0"},
      {3, "", "/dev/ttyS2"},
  };
  for (const Case& c : cases) {
    const std::string name = "TALVOR_COM" + std::to_string(c.port);
    if (c.env) {
      ::setenv(name.c_str(), c.env, 1);
    } else {
      ::unsetenv(name.c_str());
    }
    EXPECT_EQ(PortDeviceName(c.port), c.device) << c.port;
    ::unsetenv(name.c_str());
  }

  struct Flag {
    const char* env;
    bool handshake;
  };
  for (const Flag& f : {Flag{nullptr, true}, Flag{"off", false}, Flag{"OFF", false},
                        Flag{"on", true}}) {
    if (f.env) {
      ::setenv("TALVOR_HANDSHAKE", f.env, 1);
    } else {
      ::unsetenv("TALVOR_HANDSHAKE");
    }
    EXPECT_EQ(HandshakeFromEnv(), f.handshake) << (f.env ? f.env : "unset");
  }
  ::unsetenv("TALVOR_HANDSHAKE");
}

}  // namespace
}  // namespace talvor
