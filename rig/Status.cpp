#include "rig/Status.h"

#include "rig/Cat.h"

namespace talvor {

namespace {

constexpr int kNoResponseExit = 1111;
constexpr std::string_view kUnreadableIf = "The status answer could not be read, the panel keeps its fields: ";

}  // namespace

void PollStatus(Rig& rig) {
  if (!rig.state.Poll(rig.lastAnswer)) {
    rig.con.ExitProgram(kNoResponseExit);
    return;
  }
  // Said once: a rig that answers this way answers every poll so.
  if (!rig.state.IfLength() && !rig.unreadableIfTold) {
    rig.unreadableIfTold = true;
    rig.con.ShowWarning(std::string(kUnreadableIf) + "\"" + rig.lastAnswer + "\"");
  }
  // A fresh status: the panel's idle wait starts again.
  if (rig.con.panel) rig.con.panel->IdleTimer().StartTimer();
}

void QueryLock(Rig& rig) {
  std::string answer;
  const bool answered = rig.link.Query(cat::ReadLock(), answer);
  if (answered) rig.lastAnswer = answer;
  rig.state.LearnLock(answered && cat::DecodeLock(answer));
}

void ResetStatus(Rig& rig) {
  rig.state.Forget();
  if (rig.con.panel) rig.con.panel->IdleTimer().StartTimer();
}

}  // namespace talvor
