#pragma once
// What the ports share: the two rings of 1024 bytes between the program and the
// line, and the wire time of what has been handed to the line.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "link/SerialPort.h"

namespace talvor {

class ByteRing {
 public:
  std::size_t Count() const { return count_; }
  std::size_t Free() const { return kRingSize - count_; }
  // False, and the byte dropped, when the ring is full.
  bool Push(uint8_t b) {
    if (count_ == kRingSize) return false;
    bytes_[(head_ + count_) % kRingSize] = b;
    ++count_;
    return true;
  }
  // The oldest byte; 0 when the ring is empty.
  uint8_t Pop() {
    if (count_ == 0) return 0;
    const uint8_t b = bytes_[head_];
    head_ = (head_ + 1) % kRingSize;
    --count_;
    return b;
  }
  // The oldest bytes that stand in one piece, for one write.
  std::span<const uint8_t> Front() const {
    return {&bytes_[head_], std::min(count_, kRingSize - head_)};
  }
  // The first `n` of Front() have gone out.
  void Drop(std::size_t n) {
    n = std::min(n, count_);
    head_ = (head_ + n) % kRingSize;
    count_ -= n;
  }
  void Clear() { count_ = 0; }

 private:
  std::array<uint8_t, kRingSize> bytes_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

// When the last byte handed to the line has crossed the wire.
class WireTime {
 public:
  explicit WireTime(int64_t charNs) : charNs_(charNs) {}
  // `n` characters handed to the line at `now`.
  void Sent(int64_t n, int64_t now) { endNs_ = std::max(endNs_, now) + n * charNs_; }
  // Characters whose wire time has not yet passed.
  std::size_t Floor(int64_t now) const {
    if (endNs_ <= now) return 0;
    return static_cast<std::size_t>((endNs_ - now + charNs_ - 1) / charNs_);
  }
  int64_t EndNs() const { return endNs_; }
  int64_t CharNs() const { return charNs_; }

  // When a wait for the moment `targetNs` should end, from `nowNs`. The
  // kernel lets a timed wait of d end up to d/1000 late, and the wake-up
  // itself may take a hundred microseconds or more on a busy or virtual
  // machine; after a long command at 4800 baud that is a good part of a
  // character. So a wait of more than twice kMarginNs is cut to end well
  // before the target (twice the kernel's d/1000 and kMarginNs), and the
  // short wait after it, whose lateness is only the wake-up's, ends on time.
  static constexpr int64_t kMarginNs = 300'000;
  static constexpr int64_t WakeFor(int64_t targetNs, int64_t nowNs) {
    const int64_t left = targetNs - nowNs;
    if (left <= 2 * kMarginNs) return targetNs;
    return targetNs - left / 500 - kMarginNs;
  }

 private:
  int64_t charNs_;
  int64_t endNs_ = 0;
};

}  // namespace talvor
