// The exit chain in a child process: what it prints, what the transceiver
// receives on the way out, the process status, and the device's settings after.
#include "app/ExitChain.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "app/Context.h"
#include "screen/MemoryTerminal.h"
#include "base/Clock.h"
#include "base/Poller.h"
#include "link/TermiosPort.h"
#include "screen/Terminal.h"

#if defined(__SANITIZE_ADDRESS__)
#define TALVOR_TEST_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALVOR_TEST_LEAK_CHECK 1
#endif
#endif

#ifdef TALVOR_TEST_LEAK_CHECK
namespace {
// Where the leak checker's first question notes the signals blocked then; -1
// for nowhere.
int gLeakCheckMaskFd = -1;
}  // namespace

// The leak checker asks this before it starts; the answer lets it go on.
extern "C" int __lsan_is_turned_off() {
  if (gLeakCheckMaskFd >= 0) {
    sigset_t mask;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    [[maybe_unused]] const ssize_t n = ::write(gLeakCheckMaskFd, &mask, sizeof mask);
  }
  return 0;
}
#endif

namespace talvor {
namespace {

constexpr const char kRestored[] = "[terminal restored]\n";

// Notes on standard output when it is given back, so the test sees the order.
class RecordingDisplay final : public Display {
 public:
  std::function<void()> onRestore;
  void Present(const TextScreen&) override {}
  void Repaint(const TextScreen&) override {}
  void SetColorMode(bool) override {}
  bool HasColors() const override { return false; }
  int TerminalRows() const override { return 25; }
  void Restore() override {
    if (::write(STDOUT_FILENO, kRestored, sizeof kRestored - 1) < 0) return;
    if (onRestore) onRestore();
  }
  void Resume() override {}
};

struct Case {
  const char* what;
  int code;
  int signal;
  bool handlerInPlace;
  bool transmitting;
  bool transferLocked;
  // Expected:
  std::string out;
  std::string wire;
  int status;
};

struct Outcome {
  std::string out;
  std::string wire;
  int status = -1;
};

// A pseudo-terminal whose slave is the serial device; the test listens on the
// master as the transceiver.
class ExitChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    slave_ = ::ptsname(master_);
    // Settings that differ from the link's, so that restoring them shows.
    ASSERT_EQ(::tcgetattr(master_, &before_), 0);
    before_.c_cflag = (before_.c_cflag & ~(CSIZE | CSTOPB | CRTSCTS)) | CS7 | PARENB;
    ::cfsetispeed(&before_, B9600);
    ::cfsetospeed(&before_, B9600);
    ASSERT_EQ(::tcsetattr(master_, TCSANOW, &before_), 0);
    ASSERT_EQ(::tcgetattr(master_, &before_), 0);
  }
  void TearDown() override {
    if (master_ >= 0) ::close(master_);
  }

