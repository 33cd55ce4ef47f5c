#include "link/TermiosPort.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/Text.h"

namespace talvor {

struct TermiosPort::Saved {
  termios tio;
};

namespace {

std::string Reason(int err) {
  if (err == EBUSY || err == EWOULDBLOCK) return "port in use";
  std::string text = std::strerror(err);
  if (err == EACCES) text += " (the user must be in the group dialout)";
  return text;
}

void Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// The settings the device must show after tcsetattr for the port to be usable.
constexpr tcflag_t kCheckedFlags = CSIZE | CSTOPB | PARENB | CLOCAL | CREAD | CRTSCTS;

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

termios Settings(const termios& from, bool handshake, const LineSettings& line) {
  termios t = from;
  ::cfmakeraw(&t);
  ::cfsetispeed(&t, SpeedCode(line.baud));
  ::cfsetospeed(&t, SpeedCode(line.baud));
  t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  if (line.framing == Framing::k8N2) t.c_cflag |= CSTOPB;
  if (handshake) t.c_cflag |= CRTSCTS;
  // VMIN 0 would make an empty read return 0, which means a hang-up here.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

bool SettingsTook(const termios& wanted, const termios& got) {
  return ::cfgetospeed(&got) == ::cfgetospeed(&wanted) &&
         (::cfgetispeed(&got) == ::cfgetispeed(&wanted) || ::cfgetispeed(&got) == B0) &&
         (got.c_cflag & kCheckedFlags) == (wanted.c_cflag & kCheckedFlags) &&
         (got.c_lflag & (ICANON | ECHO | ISIG)) == 0;
}

// The numbers a terminal descriptor is known by: its node's, and the terminal's
// own behind an alias such as /dev/tty or /dev/console (TIOCGDEV).
std::vector<dev_t> TerminalDevices(int fd) {
  std::vector<dev_t> devices;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode)) devices.push_back(st.st_rdev);
  unsigned int encoded = 0;
  if (::ioctl(fd, TIOCGDEV, &encoded) == 0)  // the kernel's 32-bit form of the number
    devices.push_back(
        makedev((encoded & 0xfff00) >> 8, (encoded & 0xff) | ((encoded >> 12) & 0xfff00)));
  return devices;
}

// The terminal the program runs on, by whatever name the port was given: writing
// commands there would put them on the user's screen.
bool IsOwnTerminal(int fd) {
  std::vector<dev_t> own;
  auto add = [&own](int ttyFd) {
    for (dev_t d : TerminalDevices(ttyFd)) own.push_back(d);
  };
  for (int standard = STDIN_FILENO; standard <= STDERR_FILENO; ++standard)
    if (::isatty(standard)) add(standard);
  if (const int controlling = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      controlling >= 0) {
    add(controlling);
    ::close(controlling);
  }
  for (dev_t d : TerminalDevices(fd))
    if (std::find(own.begin(), own.end(), d) != own.end()) return true;
  return false;
}

// Blanks and tabs around a value are no part of it: a line in a shell profile
// easily keeps one.
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? TrimBoth(value, kBlankTab) : std::string();
}

}  // namespace

std::string PortDeviceName(int n) {
  const std::string device = Variable(("TALVOR_COM" + std::to_string(n)).c_str());
  if (!device.empty()) return device;
  return "/dev/ttyS" + std::to_string(n - 1);
}

bool HandshakeFromEnv() { return ::strcasecmp(Variable("TALVOR_HANDSHAKE").c_str(), "off") != 0; }

TermiosPort::TermiosPort(int fd, std::string device, bool handshake, const LineSettings& line,
                         Poller& poller)
    : fd_(fd),
      device_(std::move(device)),
      handshake_(handshake),
      line_(line),
      wire_(line.CharNs()),
      poller_(poller) {}

TermiosPort::~TermiosPort() { Release(); }

