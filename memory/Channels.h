#pragma once
// The memory channels' share of the program's state: the notes kept for the
// channels and what MEMORY GET and PUT keep beyond a single call, beside the
// rig they are read from and written to.
#include "memory/ChannelNotes.h"
#include "memory/MemoryFileState.h"
#include "rig/Rig.h"

namespace talvor {

struct Channels {
  explicit Channels(Rig& rig) : rig(rig) {}
  Rig& rig;
  ChannelNotes notes;
  MemoryFileState files;
};

}  // namespace talvor
