#pragma once
// Reading the model limits for one transceiver identity from TALVOR.ID.
#include <string>

#include "console/Console.h"
#include "rig/ModelLimits.h"

namespace talvor {

// Fills `out` from the block of ProgramDir + "TALVOR.ID" headed by `identity`; the
// defaults when there is no file or no such block, and `out` untouched when the
// block holds an invalid keyword. The memory layout is fitted afterwards. Returns
// true when it printed a message (start-up shows it again once the terminal is
// taken over).
bool LoadRigSpec(const std::string& identity, Console& con, RigSpec& out);

}  // namespace talvor
