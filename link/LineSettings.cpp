/*
 * Converts line speed and framing between text and values; the parsers answer nullopt for bad
 * text, which the environment reader turns into a complaint.
 */
#include "link/LineSettings.h"

#include <strings.h>

#include <cstdlib>

namespace talvor {

std::string LineSettings::Text() const {
  return std::to_string(baud) + " baud " + (framing == Framing::k8N2 ? "8N2" : "8N1");
}

std::optional<int> ParseBaud(std::string_view text) {
  // The match is on the exact decimal text, so "09600" or "9600 " is refused.
  for (int baud : kBauds)
    if (text == std::to_string(baud)) return baud;
  return std::nullopt;
}

std::optional<Framing> ParseFraming(std::string_view text) {
  if (text.size() != 3) return std::nullopt;
  // strcasecmp needs a terminating NUL, which a string_view does not promise.
  const std::string t(text);
  if (::strcasecmp(t.c_str(), "8N2") == 0) return Framing::k8N2;
  if (::strcasecmp(t.c_str(), "8N1") == 0) return Framing::k8N1;
  return std::nullopt;
}

bool LineSettingsFromEnv(LineSettings& line, std::vector<std::string>& complaints) {
  // A refused value leaves its field untouched and the second variable is still checked, so one
  // call can add two complaints.
  bool ok = true;
  if (const char* value = std::getenv("TALVOR_BAUD"); value && *value) {
    if (const auto baud = ParseBaud(value)) {
      line.baud = *baud;
    } else {
      complaints.push_back(
          " TALVOR_BAUD must be 1200, 2400, 4800, 9600, 19200, 38400, 57600 or 115200");
      ok = false;
    }
  }
  if (const char* value = std::getenv("TALVOR_FRAMING"); value && *value) {
    if (const auto framing = ParseFraming(value)) {
      line.framing = *framing;
    } else {
      complaints.push_back(" TALVOR_FRAMING must be 8N2 or 8N1");
      ok = false;
    }
  }
  return ok;
}

}  // namespace talvor
