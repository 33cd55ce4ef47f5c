#include "rig/RigState.h"

namespace talvor {

namespace {

// The answers' lengths with their ";": the IF fields, and FA/FB's 11 digits.
constexpr std::size_t kIfAnswerBytes = 37 + 1;
constexpr std::size_t kFrequencyAnswerBytes = 13 + 1;
constexpr std::size_t kHzDigits = 11;

// A frequency in hertz as the panel's digit groups keep it.
FreqText GroupsOf(int64_t hz) {
  std::string digits = std::to_string(hz < 0 ? 0 : hz);
  if (digits.size() < kHzDigits) digits.insert(0, kHzDigits - digits.size(), '0');
  // FormatFreqText cuts after two leading characters.
  return FormatFreqText("  " + digits);
}

}  // namespace

bool RigState::TakeIf(const std::string& answer) {
  const auto a = DecodeIf(answer);
  if (!a) return false;
  RigStatus& s = status_;
  s.frequency = a->frequency;
  s.offset = a->offset;
  s.offsetHz = a->offsetHz;
  s.ritEnabled = a->ritEnabled;
  s.xitEnabled = a->xitEnabled;
  s.channel = ChannelIndex(a->channelText, limits_);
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
  if (link_.QueryFixed("FA", answer, kFrequencyAnswerBytes))
    if (const auto f = DecodeFrequencyAnswer(answer)) status_.vfoA = *f;
  answer.clear();
  if (link_.QueryFixed("FB", answer, kFrequencyAnswerBytes))
    if (const auto f = DecodeFrequencyAnswer(answer)) status_.vfoB = *f;
  answer.clear();
  if (link_.Query("MR0" + ChannelText(status_.channel, limits_), answer))
    if (const auto mr = DecodeMr(answer)) status_.memoryFreq = mr->frequency;
}

bool RigState::Poll(std::string& answer) {
  std::string received;
  if (!link_.QueryFixed("IF", received, kIfAnswerBytes)) return false;
  answer = received;
  if (TakeIf(received) && !(status_.frequency == storedReadFor_)) {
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
  if (!link_.Query("IF", answer) || !TakeIf(answer)) return std::nullopt;
  ifAtNs_ = askedAtNs;
  return status_;
}

void RigState::LearnFrequency(char vfo, int64_t hz) {
  if (vfo == 'A') status_.vfoA = GroupsOf(hz);
  if (vfo == 'B') status_.vfoB = GroupsOf(hz);
}

void RigState::LearnVfo(char function) { status_.vfoFunction = function; }

void RigState::LearnMode(char mode) { status_.mode = mode; }

void RigState::LearnTransmitting(bool transmitting) { status_.transmitting = transmitting; }

void RigState::LearnLock(bool locked) { status_.locked = locked; }

void RigState::Forget() {
  storedReadFor_ = FreqText{};
  ifAtNs_.reset();
  ++forgotten_;
}

}  // namespace talvor
