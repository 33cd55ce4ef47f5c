#include "sim/PtyServer.h"

// The simulator's only terminal-settings user: the slave side starts raw.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "sim/StateFile.h"

namespace talvor::sim {
namespace {

int64_t ClockNs(clockid_t clock) {
  timespec ts{};
  ::clock_gettime(clock, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

int64_t MonotonicNs() { return ClockNs(CLOCK_MONOTONIC); }

timespec ToTimespec(int64_t ns) {
  timespec ts{};
  ts.tv_sec = ns / 1'000'000'000;
  ts.tv_nsec = ns % 1'000'000'000;
  return ts;
}

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// Control characters would break the one-line-per-command log.
std::string Printable(std::string_view command) {
  std::string text;
  for (unsigned char c : command) {
    if (c < 0x20 || c == 0x7f) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02X", c);
      text += esc;
    } else {
      text += static_cast<char>(c);
    }
  }
  return text;
}

}  // namespace

PtyServer::PtyServer(RigCore& core, ServerOptions options)
    : core_(core), options_(std::move(options)) {
  core_.SetCommandObserver([this](std::string_view command) { LogCommand(command); });
}

PtyServer::~PtyServer() {
  core_.SetCommandObserver(nullptr);
  if (linked_) {
    // Only our own link goes; someone may have put another in its place.
    char target[4096];
    const ssize_t n = ::readlink(options_.linkPath.c_str(), target, sizeof target - 1);
    if (n >= 0 && std::string_view(target, static_cast<std::size_t>(n)) == slavePath_) {
      ::unlink(options_.linkPath.c_str());
    }
  }
  for (int fd : {master_, slave_, log_, signals_}) {
    if (fd >= 0) ::close(fd);
  }
}

bool PtyServer::Open(std::string& error) {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, sig);
  if (::sigprocmask(SIG_BLOCK, &set, nullptr) != 0) return error = Errno("sigprocmask"), false;
  signals_ = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  if (signals_ < 0) return error = Errno("signalfd"), false;
  ::signal(SIGPIPE, SIG_IGN);

  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master_ < 0) return error = Errno("posix_openpt"), false;
  char name[256];
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
      ::ptsname_r(master_, name, sizeof name) != 0) {
    return error = Errno("pseudo-terminal"), false;
  }
  slavePath_ = name;
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave_ < 0) return error = Errno(slavePath_), false;
  termios tio{};
  if (::tcgetattr(slave_, &tio) != 0) return error = Errno("tcgetattr"), false;
  ::cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD | CS8 | CSTOPB;
  ::cfsetispeed(&tio, B4800);
  ::cfsetospeed(&tio, B4800);
  if (::tcsetattr(slave_, TCSANOW, &tio) != 0) return error = Errno("tcsetattr"), false;

  if (!options_.logPath.empty()) {
    log_ = ::open(options_.logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (log_ < 0) return error = Errno(options_.logPath), false;
  }
  if (!options_.linkPath.empty()) {
    struct stat st{};
    if (::lstat(options_.linkPath.c_str(), &st) == 0) {
      if (!S_ISLNK(st.st_mode)) return error = options_.linkPath + ": exists and is no link", false;
      ::unlink(options_.linkPath.c_str());
    }
    if (::symlink(slavePath_.c_str(), options_.linkPath.c_str()) != 0) {
      return error = Errno(options_.linkPath), false;
    }
    linked_ = true;
  }
  // Deadlines are met to the microsecond only without the kernel's timer slack.
  if (options_.pace) ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  return true;
}

void PtyServer::LogCommand(std::string_view command) {
  if (log_ < 0) return;
  const std::string line = std::to_string(ClockNs(CLOCK_REALTIME) / 1000) + " " + Printable(command) + "\n";
  // One write per line: a reader never sees half of one.
  if (::write(log_, line.data(), line.size()) < 0) std::perror("rigsim: log");
}

std::string PtyServer::Noise() {
  static constexpr char kStray[] = {'\0', '\r', '\n', '\x7f', '\xff', '\x11', '#', 'Z'};
  noiseState_ = noiseState_ * 1664525u + 1013904223u;
  std::string bytes;
  for (uint32_t n = 1 + (noiseState_ >> 30); n > 0; --n) {
    noiseState_ = noiseState_ * 1664525u + 1013904223u;
    bytes += kStray[(noiseState_ >> 24) % sizeof kStray];
  }
  return bytes;
}

