// line_floor: the simulator's own floor for the turnaround benchmark. A
// client that does nothing but the line: it opens the pseudo-terminal raw at
// the rig's settings and replays a sequence of commands, each as soon as the
// answer to the one before has ended, or, after a command without answer, as
// soon as that command's wire time has passed. What is left between an
// answer and the next command in the simulator's timing record is then the
// simulator's and the system's share alone.
//
//   line_floor DEVICE BAUD FRAMING < SEQUENCE
//
// SEQUENCE: one command a line, without ";", after "A " when the rig answers
// it and "N " when it does not. Exit code 0 when every answer came.
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "link/ByteRing.h"

namespace {

constexpr int64_t kAnswerTimeoutNs = 2'000'000'000;

int64_t NowNs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

timespec Timeout(int64_t ns) {
  if (ns < 0) ns = 0;
  return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

speed_t SpeedCode(int baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
  }
}

struct Command {
  bool answered;
  std::string text;  // with its ";"
};

// Waits in poll() for `fd` to report `events`, up to the deadline.
bool WaitFor(int fd, short events, int64_t deadlineNs) {
  for (;;) {
    pollfd p{fd, events, 0};
    const timespec t = Timeout(deadlineNs - NowNs());
    const int n = ::ppoll(&p, fd >= 0 ? 1 : 0, &t, nullptr);
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) return false;
  }
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      if (!WaitFor(fd, POLLOUT, NowNs() + kAnswerTimeoutNs)) return false;
    } else if (!(n < 0 && errno == EINTR)) {
      return false;
    }
  }
  return true;
}

// Reads until a ";" has come; false at the time-out.
bool ReadAnswer(int fd) {
  const int64_t deadline = NowNs() + kAnswerTimeoutNs;
  char buf[256];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      if (std::memchr(buf, ';', static_cast<std::size_t>(n)) != nullptr) return true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return false;
    if (!WaitFor(fd, POLLIN, deadline)) return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: line_floor DEVICE BAUD FRAMING < SEQUENCE\n");
    return 2;
  }
  const int baud = std::atoi(argv[2]);
  const std::string framing = argv[3];
  if (SpeedCode(baud) == B0 || (framing != "8N2" && framing != "8N1")) {
    std::fprintf(stderr, "line_floor: a speed of the family and 8N2 or 8N1\n");
    return 2;
  }
  const int64_t charNs = (framing == "8N2" ? 11 : 10) * int64_t{1'000'000'000} / baud;

  std::vector<Command> sequence;
  for (std::string line; std::getline(std::cin, line);) {
    if (line.size() < 2 || (line[0] != 'A' && line[0] != 'N') || line[1] != ' ') continue;
    sequence.push_back({line[0] == 'A', line.substr(2) + ";"});
  }

  const int fd = ::open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) {
    std::perror("tcgetattr");
    return 1;
  }
  ::cfmakeraw(&tio);
  tio.c_cflag &= ~(CSTOPB | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD | (framing == "8N2" ? CSTOPB : 0);
  ::cfsetispeed(&tio, SpeedCode(baud));
  ::cfsetospeed(&tio, SpeedCode(baud));
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
    std::perror("tcsetattr");
    return 1;
  }

  // The wait for a wire time ends when it ends, not up to 50 us later.
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  int missing = 0;
  for (const Command& c : sequence) {
    if (!WriteAll(fd, c.text)) {
      std::perror("line_floor: write");
      return 1;
    }
    const int64_t wireEnd = NowNs() + static_cast<int64_t>(c.text.size()) * charNs;
    if (c.answered) {
      if (!ReadAnswer(fd)) ++missing;
    } else {
      // Nothing to wait for but the last bit of the command, cut as TALVOR
      // cuts its waits so that the kernel's lateness does not count.
      for (int64_t now = NowNs(); now < wireEnd; now = NowNs())
        WaitFor(-1, 0, talvor::WireTime::WakeFor(wireEnd, now));
    }
  }
  ::close(fd);
  if (missing > 0) std::fprintf(stderr, "line_floor: %d answers did not come\n", missing);
  return missing == 0 ? 0 : 1;
}
