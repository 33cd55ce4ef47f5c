#include "rig/MemoryFile.h"

namespace talvor {

// Placeholders until the memory files are built.
void MemoryGet(Rig& rig, const CommandLine&) { rig.con.WriteLn(" MEMORY GET is not available in this version"); }
void MemoryPut(Rig& rig, const CommandLine&) { rig.con.WriteLn(" MEMORY PUT is not available in this version"); }

}  // namespace talvor
