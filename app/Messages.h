#pragma once
// The numbered user texts. Texts are code page 437, one byte a character.
#include <cstdint>
#include <string>

namespace talvor {

inline constexpr const char* kVersion = "V1.47";

class MessageCatalogue {
 public:
  // The composed entries read these when asked (model name, RIT/XIT offset).
  const std::string* name = nullptr;
  const std::string* offset = nullptr;

  // Text of message n; the fallback text for a number without an entry.
  std::string Text(int n) const;
};

}  // namespace talvor
