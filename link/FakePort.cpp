/*
 * Plays a serial line and the rig behind it on a simulated clock. WriteBlock queues bytes,
 * MoveWire carries them across at the wire's pace, and RigReceives collects them until ";" picks
 * an answer, which comes back into rx_ through timed events. Settle does whatever is due at the
 * present time, so the calls that count or flush bytes run it first; WaitIo moves the clock on to
 * the next event or the deadline.
 */
#include "link/FakePort.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace talvor {

void FakePort::Answer(const std::string& command, std::string bytes) {
  answers_[command] = {Piece{0, std::move(bytes)}};
}

void FakePort::Answer(const std::string& command, std::vector<Piece> pieces) {
  answers_[command] = std::move(pieces);
}

void FakePort::DefaultAnswer(std::string bytes) { defaultAnswer_ = {Piece{0, std::move(bytes)}}; }

void FakePort::Deliver(std::string bytes, int64_t afterNs) {
  Schedule(clock_.NowNs() + afterNs, [this, bytes = std::move(bytes)] { Arrive(bytes); });
}

void FakePort::At(int64_t atNs, std::function<void()> action) { Schedule(atNs, std::move(action)); }

void FakePort::HoldCts(bool held) {
  // The head byte starts its crossing only now; its old due time may have passed during the hold,
  // which would let queued bytes through at once.
  if (ctsHeld_ && !held) nextWireNs_ = clock_.NowNs() + wireNsPerChar_;
  ctsHeld_ = held;
  Settle();
}

void FakePort::Schedule(int64_t atNs, std::function<void()> action) {
  events_.push_back(Event{atNs, nextOrder_++, std::move(action)});
}

void FakePort::Arrive(std::string_view bytes) {
  for (char c : bytes) {
    if (rx_.size() < kRingSize) rx_.push_back(static_cast<uint8_t>(c));
  }
}

void FakePort::RigReceives(char c) {
  wire_.push_back(c);
  if (c != ';') {
    command_.push_back(c);
    return;
  }
  const int64_t at = clock_.NowNs();
  received_.push_back(Received{command_, at});
  const std::vector<Piece>* pieces = nullptr;
  std::vector<Piece> made;
  if (auto it = answers_.find(command_); it != answers_.end()) {
    pieces = &it->second;
  } else if (responder) {
    made = responder(command_);
    pieces = &made;
  } else if (defaultAnswer_) {
    pieces = &*defaultAnswer_;
  }
  command_.clear();
  if (!pieces) return;
  // Pauses add up: pieces with pauses of 5 and 10 ns arrive 5 and 15 ns after the ";".
  int64_t when = at;
  for (const Piece& piece : *pieces) {
    when += piece.pauseNs;
    Schedule(when, [this, bytes = piece.bytes] { Arrive(bytes); });
  }
}

std::optional<int64_t> FakePort::NextEvent() const {
  std::optional<int64_t> next;
  for (const Event& e : events_) {
    if (!next || e.atNs < *next) next = e.atNs;
  }
  // Without the wire's own due time WaitIo could jump past a byte's arrival, and the command would
  // be stamped too late.
  if (!tx_.empty() && !ctsHeld_ && wireNsPerChar_ > 0 && (!next || nextWireNs_ < *next)) {
    next = nextWireNs_;
  }
  return next;
}

void FakePort::MoveWire() {
  while (!tx_.empty() && !ctsHeld_ && !vanished_ && releases_ == 0 &&
         (wireNsPerChar_ == 0 || nextWireNs_ <= clock_.NowNs())) {
    const char c = static_cast<char>(tx_.front());
    tx_.pop_front();
    nextWireNs_ += wireNsPerChar_;
    RigReceives(c);
  }
}

void FakePort::Settle() {
  for (;;) {
    MoveWire();
    if (vanished_) return;
    auto due = std::min_element(events_.begin(), events_.end(), [](const Event& a, const Event& b) {
      return a.atNs != b.atNs ? a.atNs < b.atNs : a.order < b.order;
    });
    if (due == events_.end() || due->atNs > clock_.NowNs()) return;
    // Moved out and erased before it runs, since the action may schedule more events and so
    // invalidate the iterator.
    std::function<void()> action = std::move(due->action);
    events_.erase(due);
    action();
  }
}

std::size_t FakePort::RxCount() {
  Settle();
  return rx_.size();
}

uint8_t FakePort::ReadByte() {
  if (rx_.empty()) return 0;
  const uint8_t b = rx_.front();
  rx_.pop_front();
  return b;
}

void FakePort::FlushRx() {
  Settle();
  flushes_.push_back(clock_.NowNs());
  rx_.clear();
}

std::size_t FakePort::TxPending() {
  Settle();
  return tx_.size();
}

std::size_t FakePort::TxFree() {
  Settle();
  return kRingSize - tx_.size();
}

void FakePort::WriteBlock(std::string_view bytes) {
  if (releases_ > 0) return;  // the device is no longer ours
  // Only an idle line starts a new crossing time; bytes added behind others wait their turn.
  if (tx_.empty()) nextWireNs_ = clock_.NowNs() + wireNsPerChar_;
  for (char c : bytes) {
    if (tx_.size() < kRingSize) tx_.push_back(static_cast<uint8_t>(c));
  }
  Settle();
}

void FakePort::WaitIo(int64_t deadlineNs) {
  ++waitCount_;
  // The first wait at a given time counts as 0, so the 1001st in a row throws.
  waitsWithoutTime_ = clock_.NowNs() == lastWaitNs_ ? waitsWithoutTime_ + 1 : 0;
  lastWaitNs_ = clock_.NowNs();
  if (waitsWithoutTime_ >= kSpinLimit) {
    throw std::logic_error("FakePort: waiting in a loop while no time passes");
  }
  Settle();
  if (vanished_) return;
  int64_t until = deadlineNs;
  if (auto next = NextEvent(); next && *next < until) until = *next;
  clock_.AdvanceTo(until);
  Settle();
}

void FakePort::Release() {
  // Only the first call clears the queues; the raised count also stops MoveWire and WriteBlock.
  if (releases_++ > 0) return;
  // Scheduled answers and actions belong to a line that is no longer ours.
  tx_.clear();
  rx_.clear();
  events_.clear();
  command_.clear();
}

}  // namespace talvor
