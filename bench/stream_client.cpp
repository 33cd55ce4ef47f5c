// The client of bench/stream.py: one TCP connection (TCP_NODELAY) to a rigctld
// protocol server on 127.0.0.1, the request lines from standard input sent one
// at a time, each once the one-line reply to the one before it has come.
//
// Out, one line per request once all are answered: the monotonic nanoseconds
// before its send(), after the recv() that completed its reply, and the reply.
// Nothing but the two calls happens between a reply and the next request, so
// that the client adds as little as it can to the time between them.
//
//   stream_client PORT < requests
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

namespace {

int64_t NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

bool SendAll(int fd, const std::string& text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: stream_client PORT < requests\n");
    return 2;
  }
  std::vector<std::string> requests;
  for (std::string line; std::getline(std::cin, line);) requests.push_back(line + "\n");

  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(std::atoi(argv[1])));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::perror("stream_client: connect");
    return 1;
  }
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

  struct Times {
    int64_t sent, answered;
    std::string reply;
  };
  std::vector<Times> times(requests.size());
  std::string buffer;
  char chunk[4096];
  for (std::size_t i = 0; i < requests.size(); ++i) {
    times[i].sent = NowNs();
    if (!SendAll(fd, requests[i])) {
      std::perror("stream_client: send");
      return 1;
    }
    std::size_t end;
    while ((end = buffer.find('\n')) == std::string::npos) {
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        std::fprintf(stderr, "stream_client: the server closed the connection\n");
        return 1;
      }
      buffer.append(chunk, static_cast<std::size_t>(n));
    }
    times[i].answered = NowNs();
    times[i].reply = buffer.substr(0, end);
    buffer.erase(0, end + 1);
  }
  ::close(fd);
  for (const Times& t : times) std::printf("%lld %lld %s\n", static_cast<long long>(t.sent),
                                           static_cast<long long>(t.answered), t.reply.c_str());
  return 0;
}
