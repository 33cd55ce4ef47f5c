#include "link/CatTrace.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "base/Messages.h"
#include "link/TermiosPort.h"

namespace talvor {
namespace {

// A trace read through a pipe by a reader that has stalled: what the pipe does
// not take waits for the next flush, but not without end.
constexpr std::size_t kMaxPending = 64 * 1024;
constexpr const char* kReaderStalled = "the reader of the trace does not keep up";
constexpr const char* kOwnTerminal = "this is TALVOR's own terminal";

}  // namespace

std::string TraceText(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size());
  for (char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 32 && b <= 126) {
      text.push_back(c);
    } else {
      text += "\\x";
      text.push_back(kHex[b >> 4]);
      text.push_back(kHex[b & 0x0F]);
    }
  }
  return text;
}

std::unique_ptr<CatTrace> CatTrace::Open(const std::string& path, Clock& clock, std::string* reason) {
  // Not blocking: a FIFO without a reader is refused here rather than holding
  // up the start, and a full one cannot hold up an exchange.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    if (reason) *reason = std::strerror(errno);
    return nullptr;
  }
  // Another terminal shows the trace as it happens; the one TALVOR draws on
  // would have its screen written over.
  if (::isatty(fd) && IsTalvorsTerminal(fd)) {
    ::close(fd);
    if (reason) *reason = kOwnTerminal;
    return nullptr;
  }
  return std::make_unique<CatTrace>(fd, clock);
}

CatTrace::CatTrace(int fd, Clock& clock) : fd_(fd), clock_(clock), startNs_(clock.NowNs()) {
  pending_.reserve(4096);
}

CatTrace::~CatTrace() {
  Flush();
  if (fd_ >= 0) ::close(fd_);
}

void CatTrace::Begin(std::string_view device, std::string_view lineSettings) {
  char when[64] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (::localtime_r(&now, &local)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S %z", &local);
  if (fd_ < 0) return;
  pending_ += when;
  pending_ += " TALVOR ";
  pending_ += kVersion;
  pending_ += ' ';
  pending_ += TraceText(device);
  pending_ += ' ';
  pending_ += TraceText(lineSettings);
  pending_ += '\n';
  Flush();
}

void CatTrace::Line(char mark, std::string_view text) {
  if (fd_ < 0) return;
  char stamp[32];
  const long long ms = (clock_.NowNs() - startNs_) / 1'000'000;
  const int n = std::snprintf(stamp, sizeof stamp, "%8lld %c ", ms, mark);
  pending_.append(stamp, static_cast<std::size_t>(n));
  pending_ += TraceText(text);
  pending_ += '\n';
}

void CatTrace::Flush() {
  std::size_t written = 0;
  while (fd_ >= 0 && written < pending_.size()) {
    const ssize_t n = ::write(fd_, pending_.data() + written, pending_.size() - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (pending_.size() - written > kMaxPending) {
        stopReason_ = kReaderStalled;
        Stop(0);
        return;
      }
      break;
    }
    Stop(n < 0 ? errno : EIO);
    return;
  }
  pending_.erase(0, written);
}

void CatTrace::Stop(int error) {
  if (error != 0) stopReason_ = std::strerror(error);
  ::close(fd_);
  fd_ = -1;
  pending_.clear();
}

std::string CatTrace::TakeStopReason() { return std::exchange(stopReason_, {}); }

}  // namespace talvor
