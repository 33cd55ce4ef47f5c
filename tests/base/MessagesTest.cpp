// The numbered texts, every entry character for character.
#include "base/Messages.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace talvor {
namespace {

struct Entry {
  int n;
  const char* text;
};

// Written out here independently of the table in Messages.cpp, so that a slip in
// either shows.
const Entry kFixed[] = {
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
      {121, " , are you sure ? (Y\xB3" "N)"},
};

// Built at each request from the model name or the RIT/XIT offset.
const std::set<int> kComposed = {1, 2, 20, 37, 61};

constexpr const char* kNotFound = "#7!!! requested message not found !!!#7";

TEST(MessagesTest, EveryFixedEntryIsExactlyAsWritten) {
  for (const Entry& e : kFixed) EXPECT_EQ(MessageText(static_cast<Message>(e.n)), e.text) << "message " << e.n;
}

TEST(MessagesTest, EveryOtherNumberGivesTheFallbackText) {
  std::set<int> known = kComposed;
  for (const Entry& e : kFixed) known.insert(e.n);
  for (int n = -5; n <= 70000; ++n) {
    if (known.count(n) == 0) {
      ASSERT_EQ(MessageText(static_cast<Message>(n)), kNotFound) << "message " << n;
    }
  }
  for (int n : {0, 99, 122}) EXPECT_EQ(MessageText(static_cast<Message>(n)), kNotFound) << n;
}

TEST(MessagesTest, ComposedEntriesFollowTheNameAndTheOffset) {
  EXPECT_EQ(MessageText(Message::Banner), "   TALVOR  V1.47,  enter SYS to terminate.");
  // Before the description file is read the prompt shows the default name.
  EXPECT_EQ(MessageText(Message::Prompt), "Uknown CI > ");
  EXPECT_EQ(MessageText(Message::DirectPrompt), "Enter Uknown Command > ");

  EXPECT_EQ(MessageText(Message::Prompt, MessageArgs{"Uknown", "+0.00"}), "Uknown CI > ");
  const MessageArgs args{"TS-440", "-0.12"};
  EXPECT_EQ(MessageText(Message::Prompt, args), "TS-440 CI > ");
  EXPECT_EQ(MessageText(Message::DirectPrompt, args), "Enter TS-440 Command > ");
  EXPECT_EQ(MessageText(Message::RitValue, args), ", value is -0.12 kHz");
  EXPECT_EQ(MessageText(Message::XitValue, args), MessageText(Message::RitValue, args));
  EXPECT_EQ(MessageText(Message::RitValue, WithOffset("+9.99")), ", value is +9.99 kHz");
  EXPECT_EQ(MessageText(Message::XitValue, WithOffset("+9.99")), ", value is +9.99 kHz");
}

TEST(MessagesTest, BlanksAndBytesThatAreEasilyLost) {
  const std::string m35 = MessageText(Message::ChooseVfoFirst);
  EXPECT_EQ(m35.size(), 80u);
  EXPECT_TRUE(m35.ends_with("load"));
  EXPECT_TRUE(MessageText(Message::Banner).starts_with("   T"));
  EXPECT_EQ(MessageText(Message::RunEcho).front(), 'R');
  EXPECT_EQ(MessageText(Message::RunEcho).back(), ' ');
  // Code page 437's vertical line, one byte, not the ASCII bar.
  const std::string m121 = MessageText(Message::AreYouSure);
  EXPECT_EQ(m121.size(), 23u);
  EXPECT_EQ(static_cast<unsigned char>(m121[20]), 0xB3);
  EXPECT_EQ(m121.find('|'), std::string::npos);
}

}  // namespace
}  // namespace talvor
