#include "rig/ModelLimits.h"

#include <algorithm>

namespace talvor {

namespace {
constexpr int kMaxBanks = 9;            // one bank digit in the channel text
constexpr int kMaxChannelsPerBank = 100;  // two channel digits

// The models that keep receive and transmit function apart, and have the
// narrow CW filter.
bool FunctionsApart(std::string_view digits) { return digits == "008" || digits == "009"; }
// The model whose memory transfer runs on VFO A with the panel unlocked.
bool TransfersOnVfoA(std::string_view digits) { return digits == "003"; }
// The receiver: its channels hold what it listens to, and nothing to transmit.
bool KeepsNoTransmitData(std::string_view digits) { return digits == "005"; }
}  // namespace

bool RigSpec::Receives(int64_t hz) const {
  return hz >= int64_t{minRxFreq} * 1000 && hz <= int64_t{maxRxFreq} * 1000;
}

bool RigSpec::Transmits(int64_t hz, bool split) const {
  return split ? hz / 1000 >= minTxFreq : hz > int64_t{minTxFreq} * 1000;
}

int RigSpec::ChannelsPerBank() const {
  const int banks = std::max<int>(memBanks, 1);
  return std::clamp((memCh + 1) / banks, 1, kMaxChannelsPerBank);
}

void RigSpec::FitMemoryLayout() {
  const int channels = memCh + 1;  // 1-256
  const int banks = std::clamp<int>(memBanks, 1, std::min(kMaxBanks, channels));
  const int perBank = std::min(channels / banks, kMaxChannelsPerBank);
  memBanks = static_cast<uint8_t>(banks);
  memCh = static_cast<uint8_t>(perBank * banks - 1);
}

bool RigSpec::PanelReadsMemory(char function) const {
  switch (memoryLayout) {
    case cat::MemoryLayout::Family: return true;
    case cat::MemoryLayout::Later: return function == 'M';
    case cat::MemoryLayout::None: return false;
  }
  return false;
}

void RigSpec::LearnIdentity(std::string_view digits) {
  idDigits = std::string(digits);
  functionSelect = FunctionsApart(digits) ? FunctionSelect::Apart : FunctionSelect::Together;
  narrowCw = FunctionsApart(digits);
  transferOnVfoA = TransfersOnVfoA(digits);
  firstSplitChannel = KeepsNoTransmitData(digits) ? kNoSplitChannels : kFirstSplitChannel;
  // What every model of the family has: split by SP, the 23-character memory
  // layout and the family's mode names.
  const RigSpec family;
  splitControl = family.splitControl;
  memoryLayout = family.memoryLayout;
  modeNames = family.modeNames;
}

}  // namespace talvor
