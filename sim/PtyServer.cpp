#include "sim/PtyServer.h"

// The simulator's only terminal-settings user: the slave side starts raw.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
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

speed_t SpeedCode(int baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B4800;
  }
}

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

// The timing record holds printable ASCII only: every other byte as \xNN.
void AppendRecordText(std::string& to, std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c > 0x7e) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02X", c);
      to += esc;
    } else {
      to += static_cast<char>(c);
    }
  }
}

// The record waits in memory for a pause of the line this long, or for
// this much of it; then it goes to its file in one write.
constexpr int64_t kTimingIdleNs = 50'000'000;
constexpr std::size_t kTimingBufferBytes = 1 << 20;
// How long a stop waits at the most for the characters the line still holds.
constexpr int64_t kFinishLimitNs = 2'000'000'000;

}  // namespace

PtyServer::PtyServer(RigCore& core, ServerOptions options)
    : core_(core),
      options_(std::move(options)),
      toRig_(CharThirds(options_.baud, options_.twoStopBits ? 11 : 10)),
      fromRig_(CharThirds(options_.baud, options_.twoStopBits ? 11 : 10)) {
  core_.SetCommandObserver([this](std::string_view command) { LogCommand(command); });
}

PtyServer::~PtyServer() {
  core_.SetCommandObserver(nullptr);
  FlushTiming();
  if (linked_) {
    // Only our own link goes; someone may have put another in its place.
    char target[4096];
    const ssize_t n = ::readlink(options_.linkPath.c_str(), target, sizeof target - 1);
    if (n >= 0 && std::string_view(target, static_cast<std::size_t>(n)) == slavePath_) {
      ::unlink(options_.linkPath.c_str());
    }
  }
  for (int fd : {master_, slave_, log_, timing_, signals_, listener_, client_}) {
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

  if (options_.listenPort >= 0 ? !OpenListener(error) : !OpenPty(error)) return false;

  if (!options_.logPath.empty()) {
    log_ = ::open(options_.logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (log_ < 0) return error = Errno(options_.logPath), false;
  }
  if (!options_.timingPath.empty()) {
    timing_ = ::open(options_.timingPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (timing_ < 0) return error = Errno(options_.timingPath), false;
  }
  if (!options_.linkPath.empty() && master_ >= 0) {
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

bool PtyServer::OpenPty(std::string& error) {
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
  // The slave starts at the rig's own settings, so that a client that sets
  // none is heard.
  termios tio{};
  if (::tcgetattr(slave_, &tio) != 0) return error = Errno("tcgetattr"), false;
  ::cfmakeraw(&tio);
  tio.c_cflag &= ~CSTOPB;
  tio.c_cflag |= CLOCAL | CREAD | CS8 | (options_.twoStopBits ? CSTOPB : 0);
  ::cfsetispeed(&tio, SpeedCode(options_.baud));
  ::cfsetospeed(&tio, SpeedCode(options_.baud));
  if (::tcsetattr(slave_, TCSANOW, &tio) != 0) return error = Errno("tcsetattr"), false;
  return true;
}

bool PtyServer::OpenListener(std::string& error) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener_ < 0) return error = Errno("socket"), false;
  const int one = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(options_.listenPort));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const std::string where = "127.0.0.1:" + std::to_string(options_.listenPort);
  if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return error = Errno(where), false;
  if (::listen(listener_, 4) != 0) return error = Errno(where), false;
  socklen_t length = sizeof address;
  if (::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return error = Errno("getsockname"), false;
  listenPort_ = ntohs(address.sin_port);
  return true;
}

bool PtyServer::LineMatches() {
  if (!options_.checkLine || slave_ < 0) return true;
  termios tio{};
  bool matches = ::tcgetattr(slave_, &tio) == 0 && ::cfgetospeed(&tio) == SpeedCode(options_.baud) &&
                 (tio.c_cflag & CSIZE) == CS8 && (tio.c_cflag & PARENB) == 0 &&
                 ((tio.c_cflag & CSTOPB) != 0) == options_.twoStopBits;
  if (matches != lineMatched_) {
    std::fprintf(stderr, matches ? "rigsim: the line is at the rig's settings again\n"
                                 : "rigsim: the line is not at the rig's settings; the rig hears nothing\n");
  }
  lineMatched_ = matches;
  return matches;
}

void PtyServer::Accept() {
  const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;
  // One line, one client: a second one is turned away at once.
  if (client_ >= 0) {
    ::close(fd);
    return;
  }
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  client_ = fd;
}

void PtyServer::DropClient() {
  ::close(client_);
  client_ = -1;
  // What the rig has already heard it acts on; its answers find nobody.
  outbound_.clear();
  answerTexts_.clear();
}

void PtyServer::LogCommand(std::string_view command) {
  if (timing_ >= 0) {
    char times[80];
    std::snprintf(times, sizeof times, "C %lld %lld %lld ",
                  static_cast<long long>(commandFirstNs_ / 1000),
                  static_cast<long long>(commandLastNs_ / 1000),
                  static_cast<long long>(commandEndNs_ / 1000));
    timingText_ += times;
    AppendRecordText(timingText_, command);
    timingText_ += '\n';
  }
  commandFirstNs_ = -1;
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
  const std::size_t start = outbound_.size();
  if (options_.dribble) {
    for (std::size_t at = 0; at < answer.size(); at += kDribblePiece) {
      Queue(answer.substr(at, kDribblePiece), readyThirds);
      readyThirds += NsToThirds(kDribbleGapNs);
    }
  } else {
    Queue(answer, readyThirds);
  }
  // Each answer closed by ";" is one line of the timing record.
  if (timing_ >= 0) {
    std::size_t from = 0;
    for (std::size_t i = 0; i < answer.size(); ++i) {
      if (i == from) outbound_[start + i].answerFirst = true;
      if (answer[i] == ';' || i + 1 == answer.size()) {
        outbound_[start + i].answerLast = true;
        answerTexts_.emplace_back(answer.substr(from, i - from + (answer[i] == ';' ? 0 : 1)));
        from = i + 1;
      }
    }
  }
  // Straight behind the answer, before whatever the next command brings.
  if (options_.noise) Queue(Noise(), readyThirds);
}

void PtyServer::Take(char c, int64_t atThirds, int64_t readNs) {
  if (commandFirstNs_ < 0) commandFirstNs_ = readNs;
  commandLastNs_ = readNs;
  commandEndNs_ = ThirdsToNs(atThirds);
  const int64_t before = core_.CommandCount();
  const std::string answer = core_.Feed(std::string_view(&c, 1));
  if (core_.CommandCount() == before) return;
  if (!options_.savePath.empty()) {
    std::string error;
    if (!SaveStateFile(options_.savePath, core_, error)) std::fprintf(stderr, "rigsim: %s\n", error.c_str());
  }
  if (!answer.empty()) Schedule(answer, atThirds + NsToThirds(options_.answerDelayNs));
}

void PtyServer::ReadLine() {
  char buf[4096];
  for (int fd = LineFd(); fd >= 0;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // A byte arrives when the read that brings it returns.
    const int64_t nowNs = MonotonicNs();
    if (n <= 0) {
      // EAGAIN: all read; EIO cannot come while slave_ is open. A client that
      // has gone is let go, and the next one may come.
      if (fd == client_ && (n == 0 || (errno != EAGAIN && errno != EINTR))) DropClient();
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    lastActivityNs_ = nowNs;
    if (!LineMatches()) continue;
    for (ssize_t i = 0; i < n; ++i) {
      if (options_.pace) {
        inbound_.push_back({buf[i], toRig_.NextSlotEnd(NsToThirds(nowNs)), nowNs});
      } else {
        Take(buf[i], NsToThirds(nowNs), nowNs);
      }
    }
  }
}

void PtyServer::WriteDue(int64_t nowNs) {
  while (!inbound_.empty() && ThirdsToNs(inbound_.front().slotEndThirds) <= nowNs) {
    const InChar in = inbound_.front();
    inbound_.pop_front();
    Take(in.c, in.slotEndThirds, in.readNs);
  }
  std::string due;
  std::vector<OutChar> dueChars;
  while (!outbound_.empty() && outbound_.front().dueNs <= nowNs) {
    due += outbound_.front().c;
    if (timing_ >= 0) dueChars.push_back(outbound_.front());
    outbound_.pop_front();
  }
  if (due.empty()) return;
  // With nobody reading, the slave's input fills up; the rest is lost, as on a
  // line that nobody listens to.
  ssize_t written = -1;
  if (LineFd() == client_ && client_ >= 0) {
    written = ::send(client_, due.data(), due.size(), MSG_NOSIGNAL);
    if (written < 0 && errno != EAGAIN) DropClient();
  } else if (LineFd() >= 0) {
    written = ::write(master_, due.data(), due.size());
    if (written < 0 && errno != EAGAIN) std::perror("rigsim: write");
  }
  const int64_t writtenNs = MonotonicNs();
  lastActivityNs_ = writtenNs;
  if (timing_ >= 0) RecordWritten(dueChars, written < 0 ? 0 : static_cast<std::size_t>(written), writtenNs);
}

void PtyServer::RecordWritten(const std::vector<OutChar>& bytes, std::size_t written, int64_t writtenNs) {
  for (std::size_t i = 0; i < bytes.size() && !answerTexts_.empty(); ++i) {
    if (i < written && bytes[i].answerFirst) answerFirstNs_ = writtenNs;
    if (!bytes[i].answerLast) continue;
    // An answer whose ";" was lost was never written whole.
    if (i < written) {
      char times[64];
      std::snprintf(times, sizeof times, "A %lld %lld ", static_cast<long long>(answerFirstNs_ / 1000),
                    static_cast<long long>(writtenNs / 1000));
      timingText_ += times;
      AppendRecordText(timingText_, answerTexts_.front());
      timingText_ += '\n';
    }
    answerTexts_.pop_front();
  }
  if (timingText_.size() >= kTimingBufferBytes) FlushTiming();
}

void PtyServer::FlushTiming() {
  std::size_t done = 0;
  while (timing_ >= 0 && done < timingText_.size()) {
    const ssize_t n = ::write(timing_, timingText_.data() + done, timingText_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::perror("rigsim: timing");
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  timingText_.clear();
}

void PtyServer::Finish() {
  // A paced line may hold a command or two behind the last one heard; a stop
  // that came with them must not cut them from the record.
  if (LineFd() >= 0) ReadLine();
  const int64_t limit = MonotonicNs() + kFinishLimitNs;
  while (!inbound_.empty() && MonotonicNs() < limit) {
    const timespec until = ToTimespec(ThirdsToNs(inbound_.front().slotEndThirds));
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
    WriteDue(MonotonicNs());
  }
  FlushTiming();
}

int64_t PtyServer::NextDeadline() const {
  int64_t next = -1;
  if (!inbound_.empty()) next = ThirdsToNs(inbound_.front().slotEndThirds);
  if (!outbound_.empty() && (next < 0 || outbound_.front().dueNs < next)) next = outbound_.front().dueNs;
  if (next < 0 && !timingText_.empty()) next = lastActivityNs_ + kTimingIdleNs;
  return next;
}

int PtyServer::Run() {
  for (;;) {
    int64_t now = MonotonicNs();
    WriteDue(now);
    if (inbound_.empty() && outbound_.empty() && !timingText_.empty() &&
        now - lastActivityNs_ >= kTimingIdleNs) {
      FlushTiming();
    }
    const int64_t deadline = NextDeadline();
    pollfd fds[3] = {{LineFd(), POLLIN, 0}, {signals_, POLLIN, 0}, {listener_, POLLIN, 0}};
    timespec wait{};
    timespec* timeout = nullptr;
    if (deadline >= 0) {
      wait = ToTimespec(std::max<int64_t>(0, deadline - now));
      timeout = &wait;
    }
    const int ready = ::ppoll(fds, 3, timeout, nullptr);
    if (ready < 0 && errno != EINTR) {
      std::perror("rigsim: poll");
      return 1;
    }
    if (fds[1].revents & POLLIN) {
      signalfd_siginfo info{};
      if (::read(signals_, &info, sizeof info) > 0) {
        Finish();
        return 0;
      }
    }
    now = MonotonicNs();
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) ReadLine();
    if (fds[2].revents & POLLIN) Accept();
    if (ready == 0 && deadline > now) {
      // The timed wait may end a little early; the slot ends when it ends.
      const timespec until = ToTimespec(deadline);
      while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
      }
    }
  }
}

}  // namespace talvor::sim
