#pragma once
// Speed and character framing of the line to the transceiver. The family's
// own cable runs 4800 baud 8N2; newer rigs of the same command set often sit
// on a USB serial port at another speed, 8N1. The time-outs of the exchange do
// not depend on these; only the wire time of a character does.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvor {

enum class Framing : uint8_t { k8N2, k8N1 };

struct LineSettings {
  int baud = 4800;
  Framing framing = Framing::k8N2;

  // Start bit, 8 data bits and the stop bits.
  constexpr int BitsPerChar() const { return framing == Framing::k8N2 ? 11 : 10; }
  // Wire time of one character in whole nanoseconds.
  constexpr int64_t CharNs() const { return int64_t{BitsPerChar()} * 1'000'000'000 / baud; }
  // "4800 baud 8N2".
  std::string Text() const;
  bool operator==(const LineSettings&) const = default;
};

// The speeds a port may be set to, in rising order.
inline constexpr int kBauds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// One of the texts of kBauds exactly; nullopt for anything else.
std::optional<int> ParseBaud(std::string_view text);
// "8N2" or "8N1" in either case; nullopt for anything else.
std::optional<Framing> ParseFraming(std::string_view text);

// TALVOR_BAUD and TALVOR_FRAMING; a variable that is unset or empty keeps the
// default. For each value that is none of the allowed ones, `complaints` gets
// a line naming the variable and the values it takes, and the result is false.
bool LineSettingsFromEnv(LineSettings& line, std::vector<std::string>& complaints);

}  // namespace talvor
