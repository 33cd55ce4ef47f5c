#pragma once
// The numbered user texts. Texts are code page 437, one byte a character.
#include <string>
#include <string_view>

#include "base/Version.h"

namespace talvor {

// The numbered user texts by name; each value is the text's number.
enum class Message : int {
  Banner = 1,
  Prompt = 2,
  TestingConnection = 3,
  CommandNotFound = 4,
  RunEcho = 5,
  On = 10,
  Off = 11,
  Is = 12,
  IsOn = 13,
  IsOff = 14,
  Ok = 15,
  SwitchParameters = 16,
  DirectMode = 17,
  Exit = 18,
  ToTerminate = 19,
  DirectPrompt = 20,
  RespondsWith = 21,
  NotResponding = 22,
  NeedMoreParameters = 23,
  NoHiRes = 24,
  IsLocked = 25,
  IsUnlocked = 26,
  RigLocked = 27,
  RigUnlocked = 28,
  ModeSetTo = 29,
  CurrentMode = 30,
  PossibleModes = 31,
  Active = 32,
  SwitchedToVfo = 33,
  LoadedIntoVfo = 34,
  ChooseVfoFirst = 35,
  RitValue = 37,
  SwitchedOn = 38,
  SwitchedOff = 39,
  Cleared = 40,
  Incremented = 41,
  Decremented = 42,
  Steps = 43,
  RitParameters = 44,
  NoColor = 45,
  InvalidColor = 46,
  NowSetTo = 47,
  InvalidElement = 48,
  SetUsage = 49,
  NoSplitInMemoryMode = 50,
  NumberExpected = 51,
  StepSetTo = 52,
  SwitchedToRx = 53,
  SwitchedToTx = 54,
  TooLowForTransmitter = 55,
  StepsUnder = 56,
  Up = 57,
  Down = 58,
  HalfMaxMemSteps = 59,
  UpDownUsage = 60,
  XitValue = 61,
  FrequencyOutOfRange = 62,
  InvalidFKey = 63,
  Overwrite = 64,
  InvalidDirectory = 65,
  InvalidChannel = 66,
  InvalidData = 67,
  TerminatedByUser = 100,
  NoResponse = 101,
  Overflow = 102,
  NoId = 103,
  NoSerialHandler = 104,
  PressAnyKey = 120,
  AreYouSure = 121,
};

// The model name until the description file names one.
inline constexpr std::string_view kUnknownModel = "Uknown";

// What the composed entries are built from: the model name (messages 2 and 20)
// and the RIT/XIT offset (37 and 61).
struct MessageArgs {
  std::string_view name = kUnknownModel;
  std::string_view offset;
};

inline MessageArgs WithName(std::string_view name) { return MessageArgs{name, {}}; }
inline MessageArgs WithOffset(std::string_view offset) { return MessageArgs{kUnknownModel, offset}; }

// Text of message m; the fallback text for a number without an entry.
std::string MessageText(Message m, const MessageArgs& args = {});

}  // namespace talvor
