// The floor under bench/keys.py's key to wire: a program in TALVOR's place
// that does nothing but the least a key needs. Every read of its terminal
// (standard input, in raw mode) that brings bytes is followed at once by
// "IF;" to the rig's line; what the rig answers is read and dropped. The time
// from a key to the rig hearing "IF" is then what the terminal, the line and
// two wake-ups cost on this machine, without any work of TALVOR's.
//
//   pty_relay PORT    (ends when its terminal or the line goes away)
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

namespace {

void Raw(int fd) {
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return;
  ::cfmakeraw(&t);
  ::tcsetattr(fd, TCSANOW, &t);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pty_relay PORT\n");
    return 2;
  }
  const int line = ::open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (line < 0) {
    std::perror(argv[1]);
    return 1;
  }
  Raw(line);
  Raw(STDIN_FILENO);
  char buffer[256];
  for (;;) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {line, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) return 0;
      if (::write(line, "IF;", 3) != 3) return 1;
    }
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      if (::read(line, buffer, sizeof buffer) == 0) return 0;
    }
  }
}
