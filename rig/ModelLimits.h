#pragma once
// Limits of the transceiver model, from the description file, and the ways in
// which the model's language differs from the family's, from its identity.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/Messages.h"

namespace talvor {

// How the VFO or the memory is chosen as the function in use.
enum class FunctionSelect : uint8_t {
  Together,  // "FN": receive and transmit on the same function
  Apart,     // "FR" and then "FT": the model keeps the two apart
};

// Past every channel index: no channel keeps transmit data.
inline constexpr int kNoSplitChannels = 256;
inline constexpr int kFirstSplitChannel = 90;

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

  // What the identity tells of the model (LearnIdentity sets them).
  FunctionSelect functionSelect = FunctionSelect::Together;
  // A memory transfer selects VFO A and leaves the front panel unlocked
  // ("FN0", "LK0") instead of locking it ("LK1").
  bool transferOnVfoA = false;
  // The narrow CW filter (mode 7) can be stored in a channel.
  bool narrowCw = false;
  // The first channel index that keeps transmit data of its own;
  // kNoSplitChannels on a model that keeps none (a receiver).
  int firstSplitChannel = kFirstSplitChannel;

  // Within the receive range, both edges included.
  bool Receives(int64_t hz) const;
  // Whether TX may key the transmitter to transmit on `hz`. Without split the
  // frequency must lie above MinTxFreq; with split the other side's frequency,
  // counted in whole kHz, may stand at MinTxFreq itself.
  bool Transmits(int64_t hz, bool split) const;
  // Channels in one bank, never 0.
  int ChannelsPerBank() const;
  // Makes memBanks and memCh describe banks the protocol can address: 1-9 banks
  // (no more than channels), at most 100 channels a bank, memCh the last one.
  void FitMemoryLayout();
  // idDigits, and the differences of the model it names.
  void LearnIdentity(std::string_view digits);
};

}  // namespace talvor
