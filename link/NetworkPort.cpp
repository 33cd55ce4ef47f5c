#include "link/NetworkPort.h"

#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace talvor {
namespace {

constexpr const char kPrefix[] = "tcp:";
constexpr std::size_t kPrefixLength = sizeof kPrefix - 1;
constexpr const char kForm[] = "the address must be tcp:HOST:PORT";
// A wait that a signal ended: the program is ending, and says which attempt it
// gave up.
constexpr const char kLookupGivenUp[] = "name lookup given up";
constexpr const char kConnectGivenUp[] = "connection given up";

bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

bool IsPortNumber(std::string_view text) {
  if (text.empty() || text.size() > 5) return false;
  if (text.find_first_not_of("0123456789") != std::string_view::npos) return false;
  const int value = std::stoi(std::string(text));
  return value >= 1 && value <= 65535;
}

void Collect(const addrinfo* list, std::vector<SocketAddress>& found) {
  for (const addrinfo* a = list; a; a = a->ai_next) {
    if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
    SocketAddress address;
    std::memcpy(&address.storage, a->ai_addr, a->ai_addrlen);
    address.length = a->ai_addrlen;
    found.push_back(address);
  }
}

std::string LookupError(int rc) {
  if (rc == EAI_SYSTEM) return std::strerror(errno);
  return ::gai_strerror(rc);
}

// What the lookup thread hands back. Shared, since a lookup given up at the
// deadline goes on and finishes after its caller has gone.
struct PendingLookup {
  std::mutex mutex;
  bool ok = false;
  std::vector<SocketAddress> found;
  std::string error;
  int ready = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  ~PendingLookup() {
    if (ready >= 0) ::close(ready);
  }
};

// The lookup thread must never take a signal: the program receives its
// signals only in the poller, and one delivered to this thread would end the
// process by its default action instead.
bool StartLookupThread(std::function<void()> body) {
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  bool started = true;
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error&) {
    started = false;
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return started;
}

}  // namespace

bool IsNetworkName(std::string_view name) {
  return name.size() >= kPrefixLength &&
         ::strncasecmp(name.data(), kPrefix, kPrefixLength) == 0;
}

std::optional<NetworkAddress> ParseNetworkName(std::string_view name, std::string* error) {
  auto refuse = [error](std::string why) {
    Fail(error, std::move(why));
    return std::nullopt;
  };
  if (!IsNetworkName(name)) return refuse(kForm);
  std::string_view rest = name.substr(kPrefixLength);
  NetworkAddress address;
  std::string_view host;
  std::string_view port;
  if (!rest.empty() && rest.front() == '[') {
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos || close == 1 || rest.size() < close + 2 ||
        rest[close + 1] != ':')
      return refuse(kForm);
    host = rest.substr(1, close - 1);
    port = rest.substr(close + 2);
    address.bracketed = true;
  } else {
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return refuse(kForm);
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    if (host.find(':') != std::string_view::npos)
      return refuse("an IPv6 address goes in brackets: tcp:[ADDRESS]:PORT");
  }
  for (const char c : host) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= ' ' || u == 0x7F || c == '[' || c == ']')
      return refuse("the host holds a character no host name has");
  }
  if (!IsPortNumber(port)) return refuse("the port must be a number from 1 to 65535");
  address.host = std::string(host);
  address.port = std::string(port);
  return address;
}

bool SystemLookup(const std::string& host, const std::string& port,
                  std::vector<SocketAddress>& found, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  const int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
  if (rc != 0) {
    error = LookupError(rc);
    return false;
  }
  Collect(list, found);
  ::freeaddrinfo(list);
  if (found.empty()) error = "the name has no address";
  return !found.empty();
}

bool ResolveAddress(const NetworkAddress& address, Poller& poller, int64_t deadlineNs,
                    const HostLookup& lookup, std::vector<SocketAddress>& found,
                    std::string* error) {
  // A literal address is read on the spot, without asking anybody.
  addrinfo hints{};
  hints.ai_family = address.bracketed ? AF_INET6 : AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* list = nullptr;
  const int rc = ::getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &list);
  if (rc == 0) {
    Collect(list, found);
    ::freeaddrinfo(list);
    return !found.empty() || Fail(error, "the address has no use");
  }
  if (address.bracketed) return Fail(error, "no IPv6 address between the brackets");
  if (rc != EAI_NONAME) return Fail(error, LookupError(rc));

  auto pending = std::make_shared<PendingLookup>();
  if (pending->ready < 0) return Fail(error, std::strerror(errno));
  const bool started = StartLookupThread([pending, lookup, host = address.host, port = address.port] {
    std::vector<SocketAddress> addresses;
    std::string why;
    const bool ok = lookup(host, port, addresses, why);
    {
      std::lock_guard<std::mutex> hold(pending->mutex);
      pending->ok = ok;
      pending->found = std::move(addresses);
      pending->error = std::move(why);
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(pending->ready, &one, sizeof one);
  });
  if (!started) return Fail(error, "the name lookup could not be started");

  if (poller.Wait(pending->ready, POLLIN, deadlineNs) == 0) {
    return Fail(error, poller.clock().NowNs() >= deadlineNs ? "Name lookup timed out" : kLookupGivenUp);
  }
  std::lock_guard<std::mutex> hold(pending->mutex);
  if (!pending->ok) return Fail(error, pending->error.empty() ? "Name lookup failed" : pending->error);
  found = std::move(pending->found);
  return !found.empty() || Fail(error, "the name has no address");
}