std::unique_ptr<TermiosPort> TermiosPort::Open(const std::string& device, bool handshake,
                                               const LineSettings& line, Poller& poller,
                                               std::string* error) {
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    Fail(error, Reason(errno));
    return nullptr;
  }
  auto closeWith = [&](std::string text) {
    ::close(fd);
    Fail(error, std::move(text));
    return nullptr;
  };
  if (!::isatty(fd)) return closeWith("not a terminal");
  // Before the lock and TIOCEXCL: the user's terminal must stay exactly as it is.
  if (IsOwnTerminal(fd)) return closeWith("this is TALVOR's own terminal");
  // flock as well as TIOCEXCL: root opens an exclusive tty all the same.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return closeWith(Reason(errno));
  ::ioctl(fd, TIOCEXCL);

  auto saved = std::make_unique<Saved>();
  if (::tcgetattr(fd, &saved->tio) != 0) return closeWith(Reason(errno));

  const termios wanted = Settings(saved->tio, handshake, line);
  termios got{};
  if (::tcsetattr(fd, TCSANOW, &wanted) != 0 || ::tcgetattr(fd, &got) != 0 ||
      !SettingsTook(wanted, got)) {
    ::tcsetattr(fd, TCSANOW, &saved->tio);
    ::ioctl(fd, TIOCNXCL);
    return closeWith("the settings " + line.Text() + (handshake ? " RTS/CTS" : "") +
                     " did not take");
  }

  std::unique_ptr<TermiosPort> port(new TermiosPort(fd, device, handshake, line, poller));
  port->saved_ = std::move(saved);
  int lines = 0;
  port->modemLines_ = ::ioctl(fd, TIOCMGET, &lines) == 0;
  if (port->modemLines_) {
    const int raise = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIS, &raise);
  }
  port->FlushRx();
  // A wait for the end of a command's wire time must end when the last bit is
  // out; the default timer slack would let it end up to 50 us later.
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  return port;
}

void TermiosPort::Release() {
  if (fd_ < 0) return;
  // A transmitter held off by CTS would otherwise keep tcsetattr or close waiting.
  ::tcflush(fd_, TCOFLUSH);
  if (saved_) ::tcsetattr(fd_, TCSANOW, &saved_->tio);
  ::ioctl(fd_, TIOCNXCL);
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
  tx_.Clear();
  rx_.Clear();
}

std::size_t TermiosPort::ReadIn() {
  std::size_t received = 0;
  uint8_t buf[256];
  while (fd_ >= 0 && !vanished_) {
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0) {
      for (ssize_t i = 0; i < n; ++i) {
        if (rx_.Push(buf[i])) ++received;  // a full ring drops the new byte
      }
      answerHeard_ += static_cast<std::size_t>(n);
      // A terminal hands over all it has: a short read leaves nothing behind,
      // and asking again would only cost a call before the answer is seen.
      if (static_cast<std::size_t>(n) < sizeof buf) break;
      continue;
    }
    if (n == 0) {
      vanished_ = true;  // end of file on a tty is a hang-up
      break;
    }
    if (errno == EINTR) continue;
    // EIO, ENXIO or anything else: a device that cannot be read has gone away.
    if (errno != EAGAIN && errno != EWOULDBLOCK) vanished_ = true;
    break;
  }
  return received;
}

void TermiosPort::WriteOut() {
  while (tx_.Count() > 0 && fd_ >= 0 && !vanished_) {
    const std::span<const uint8_t> run = tx_.Front();
    // The bytes start out as the call hands them over: the time from before
    // it, so that the wire time does not end by the call's own length late.
    const int64_t now = poller_.clock().NowNs();
    const ssize_t n = ::write(fd_, run.data(), run.size());
    if (n > 0) {
      wire_.Sent(n, now);
      tx_.Drop(static_cast<std::size_t>(n));
      drained_ = false;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) vanished_ = true;
    break;
  }
}

std::size_t TermiosPort::Pump() {
  const std::size_t received = ReadIn();
  WriteOut();
  return received;
}

std::size_t TermiosPort::KernelQueued() const {
  int queued = 0;
  if (fd_ < 0 || ::ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued < 0) return 0;
  return static_cast<std::size_t>(queued);
}

std::size_t TermiosPort::RxCount() {
  // While the ring holds bytes the caller has something to read; the device
  // is asked once they are taken.
  if (rx_.Count() == 0) Pump();
  return rx_.Count();
}

