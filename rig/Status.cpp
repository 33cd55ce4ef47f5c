#include "rig/Status.h"

#include "rig/Cat.h"

namespace talvor {

namespace {

constexpr int kNoResponseExit = 1111;

}  // namespace

void PollStatus(Rig& rig) {
  if (!rig.state.Poll(rig.lastAnswer)) {
    if (rig.exitProgram) rig.exitProgram(kNoResponseExit);
    return;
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