int ConnectFirst(const std::vector<SocketAddress>& addresses, Poller& poller, int64_t deadlineNs,
                 std::string* error) {
  std::string last = "the name has no address";
  for (const SocketAddress& address : addresses) {
    if (poller.clock().NowNs() >= deadlineNs) break;
    const int fd = ::socket(address.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      last = std::strerror(errno);
      continue;
    }
    int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length);
    // An interrupted connect goes on by itself, as one in progress does.
    if (rc != 0 && errno != EINPROGRESS && errno != EINTR) {
      last = std::strerror(errno);
      ::close(fd);
      continue;
    }
    if (rc != 0) {
      if (poller.Wait(fd, POLLOUT, deadlineNs) == 0) {
        ::close(fd);
        Fail(error, poller.clock().NowNs() >= deadlineNs ? std::strerror(ETIMEDOUT) : kConnectGivenUp);
        return -1;
      }
      int soError = 0;
      socklen_t length = sizeof soError;
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length) != 0) soError = errno;
      if (soError != 0) {
        last = std::strerror(soError);
        ::close(fd);
        continue;
      }
    }
    return fd;
  }
  Fail(error, poller.clock().NowNs() >= deadlineNs ? std::strerror(ETIMEDOUT) : last);
  return -1;
}

std::unique_ptr<NetworkPort> NetworkPort::Open(const std::string& name, const LineSettings& line,
                                               Poller& poller, std::string* error,
                                               int64_t timeoutNs, const HostLookup& lookup) {
  const std::optional<NetworkAddress> address = ParseNetworkName(name, error);
  if (!address) return nullptr;
  const int64_t deadline = poller.clock().NowNs() + timeoutNs;
  std::vector<SocketAddress> found;
  if (!ResolveAddress(*address, poller, deadline, lookup, found, error)) return nullptr;
  const int fd = ConnectFirst(found, poller, deadline, error);
  if (fd < 0) return nullptr;
  // A command is one small write: it must leave at once, not wait for the
  // acknowledgement of the one before.
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return std::make_unique<NetworkPort>(fd, name, line, poller);
}

NetworkPort::NetworkPort(int fd, std::string name, const LineSettings& line, Poller& poller)
    : fd_(fd), name_(std::move(name)), wire_(line.CharNs()), poller_(poller) {}

NetworkPort::~NetworkPort() { Release(); }

void NetworkPort::Release() {
  if (fd_ < 0) return;
  if (!vanished_) {
    // Unread bytes at the close would make it a reset, and a reset may cost the
    // far end the last command still on its way: read them away first.
    ReadIn();
    ::shutdown(fd_, SHUT_WR);
  }
  ::close(fd_);
  fd_ = -1;
  tx_.Clear();
  rx_.Clear();
}

std::size_t NetworkPort::ReadIn() {
  std::size_t received = 0;
  uint8_t buf[256];
  while (fd_ >= 0 && !vanished_) {
    const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n > 0) {
      for (ssize_t i = 0; i < n; ++i) {
        if (rx_.Push(buf[i])) ++received;  // a full ring drops the new byte
      }
      continue;
    }
    if (n == 0) {
      vanished_ = true;  // the far end closed the connection
      break;
    }
    if (errno == EINTR) continue;
    // ECONNRESET, ETIMEDOUT, EHOSTUNREACH and the like: the connection is gone.
    if (errno != EAGAIN && errno != EWOULDBLOCK) vanished_ = true;
    break;
  }
  return received;
}

void NetworkPort::WriteOut() {
  while (tx_.Count() > 0 && fd_ >= 0 && !vanished_) {
    const std::span<const uint8_t> run = tx_.Front();
    // MSG_NOSIGNAL: a connection the far end has closed is a vanished device,
    // not a SIGPIPE.
    const ssize_t n = ::send(fd_, run.data(), run.size(), MSG_NOSIGNAL);
    if (n > 0) {
      const int64_t now = poller_.clock().NowNs();
      wire_.Sent(n, now);
      tx_.Drop(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EAGAIN: the far end does not read; the bytes wait as behind CTS.
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) vanished_ = true;
    break;
  }
}

std::size_t NetworkPort::Pump() {
  const std::size_t received = ReadIn();
  WriteOut();
  return received;
}

std::size_t NetworkPort::RxCount() {
  Pump();
  return rx_.Count();
}

uint8_t NetworkPort::ReadByte() { return rx_.Pop(); }

void NetworkPort::FlushRx() {
  rx_.Clear();
  ReadIn();
  rx_.Clear();
}

std::size_t NetworkPort::TxPending() {
  WriteOut();
  return tx_.Count() + wire_.Floor(poller_.clock().NowNs());
}

std::size_t NetworkPort::TxFree() { return tx_.Free(); }

void NetworkPort::WriteBlock(std::string_view bytes) {
  for (char c : bytes) {
    if (!tx_.Push(static_cast<uint8_t>(c))) break;
  }
  WriteOut();
}

void NetworkPort::WaitIo(int64_t deadlineNs) {
  if (fd_ < 0 || vanished_) return;
  // Bytes that came in since the caller last looked are news already.
  if (Pump() > 0 || vanished_) return;

  short events = POLLIN;
  int64_t wake = deadlineNs;
  if (tx_.Count() > 0) {
    events |= POLLOUT;
  } else if (const int64_t now = poller_.clock().NowNs(); wire_.EndNs() > now && wire_.EndNs() < wake) {
    // Nothing to hand over: sleep until the line would have drained.
    wake = wire_.EndNs();
  }
  const short revents = poller_.Wait(fd_, events, wake);
  if (revents != 0) Pump();
  // An error or hang-up that reading did not explain must not be polled again.
  if (revents & (POLLHUP | POLLERR | POLLNVAL)) vanished_ = true;
}

}  // namespace talvor
