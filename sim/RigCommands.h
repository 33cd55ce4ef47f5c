#pragma once
// The rig's command set as data: one entry per two-letter command. Private to
// the simulator core.
#include <span>
#include <string>
#include <string_view>

namespace talvor::sim {

class RigCore;

struct CommandEntry {
  std::string_view name;
  // Acts on the parameters (the text after the two letters); returns the answer
  // with its ";", nothing for a setting, or "?;".
  std::string (*run)(RigCore& rig, std::string_view params);
};

std::span<const CommandEntry> CommandTable();

// 11 digits, leading zeros.
std::string FrequencyDigits(int64_t hz);

}  // namespace talvor::sim
