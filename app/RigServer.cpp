#include "app/RigServer.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "link/CatTrace.h"

namespace talvor {

std::optional<uint16_t> ParseServePort(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  uint32_t port = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + static_cast<uint32_t>(c - '0');
  }
  if (port == 0 || port > 65535) return std::nullopt;
  return static_cast<uint16_t>(port);
}

std::unique_ptr<RigServer> RigServer::Listen(uint16_t port, RigctlProtocol& protocol, Exchange& link,
                                             std::string* why) {
  auto fail = [why](int error) {
    if (why) *why = std::strerror(error);
    return nullptr;
  };
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(errno);
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  // Anybody who reaches the port can key the transmitter: this machine only.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, static_cast<int>(kMaxClients)) != 0) {
    const int error = errno;
    ::close(fd);
    return fail(error);
  }
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  return std::unique_ptr<RigServer>(new RigServer(fd, ntohs(address.sin_port), protocol, link));
}

RigServer::~RigServer() {
  for (const auto& c : clients_)
    if (c->fd >= 0) ::close(c->fd);
  if (listenFd_ >= 0) ::close(listenFd_);
}

void RigServer::Collect(std::vector<pollfd>& fds) {
  collected_.clear();
  fds.push_back({listenFd_, POLLIN, 0});
  for (const auto& c : clients_) {
    // The next line is read only once the answer before it has gone out.
    fds.push_back({c->fd, static_cast<short>(c->out.empty() ? POLLIN : POLLOUT), 0});
    collected_.push_back(c.get());
  }
}

void RigServer::Ready(const std::vector<pollfd>& fds) {
  if (fds.empty()) return;
  const std::vector<Client*> clients = collected_;
  for (std::size_t i = 0; i < clients.size() && i + 1 < fds.size(); ++i) {
    Client& c = *clients[i];
    const short revents = fds[i + 1].revents;
    if (revents == 0 || c.gone) continue;
    if (revents & POLLOUT) {
      Send(c);
      if (c.out.empty() && !c.gone) ServeLines(c);
    } else {
      Receive(c);
    }
  }
  if (fds[0].revents & POLLIN) Accept();
  // A client that went away while its transmitter was keyed is unkeyed now.
  for (const auto& c : clients_)
    if (c->gone) Close(*c);
  clients_.erase(std::remove_if(clients_.begin(), clients_.end(), [](const auto& c) { return c->fd < 0; }),
                 clients_.end());
}

void RigServer::Accept() {
  for (;;) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    if (clients_.size() >= kMaxClients) {
      ::close(fd);
      continue;
    }
    auto c = std::make_unique<Client>();
    c->fd = fd;
    c->number = nextNumber_++;
    Trace(CatTrace::kNote, *c, "connected");
    clients_.push_back(std::move(c));
  }
}

void RigServer::Receive(Client& c) {
  char buffer[4096];
  const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    c.gone = true;
    return;
  }
  if (n < 0) return;
  c.in.append(buffer, static_cast<std::size_t>(n));
  ServeLines(c);
}

void RigServer::ServeLines(Client& c) {
  while (c.out.empty() && !c.gone) {
    const std::size_t end = c.in.find('\n');
    if (end == std::string::npos) {
      if (c.in.size() > kMaxLine) {
        // Answered once; the rest of it up to its LF goes unread.
        c.in.clear();
        if (!c.discarding) {
          c.discarding = true;
          Trace(kTraceRequest, c, "(a line longer than 1024 bytes)");
          c.out = RigctlProtocol::TooLong();
          Trace(kTraceReply, c, c.out);
          Send(c);
        }
      }
      return;
    }
    std::string line = c.in.substr(0, end);
    c.in.erase(0, end + 1);
    if (c.discarding) {
      c.discarding = false;
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxLine) {
      Trace(kTraceRequest, c, "(a line longer than 1024 bytes)");
      c.out = RigctlProtocol::TooLong();
    } else {
      Trace(kTraceRequest, c, line);
      c.out = protocol_.Answer(line, c.state);
    }
    Trace(kTraceReply, c, c.out);
    Send(c);
    if (c.state.quit) c.gone = true;
  }
}

void RigServer::Send(Client& c) {
  while (!c.out.empty()) {
    const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) c.gone = true;
      return;
    }
    c.out.erase(0, static_cast<std::size_t>(n));
  }
}

void RigServer::Trace(char mark, const Client& c, std::string_view text) {
  CatTrace* trace = link_.trace();
  if (!trace) return;
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  trace->Line(mark, "client " + std::to_string(c.number) + ": " + std::string(text));
  trace->Flush();
}

void RigServer::Close(Client& c) {
  if (c.fd < 0) return;
  // q's answer is on its way; whatever else it has not read is lost with it.
  ::close(c.fd);
  c.fd = -1;
  Trace(CatTrace::kNote, c, "disconnected");
  protocol_.Disconnected(c.state);
}

}  // namespace talvor
