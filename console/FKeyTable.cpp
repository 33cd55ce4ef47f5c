#include "console/FKeyTable.h"

namespace talvor {
namespace {

struct GroupInfo {
  std::string_view name;
  uint8_t firstCode;
};

// F1 of each group as the keyboard's second byte delivers it.
constexpr GroupInfo kGroupInfo[FKeyTable::kGroups] = {
    {"", 59}, {"Shift", 84}, {"Ctrl", 94}, {"Alt", 104}};

constexpr int kKeysPerGroup = 10;

// The group and key number 1-10 of a code; group -1 when it is no function key.
struct Place {
  int group = -1;
  int key = 0;
};

Place Locate(uint8_t code) {
  for (int g = 0; g < FKeyTable::kGroups; ++g) {
    int first = kGroupInfo[g].firstCode;
    if (code >= first && code < first + kKeysPerGroup) return {g, code - first + 1};
  }
  return {};
}

}  // namespace

bool FKeyTable::IsFKey(uint8_t code) { return Locate(code).group >= 0; }

std::optional<std::string> FKeyTable::GetMacro(uint8_t code) const {
  Place p = Locate(code);
  if (p.group < 0) return std::nullopt;
  return slots_[p.group][p.key - 1];
}

bool FKeyTable::StoreMacro(int group, int key, std::string_view text) {
  if (group < 0 || group >= kGroups || key < 1 || key > kKeysPerGroup) return false;
  slots_[group][key - 1] = std::string(text.substr(0, kMaxMacro));
  return true;
}

std::string_view FKeyTable::GroupName(int group) {
  if (group < 0 || group >= kGroups) return {};
  return kGroupInfo[group].name;
}

uint8_t FKeyTable::FirstCode(int group) {
  if (group < 0 || group >= kGroups) return 0;
  return kGroupInfo[group].firstCode;
}

uint8_t FKeyTable::FKeyCode(int group, int key) {
  return static_cast<uint8_t>(FirstCode(group) + key - 1);
}

}  // namespace talvor
