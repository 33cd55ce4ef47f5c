#pragma once
// Reading the model limits for one transceiver identity from TALVOR.ID.
#include <string>
#include <string_view>

#include "console/Console.h"
#include "rig/ModelLimits.h"

namespace talvor {

// Fills `out` from the block of ProgramDir + "TALVOR.ID" headed by `identity`; the
// defaults when there is no file or no such block, and `out` untouched when the
// block holds an invalid keyword. The memory layout is fitted afterwards. Returns
// true when it printed a message (start-up shows it again once the terminal is
// taken over). The file is looked up as ResolveFile looks it up and read through
// con.fileReader; a file that is there and cannot be read ends the program
// through the console's services with its errno.
bool LoadRigSpec(const std::string& identity, Console& con, RigSpec& out);

// The same for the bytes of a description file: it touches nothing
// but `out` and the messages it prints through `con`. `out` on entry holds the
// receive range that a value with a unit of no known name is checked against.
bool ParseRigSpec(std::string_view bytes, const std::string& identity, Console& con, RigSpec& out);

}  // namespace talvor
