#include "memory/ChannelNumber.h"

#include <algorithm>

namespace talvor {

std::optional<int> ChannelNumber(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = std::min(value * 10 + (c - '0'), kBeyondEveryChannel);
  }
  return negative ? -value : value;
}

}  // namespace talvor
