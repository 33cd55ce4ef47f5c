#include "sim/SimPort.h"

#include <time.h>

#include <algorithm>
#include <cerrno>

namespace talvor {

int64_t SimPort::Now() const {
  if (clock_ != nullptr) return clock_->NowNs();
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void SimPort::Send(std::string_view bytes, int64_t atNs) {
  if (bytes.empty() || vanished_ || released_) return;
  // One line: nothing overtakes what was sent before it.
  if (!inFlight_.empty()) atNs = std::max(atNs, inFlight_.back().atNs);
  if (!dribble_) {
    inFlight_.push_back({atNs, std::string(bytes)});
    return;
  }
  for (std::size_t at = 0; at < bytes.size(); at += sim::kDribblePiece) {
    inFlight_.push_back({atNs, std::string(bytes.substr(at, sim::kDribblePiece))});
    atNs += sim::kDribbleGapNs;
  }
}

void SimPort::Deliver(std::string_view bytes, int64_t afterNs) { Send(bytes, Now() + afterNs); }

void SimPort::Settle() {
  const int64_t now = Now();
  while (!inFlight_.empty() && inFlight_.front().atNs <= now) {
    for (char c : inFlight_.front().bytes) {
      // A full ring loses what comes on top, as the UART's would.
      if (rx_.size() < kRingSize) rx_.push_back(static_cast<uint8_t>(c));
    }
    inFlight_.pop_front();
  }
}

std::size_t SimPort::RxCount() {
  Settle();
  return rx_.size();
}

uint8_t SimPort::ReadByte() {
  Settle();
  if (rx_.empty()) return 0;
  const uint8_t b = rx_.front();
  rx_.pop_front();
  return b;
}

void SimPort::FlushRx() {
  Settle();
  rx_.clear();
}

void SimPort::WriteBlock(std::string_view bytes) {
  if (vanished_ || released_) return;
  std::string answer = core_.Feed(bytes);
  if (!answer.empty() && noise) answer.insert(0, noise());
  Send(answer, Now() + answerDelayNs_);
}

void SimPort::WaitIo(int64_t deadlineNs) {
  // Bytes already in the ring do not cut the wait short: callers wait here for
  // what is still to come, or for time itself to pass (the pause after a command).
  Settle();
  int64_t until = deadlineNs;
  if (!inFlight_.empty()) until = std::min(until, inFlight_.front().atNs);
  if (clock_ != nullptr) {
    clock_->AdvanceTo(until);
  } else if (until > Now()) {
    timespec ts{};
    ts.tv_sec = until / 1'000'000'000;
    ts.tv_nsec = until % 1'000'000'000;
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
  }
  Settle();
}

void SimPort::Release() {
  released_ = true;
  inFlight_.clear();
  rx_.clear();
}

}  // namespace talvor
