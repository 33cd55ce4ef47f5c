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
  if (vfo == 'A') status_.vfoA = hz;
  if (vfo == 'B') status_.vfoB = hz;
}

void RigState::LearnVfo(char function) { status_.vfoFunction = function; }

void RigState::LearnMode(char mode) { status_.mode = mode; }

void RigState::LearnTransmitting(bool transmitting) { status_.transmitting = transmitting; }

void RigState::LearnLock(bool locked) { status_.locked = locked; }

void RigState::Forget() {
  storedReadFor_.reset();
  ifAtNs_.reset();
  ++forgotten_;
}

}  // namespace talvor
