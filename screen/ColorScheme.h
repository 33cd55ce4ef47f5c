/*
 * Holds one colour number per screen element, starting from a table of defaults. The enum, the
 * table and the stored colours share one order, so an enumerator's value is also its position in
 * both arrays. Drawing code can look a colour up by element, while code that walks or edits the
 * scheme goes by position and name.
 */
#pragma once
// The 36 named screen elements and their colour numbers (0-15).
#include <array>
#include <cstdint>
#include <string_view>

namespace talvor {

// Values run from 0 without gaps; a new element needs its row at the same place in kElements.
enum class Element : uint8_t {
  NormText, NormBack, Warn, InfoBack, Clock, FreqScale, Bar1Mhz, BarHalfMhz, VFOInActive,
  VFOActive, RitScale, RitBar, RitOff, RitOn, RitInactive, RitActive, AMFM, NotAMFM, MemChanel,
  ScanInactive, ScanActive, SpliInActive, SpliActive, RX, TX, Stationinfo, HelpBack, HelpBorder,
  HelpText, HelpBarBack, HelpBarText, DirpickBack, DirpickBorder, DirpickText, DirpickBarBack,
  DirpickBarText
};

inline constexpr int kElementCount = 36;

struct ElementInfo {
  std::string_view name;
  uint8_t defaultColor;
};

// Extra rows fail to compile, but missing ones silently become an empty name with colour 0.
inline constexpr std::array<ElementInfo, kElementCount> kElements{{
    {"NormText", 7},      {"NormBack", 0},       {"Warn", 4},          {"InfoBack", 1},
    {"Clock", 12},        {"FreqScale", 2},      {"Bar1Mhz", 14},      {"BarHalfMhz", 14},
    {"VFOInActive", 3},   {"VFOActive", 11},     {"RitScale", 2},      {"RitBar", 13},
    {"RitOff", 2},        {"RitOn", 4},          {"RitInactive", 6},   {"RitActive", 14},
    {"AMFM", 14},         {"NotAMFM", 2},        {"MemChanel", 3},     {"ScanInactive", 5},
    {"ScanActive", 14},   {"SpliInActive", 5},   {"SpliActive", 14},   {"RX", 2},
    {"TX", 4},            {"Stationinfo", 5},    {"HelpBack", 3},      {"HelpBorder", 0},
    {"HelpText", 0},      {"HelpBarBack", 1},    {"HelpBarText", 14},  {"DirpickBack", 7},
    {"DirpickBorder", 0}, {"DirpickText", 0},    {"DirpickBarBack", 1}, {"DirpickBarText", 15},
}};

class ColorScheme {
 public:
  ColorScheme() { Reset(); }
  void Reset() {
    for (int i = 0; i < kElementCount; ++i) colors_[i] = kElements[i].defaultColor;
  }
  uint8_t operator[](Element e) const { return colors_[static_cast<int>(e)]; }
  // By position 0-35 (table order).
  uint8_t At(int index) const { return colors_[index]; }
  // Keeps the low four bits, so 17 is stored as 1; index is not checked and must be 0-35.
  void Set(int index, uint8_t color) { colors_[index] = color & 0x0F; }
  static std::string_view Name(int index) { return kElements[index].name; }

 private:
  std::array<uint8_t, kElementCount> colors_{};
};

}  // namespace talvor
