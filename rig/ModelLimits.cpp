#include "rig/ModelLimits.h"

#include <algorithm>

namespace talvor {

namespace {
constexpr int kMaxBanks = 9;            // one bank digit in the channel text
constexpr int kMaxChannelsPerBank = 100;  // two channel digits
}  // namespace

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

}  // namespace talvor
