#pragma once
// The numbered user texts. Texts are code page 437, one byte a character.
#include <string>
#include <string_view>

#include "base/Version.h"

namespace talvor {

// The model name until the description file names one.
inline constexpr std::string_view kUnknownModel = "Uknown";

// What the composed entries are built from: the model name (messages 2 and 20)
// and the RIT/XIT offset (37 and 61).
struct MessageArgs {
  std::string_view name = kUnknownModel;
  std::string_view offset;
};

inline MessageArgs WithName(std::string_view name) { return MessageArgs{name, {}}; }
inline MessageArgs WithOffset(std::string_view offset) { return MessageArgs{kUnknownModel, offset}; }

// Text of message n; the fallback text for a number without an entry.
std::string MessageText(int n, const MessageArgs& args = {});

}  // namespace talvor
