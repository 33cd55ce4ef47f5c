#pragma once
// The program's picture of the transceiver and the decoders of its answers.
// Each answer layout is read here, once; everything else reads the records.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rig/ModelLimits.h"

namespace talvor {

// A frequency as four digit groups (2, 3, 3, 3 characters) cut from the 11-digit
// hertz text, leading zeros blanked, and the same frequency as a number. Never
// filled: four empty groups and 0 Hz.
struct FreqText {
  std::array<std::string, 4> groups;
  int64_t hz = 0;  // the groups read as one number; 0 when they do not read
  bool operator==(const FreqText&) const = default;
  bool Empty() const { return groups[0].empty(); }
};

// Cuts characters 3-13 of `text` (a two-letter command and 11 digits).
FreqText FormatFreqText(std::string_view text);
// The frequency of a 13-character FA or FB answer; nullopt for any other length.
std::optional<FreqText> DecodeFrequencyAnswer(std::string_view answer);

struct RigStatus {
  FreqText frequency;
  std::string offset;    // "+0.12"
  int64_t offsetHz = 0;  // the same offset in hertz: 120
  bool ritEnabled = false;
  bool xitEnabled = false;
  uint8_t channel = 0;
  bool transmitting = false;
  char mode = 0;
  char vfoFunction = 0;  // 'A', 'B', 'M' or ' '
  bool locked = false;
  bool scanning = false;
  bool split = false;
  FreqText vfoA;
  FreqText vfoB;
  FreqText memoryFreq;
  bool operator==(const RigStatus&) const = default;
};

// The fields of a 37-character IF answer; nullopt for any other length.
struct IfAnswer {
  FreqText frequency;
  std::string offset;
  int64_t offsetHz;  // 0 when the offset does not read as a number
  bool ritEnabled, xitEnabled;
  std::string channelText;  // 3 characters
  bool transmitting;
  char mode;
  char vfoFunction;
  bool scanning, split;
};
std::optional<IfAnswer> DecodeIf(std::string_view answer);

// A 23-character MR answer (memory read).
struct MrAnswer {
  char dataKind;            // '0' receive data, '1' transmit data
  std::string channelText;  // 3 characters
  std::string hzText;       // 11 digits as received
  FreqText frequency;       // hzText as four digit groups and in hertz
  char mode;                // '0' empty channel
  std::string extra;        // positions 19-23
  std::string raw;          // the whole answer
  bool Empty() const { return mode == '0'; }
  std::string ShownFrequency() const;  // "07.050.00"
};
std::optional<MrAnswer> DecodeMr(std::string_view answer);
// Whether `mr` is the record that "MR" + `half` + ChannelText(index) asked
// for: that half of that channel, with a frequency of digits only. A rig
// without banks names its channels with the bank digit "0" or a blank.
bool ReadsChannel(const MrAnswer& mr, char half, int index, const RigSpec& limits);

// The model digits of an identity answer ("ID004" gives "004"; fewer when short).
std::string IdentityDigits(std::string_view idAnswer);

// Channel text (bank digit + two digits) <-> channel index.
uint8_t ChannelIndex(std::string_view text, const RigSpec& limits);
std::string ChannelText(int index, const RigSpec& limits);

}  // namespace talvor
