#pragma once
// The shared ON / OFF / QUERY / TOGGLE rule of the switch commands.
#include <functional>
#include <string_view>

#include "console/Console.h"

namespace talvor {

enum class SwitchWord { Query, On, Off, Toggle, Other };

// Empty → Query; "ON" or "1" → On; "OF", "OFF" or "0" → Off; a non-empty prefix of
// "TOGGLE" → Toggle; anything else → Other.
SwitchWord ClassifySwitch(std::string_view param1);

// What one switch command does with each word. Every switch runs through
// RunSwitch; the rows differ only in these pieces.
struct SwitchActions {
  // The state as a query reports it, and as a toggle turns it round (either may
  // ask the transceiver first).
  std::function<bool()> stateForQuery;
  std::function<bool()> stateForToggle;
  // The query's report of the state.
  std::function<void(bool on)> report;
  // Switches on or off and says so.
  std::function<void(bool on)> turn;
  // Checked before switching: true when it refused and printed why.
  std::function<bool()> refused;
  // After every run of the rule, a toggle's inner run included.
  std::function<void()> after;
  // For any other word.
  std::function<void()> other;
};

// Query reports, On and Off switch, Toggle runs the rule again with the word
// opposite to the state, as if that word had been typed.
void RunSwitch(SwitchWord word, const SwitchActions& actions);

// The common form on a flag held by the program: the query report, " OK, " +
// keyword + " is ON"/" is OFF" after switching, message 16 for anything else.
// `onChange` runs after the flag changed and before the report (COLOR redraws
// the panel there).
void SwitchGrammar(Console& con, const CommandLine& cmd, bool& state,
                   const std::function<void()>& onChange = {});
// " KEYWORD is " + ON/OFF + tail, as the queries of the switches report.
void ReportSwitchState(Console& con, const CommandLine& cmd, bool on, std::string_view tail = {});

}  // namespace talvor
