#pragma once
// VFO, VFOMEMORY, STEP, UP, DOWN and the tuning keys of the line editor.
#include <cstdint>

#include "rig/Rig.h"

namespace talvor {

void CmdVfo(Rig& rig, const CommandLine& cmd);
void CmdVfoMemory(Rig& rig, const CommandLine& cmd);
void CmdStep(Rig& rig, const CommandLine& cmd);
void CmdUp(Rig& rig, const CommandLine& cmd);
void CmdDown(Rig& rig, const CommandLine& cmd);
// Home, End, PgUp, PgDn and the four arrows (scan code).
void TuningKey(Rig& rig, uint8_t scan);

}  // namespace talvor
