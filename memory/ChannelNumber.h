#pragma once
// A channel number as MEMORY and a CSV's Location column give it.
#include <optional>
#include <string_view>

namespace talvor {

// A typed number past this reads as this: far beyond any channel index, so
// that it reaches the range message however many digits it has.
inline constexpr int kBeyondEveryChannel = 100000;

// A sign and digits, nothing else: read by its own rule rather than
// ParseNumber's, which would take "$10" as 16.
std::optional<int> ChannelNumber(std::string_view text);

}  // namespace talvor
