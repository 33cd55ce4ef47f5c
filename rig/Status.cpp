#include "rig/Status.h"

#include "rig/Cat.h"

namespace talvor {

namespace {

constexpr int kNoResponseExit = 1111;
constexpr std::string_view kUnreadableIf = "The status answer could not be read, the panel keeps its fields: ";

// The stored frequencies change only with the current one, so they are re-read
// only then; an unchanged rig thus costs one exchange per poll.
void ReadStoredFrequencies(Rig& rig) {
  std::string answer;
  const cat::MemoryFormat memory = rig.limits.Memory();
  if (rig.link.QueryFixed(cat::ReadVfoFrequency('A'), answer, cat::kFrequencyAnswerBytes))
    if (const auto hz = cat::DecodeFrequencyAnswer(answer)) rig.status.vfoA = *hz;
  answer.clear();
  if (rig.link.QueryFixed(cat::ReadVfoFrequency('B'), answer, cat::kFrequencyAnswerBytes))
    if (const auto hz = cat::DecodeFrequencyAnswer(answer)) rig.status.vfoB = *hz;
  answer.clear();
  if (!rig.limits.PanelReadsMemory(rig.status.vfoFunction)) return;
  if (rig.link.Query(cat::ReadMemory('0', rig.status.channel, memory), answer))
    if (const auto mr = cat::DecodeMr(answer, memory)) rig.status.memoryFreq = mr->hz;
}

}  // namespace

void PollStatus(Rig& rig) {
  std::string answer;
  if (!rig.link.QueryFixed(cat::ReadStatus(), answer, cat::kIfAnswerBytes)) {
    if (rig.exitProgram) rig.exitProgram(kNoResponseExit);
    return;
  }
  rig.lastAnswer = answer;
  const auto a = cat::DecodeIf(answer, rig.limits.Memory());
  if (!a && !rig.unreadableIfTold) {
    // Said once: a rig that answers this way answers every poll so.
    rig.unreadableIfTold = true;
    rig.con.ShowWarning(std::string(kUnreadableIf) + "\"" + answer + "\"");
  }
  if (a) {
    rig.ifAnswerLength = answer.size();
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
