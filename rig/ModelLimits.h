#pragma once
// Limits of the transceiver model, from the description file.
#include <cstdint>
#include <string>

#include "base/Messages.h"

namespace talvor {

struct RigSpec {
  std::string name{kUnknownModel};  // at most 6 characters
  int32_t minRxFreq = 30;       // kHz
  int32_t maxRxFreq = 9999999;  // kHz
  int32_t minTxFreq = 0;        // kHz
  uint8_t memCh = 99;           // highest channel index
  uint8_t memBanks = 1;
  uint8_t maxModes = 6;
  std::string idDigits;  // three characters of the identity answer
  uint16_t delay = 0;    // ms after each command

  // Channels in one bank, never 0.
  int ChannelsPerBank() const;
  // Makes memBanks and memCh describe banks the protocol can address: 1-9 banks
  // (no more than channels), at most 100 channels a bank, memCh the last one.
  void FitMemoryLayout();
};

}  // namespace talvor
