#include "sim/RigCore.h"

#include <cstdio>
#include <cstdlib>

#include "sim/RigCommands.h"

namespace talvor::sim {
namespace {

// No command of the family comes near this; a longer one is garbage on the line.
constexpr std::size_t kMaxCommand = 255;

char FlagChar(bool on) { return on ? '1' : '0'; }

}  // namespace

RigCore::RigCore(const RigModel& model) : model_(&model) { PowerOn(); }

void RigCore::PowerOn() {
  state_ = RigState{};
  for (int vfo : {kVfoA, kVfoB}) {
    state_.vfoHz[vfo] = model_->powerOnHz[vfo];
    state_.vfoMode[vfo] = model_->powerOnMode[vfo];
  }
  state_.memories.assign(static_cast<std::size_t>(model_->channels), MemoryChannel{});
}

std::string RigCore::Feed(std::string_view bytes) {
  std::string answers;
  for (char c : bytes) {
    if (c != ';') {
      // The rig's buffer is small; what overflows it is lost, and the command
      // it belonged to cannot be right any more (it stays longer than any).
      if (pending_.size() <= kMaxCommand) pending_ += c;
      continue;
    }
    const std::string command = std::move(pending_);
    pending_.clear();
    answers += Execute(command);
  }
  return answers;
}

std::string RigCore::Execute(std::string_view command) {
  log_.emplace_back(command);
  ++commandCount_;
  if (observer_) observer_(command);
  if (muteAfter_ >= 0 && commandCount_ > muteAfter_) return {};
  std::string answer = command.size() > kMaxCommand ? std::string(kReject) : Dispatch(command);
  return silent_ ? std::string() : answer;
}

std::string RigCore::Dispatch(std::string_view command) {
  if (command.empty() && !model_->answersEmpty) return {};
  const std::string unknown = model_->answersUnknown ? std::string(kReject) : std::string();
  if (command.size() < 2) return unknown;
  const std::string_view name = command.substr(0, 2);
  for (const CommandEntry& entry : CommandTable()) {
    if (entry.name == name) return entry.run(*this, command.substr(2));
  }
  return unknown;
}

std::string RigCore::PanelChanged() const {
  return state_.autoInfo ? StatusText() + ";" : std::string();
}

std::string RigCore::StatusText() const {
  const RigState& st = state_;
  char offset[16];
  std::snprintf(offset, sizeof offset, "%c%04d", st.offsetHz < 0 ? '-' : '+',
                std::abs(st.offsetHz));
  std::string text = "IF" + FrequencyDigits(CurrentHz()) + "     ";
  // The kits widen the offset field: QRP Labs' to "+0.000", the truSDX's by three digits.
  if (model_->ifLength == 38)
    text += "+0.000";
  else if (model_->ifLength == 40)
    text += std::string(offset) + "000";
  else
    text += offset;
  text += FlagChar(st.rit);
  text += FlagChar(st.xit);
  text += model_->ChannelText(st.channel);
  text += FlagChar(st.transmitting);
  text += CurrentMode();
  text += static_cast<char>('0' + st.rxFunction);
  text += FlagChar(st.scanning);
  text += FlagChar(st.split);
  text += model_->ifLength == 38 ? "000 " : "    ";
  return text;
}

std::string RigCore::MemoryText(int digit, int index) const {
  const MemoryChannel& m = state_.memories.at(static_cast<std::size_t>(index));
  // A channel without transmit data of its own transmits where it receives.
  const ChannelData* data = digit == 1 && model_->HasSplitData(index) ? &m.tx : &m.rx;
  const std::string head =
      "MR" + std::string(1, static_cast<char>('0' + digit)) + model_->MemoryChannelText(index);
  if (model_->memory == MemoryForm::Later) {
    // A channel without transmit data of its own transmits where it receives;
    // a vacant one answers zeros in every field but the channel number.
    if (digit == 1 && data->Empty()) data = &m.rx;
    return head + FrequencyDigits(data->hz) + (data->Empty() ? '0' : data->mode) +
           std::string(kLaterFields, '0') + m.name;
  }
  return head + FrequencyDigits(data->hz) + data->mode + data->extra;
}

namespace {

// Where the rig transmits: the memory's transmit data on a split channel, the
// other VFO with split on, else where it receives.
ChannelData TransmitSide(const RigModel& model, const RigState& st) {
  int function = st.rxFunction;
  if (model.splitFunctions) {
    function = st.txFunction;
  } else if (st.split && st.rxFunction != kMemory) {
    function = 1 - st.rxFunction;
  }
  if (function != kMemory) {
    ChannelData vfo;
    vfo.hz = st.vfoHz[function];
    vfo.mode = st.vfoMode[function];
    return vfo;
  }
  const MemoryChannel& m = st.memories[static_cast<std::size_t>(st.channel)];
  if (st.split && model.HasSplitData(st.channel) && !m.tx.Empty()) return m.tx;
  return st.memoryWork;
}

}  // namespace

int64_t RigCore::TransmitHz() const { return TransmitSide(*model_, state_).hz; }

int64_t RigCore::CurrentHz() const {
  if (state_.transmitting) return TransmitHz();
  if (state_.rxFunction == kMemory) return state_.memoryWork.hz;
  return state_.vfoHz[state_.rxFunction];
}

char RigCore::CurrentMode() const {
  if (state_.transmitting) return TransmitSide(*model_, state_).mode;
  if (state_.rxFunction == kMemory) return state_.memoryWork.mode;
  return state_.vfoMode[state_.rxFunction];
}

void RigCore::SelectChannel(int index) {
  state_.channel = index;
  if (state_.rxFunction == kMemory) {
    state_.memoryWork = state_.memories.at(static_cast<std::size_t>(index)).rx;
  }
}

void RigCore::SetFunction(int function) {
  state_.rxFunction = function;
  state_.txFunction = function;
  // FR selects both sides at once, as these rigs do; FT after it makes a split.
  if (model_->splitFunctions) state_.split = false;
  if (function == kMemory) SelectChannel(state_.channel);
}

void RigCore::StoreMemory(int index, const ChannelData& rx) {
  MemoryChannel& m = state_.memories.at(static_cast<std::size_t>(index));
  m.rx = rx;
  if (rx.Empty()) {
    m.tx = ChannelData{};
    m.name.clear();
  }
  if (state_.channel == index) SelectChannel(index);
}

void RigCore::StoreMemoryTx(int index, const ChannelData& tx) {
  state_.memories.at(static_cast<std::size_t>(index)).tx = tx;
}

}  // namespace talvor::sim
