// The floor under bench/stream.py: a rig server in TALVOR's place that does
// only what an F request needs with TALVOR's rule for its answer. "F <vfo>
// <hz>" becomes "FA<11 digits>;" on the line, and RPRT 0 goes back once the
// command's wire time (11 bits a character at 4800 baud) has passed since it
// was written; \dump_state gets "done", any other request "VFOA". The span of
// its stream on the line over the wire time is what the client, the loopback
// connection, the line and the wake-ups cost on this machine, without any
// work of TALVOR's.
//
//   serve_floor PORT TCPPORT    (its clients one after the other, until killed)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

constexpr int64_t kCharNs = 11LL * 1'000'000'000 / 4800;

int64_t NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

// The way TALVOR waits for a wire time (link/ByteRing.h, WireTime::WakeFor):
// a long wait ends well before the moment and a short one after it ends on
// time, since only the first wake-up of a sleeping processor is slow.
void SleepUntil(int64_t deadline) {
  for (int64_t left = deadline - NowNs(); left > 0; left = deadline - NowNs()) {
    const int64_t part = left > 600'000 ? left - left / 500 - 300'000 : left;
    const timespec wait{static_cast<time_t>(part / 1'000'000'000), static_cast<long>(part % 1'000'000'000)};
    ::ppoll(nullptr, 0, &wait, nullptr);
  }
}

std::string Reply(int line, const std::string& request) {
  if (request.rfind("F ", 0) == 0) {
    const std::size_t hz = request.rfind(' ');
    char command[32];
    const int n = std::snprintf(command, sizeof command, "FA%011lld;", std::atoll(request.c_str() + hz + 1));
    const int64_t written = NowNs();
    if (::write(line, command, static_cast<std::size_t>(n)) != n) return "RPRT -5\n";
    SleepUntil(written + n * kCharNs);
    return "RPRT 0\n";
  }
  return request == "\\dump_state" ? "done\n" : "VFOA\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: serve_floor PORT TCPPORT\n");
    return 2;
  }
  // TALVOR's own timer slack, so that its waits end when they are due.
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  const int line = ::open(argv[1], O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (line < 0) {
    std::perror(argv[1]);
    return 1;
  }
  termios t{};
  if (::tcgetattr(line, &t) == 0) {
    ::cfmakeraw(&t);
    ::tcsetattr(line, TCSANOW, &t);
  }
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(std::atoi(argv[2])));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 4) != 0) {
    std::perror("serve_floor: listen");
    return 1;
  }
  for (;;) {
    const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::string in;
    char chunk[4096];
    for (;;) {
      const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      in.append(chunk, static_cast<std::size_t>(n));
      for (std::size_t end; (end = in.find('\n')) != std::string::npos;) {
        const std::string reply = Reply(line, in.substr(0, end));
        in.erase(0, end + 1);
        if (::send(client, reply.data(), reply.size(), MSG_NOSIGNAL) < 0) break;
      }
    }
    ::close(client);
  }
}
