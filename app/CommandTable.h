#pragma once
// The command table. Order matters: an abbreviation runs the first keyword it
// begins, so "S" is SCAN and "SE" is SET.
#include <vector>

#include "console/Dispatcher.h"

namespace talvor {

struct Context;

// The one ordered table of the keywords and their handlers.
std::vector<CommandEntry> BuildCommandTable(Context& ctx);

}  // namespace talvor
