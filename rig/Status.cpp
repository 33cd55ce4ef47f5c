#include "rig/Status.h"


namespace talvor {

namespace {

constexpr int kNoResponseExit = 1111;
// The answers' lengths with their ";": the IF fields, and FA/FB's 11 digits.
constexpr std::size_t kIfAnswerBytes = 37 + 1;
constexpr std::size_t kFrequencyAnswerBytes = 13 + 1;

// The stored frequencies change only with the current one, so they are re-read
// only then; an unchanged rig thus costs one exchange per poll.
void ReadStoredFrequencies(Rig& rig) {
  std::string answer;
  if (rig.link.QueryFixed("FA", answer, kFrequencyAnswerBytes))
    if (const auto f = DecodeFrequencyAnswer(answer)) rig.status.vfoA = *f;
  answer.clear();
  if (rig.link.QueryFixed("FB", answer, kFrequencyAnswerBytes))
    if (const auto f = DecodeFrequencyAnswer(answer)) rig.status.vfoB = *f;
  answer.clear();
  if (rig.link.Query("MR0" + ChannelText(rig.status.channel, rig.limits), answer))
    if (const auto mr = DecodeMr(answer)) rig.status.memoryFreq = mr->frequency;
}

}  // namespace

void PollStatus(Rig& rig) {
  std::string answer;
  if (!rig.link.QueryFixed("IF", answer, kIfAnswerBytes)) {
    if (rig.exitProgram) rig.exitProgram(kNoResponseExit);
    return;
  }
  rig.lastAnswer = answer;
  if (const auto a = DecodeIf(answer)) {
    RigStatus& s = rig.status;
    s.frequency = a->frequency;
    s.offset = a->offset;
    s.offsetHz = a->offsetHz;
    s.ritEnabled = a->ritEnabled;
    s.xitEnabled = a->xitEnabled;
    s.channel = ChannelIndex(a->channelText, rig.limits);
    s.transmitting = a->transmitting;
    s.mode = a->mode;
    s.vfoFunction = a->vfoFunction;
    s.scanning = a->scanning;
    s.split = a->split;
    if (!(s.frequency == rig.storedReadFor)) {
      rig.storedReadFor = s.frequency;
      ReadStoredFrequencies(rig);
    }
  }
  // A fresh status: the panel's idle wait starts again.
  if (rig.con.panel) rig.con.panel->IdleTimer().StartTimer();
}

void QueryLock(Rig& rig) {
  std::string answer;
  const bool answered = rig.link.Query("LK", answer);
  if (answered) rig.lastAnswer = answer;
  rig.status.locked = answered && answer == "LK1";
}

void InvalidateStatus(Rig& rig) { rig.storedReadFor = FreqText{}; }

void ResetStatus(Rig& rig) {
  InvalidateStatus(rig);
  if (rig.con.panel) rig.con.panel->IdleTimer().StartTimer();
}

void UpdateStatus(Rig& rig) {
  if (rig.con.PanelShown())
    rig.con.panel->ForceRefresh();
  else
    PollStatus(rig);
}

void RedrawStatus(Rig& rig) {
  if (rig.con.PanelShown()) rig.con.panel->Redraw();
}

}  // namespace talvor
