#pragma once
// MEMORY GET and MEMORY PUT: every channel to and from an editable text file.
#include "rig/Rig.h"

namespace talvor {

// MEMORY GET name: loads the channels of a memory file and its includes.
void MemoryGet(Rig& rig, const CommandLine& cmd);
// MEMORY PUT name: writes every channel into a memory file.
void MemoryPut(Rig& rig, const CommandLine& cmd);

}  // namespace talvor
