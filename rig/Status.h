#pragma once
// Keeping RigStatus in step with the transceiver.
#include "rig/Rig.h"

namespace talvor {

// Sends "IF" and decodes it into rig.status; re-reads FA, FB and the memory
// frequency only when the current frequency moved since the snapshot. Ends the
// program (1111) when the transceiver does not answer "IF".
void PollStatus(Rig& rig);
// Sends "LK" and sets status.locked from the answer.
void QueryLock(Rig& rig);
// Empties the snapshot so that the next poll re-reads everything.
void InvalidateStatus(Rig& rig);
// InvalidateStatus, then restarts the idle timer.
void ResetStatus(Rig& rig);
// After a command changed the transceiver: ForceRefresh when the panel is
// shown, else PollStatus.
void UpdateStatus(Rig& rig);

}  // namespace talvor
