#pragma once
// Keys as the PC keyboard delivers them: an ordinary character, or a zero
// character followed by a scan code.
#include <cstdint>

namespace talvor {

struct Key {
  uint8_t ch = 0;    // code page 437 character; 0 for an extended key
  uint8_t scan = 0;  // scan code of an extended key
  bool Extended() const { return ch == 0; }
  bool operator==(const Key&) const = default;
  static constexpr Key Char(uint8_t c) { return Key{c, 0}; }
  static constexpr Key Ext(uint8_t s) { return Key{0, s}; }
};

namespace keys {
inline constexpr uint8_t kEnter = 13, kBackspace = 8, kEsc = 27, kCtrlC = 3, kCtrlR = 18,
                         kCtrlV = 22, kCtrlL = 12, kTab = 9;
// Scan codes.
inline constexpr uint8_t kF1 = 59, kShiftF1 = 84, kCtrlF1 = 94, kAltF1 = 104, kAltX = 45,
                         kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79,
                         kDown = 80, kPgDn = 81, kDel = 83;
}  // namespace keys

}  // namespace talvor
