#pragma once
// The program's picture of the transceiver, in numbers. The answers it is
// learnt from are read by rig/Cat; how it is shown is the panel's matter.
#include <cstdint>
#include <optional>
#include <string>

namespace talvor {

struct RigStatus {
  int64_t frequency = 0;  // hertz, the IF answer's
  std::string offset;     // "+0.12"
  int64_t offsetHz = 0;   // the same offset in hertz: 120
  bool ritEnabled = false;
  bool xitEnabled = false;
  uint8_t channel = 0;
  bool transmitting = false;
  char mode = 0;
  char vfoFunction = 0;  // 'A', 'B', 'M' or ' '
  bool locked = false;
  bool scanning = false;
  bool split = false;
  // Hertz; nothing until read.
  std::optional<int64_t> vfoA;
  std::optional<int64_t> vfoB;
  std::optional<int64_t> memoryFreq;
  // The mode digit of each VFO as last seen in use or set; nothing until then.
  std::optional<char> vfoAMode;
  std::optional<char> vfoBMode;
  bool operator==(const RigStatus&) const = default;
};

}  // namespace talvor