uint8_t TermiosPort::ReadByte() { return rx_.Pop(); }

void TermiosPort::FlushRx() {
  rx_.Clear();
  quietUntilNs_ = 0;
  if (fd_ < 0 || vanished_) return;
  // A read that finds nothing shows the kernel holds nothing either; only
  // when something came is the flush worth its call.
  if (ReadIn() == 0) return;
  ::tcflush(fd_, TCIFLUSH);
  // What arrived between the flush and now goes as well.
  ReadIn();
  rx_.Clear();
}

std::size_t TermiosPort::TxPending() {
  WriteOut();
  if (tx_.Count() == 0 && drained_) return 0;
  // Bytes counted in the kernel's queue have been written and so are inside the
  // wire floor too: the larger of the two is what is still on its way.
  const std::size_t floor = wire_.Floor(poller_.clock().NowNs());
  const std::size_t queued = KernelQueued();
  if (tx_.Count() == 0 && floor == 0 && queued == 0) drained_ = true;
  return tx_.Count() + std::max(queued, floor);
}

std::size_t TermiosPort::TxFree() { return tx_.Free(); }

void TermiosPort::WriteBlock(std::string_view bytes) {
  quietUntilNs_ = 0;
  for (char c : bytes) {
    if (!tx_.Push(static_cast<uint8_t>(c))) break;
  }
  WriteOut();
}

void TermiosPort::WaitIo(int64_t deadlineNs) {
  if (fd_ < 0 || vanished_) return;
  // Bytes that came in since the caller last looked are news already.
  if (Pump() > 0 || vanished_) return;

  if (quietUntilNs_ > 0 && tx_.Count() == 0) {
    const int64_t now = poller_.clock().NowNs();
    // As many bytes as the line can have carried since the answer could begin.
    const int64_t carried = (now - answerFromNs_) / wire_.CharNs() + 1;
    if (quietUntilNs_ <= now || static_cast<int64_t>(answerHeard_) > carried) {
      // Past it, or the far end is quicker than the line's settings (a
      // simulator on a pseudo-terminal): every byte is news again.
      quietUntilNs_ = 0;
    } else if (answerHeard_ > 0) {
      // The answer has begun at the line's pace: one sleep (signals still
      // seen) until its last byte can be there, not a wake-up for each.
      poller_.Wait(-1, 0, std::min(deadlineNs, WireTime::WakeFor(quietUntilNs_, now)));
      return;
    }
    // Until its first byte the wait watches the line, to see which it is.
  }

  short events = POLLIN;
  int64_t wake = deadlineNs;
  if (tx_.Count() > 0) {
    events |= POLLOUT;
  } else if (!drained_) {
    // Nothing to hand over: sleep until the queue should have drained, then look
    // at the device's queue again.
    const int64_t now = poller_.clock().NowNs();
    const std::size_t queued = KernelQueued();
    int64_t drain = wire_.EndNs();
    if (queued > 0) drain = std::max(drain, now + static_cast<int64_t>(queued) * wire_.CharNs());
    if (drain <= now) {
      // It has drained since the caller looked: that is the news, and a wait
      // now would last until the caller's deadline.
      drained_ = true;
      return;
    }
    if (drain < wake) wake = WireTime::WakeFor(drain, now);
  }
  const short revents = poller_.Wait(fd_, events, wake);
  if (revents & (POLLIN | POLLOUT | POLLHUP | POLLERR)) Pump();
  if (revents & (POLLHUP | POLLERR | POLLNVAL)) vanished_ = true;
}

void TermiosPort::ExpectAnswer(std::size_t bytes) {
  // The rig starts its answer once it has the command's last byte, and each
  // byte takes its wire time: the last cannot come before this.
  answerFromNs_ = wire_.EndNs();
  answerHeard_ = 0;
  quietUntilNs_ = bytes > 1 ? answerFromNs_ + static_cast<int64_t>(bytes - 1) * wire_.CharNs() : 0;
}

bool IsTalvorsTerminal(int fd) { return IsOwnTerminal(fd); }

}  // namespace talvor
