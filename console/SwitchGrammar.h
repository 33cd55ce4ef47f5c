#pragma once
// The shared ON / OFF / TOGGLE rule of the switch commands.
#include <functional>
#include <string_view>

#include "console/Console.h"

namespace talvor {

enum class SwitchWord { Query, On, Off, Toggle, Other };

// Empty → Query; "ON" or "1" → On; "OF", "OFF" or "0" → Off; a non-empty prefix of
// "TOGGLE" → Toggle; anything else → Other.
SwitchWord ClassifySwitch(std::string_view param1);

// The common form on a flag held by the program: the query report, " OK, " +
// keyword + " is ON"/" is OFF" after switching, toggling through the same path,
// message 16 for anything else. `onChange` runs after the flag changed and
// before the report (COLOR redraws the panel there).
void SwitchGrammar(Console& con, bool& state, const std::function<void()>& onChange = {});

}  // namespace talvor
