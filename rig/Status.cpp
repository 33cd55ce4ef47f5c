#include "rig/Status.h"

#include "rig/Cat.h"

namespace talvor {

namespace {

constexpr int kNoResponseExit = 1111;

// The stored frequencies change only with the current one, so they are re-read
// only then; an unchanged rig thus costs one exchange per poll.
void ReadStoredFrequencies(Rig& rig) {
  std::string answer;
  const int perBank = rig.limits.ChannelsPerBank();
  if (rig.link.QueryFixed(cat::ReadVfoFrequency('A'), answer, cat::kFrequencyAnswerBytes))
    if (const auto hz = cat::DecodeFrequencyAnswer(answer)) rig.status.vfoA = *hz;
  answer.clear();
  if (rig.link.QueryFixed(cat::ReadVfoFrequency('B'), answer, cat::kFrequencyAnswerBytes))
    if (const auto hz = cat::DecodeFrequencyAnswer(answer)) rig.status.vfoB = *hz;
  answer.clear();
  if (rig.link.Query(cat::ReadMemory('0', rig.status.channel, perBank), answer))
    if (const auto mr = cat::DecodeMr(answer, perBank)) rig.status.memoryFreq = mr->hz;
}

}  // namespace

void PollStatus(Rig& rig) {
  std::string answer;
  if (!rig.link.QueryFixed(cat::ReadStatus(), answer, cat::kIfAnswerBytes)) {
    rig.con.ExitProgram(kNoResponseExit);
    return;
  }
  rig.lastAnswer = answer;
  if (const auto a = cat::DecodeIf(answer, rig.limits.ChannelsPerBank())) {
    RigStatus& s = rig.status;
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
  const bool answered = rig.link.Query(cat::ReadLock(), answer);
  if (answered) rig.lastAnswer = answer;
  rig.status.locked = answered && cat::DecodeLock(answer);
}

void InvalidateStatus(Rig& rig) { rig.storedReadFor.reset(); }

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
