#pragma once
// Limits of the transceiver model and the ways in which the model's language
// differs from the family's, both from the description file; a block that does
// not name the differences gets the ones its identity had before they could be
// named (LearnIdentity).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/Messages.h"
#include "rig/Cat.h"

namespace talvor {

// How the VFO or the memory is chosen as the function in use.
enum class FunctionSelect : uint8_t {
  Together,  // "FN": receive and transmit on the same function
  Apart,     // "FR" and then "FT": the model keeps the two apart
};

// How split (receive on one VFO, transmit on the other) is switched.
enum class SplitControl : uint8_t {
  Sp,    // "SP1" / "SP0"
  Apart, // "FR" for the receive VFO, "FT" for the transmit one
  None,  // the model has no split TALVOR can switch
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

  // How the model's language differs from the family's: the keywords VFOSELECT,
  // SPLIT, TRANSFER, NARROWCW, SPLITFROM, MEMLAYOUT and MODENAMES, and without
  // them what LearnIdentity gives for the identity.
  FunctionSelect functionSelect = FunctionSelect::Together;
  SplitControl splitControl = SplitControl::Sp;
  // A memory transfer selects VFO A and leaves the front panel unlocked
  // ("FN0", "LK0") instead of locking it ("LK1").
  bool transferOnVfoA = false;
  // The narrow CW filter (mode 7) can be stored in a channel.
  bool narrowCw = false;
  // The first channel index that keeps transmit data of its own;
  // kNoSplitChannels on a model that keeps none (a receiver).
  int firstSplitChannel = kFirstSplitChannel;
  // The layout of MR and MW, and with it how channels are numbered.
  cat::MemoryLayout memoryLayout = cat::MemoryLayout::Family;
  // The name of each mode digit 0-9, three characters; an empty one is a digit
  // the model does not have.
  std::array<std::string, 10> modeNames{"   ", "LSB", "USB", "CW ", "FM ", "AM ", "FSK", "CWN", "", ""};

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
  // Whether the panel reads the frequency of the channel in use (MR) while the
  // rig is on `function` ('A', 'B', 'M'): always in the family's layout, in
  // the later one only in memory mode (kits that answer as a later rig have
  // no memory and would let the read run into its time-out), never without one.
  bool PanelReadsMemory(char function) const;
  // How memory channels are numbered and read.
  cat::MemoryFormat Memory() const { return {memoryLayout, ChannelsPerBank()}; }
  // idDigits, and the differences of the model it names as they were before
  // the description file could name them.
  void LearnIdentity(std::string_view digits);
};

}  // namespace talvor
