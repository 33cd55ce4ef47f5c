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
    short events = c->out.empty() ? 0 : POLLOUT;
    // A client that does not read its replies is read no further meanwhile:
    // what it sends waits in its own socket, not in this program.
    if (!c->ended && c->out.size() < kMaxUnsent) events |= POLLIN;
    fds.push_back({c->fd, events, 0});
    collected_.push_back(c.get());
  }
}

void RigServer::Ready(const std::vector<pollfd>& fds) {
  const std::vector<Client*> clients = collected_;
  for (std::size_t i = 0; i < clients.size() && i + 1 < fds.size(); ++i) {
    Client& c = *clients[i];
    const short revents = fds[i + 1].revents;
    if (revents == 0 || c.gone) continue;
    if (revents & POLLOUT) Send(c);
    if (!c.gone && (revents & (POLLIN | POLLHUP | POLLERR))) Receive(c);
  }
  if (!fds.empty() && (fds[0].revents & POLLIN)) Accept();
  const int64_t now = protocol_.clock().NowNs();
  for (const auto& c : clients_) {
    if (c->gone || c->lineBeganNs < 0 || now - c->lineBeganNs <= kUnfinishedLineNs) continue;
    Trace(CatTrace::kNote, *c, "a line unfinished for 30 s");
    c->gone = true;
  }
  Sweep();
}

int64_t RigServer::DeadlineNs() {
  int64_t deadline = kNoDeadline;
  for (const auto& c : clients_)
    if (!c->gone && c->lineBeganNs >= 0) deadline = std::min(deadline, c->lineBeganNs + kUnfinishedLineNs + 1);
  return deadline;
}

bool RigServer::Servable(const Client& c) { return !c.gone && !c.queued.empty() && c.out.empty(); }

bool RigServer::Pending() {
  return std::any_of(clients_.begin(), clients_.end(), [](const auto& c) { return Servable(*c); });
}

void RigServer::ServeOne() {
  // The first client after the one served last, in the order they came.
  Client* next = nullptr;
  for (const auto& c : clients_) {
    if (!Servable(*c)) continue;
    if (c->number > lastServed_) {
      next = c.get();
      break;
    }
    if (!next) next = c.get();
  }
  if (next) Serve(*next);
  Sweep();
}

void RigServer::ServeTurn() {
  std::vector<Client*> turn;
  for (const auto& c : clients_)
    if (Servable(*c)) turn.push_back(c.get());
  for (Client* c : turn)
    if (Servable(*c)) Serve(*c);
  Sweep();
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
  if (n == 0) {
    // Its lines are still answered; an unfinished one never will be.
    c.ended = true;
    c.lineBeganNs = -1;
    return;
  }
  if (n < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) c.gone = true;
    return;
  }
  Take(c, std::string_view(buffer, static_cast<std::size_t>(n)));
}

void RigServer::Take(Client& c, std::string_view bytes) {
  const int64_t now = protocol_.clock().NowNs();
  while (!bytes.empty()) {
    if (c.lineBeganNs < 0) c.lineBeganNs = now;
    const std::size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    if (end == std::string_view::npos) {
      if (c.discarding) return;
      c.partial.append(piece);
      if (c.partial.size() > kMaxLine) {
        // Answered once; the rest of it up to its LF goes unread.
        c.partial.clear();
        c.discarding = true;
        Queue(c, Request{{}, true});
      }
      return;
    }
    bytes.remove_prefix(end + 1);
    c.lineBeganNs = -1;
    if (c.discarding) {
      c.discarding = false;
      continue;
    }
    c.partial.append(piece);
    Request request{std::move(c.partial), false};
    c.partial.clear();
    if (!request.line.empty() && request.line.back() == '\r') request.line.pop_back();
    request.tooLong = request.line.size() > kMaxLine;
    if (request.tooLong) request.line.clear();
    Queue(c, std::move(request));
  }
}

void RigServer::Queue(Client& c, Request request) {
  if (c.queued.size() < kMaxQueued) {
    c.queued.push_back(std::move(request));
    return;
  }
  Trace(kTraceRequest, c, request.tooLong ? "(a line longer than 1024 bytes)" : request.line);
  const std::string reply = RigctlProtocol::TooMany();
  Trace(kTraceReply, c, reply);
  c.out += reply;
  Send(c);
}

void RigServer::Serve(Client& c) {
  lastServed_ = c.number;
  const Request request = std::move(c.queued.front());
  c.queued.pop_front();
  if (request.tooLong) {
    Trace(kTraceRequest, c, "(a line longer than 1024 bytes)");
    c.out = RigctlProtocol::TooLong();
  } else {
    Trace(kTraceRequest, c, request.line);
    c.out = protocol_.Answer(request.line, c.state);
  }
  Trace(kTraceReply, c, c.out);
  Send(c);
  if (c.state.quit) c.gone = true;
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

void RigServer::Sweep() {
  // A client that went away while its transmitter was keyed is unkeyed now.
  for (const auto& c : clients_) {
    if (c->ended && c->queued.empty() && c->out.empty()) c->gone = true;
    if (c->gone) Close(*c);
  }
  clients_.erase(std::remove_if(clients_.begin(), clients_.end(), [](const auto& c) { return c->fd < 0; }),
                 clients_.end());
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
