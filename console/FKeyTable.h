#pragma once
// Command texts carried by F1-F10, alone and with Shift, Ctrl or Alt.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talvor {

inline constexpr std::size_t kMaxMacro = 47;

class FKeyTable {
 public:
  static constexpr int kGroups = 4;
  static bool IsFKey(uint8_t code);
  // The slot's text; nullopt when the code is no function key or the slot is empty.
  std::optional<std::string> GetMacro(uint8_t code) const;
  // group 0-3, key 1-10; the text is cut to 47 characters.
  bool StoreMacro(int group, int key, std::string_view text);
  static std::string_view GroupName(int group);
  static uint8_t FirstCode(int group);
  static uint8_t FKeyCode(int group, int key);
  const std::optional<std::string>& Slot(int group, int key) const { return slots_[group][key - 1]; }

 private:
  std::array<std::array<std::optional<std::string>, 10>, kGroups> slots_{};
};

}  // namespace talvor
