#include "memory/MemoryFile.h"

#include "rig/Modes.h"

namespace talvor {

namespace {

// `value` in at least `width` digits, leading zeros filled in.
std::string Digits(int64_t value, std::size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

}  // namespace

std::string MemoryDataLine(const cat::MrAnswer& mr) {
  // kHz without leading zeros, but never fewer than the two digits of tens and
  // units of kHz.
  std::string text = Digits(mr.hz / 1000, 2);
  // Hundreds and tens of Hz; the unit of the Hz is not written.
  const int64_t hundreds = mr.hz / 100 % 10, tens = mr.hz / 10 % 10;
  if (hundreds != 0 || tens != 0) {
    text += ',' + std::to_string(hundreds);
    if (tens != 0) text += std::to_string(tens);
  }
  return text + '\t' + std::string(ModeName(mr.mode)) + '\t';
}

bool EmptyForPut(const cat::MrAnswer& mr) { return mr.hz == 0 && mr.mode == '0' && mr.firstExtra == '0'; }

std::string ShownFrequency(int64_t hz) {
  return Digits(hz / 1'000'000 % 100, 2) + "." + Digits(hz / 1000 % 1000, 3) + "." + Digits(hz / 10 % 100, 2);
}

}  // namespace talvor
