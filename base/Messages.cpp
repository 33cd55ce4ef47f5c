#include "base/Messages.h"

#include <string_view>

namespace talvor {
namespace {

struct Entry {
  Message m;
  std::string_view text;
};

// "\xB3" is the box-drawing vertical line of code page 437.
constexpr Entry kMessages[] = {
    {Message::TestingConnection, " Testing connection to Transceiver, please wait ..."},
    {Message::CommandNotFound, " Error: Command not found, use HELP or ?"},
    {Message::RunEcho, "RUN>>> "},
    {Message::On, "ON"},
    {Message::Off, "OFF"},
    {Message::Is, " is "},
    {Message::IsOn, " is ON"},
    {Message::IsOff, " is OFF"},
    {Message::Ok, " OK, "},
    {Message::SwitchParameters, " you can use one of these parameters:  ON, OFF, TOGGLE"},
    {Message::DirectMode, "Direct Communication Mode, enter "},
    {Message::Exit, "EXIT"},
    {Message::ToTerminate, " to terminate :"},
    {Message::RespondsWith, " responds with : "},
    {Message::NotResponding, " not responding"},
    {Message::NeedMoreParameters, "Need more parameters !"},
    {Message::NoHiRes, "High resolution can be used on EGA or VGA screens only!"},
    {Message::IsLocked, " is locked."},
    {Message::IsUnlocked, " is unlocked."},
    {Message::RigLocked, "Transceiver locked"},
    {Message::RigUnlocked, "Transceiver unlocked"},
    {Message::ModeSetTo, "Mode set to "},
    {Message::CurrentMode, " Current Mode "},
    {Message::PossibleModes, " Possible Modes are: LSB, USB, CW, FM, AM ,FSK"},
    {Message::Active, "   (active)"},
    {Message::SwitchedToVfo, "switched to VFO "},
    {Message::LoadedIntoVfo, "frequency loaded into VFO "},
    {Message::ChooseVfoFirst, " Switch to VFO A or B before frequency entry, or specify which VFO is to be load"},
    {Message::SwitchedOn, " switched ON"},
    {Message::SwitchedOff, " switched OFF"},
    {Message::Cleared, " cleared"},
    {Message::Incremented, " incremented "},
    {Message::Decremented, " decremented "},
    {Message::Steps, " step(s)"},
    {Message::RitParameters, " you can use one of these parameters:  ON, OFF, CLEAR, UP #, DOWN #, TOGGLE"},
    {Message::NoColor, "No Color specified !"},
    {Message::InvalidColor, "Invalid color, possible colors are:"},
    {Message::NowSetTo, " now set to "},
    {Message::InvalidElement, "Invalid screen element"},
    {Message::SetUsage, "Use SET with : COLOR, FKEY"},
    {Message::NoSplitInMemoryMode, "Can't activate Split in Memory-Mode"},
    {Message::NumberExpected, "Numeric value expected"},
    {Message::StepSetTo, "Step value set to "},
    {Message::SwitchedToRx, "Transceiver switched to RX Mode ..."},
    {Message::SwitchedToTx, "Transceiver switched to TX Mode ..."},
    {Message::TooLowForTransmitter, "Frequency is too low for transmitter !"},
    {Message::StepsUnder, " step(s) "},
    {Message::Up, "up"},
    {Message::Down, "down"},
    {Message::HalfMaxMemSteps, "You can't make more than half of MaxMem steps in Memory-Mode !"},
    {Message::UpDownUsage, " Use UP/DOWN [CONT, ##]"},
    {Message::FrequencyOutOfRange, " frequency out of range or not numerical !"},
    {Message::InvalidFKey, "Invalid F-Key number !"},
    {Message::Overwrite, "Do you want to overwrite the file "},
    {Message::InvalidDirectory, "Invalid drive or directory."},
    {Message::InvalidChannel, "*** Invalid channel value: "},
    {Message::InvalidData, "*** Invalid Data: "},
    {Message::TerminatedByUser, " TALVOR terminated by user"},
    {Message::NoResponse, " *** Error: No response during timeout period !"},
    {Message::Overflow, " *** Error: Overflow Char received, use RTS & CTS !"},
    {Message::NoId, " *** Error: No ID received !"},
    {Message::NoSerialHandler, " *** Error: Can't install RS232-handler !"},
    {Message::PressAnyKey, " >> Press any key to continue <<"},
    {Message::AreYouSure, " , are you sure ? (Y\xB3N)"},
};

constexpr std::string_view kNotFound = "#7!!! requested message not found !!!#7";

}  // namespace

std::string MessageText(Message m, const MessageArgs& args) {
  switch (m) {
    case Message::Banner:
      return "   TALVOR  " + std::string(kVersion) + ",  enter SYS to terminate.";
    case Message::Prompt:
      return std::string(args.name) + " CI > ";
    case Message::DirectPrompt:
      return "Enter " + std::string(args.name) + " Command > ";
    case Message::RitValue:
    case Message::XitValue:
      return ", value is " + std::string(args.offset) + " kHz";
    default:
      break;
  }
  for (const Entry& e : kMessages)
    if (e.m == m) return std::string(e.text);
  return std::string(kNotFound);
}

}  // namespace talvor
