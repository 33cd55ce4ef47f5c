#pragma once
// Keeping RigStatus in step with the transceiver.
#include "rig/Rig.h"

namespace talvor {

// Sends "IF" and decodes it into rig.status; re-reads FA, FB and the memory
// frequency only when the current frequency moved since they were last read.
// Ends the program (1111) when the transceiver does not answer "IF". Restarts
// the panel's idle timer.
void PollStatus(Rig& rig);
// Sends "LK" and sets status.locked from the answer.
void QueryLock(Rig& rig);
// The next poll re-reads everything.
void InvalidateStatus(Rig& rig);
// InvalidateStatus, then restarts the panel's idle timer.
void ResetStatus(Rig& rig);
// After a command changed the transceiver: ForceRefresh when the panel is
// shown, else PollStatus.
void UpdateStatus(Rig& rig);
// After a command used the whole screen: the panel drawn anew when it is shown.
void RedrawStatus(Rig& rig);

}  // namespace talvor
