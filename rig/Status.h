#pragma once
// Keeping the rig's state in step with the transceiver.
#include "rig/Rig.h"

namespace talvor {

// RigState's poll: "IF", and FA, FB and the memory frequency only when the
// current frequency moved since they were last read. Ends the program (1111)
// when the transceiver does not answer "IF". Restarts the panel's idle timer.
void PollStatus(Rig& rig);
// Sends "LK" and learns the lock from the answer.
void QueryLock(Rig& rig);
// The state forgotten, then the panel's idle timer restarted.
void ResetStatus(Rig& rig);

}  // namespace talvor
