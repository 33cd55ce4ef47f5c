#include "sim/RigModel.h"

#include <cstdio>

namespace talvor::sim {
namespace {

constexpr int64_t kKHz = 1'000;
constexpr int64_t kMHz = 1'000'000;

constexpr FrequencyRange kHf{100 * kKHz, 30 * kMHz};
constexpr FrequencyRange kHfFrom500{500 * kKHz, 30 * kMHz};
constexpr FrequencyRange kSixMetres{50 * kMHz, 54 * kMHz};

// The HF rigs with 100 channels keep transmit data in channels 90 to 99, the
// smaller memories have none. The VHF and UHF rigs have no AM and no FSK. None of
// the family numbers its channels in banks; RigModel can, for tests of clients
// that must handle banks.
const RigModel kModels[] = {
    {.id = "001", .name = "TS-940S", .channels = 40, .splitFrom = 40,
     .rx = {FrequencyRange{150 * kKHz, 30 * kMHz}}},
    {.id = "002", .name = "TS-811", .channels = 40, .splitFrom = 40, .maxMode = '4',
     .rx = {FrequencyRange{430 * kMHz, 450 * kMHz}}, .stepHz = 100,
     .powerOnHz = {432'200'000, 438'500'000}, .powerOnMode = {'2', '4'}},
    {.id = "003", .name = "TS-711", .channels = 40, .splitFrom = 40, .maxMode = '4',
     .rx = {FrequencyRange{144 * kMHz, 148 * kMHz}}, .stepHz = 100,
     .powerOnHz = {144'300'000, 145'500'000}, .powerOnMode = {'2', '4'}},
    {.id = "004", .name = "TS-440S", .splitFrom = 90, .rx = {kHf}},
    {.id = "005", .name = "R-5000", .rx = {kHf, FrequencyRange{108 * kMHz, 174 * kMHz}},
     .transmitter = false},
    {.id = "006", .name = "TS-680S", .channels = 31, .splitFrom = 31, .maxMode = '5',
     .rx = {kHfFrom500, kSixMetres}},
    {.id = "007", .name = "TS-790", .channels = 59, .splitFrom = 59, .maxMode = '4',
     .rx = {FrequencyRange{144 * kMHz, 148 * kMHz}, FrequencyRange{430 * kMHz, 450 * kMHz},
            FrequencyRange{1240 * kMHz, 1300 * kMHz}},
     .stepHz = 100, .powerOnHz = {144'300'000, 432'200'000}, .powerOnMode = {'2', '2'}},
    {.id = "008", .name = "TS-950S", .splitFrom = 90, .maxMode = '7', .rx = {kHf},
     .splitFunctions = true},
    {.id = "009", .name = "TS-850S", .splitFrom = 90, .maxMode = '7', .rx = {kHf},
     .splitFunctions = true},
    {.id = "010", .name = "TS-450S", .splitFrom = 90, .rx = {kHfFrom500}},
    {.id = "011", .name = "TS-690S", .splitFrom = 90, .rx = {kHfFrom500, kSixMetres}},
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string RigModel::ChannelText(int index) const {
  const int perBank = ChannelsPerBank();
  const int bank = banks > 1 ? index / perBank + 1 : 0;
  const int number = index % perBank;
  return {static_cast<char>('0' + bank % 10), static_cast<char>('0' + number / 10 % 10),
          static_cast<char>('0' + number % 10)};
}

std::optional<int> RigModel::ChannelIndex(std::string_view text) const {
  if (text.size() != 3 || !IsDigit(text[1]) || !IsDigit(text[2])) return std::nullopt;
  const char bankChar = text[0];
  if (bankChar != ' ' && !IsDigit(bankChar)) return std::nullopt;
  const int number = (text[1] - '0') * 10 + (text[2] - '0');
  if (number >= ChannelsPerBank()) return std::nullopt;
  int bank = 1;
  if (banks > 1 && bankChar != ' ' && bankChar != '0') bank = bankChar - '0';
  if (bank > banks) return std::nullopt;
  return (bank - 1) * ChannelsPerBank() + number;
}

std::optional<FrequencyRange> RigModel::RangeOf(int64_t hz) const {
  for (const FrequencyRange& r : rx) {
    if (r.maxHz > 0 && hz >= r.minHz && hz <= r.maxHz) return r;
  }
  return std::nullopt;
}

bool RigModel::InRange(int64_t hz) const { return RangeOf(hz).has_value(); }

std::span<const RigModel> AllModels() { return kModels; }

const RigModel* FindModel(std::string_view id) {
  for (const RigModel& m : kModels) {
    if (m.id == id) return &m;
  }
  return nullptr;
}

const RigModel& DefaultModel() { return *FindModel("004"); }

}  // namespace talvor::sim
