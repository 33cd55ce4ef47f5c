// The bytes a network link may bring, through an Exchange over a NetworkPort
// on one end of a socket pair; the other end is the far side, which writes the
// input's bytes and may close. The input is records:
//
//   op, then the bytes the far side writes first, up to "\n"
//   op bits 0-1  0: Query("IF"), 1: SendCommand("FA"), 2: ReceiveAnswer,
//                3: FlushRx
//      bit 2     ";" is added to the bytes
//      bit 3     the far side closes after writing them
//
// Time is a fake clock that each wait moves on by more than any time-out, so
// that a wait never sleeps: a wait sees what the socket holds at that moment.
// Whatever comes: no answer is longer than 255 characters, an answer never
// holds ";", FlushRx leaves nothing to read, a vanished peer is reported once
// by each exchange that fails on it and never while it is there (the last
// answer before a close is still an answer), and what reaches the far side is
// the commands, each closed by ";".
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "base/Clock.h"
#include "base/Poller.h"
#include "fuzz/FuzzSupport.h"
#include "link/Exchange.h"
#include "link/NetworkPort.h"

namespace {

using namespace talvor;
using fuzz::Shown;

std::string Drain(int fd) {
  std::string got;
  char buf[512];
  for (;;) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) return 0;
  int peer = fds[1];

  FakeClock clock;
  Poller poller(clock);
  poller.beforeWait = [&clock] { clock.Advance(10'000'000'000); };
  NetworkPort port(fds[0], "tcp:fuzz:4532", LineSettings{}, poller);
  Exchange link(port, clock);
  int reports = 0;
  link.onVanished = [&reports] { ++reports; };

  fuzz::Input in(data, size);
  std::string expectedOut;  // what the far side is to read, as far as it is open
  std::string got;
  int records = 0;
  while (!in.Empty() && records < 64) {
    ++records;
    const uint8_t op = in.Byte();
    std::string bytes(in.Until('\n'));
    if (op & 4) bytes += ';';
    if (peer >= 0 && !bytes.empty()) ::send(peer, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if ((op & 8) && peer >= 0) {
      got += Drain(peer);
      ::close(peer);
      peer = -1;
    }
    const std::string what = std::to_string(records) + " records, op " + std::to_string(op & 3);
    const bool goneBefore = port.Vanished();
    reports = 0;
    std::string answer = "old";
    switch (op & 3) {
      case 0:
        link.Query("IF", answer);
        break;
      case 1:
        link.SendCommand("FA");
        break;
      case 2:
        link.ReceiveAnswer(answer);
        break;
      default:
        port.FlushRx();
        FUZZ_CHECK(port.RxCount() == 0, what);
        continue;
    }
    if (answer != "old") {
      FUZZ_CHECK(answer.size() <= kMaxAnswer, what + ": " + std::to_string(answer.size()) + " characters");
      FUZZ_CHECK(answer.find(';') == std::string::npos, what + ": \"" + Shown(answer) + "\"");
      FUZZ_CHECK(!link.LinkFailed(), what);
    }
    FUZZ_CHECK(reports <= 1, what + ": reported " + std::to_string(reports) + " times");
    // A command to a peer already gone fails at once; a lone ReceiveAnswer
    // may still take what the ring held from before the close.
    if (reports == 1 || (goneBefore && (op & 3) != 2))
      FUZZ_CHECK(port.Vanished() && link.LinkFailed() && answer == "old",
                 what + ": answer \"" + Shown(answer) + "\" from a vanished peer");
    // The last answer before the close is still delivered; the exchange that
    // then finds the peer gone fails and says so.
    if (port.Vanished() && link.LinkFailed())
      FUZZ_CHECK(reports == 1, what + ": gone, reported " + std::to_string(reports) + " times");
    if (!port.Vanished()) FUZZ_CHECK(reports == 0, what + ": there, reported " + std::to_string(reports) + " times");
    if (!goneBefore && (op & 3) != 2 && !(link.LinkFailed() && port.Vanished()))
      expectedOut += (op & 3) == 0 ? "IF;" : "FA;";
    if (peer >= 0) got += Drain(peer);
  }
  // Each command reached the far side whole, in order; one sent as the peer
  // went may or may not have got there, but nothing else did.
  for (std::size_t at = 0; at < got.size(); at += 3) {
    const std::string command = got.substr(at, 3);
    FUZZ_CHECK(command == "IF;" || command == "FA;", "the far side read \"" + Shown(got) + "\"");
  }
  FUZZ_CHECK(got.size() >= expectedOut.size() && got.substr(0, expectedOut.size()) == expectedOut,
             "the far side read \"" + Shown(got) + "\", sent \"" + Shown(expectedOut) + "\"");
  port.Release();
  if (peer >= 0) ::close(peer);
  return 0;
}
