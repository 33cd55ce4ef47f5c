#pragma once
// COLOR, SET and SET COLOR: colour or monochrome drawing and the colour scheme.
#include <string_view>

#include "console/Console.h"

namespace talvor {

// COLOR [ON|OFF|TOGGLE]: colorEnabled; a shown panel is drawn anew in the new mode.
void CmdColor(Console& con, const CommandLine& cmd);
// SET COLOR ... or SET FKEY ..., the sub-command word abbreviated to any prefix.
void CmdSet(Console& con, const CommandLine& cmd);
// SET COLOR [element [colour]]; `afterSet` is the line without its SET word.
void SetColor(Console& con, std::string_view afterSet);
// Position (0-35) of the first element whose upper-cased name begins with `word`;
// -1 when none does or the word is empty.
int FindElement(std::string_view word);

}  // namespace talvor
