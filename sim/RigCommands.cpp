#include "sim/RigCommands.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include "sim/RigCore.h"

namespace talvor::sim {
namespace {

const std::string kNoAnswer;
const std::string kRejected(kReject);

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "0" or "1" and nothing else.
std::optional<bool> Flag(std::string_view params) {
  if (params == "0") return false;
  if (params == "1") return true;
  return std::nullopt;
}

// The 11-character frequency of FA, FB and MW: digits, the two GHz places may
// also be blanks.
std::optional<int64_t> ParseFrequency(std::string_view text) {
  if (text.size() != 11) return std::nullopt;
  int64_t hz = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' && i < 2) continue;
    if (!IsDigit(c)) return std::nullopt;
    hz = hz * 10 + (c - '0');
  }
  return hz;
}

bool ModeTaken(const RigModel& model, char mode) { return model.TakesMode(mode); }

// What the rig says to a command it does not have.
std::string Unknown(const RigModel& model) { return model.answersUnknown ? kRejected : kNoAnswer; }

// A function digit: 0 VFO A, 1 VFO B, 2 memory.
std::optional<int> FunctionDigit(std::string_view params) {
  if (params.size() != 1 || params[0] < '0' || params[0] > '2') return std::nullopt;
  return params[0] - '0';
}

std::string Id(RigCore& rig, std::string_view params) {
  if (!params.empty()) return kRejected;
  return "ID" + std::string(rig.model().id) + ";";
}

std::string Information(RigCore& rig, std::string_view params) {
  if (!params.empty()) return kRejected;
  return rig.StatusText() + ";";
}

std::string Vfo(RigCore& rig, int vfo, std::string_view params) {
  RigState& st = rig.state();
  const char letter = vfo == kVfoA ? 'A' : 'B';
  if (params.empty()) return std::string("F") + letter + FrequencyDigits(st.vfoHz[vfo]) + ";";
  const std::optional<int64_t> hz = ParseFrequency(params);
  if (!hz || !rig.model().InRange(*hz)) return kRejected;
  st.vfoHz[vfo] = *hz;
  return kNoAnswer;
}

std::string VfoA(RigCore& rig, std::string_view params) { return Vfo(rig, kVfoA, params); }
std::string VfoB(RigCore& rig, std::string_view params) { return Vfo(rig, kVfoB, params); }

std::string FunctionSelect(RigCore& rig, std::string_view params) {
  const std::optional<int> f = FunctionDigit(params);
  if (!f || rig.model().splitFunctions) return kRejected;
  rig.SetFunction(*f);
  return kNoAnswer;
}

std::string ReceiveFunction(RigCore& rig, std::string_view params) {
  const std::optional<int> f = FunctionDigit(params);
  if (!f || !rig.model().splitFunctions) return kRejected;
  rig.SetFunction(*f);
  return kNoAnswer;
}

std::string TransmitFunction(RigCore& rig, std::string_view params) {
  const std::optional<int> f = FunctionDigit(params);
  if (!f || !rig.model().splitFunctions) return kRejected;
  RigState& st = rig.state();
  st.txFunction = *f;
  st.split = st.txFunction != st.rxFunction;
  return kNoAnswer;
}

std::string Mode(RigCore& rig, std::string_view params) {
  if (params.size() != 1 || !ModeTaken(rig.model(), params[0])) return kRejected;
  RigState& st = rig.state();
  if (st.rxFunction == kMemory) {
    st.memoryWork.mode = params[0];
  } else {
    st.vfoMode[st.rxFunction] = params[0];
  }
  return kNoAnswer;
}

std::string MemoryChannelSelect(RigCore& rig, std::string_view params) {
  const std::optional<int> index = rig.model().ChannelIndex(params);
  if (!index) return kRejected;
  rig.SelectChannel(*index);
  return kNoAnswer;
}

// The digit of MR and MW: 0 receive data, 1 transmit data.
std::optional<int> HalfDigit(std::string_view params) {
  if (params.empty() || (params[0] != '0' && params[0] != '1')) return std::nullopt;
  return params[0] - '0';
}

std::string MemoryRead(RigCore& rig, std::string_view params) {
  if (rig.model().memory == MemoryForm::None) return Unknown(rig.model());
  const std::optional<int> half = HalfDigit(params);
  if (!half || params.size() != 4) return kRejected;
  const std::optional<int> index = rig.model().ChannelIndex(params.substr(1));
  if (!index) return kRejected;
  return rig.MemoryText(*half, *index) + ";";
}

// The later layout: half, channel (3), frequency (11), mode, 23 further
// characters, a name of up to 8.
std::string LaterMemoryWrite(RigCore& rig, std::string_view params) {
  const RigModel& model = rig.model();
  const std::optional<int> half = HalfDigit(params);
  constexpr std::size_t kFixed = 1 + 3 + 11 + 1 + kLaterFields;
  if (!half || params.size() < kFixed || params.size() > kFixed + 8) return kRejected;
  const std::optional<int> index = model.ChannelIndex(params.substr(1, 3));
  const std::optional<int64_t> hz = ParseFrequency(params.substr(4, 11));
  if (!index || !hz) return kRejected;
  ChannelData data;
  if (*hz != 0) {
    const char mode = params[15];
    if (!model.InRange(*hz) || !ModeTaken(model, mode)) return kRejected;
    data.hz = *hz;
    data.mode = mode;
  }
  if (*half == 0) {
    rig.StoreMemory(*index, data);
    if (!data.Empty()) rig.NameMemory(*index, std::string(params.substr(kFixed)));
  } else {
    rig.StoreMemoryTx(*index, data);
  }
  return kNoAnswer;
}

std::string MemoryWrite(RigCore& rig, std::string_view params) {
  if (rig.model().memory == MemoryForm::None) return Unknown(rig.model());
  if (rig.model().memory == MemoryForm::Later) return LaterMemoryWrite(rig, params);
  const std::optional<int> half = HalfDigit(params);
  if (!half || params.size() != 21) return kRejected;
  const RigModel& model = rig.model();
  const std::optional<int> index = model.ChannelIndex(params.substr(1, 3));
  const std::optional<int64_t> hz = ParseFrequency(params.substr(4, 11));
  if (!index || !hz) return kRejected;
  if (*half == 1 && !model.HasSplitData(*index)) return kRejected;
  ChannelData data;
  const std::string_view extra = params.substr(16, 5);
  if (!std::all_of(extra.begin(), extra.end(), [](char c) { return c == ' ' || IsDigit(c); })) {
    return kRejected;
  }
  if (*hz != 0) {
    const char mode = params[15];
    if (!model.InRange(*hz) || !ModeTaken(model, mode)) return kRejected;
    data.hz = *hz;
    data.mode = mode;
    data.extra = std::string(extra);
    std::replace(data.extra.begin(), data.extra.end(), ' ', '0');
  }
  if (*half == 0) {
    rig.StoreMemory(*index, data);
  } else {
    rig.StoreMemoryTx(*index, data);
  }
  return kNoAnswer;
}

std::string Lock(RigCore& rig, std::string_view params) {
  RigState& st = rig.state();
  if (params.empty()) return std::string("LK") + (st.locked ? '1' : '0') + ";";
  const std::optional<bool> on = Flag(params);
  if (!on) return kRejected;
  st.locked = *on;
  return kNoAnswer;
}

std::string Scan(RigCore& rig, std::string_view params) {
  const std::optional<bool> on = Flag(params);
  if (!on) return kRejected;
  rig.state().scanning = *on;
  return kNoAnswer;
}

std::string Split(RigCore& rig, std::string_view params) {
  const std::optional<bool> on = Flag(params);
  if (!on) return kRejected;
  RigState& st = rig.state();
  switch (rig.model().splitCommand) {
    case SplitCommand::Switch: break;
    case SplitCommand::Ignored: return kNoAnswer;
    case SplitCommand::TwoStep:
      // SP1 opens the set-up; the SP0 after it closes it with split on.
      if (*on) {
        st.splitSetup = true;
      } else if (std::exchange(st.splitSetup, false) && st.rxFunction != kMemory) {
        st.txFunction = 1 - st.rxFunction;
        st.split = true;
      }
      return kNoAnswer;
  }
  st.split = *on;
  if (rig.model().splitFunctions) {
    // These rigs split by transmitting on another function than they receive on.
    st.txFunction = !*on || st.rxFunction == kMemory ? st.rxFunction : 1 - st.rxFunction;
  }
  return kNoAnswer;
}

std::string Rit(RigCore& rig, std::string_view params) {
  const std::optional<bool> on = Flag(params);
  if (!on) return kRejected;
  rig.state().rit = *on;
  return kNoAnswer;
}

std::string Xit(RigCore& rig, std::string_view params) {
  const std::optional<bool> on = Flag(params);
  if (!on || !rig.model().transmitter) return kRejected;
  rig.state().xit = *on;
  return kNoAnswer;
}

std::string MoveOffset(RigCore& rig, std::string_view params, int byHz) {
  if (!params.empty()) return kRejected;
  int& offset = rig.state().offsetHz;
  offset = byHz == 0 ? 0 : std::clamp(offset + byHz, -kMaxOffsetHz, kMaxOffsetHz);
  return kNoAnswer;
}

std::string RitClear(RigCore& rig, std::string_view params) { return MoveOffset(rig, params, 0); }
std::string RitUp(RigCore& rig, std::string_view params) {
  return MoveOffset(rig, params, kOffsetStepHz);
}
std::string RitDown(RigCore& rig, std::string_view params) {
  return MoveOffset(rig, params, -kOffsetStepHz);
}

// UP and DN: a VFO moves by the model's step and stops at the edge of its
// range; memory mode goes round the channels.
std::string Step(RigCore& rig, std::string_view params, int direction) {
  if (!params.empty()) return kRejected;
  RigState& st = rig.state();
  const RigModel& model = rig.model();
  if (st.rxFunction == kMemory) {
    rig.SelectChannel((st.channel + direction + model.channels) % model.channels);
    return kNoAnswer;
  }
  int64_t& hz = st.vfoHz[st.rxFunction];
  const std::optional<FrequencyRange> range = model.RangeOf(hz);
  hz += direction * model.stepHz;
  if (range) hz = std::clamp(hz, range->minHz, range->maxHz);
  return kNoAnswer;
}

std::string Up(RigCore& rig, std::string_view params) { return Step(rig, params, 1); }
std::string Down(RigCore& rig, std::string_view params) { return Step(rig, params, -1); }

std::string Transmit(RigCore& rig, std::string_view params) {
  if (!params.empty() || !rig.model().transmitter) return kRejected;
  rig.state().transmitting = true;
  return kNoAnswer;
}

std::string Receive(RigCore& rig, std::string_view params) {
  if (!params.empty() || !rig.model().transmitter) return kRejected;
  rig.state().transmitting = false;
  return kNoAnswer;
}

std::string AutoInformation(RigCore& rig, std::string_view params) {
  const std::optional<bool> on = Flag(params);
  if (!on) return kRejected;
  rig.state().autoInfo = *on;
  return kNoAnswer;
}

std::string Voice(RigCore&, std::string_view params) {
  return params.empty() ? kNoAnswer : kRejected;
}

const CommandEntry kCommands[] = {
    {"ID", Id},
    {"IF", Information},
    {"FA", VfoA},
    {"FB", VfoB},
    {"FN", FunctionSelect},
    {"FR", ReceiveFunction},
    {"FT", TransmitFunction},
    {"MD", Mode},
    {"MC", MemoryChannelSelect},
    {"MR", MemoryRead},
    {"MW", MemoryWrite},
    {"LK", Lock},
    {"SC", Scan},
    {"SP", Split},
    {"RT", Rit},
    {"RC", RitClear},
    {"RU", RitUp},
    {"RD", RitDown},
    {"XT", Xit},
    {"UP", Up},
    {"DN", Down},
    {"TX", Transmit},
    {"RX", Receive},
    {"AI", AutoInformation},
    {"VR", Voice},
};

}  // namespace

std::span<const CommandEntry> CommandTable() { return kCommands; }

std::string FrequencyDigits(int64_t hz) {
  char text[24];
  std::snprintf(text, sizeof text, "%011lld", static_cast<long long>(hz));
  return text;
}

}  // namespace talvor::sim
