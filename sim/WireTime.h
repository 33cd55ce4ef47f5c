#pragma once
// Character slots of one direction of a serial line, by default the family's
// 4800-baud 8N2. A character is then 11 bits, 11/4800 s = 2 291 666 2/3 ns;
// counting in thirds of a nanosecond makes that a whole number, so that slot
// after slot adds no rounding at all.
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace talvor::sim {

inline constexpr int64_t kThirdsPerNs = 3;
inline constexpr int64_t kCharThirds = 6'875'000;  // 11 / 4800 s

inline constexpr int64_t NsToThirds(int64_t ns) { return ns * kThirdsPerNs; }
// The first whole nanosecond at or after the instant.
inline constexpr int64_t ThirdsToNs(int64_t thirds) {
  return (thirds + kThirdsPerNs - 1) / kThirdsPerNs;
}

// A dribbling rig sends its answers in pieces of this size, this far apart.
inline constexpr std::size_t kDribblePiece = 3;
inline constexpr int64_t kDribbleGapNs = 40'000'000;

// A character of `bits` bits at `baud`, in thirds of a nanosecond: exact up to
// 38400 baud; at 57600 and 115200 it is rounded up by less than a third.
inline constexpr int64_t CharThirds(int64_t baud, int64_t bits) {
  return (bits * 1'000'000'000 * kThirdsPerNs + baud - 1) / baud;
}

class WireLine {
 public:
  explicit WireLine(int64_t charThirds = kCharThirds) : charThirds_(charThirds) {}
  // The end of the slot of a character that is ready to go at `readyThirds`:
  // it starts when the line is free and the character is there.
  int64_t NextSlotEnd(int64_t readyThirds) {
    lastEnd_ = std::max(lastEnd_, readyThirds) + charThirds_;
    return lastEnd_;
  }
  int64_t lastEnd() const { return lastEnd_; }

 private:
  int64_t charThirds_;
  int64_t lastEnd_ = 0;
};

}  // namespace talvor::sim
