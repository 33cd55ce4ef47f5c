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
    // Today's rigs: FR and FT choose the VFOs, SP is no split switch, mode 7 is
    // CW-R and 9 FSK-R, the empty command goes unanswered. The TS-2000, TS-480
    // and TS-590 keep every channel with transmit data in the later MR layout;
    // the TS-890S and TS-990S have memory commands of their own (MA) instead.
    // Channels as their PC command references number them: the TS-2000 000 to
    // 299 (a bank digit and two digits), the TS-480 00 to 99 (its hundreds
    // place "always 0"), the TS-590S 000 to 099 and P0 to P9 as 100 to 109, the
    // TS-590SG also E0 to E9 as 110 to 119; the TS-590 pair answers a blank in
    // the hundreds place below 100.
    {.id = "019", .name = "TS-2000", .channels = 300, .splitFrom = 0, .maxMode = '7',
     .rx = {FrequencyRange{300 * kKHz, 60 * kMHz}, FrequencyRange{142 * kMHz, 152 * kMHz},
            FrequencyRange{420 * kMHz, 450 * kMHz}},
     .splitFunctions = true, .moreModes = "9", .memory = MemoryForm::Later, .takesBlankHundreds = true,
     .splitCommand = SplitCommand::Ignored, .answersEmpty = false},
    {.id = "020", .name = "TS-480", .channels = 100, .splitFrom = 0, .maxMode = '7',
     .rx = {FrequencyRange{100 * kKHz, 60 * kMHz}}, .splitFunctions = true, .moreModes = "9",
     .memory = MemoryForm::Later, .splitCommand = SplitCommand::Ignored, .answersEmpty = false},
    {.id = "021", .name = "TS-590S", .channels = 110, .splitFrom = 0, .maxMode = '7',
     .rx = {FrequencyRange{30 * kKHz, 60 * kMHz}}, .splitFunctions = true, .moreModes = "9",
     .memory = MemoryForm::Later, .laterHundreds = ' ', .takesBlankHundreds = true,
     .splitCommand = SplitCommand::Ignored, .answersEmpty = false},
    {.id = "022", .name = "TS-990S", .channels = 120, .splitFrom = 120, .maxMode = '7',
     .rx = {FrequencyRange{300 * kKHz, 60 * kMHz}}, .splitFunctions = true, .moreModes = "9",
     .memory = MemoryForm::None, .splitCommand = SplitCommand::Ignored, .answersEmpty = false},
    {.id = "023", .name = "TS-590SG", .channels = 120, .splitFrom = 0, .maxMode = '7',
     .rx = {FrequencyRange{30 * kKHz, 60 * kMHz}}, .splitFunctions = true, .moreModes = "9",
     .memory = MemoryForm::Later, .laterHundreds = ' ', .takesBlankHundreds = true,
     .splitCommand = SplitCommand::Ignored, .answersEmpty = false},
    {.id = "024", .name = "TS-890S", .channels = 120, .splitFrom = 120, .maxMode = '7',
     .rx = {FrequencyRange{100 * kKHz, 60 * kMHz}}, .splitFunctions = true,
     .moreModes = "9", .memory = MemoryForm::None, .splitCommand = SplitCommand::TwoStep,
     .answersEmpty = false},
    // Kits that answer as a TS-480: one VFO pair, no memory, answers only for
    // the commands they know, and an IF answer whose offset field is wider.
    {.id = "020", .name = "QMX", .key = "qmx", .channels = 1, .splitFrom = 1, .maxMode = '6',
     .rx = {FrequencyRange{3 * kMHz, 30 * kMHz}}, .splitFunctions = true,
     .powerOnHz = {7'074'000, 14'074'000}, .powerOnMode = {'2', '2'}, .memory = MemoryForm::None,
     .splitCommand = SplitCommand::Ignored, .ifLength = 38, .answersEmpty = false,
     .answersUnknown = false},
    {.id = "020", .name = "truSDX", .key = "trusdx", .channels = 1, .splitFrom = 1, .maxMode = '5',
     .rx = {FrequencyRange{3500 * kKHz, 29700 * kKHz}}, .splitFunctions = true,
     .powerOnHz = {7'074'000, 14'074'000}, .powerOnMode = {'2', '2'}, .memory = MemoryForm::None,
     .splitCommand = SplitCommand::Ignored, .ifLength = 40, .answersEmpty = false,
     .answersUnknown = false},
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool RigModel::TakesMode(char mode) const {
  return (mode >= '1' && mode <= maxMode) || (mode != 0 && moreModes.find(mode) != std::string_view::npos);
}

std::string RigModel::ChannelText(int index) const {
  if (memory != MemoryForm::Family) {
    char text[8];
    std::snprintf(text, sizeof text, "%03d", index % 1000);
    return text;
  }
  const int perBank = ChannelsPerBank();
  const int bank = banks > 1 ? index / perBank + 1 : 0;
  const int number = index % perBank;
  return {static_cast<char>('0' + bank % 10), static_cast<char>('0' + number / 10 % 10),
          static_cast<char>('0' + number % 10)};
}

std::string RigModel::MemoryChannelText(int index) const {
  std::string text = ChannelText(index);
  if (memory == MemoryForm::Later && index < 100) text[0] = laterHundreds;
  return text;
}

std::optional<int> RigModel::ChannelIndex(std::string_view text) const {
  if (text.size() != 3 || !IsDigit(text[1]) || !IsDigit(text[2])) return std::nullopt;
  if (memory != MemoryForm::Family) {
    const bool blank = text[0] == ' ' && takesBlankHundreds;
    if (!IsDigit(text[0]) && !blank) return std::nullopt;
    const int index = (blank ? 0 : (text[0] - '0') * 100) + (text[1] - '0') * 10 + (text[2] - '0');
    if (index >= channels) return std::nullopt;
    return index;
  }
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
    if ((m.key.empty() && m.id == id) || (!m.key.empty() && m.key == id)) return &m;
  }
  return nullptr;
}

const RigModel& DefaultModel() { return *FindModel("004"); }

}  // namespace talvor::sim
