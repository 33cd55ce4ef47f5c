#pragma once
// The transfer lock around a run of memory reads or writes.
#include "rig/Rig.h"

namespace talvor {

// VFO A selected, then "LK0", on the model that transfers on VFO A; "LK1" on
// every other. The
// lock is noted before it goes out, so that any end of the program meanwhile
// unlocks the front panel.
void BeginMemoryTransfer(Rig& rig);
// "LK0", always.
void EndMemoryTransfer(Rig& rig);

// Whether the model has a memory layout TALVOR reads and writes; when it has
// none, says so for the sub-command `word` (CLEAR, DUMP ...) at once.
bool MemoryTransfersOffered(Rig& rig, std::string_view word);

}  // namespace talvor
