#include "memory/MemoryFile.h"

#include "rig/Modes.h"

namespace talvor {

std::string MemoryDataLine(const MrAnswer& mr) {
  const std::string& hz = mr.hzText;  // 11 digits: GHz down to Hz
  // kHz without leading zeros, but never fewer than the two digits of tens and
  // units of kHz.
  std::size_t first = 6;
  for (std::size_t i = 0; i < 6; ++i) {
    if (hz[i] != '0') {
      first = i;
      break;
    }
  }
  std::string text = hz.substr(first, 8 - first);
  // Hundreds and tens of Hz; the unit of the Hz is not written.
  if (hz[8] != '0' || hz[9] != '0') {
    text += ',';
    text += hz[8];
    if (hz[9] != '0') text += hz[9];
  }
  return text + '\t' + std::string(ModeName(mr.mode)) + '\t';
}

bool EmptyForPut(const MrAnswer& mr) {
  return mr.hzText.find_first_not_of('0') == std::string::npos && mr.mode == '0' &&
         !mr.extra.empty() && mr.extra[0] == '0';
}

}  // namespace talvor
