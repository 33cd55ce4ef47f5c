#pragma once
// VFO, VFOMEMORY, STEP, UP, DOWN and the tuning keys of the line editor.
#include <cstdint>

#include "rig/Rig.h"

namespace talvor {

void CmdVfo(Rig& rig);
void CmdVfoMemory(Rig& rig);
void CmdStep(Rig& rig);
void CmdUp(Rig& rig);
void CmdDown(Rig& rig);
// Home, End, PgUp, PgDn and the four arrows (scan code).
void TuningKey(Rig& rig, uint8_t scan);

}  // namespace talvor
