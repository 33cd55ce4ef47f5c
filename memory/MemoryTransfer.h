#pragma once
// The transfer lock around a run of memory reads or writes.
#include "rig/Rig.h"

namespace talvor {

// Identity 003: VFO A selected, then "LK0"; every other identity: "LK1". The
// lock is noted before it goes out, so that any end of the program meanwhile
// unlocks the front panel.
void BeginMemoryTransfer(Rig& rig);
// "LK0", always.
void EndMemoryTransfer(Rig& rig);

}  // namespace talvor
