#include "base/Messages.h"

#include <string_view>

namespace talvor {
namespace {

struct Entry {
  int n;
  std::string_view text;
};

// "\xB3" is the box-drawing vertical line of code page 437.
constexpr Entry kMessages[] = {
    {3, " Testing connection to Transceiver, please wait ..."},
    {4, " Error: Command not found, use HELP or ?"},
    {5, "RUN>>> "},
    {10, "ON"},
    {11, "OFF"},
    {12, " is "},
    {13, " is ON"},
    {14, " is OFF"},
    {15, " OK, "},
    {16, " you can use one of these parameters:  ON, OFF, TOGGLE"},
    {17, "Direct Communication Mode, enter "},
    {18, "EXIT"},
    {19, " to terminate :"},
    {21, " responds with : "},
    {22, " not responding"},
    {23, "Need more parameters !"},
    {24, "High resolution can be used on EGA or VGA screens only!"},
    {25, " is locked."},
    {26, " is unlocked."},
    {27, "Transceiver locked"},
    {28, "Transceiver unlocked"},
    {29, "Mode set to "},
    {30, " Current Mode "},
    {31, " Possible Modes are: LSB, USB, CW, FM, AM ,FSK"},
    {32, "   (active)"},
    {33, "switched to VFO "},
    {34, "frequency loaded into VFO "},
    {35, " Switch to VFO A or B before frequency entry, or specify which VFO is to be load"},
    {38, " switched ON"},
    {39, " switched OFF"},
    {40, " cleared"},
    {41, " incremented "},
    {42, " decremented "},
    {43, " step(s)"},
    {44, " you can use one of these parameters:  ON, OFF, CLEAR, UP #, DOWN #, TOGGLE"},
    {45, "No Color specified !"},
    {46, "Invalid color, possible colors are:"},
    {47, " now set to "},
    {48, "Invalid screen element"},
    {49, "Use SET with : COLOR, FKEY"},
    {50, "Can't activate Split in Memory-Mode"},
    {51, "Numeric value expected"},
    {52, "Step value set to "},
    {53, "Transceiver switched to RX Mode ..."},
    {54, "Transceiver switched to TX Mode ..."},
    {55, "Frequency is too low for transmitter !"},
    {56, " step(s) "},
    {57, "up"},
    {58, "down"},
    {59, "You can't make more than half of MaxMem steps in Memory-Mode !"},
    {60, " Use UP/DOWN [CONT, ##]"},
    {62, " frequency out of range or not numerical !"},
    {63, "Invalid F-Key number !"},
    {64, "Do you want to overwrite the file "},
    {65, "Invalid drive or directory."},
    {66, "*** Invalid channel value: "},
    {67, "*** Invalid Data: "},
    {100, " TALVOR terminated by user"},
    {101, " *** Error: No response during timeout period !"},
    {102, " *** Error: Overflow Char received, use RTS & CTS !"},
    {103, " *** Error: No ID received !"},
    {104, " *** Error: Can't install RS232-handler !"},
    {120, " >> Press any key to continue <<"},
    {121, " , are you sure ? (Y\xB3N)"},
};

constexpr std::string_view kNotFound = "#7!!! requested message not found !!!#7";

}  // namespace

std::string MessageText(int n, const MessageArgs& args) {
  switch (n) {
    case 1:
      return "   TALVOR  " + std::string(kVersion) + ",  enter SYS to terminate.";
    case 2:
      return std::string(args.name) + " CI > ";
    case 20:
      return "Enter " + std::string(args.name) + " Command > ";
    case 37:
    case 61:
      return ", value is " + std::string(args.offset) + " kHz";
    default:
      break;
  }
  for (const Entry& e : kMessages)
    if (e.n == n) return std::string(e.text);
  return std::string(kNotFound);
}

}  // namespace talvor
