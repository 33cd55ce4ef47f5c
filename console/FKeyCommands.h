#pragma once
// SET FKEY: store the text of a function key, or list the keys that carry one.
#include <string_view>

#include "console/Console.h"

namespace talvor {

// SET FKEY [[modifier-]number [text]]; `afterSet` is the line without its SET
// word, in the case typed: the text is stored as it stands, so that a key can
// hold a shell command; the sub-command word, the modifier and the number are
// read in any case. (Every other line the key submits is upper-cased by the
// dispatcher anyway.)
void SetFKey(Console& con, std::string_view afterSet);

}  // namespace talvor
