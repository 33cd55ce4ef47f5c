#pragma once
// SET FKEY: store the text of a function key, or list the keys that carry one.
#include <string_view>

#include "console/Console.h"

namespace talvor {

// SET FKEY [[modifier-]number [text]]; `afterSet` is the line without its SET word.
void SetFKey(Console& con, std::string_view afterSet);

}  // namespace talvor