void PtyServer::Queue(std::string_view bytes, int64_t readyThirds) {
  for (char c : bytes) {
    const int64_t ready = std::max(readyThirds, lastReadyThirds_);
    lastReadyThirds_ = ready;
    const int64_t due = options_.pace ? fromRig_.NextSlotEnd(ready) : ready;
    outbound_.push_back({c, ThirdsToNs(due)});
  }
}

void PtyServer::Schedule(std::string_view answer, int64_t readyThirds) {
  if (options_.dribble) {
    for (std::size_t at = 0; at < answer.size(); at += kDribblePiece) {
      Queue(answer.substr(at, kDribblePiece), readyThirds);
      readyThirds += NsToThirds(kDribbleGapNs);
    }
  } else {
    Queue(answer, readyThirds);
  }
  // Straight behind the answer, before whatever the next command brings.
  if (options_.noise) Queue(Noise(), readyThirds);
}

void PtyServer::Take(char c, int64_t atThirds) {
  const int64_t before = core_.CommandCount();
  const std::string answer = core_.Feed(std::string_view(&c, 1));
  if (core_.CommandCount() == before) return;
  if (!options_.savePath.empty()) {
    std::string error;
    if (!SaveStateFile(options_.savePath, core_, error)) std::fprintf(stderr, "rigsim: %s\n", error.c_str());
  }
  if (!answer.empty()) Schedule(answer, atThirds + NsToThirds(options_.answerDelayNs));
}

void PtyServer::ReadLine(int64_t nowNs) {
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) return;  // EAGAIN: all read; EIO cannot come while slave_ is open
    for (ssize_t i = 0; i < n; ++i) {
      if (options_.pace) {
        inbound_.push_back({buf[i], toRig_.NextSlotEnd(NsToThirds(nowNs))});
      } else {
        Take(buf[i], NsToThirds(nowNs));
      }
    }
  }
}

void PtyServer::WriteDue(int64_t nowNs) {
  while (!inbound_.empty() && ThirdsToNs(inbound_.front().slotEndThirds) <= nowNs) {
    const InChar in = inbound_.front();
    inbound_.pop_front();
    Take(in.c, in.slotEndThirds);
  }
  std::string due;
  while (!outbound_.empty() && outbound_.front().dueNs <= nowNs) {
    due += outbound_.front().c;
    outbound_.pop_front();
  }
  // With nobody reading, the slave's input fills up; the rest is lost, as on a
  // line that nobody listens to.
  if (!due.empty() && ::write(master_, due.data(), due.size()) < 0 && errno != EAGAIN) {
    std::perror("rigsim: write");
  }
}

int64_t PtyServer::NextDeadline() const {
  int64_t next = -1;
  if (!inbound_.empty()) next = ThirdsToNs(inbound_.front().slotEndThirds);
  if (!outbound_.empty() && (next < 0 || outbound_.front().dueNs < next)) next = outbound_.front().dueNs;
  return next;
}

int PtyServer::Run() {
  for (;;) {
    int64_t now = MonotonicNs();
    WriteDue(now);
    const int64_t deadline = NextDeadline();
    pollfd fds[2] = {{master_, POLLIN, 0}, {signals_, POLLIN, 0}};
    timespec wait{};
    timespec* timeout = nullptr;
    if (deadline >= 0) {
      wait = ToTimespec(std::max<int64_t>(0, deadline - now));
      timeout = &wait;
    }
    const int ready = ::ppoll(fds, 2, timeout, nullptr);
    if (ready < 0 && errno != EINTR) {
      std::perror("rigsim: poll");
      return 1;
    }
    if (fds[1].revents & POLLIN) {
      signalfd_siginfo info{};
      if (::read(signals_, &info, sizeof info) > 0) return 0;
    }
    now = MonotonicNs();
    if (fds[0].revents & POLLIN) ReadLine(now);
    if (ready == 0 && deadline > now) {
      // The timed wait may end a little early; the slot ends when it ends.
      const timespec until = ToTimespec(deadline);
      while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
      }
    }
  }
}

}  // namespace talvor::sim
