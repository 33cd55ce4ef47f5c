#include "rig/RigState.h"

#include "rig/Cat.h"

namespace talvor {

bool RigState::TakeIf(const std::string& answer) {
  const auto a = cat::DecodeIf(answer, rigSpec_.Memory());
  ifLength_ = a ? answer.size() : 0;
  if (!a) return false;
  RigStatus& s = status_;
  s.frequency = a->hz;
  s.offset = a->offset;
  s.offsetHz = a->offsetHz;
  s.ritEnabled = a->ritEnabled;
  s.xitEnabled = a->xitEnabled;
  s.channel = a->channel;
  s.transmitting = a->transmitting;
  s.mode = a->mode;
  s.vfoFunction = a->vfoFunction;
  s.scanning = a->scanning;
  s.split = a->split;
  if (s.vfoFunction == 'A') s.vfoAMode = s.mode;
  if (s.vfoFunction == 'B') s.vfoBMode = s.mode;
  return true;
}

// The stored frequencies change only with the current one, so they are re-read
// only then; an unchanged rig thus costs one exchange per poll.
void RigState::ReadStoredFrequencies() {
  std::string answer;
  const cat::MemoryFormat memory = rigSpec_.Memory();
  if (link_.QueryFixed(cat::ReadVfoFrequency('A'), answer, cat::kFrequencyAnswerBytes))
    if (const auto hz = cat::DecodeFrequencyAnswer(answer)) status_.vfoA = *hz;
  answer.clear();
  if (link_.QueryFixed(cat::ReadVfoFrequency('B'), answer, cat::kFrequencyAnswerBytes))
    if (const auto hz = cat::DecodeFrequencyAnswer(answer)) status_.vfoB = *hz;
  answer.clear();
  if (!rigSpec_.PanelReadsMemory(status_.vfoFunction)) return;
  if (link_.Query(cat::ReadMemory('0', status_.channel, memory), answer))
    if (const auto mr = cat::DecodeMr(answer, memory)) status_.memoryFreq = mr->hz;
}

bool RigState::Poll(std::string& answer) {
  std::string received;
  if (!link_.QueryFixed(cat::ReadStatus(), received, cat::kIfAnswerBytes)) return false;
  answer = received;
  if (TakeIf(received) && status_.frequency != storedReadFor_) {
    storedReadFor_ = status_.frequency;
    ReadStoredFrequencies();
  }
  return true;
}

bool RigState::IsFresh(int64_t maxAgeNs) const {
  return ifAtNs_ && clock_.NowNs() - *ifAtNs_ < maxAgeNs;
}

std::optional<RigStatus> RigState::Fresh(int64_t maxAgeNs) {
  if (IsFresh(maxAgeNs)) return status_;
  // The age counts from the question: the answer tells of the rig as it was then.
  const int64_t askedAtNs = clock_.NowNs();
  std::string answer;
  if (!link_.Query(cat::ReadStatus(), answer) || !TakeIf(answer)) return std::nullopt;
  ifAtNs_ = askedAtNs;
  return status_;
}

void RigState::LearnFrequency(char vfo, int64_t hz) {
  Taught();
  if (vfo == 'A') status_.vfoA = hz;
  if (vfo == 'B') status_.vfoB = hz;
  if (vfo != status_.vfoFunction) return;
  // The other stored frequencies did not move with it: the next poll need
  // not read them again.
  if (storedReadFor_ == status_.frequency) storedReadFor_ = hz;
  status_.frequency = hz;
}

bool RigState::LearnVfo(char function) {
  Taught();
  if (function == status_.vfoFunction) return true;
  status_.vfoFunction = function;
  const std::optional<int64_t> hz = function == 'A'   ? status_.vfoA
                                    : function == 'B' ? status_.vfoB
                                                      : status_.memoryFreq;
  const std::optional<char> mode = function == 'M' ? std::nullopt : ModeOf(function);
  if (hz) {
    // The stored frequencies are those of the same rig, only another one is in use.
    if (storedReadFor_ == status_.frequency) storedReadFor_ = *hz;
    status_.frequency = *hz;
  }
  if (mode) status_.mode = *mode;
  return hz && mode;
}

void RigState::LearnMode(char mode) {
  Taught();
  status_.mode = mode;
  if (status_.vfoFunction == 'A') status_.vfoAMode = mode;
  if (status_.vfoFunction == 'B') status_.vfoBMode = mode;
}

void RigState::LearnVfoMode(char vfo, char mode) {
  Taught();
  if (vfo == status_.vfoFunction) return LearnMode(mode);
  if (vfo == 'A') status_.vfoAMode = mode;
  if (vfo == 'B') status_.vfoBMode = mode;
}

std::optional<char> RigState::ModeOf(char vfo) const {
  if (vfo == 'A') return status_.vfoAMode;
  if (vfo == 'B') return status_.vfoBMode;
  return std::nullopt;
}

void RigState::LearnSplit(bool split) {
  Taught();
  status_.split = split;
}

void RigState::LearnTransmitting(bool transmitting) {
  Taught();
  status_.transmitting = transmitting;
}

void RigState::LearnLock(bool locked) { status_.locked = locked; }

bool RigState::TaughtWithin(int64_t maxAgeNs) const {
  return IsFresh(maxAgeNs) || (taughtAtNs_ && clock_.NowNs() - *taughtAtNs_ < maxAgeNs);
}

void RigState::Forget() {
  storedReadFor_.reset();
  taughtAtNs_.reset();
  // A mode seen on a VFO no longer in use is not asked again by the poll.
  status_.vfoAMode.reset();
  status_.vfoBMode.reset();
  ifAtNs_.reset();
  ++forgotten_;
}

}  // namespace talvor