  // Builds the program's state on the device in a child, ends it through the
  // chain as the case says, and collects what it printed and sent.
  Outcome Run(const Case& c, bool reenterOnRestore = false) {
    Outcome result;
    const int out = ::memfd_create("stdout", 0);
    if (out < 0) return result;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(out, STDOUT_FILENO);
      MonotonicClock clock;
      Poller poller(clock);
      std::string error;
      std::unique_ptr<TermiosPort> port = TermiosPort::Open(slave_, true, poller, &error);
      if (!port) ::_exit(200);
      // The way out reads no key.
      FakeClock keyClock;
      ScriptedKeyboard keys{keyClock};
      Context ctx(clock, *port, keys);
      ExitChain chain;
      RecordingDisplay display;
      if (reenterOnRestore) display.onRestore = [&chain] { chain.Exit(1111); };
      chain.display = &display;
      chain.port = port.get();
      chain.Attach(ctx);
      chain.handlerInPlace = c.handlerInPlace;
      ctx.rig.state.LearnTransmitting(c.transmitting);
      ctx.rig.transferLocked = c.transferLocked;
      chain.Exit(c.code, c.signal);
    }
    // Read as the bytes come: the rig on a real line hears them at once too.
    const int child = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    for (bool ended = false; !ended;) {
      pollfd fds[2] = {{master_, POLLIN, 0}, {child, POLLIN, 0}};
      if (::poll(fds, 2, 10'000) <= 0) break;
      ended = fds[1].revents & POLLIN;
      char buf[256];
      for (ssize_t n; (n = ::read(master_, buf, sizeof buf)) > 0;) {
        result.wire.append(buf, static_cast<std::size_t>(n));
      }
    }
    ::close(child);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    char buf[512];
    for (ssize_t n, at = 0; (n = ::pread(out, buf, sizeof buf, at)) > 0; at += n) {
      result.out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out);
    return result;
  }

  void ExpectDeviceAsBefore(const char* what) {
    termios after{};
    ASSERT_EQ(::tcgetattr(master_, &after), 0);
    EXPECT_EQ(after.c_cflag, before_.c_cflag) << what;
    EXPECT_EQ(after.c_iflag, before_.c_iflag) << what;
    EXPECT_EQ(after.c_oflag, before_.c_oflag) << what;
    EXPECT_EQ(after.c_lflag, before_.c_lflag) << what;
    EXPECT_EQ(::cfgetospeed(&after), static_cast<speed_t>(B9600)) << what;
  }

  int master_ = -1;
  std::string slave_;
  termios before_{};
};

TEST_F(ExitChainTest, EveryEndPrintsItsMessageOnTheRestoredTerminalAndGivesTheDeviceBack) {
  const std::string restored = kRestored;
  const Case cases[] = {
      {"exit by the user", 0, 0, true, false, false,
       restored + " TALVOR terminated by user\n", "", 0},
      {"exit by the user while transmitting in a transfer", 0, 0, true, true, true,
       restored + " TALVOR terminated by user\n", "RX;LK0;", 0},
      {"silent rig", 1111, 0, true, true, true,
       restored + " *** Error: No response during timeout period !\n", "RX;LK0;", 87},
      {"port handler", 1114, 0, true, false, false,
       restored + " *** Error: Can't install RS232-handler !\n", "", 90},
      {"reserved 1112", 1112, 0, true, false, false,
       restored + " *** Error: Overflow Char received, use RTS & CTS !\n", "", 88},
      {"reserved 1113", 1113, 0, true, false, false,
       restored + " *** Error: No ID received !\n", "", 89},
      {"I/O error", 5, 0, true, false, false, restored + "Exitcode is : 5\n", "", 5},
      {"before the handler is in place", 1111, 0, false, false, false, restored, "", 87},
      {"SIGTERM while transmitting in a transfer", 128 + SIGTERM, SIGTERM, true, true, true,
       restored + "Exitcode is : 143\n", "RX;LK0;", 143},
      {"SIGHUP in a transfer", 128 + SIGHUP, SIGHUP, true, false, true,
       restored + "Exitcode is : 129\n", "LK0;", 129},
      {"SIGINT while transmitting", 128 + SIGINT, SIGINT, true, true, false,
       restored + "Exitcode is : 130\n", "RX;", 130},
      {"SIGTERM while receiving", 128 + SIGTERM, SIGTERM, true, false, false,
       restored + "Exitcode is : 143\n", "", 143},
  };
  for (const Case& c : cases) {
    const Outcome got = Run(c);
    EXPECT_EQ(got.out, c.out) << c.what;
    EXPECT_EQ(got.wire, c.wire) << c.what;
    EXPECT_EQ(got.status, c.status) << c.what;
    ExpectDeviceAsBefore(c.what);
  }
}

// Something that ends the program again while the chain runs must neither cut
// the chain short nor run it twice: the first code stands.
TEST_F(ExitChainTest, ASecondEndWhileTheChainRunsFinishesTheFirst) {
  const Case c{"SIGTERM, then a second end", 128 + SIGTERM, SIGTERM, true, true, true, "", "", 0};
  const Outcome got = Run(c, /*reenterOnRestore=*/true);
  EXPECT_EQ(got.out, std::string(kRestored) + "Exitcode is : 143\n");
  EXPECT_EQ(got.wire, "RX;LK0;");
  EXPECT_EQ(got.status, 143);
  ExpectDeviceAsBefore(c.what);
}

// The sanitized build's leak check runs at the end of the chain, under a
// tracer that stops the process; a signal taken meanwhile can leave both
// waiting for good. Every signal is blocked by then.
TEST_F(ExitChainTest, EverySignalIsBlockedWhenTheLeakCheckRuns) {
#ifndef TALVOR_TEST_LEAK_CHECK
  GTEST_SKIP() << "only the sanitized build (make check SANITIZE=1) makes a leak check";
#else
  const char* options = std::getenv("ASAN_OPTIONS");
  if (options && std::string(options).find("detect_leaks=0") != std::string::npos)
    GTEST_SKIP() << "ASAN_OPTIONS switches the leak check off";
  const int noted = ::memfd_create("mask", 0);
  ASSERT_GE(noted, 0);
  gLeakCheckMaskFd = noted;
  const Case c{"SIGTERM while transmitting", 128 + SIGTERM, SIGTERM, true, true, false, "", "", 0};
  const Outcome got = Run(c);
  gLeakCheckMaskFd = -1;
  EXPECT_EQ(got.status, 143);
  EXPECT_EQ(got.wire, "RX;");
  sigset_t mask;
  sigemptyset(&mask);
  ASSERT_EQ(::pread(noted, &mask, sizeof mask, 0), static_cast<ssize_t>(sizeof mask))
      << "the leak check never ran";
  ::close(noted);
  for (int sig = 1; sig < NSIG; ++sig) {
    // SIGKILL and SIGSTOP cannot be blocked; the C library keeps two of the
    // real-time ones for itself.
    if (sig == SIGKILL || sig == SIGSTOP || (sig > 31 && sig < SIGRTMIN)) continue;
    EXPECT_EQ(sigismember(&mask, sig), 1) << strsignal(sig) << " open during the leak check";
  }
#endif
}

}  // namespace
}  // namespace talvor
