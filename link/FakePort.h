#pragma once
// An in-process port for tests, on a FakeClock: a scripted transceiver behind it
// answers commands (whole, in pieces with pauses, or not at all), can hold CTS off
// and can vanish. Time only moves inside WaitIo, which jumps the clock to the next
// scripted event or the deadline, so a two-second time-out runs in microseconds.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Clock.h"
#include "link/SerialPort.h"

namespace talvor {

class FakePort final : public SerialPort {
 public:
  // One part of an answer: `pauseNs` after the previous part (or after the
  // command's ";" for the first part) the bytes arrive.
  struct Piece {
    int64_t pauseNs = 0;
    std::string bytes;
  };
  // A command the transceiver received: the text before ";" and the clock time
  // at which its ";" arrived.
  struct Received {
    std::string text;
    int64_t atNs = 0;
  };

  explicit FakePort(FakeClock& clock) : clock_(clock) {}

  // The answer to a command (matched on the whole text before ";"); used every
  // time the command comes. An empty list of pieces makes that command silent.
  void Answer(const std::string& command, std::string bytes);
  void Answer(const std::string& command, std::vector<Piece> pieces);
  // The answer to every command without one of its own; unset means silence.
  void DefaultAnswer(std::string bytes);
  void Silence() { defaultAnswer_.reset(); }
  // The answer to every command without one of its own, made when the command
  // arrives (a fuzz target plays its input this way); asked before the default.
  std::function<std::vector<Piece>(const std::string& command)> responder;

  // Bytes that arrive `afterNs` from now, whatever was sent.
  void Deliver(std::string bytes, int64_t afterNs = 0);
  // Runs `action` when the clock reaches `atNs` (inside WaitIo or any call after).
  void At(int64_t atNs, std::function<void()> action);

  // CTS off: written bytes stay pending until it comes on again.
  void HoldCts(bool held);
  // The device goes away: Vanished() from now on, and nothing moves any more.
  void Vanish() { vanished_ = true; }
  // Wire time per character; 0 (the default) delivers at once.
  void SetWireNsPerChar(int64_t ns) { wireNsPerChar_ = ns; }

  const std::vector<Received>& received() const { return received_; }
  // Every byte the transceiver received, in order.
  const std::string& wire() const { return wire_; }
  // Clock times of the FlushRx calls.
  const std::vector<int64_t>& flushes() const { return flushes_; }
  int waitCount() const { return waitCount_; }
  // Release() calls so far; the first one discards what was pending.
  int releases() const { return releases_; }
  // WaitIo calls in a row at one clock time before it throws std::logic_error:
  // a caller that keeps waiting while no time passes is spinning.
  static constexpr int kSpinLimit = 1000;

  // SerialPort
  std::size_t RxCount() override;
  uint8_t ReadByte() override;
  void FlushRx() override;
  std::size_t TxPending() override;
  std::size_t TxFree() override;
  void WriteBlock(std::string_view bytes) override;
  void WaitIo(int64_t deadlineNs) override;
  bool Vanished() const override { return vanished_; }
  void Release() override;

 private:
  struct Event {
    int64_t atNs;
    uint64_t order;  // keeps events of the same moment in the order they were made
    std::function<void()> action;
  };

  // Runs everything that is due at the clock's present time.
  void Settle();
  // The clock time of the next thing that will happen by itself.
  std::optional<int64_t> NextEvent() const;
  void Schedule(int64_t atNs, std::function<void()> action);
  void Arrive(std::string_view bytes);
  void RigReceives(char c);
  void MoveWire();

  FakeClock& clock_;
  std::map<std::string, std::vector<Piece>> answers_;
  std::optional<std::vector<Piece>> defaultAnswer_;
  std::vector<Event> events_;
  uint64_t nextOrder_ = 0;
  std::deque<uint8_t> rx_;
  std::deque<uint8_t> tx_;
  bool ctsHeld_ = false;
  bool vanished_ = false;
  int64_t wireNsPerChar_ = 0;
  int64_t nextWireNs_ = 0;  // when the byte at the head of tx_ has crossed the wire
  std::string command_;     // what the transceiver has of the current command
  std::vector<Received> received_;
  std::string wire_;
  std::vector<int64_t> flushes_;
  int waitCount_ = 0;
  int releases_ = 0;
  int64_t lastWaitNs_ = -1;
  int waitsWithoutTime_ = 0;
};

}  // namespace talvor
