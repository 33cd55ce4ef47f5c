// The store of comment lines attached to memory channels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory/ChannelNotes.h"

namespace talvor {
namespace {

struct Note {
  uint8_t channel;
  const char* text;
};

ChannelNotes Store(std::initializer_list<Note> notes) {
  ChannelNotes s;
  for (const Note& n : notes) s.Append(n.channel, n.text);
  return s;
}

// Every note of a channel as FirstNote and NextNote hand them out.
std::vector<std::string> NotesOf(ChannelNotes& s, uint8_t channel) {
  std::vector<std::string> out;
  std::string t = s.FirstNote(channel);
  if (t.empty()) return out;
  out.push_back(t);
  for (std::string n = s.NextNote(); !n.empty(); n = s.NextNote()) out.push_back(n);
  return out;
}

TEST(ChannelNotes, FirstAndNextNotesOfAChannel) {
  ChannelNotes s = Store({{1, "one a"}, {3, "three a"}, {3, "three b"}, {3, "three c"}, {5, "five"}});
  EXPECT_EQ(NotesOf(s, 3), (std::vector<std::string>{"three a", "three b", "three c"}));
  EXPECT_EQ(NotesOf(s, 1), (std::vector<std::string>{"one a"}));
  EXPECT_EQ(NotesOf(s, 5), (std::vector<std::string>{"five"}));
  EXPECT_TRUE(NotesOf(s, 4).empty());
}

TEST(ChannelNotes, NextNoteStopsAtTheLastRecord) {
  ChannelNotes s = Store({{2, "a"}, {2, "b"}});
  EXPECT_EQ(s.FirstNote(2), "a");
  EXPECT_EQ(s.NextNote(), "b");
  EXPECT_EQ(s.NextNote(), "");
  EXPECT_EQ(s.NextNote(), "");
}

TEST(ChannelNotes, NextNoteAfterAMissLeavesTheCursorOnTheLastRecord) {
  ChannelNotes s = Store({{2, "a"}, {7, "b"}});
  EXPECT_EQ(s.FirstNote(9), "");
  EXPECT_EQ(s.NextNote(), "");
}

TEST(ChannelNotes, EmptyStore) {
  ChannelNotes s;
  EXPECT_EQ(s.FirstNote(0), "");
  EXPECT_EQ(s.NextNote(), "");
  s.RemoveChannel(0);
  EXPECT_TRUE(s.Empty());
}

TEST(ChannelNotes, TextsAreCutTo67Characters) {
  ChannelNotes s;
  s.Append(0, std::string(80, 'x'));
  EXPECT_EQ(s.FirstNote(0), std::string(67, 'x'));
}

TEST(ChannelNotes, RemoveChannel) {
  struct Case {
    const char* what;
    std::vector<Note> notes;
    uint8_t remove;
    std::size_t sizeAfter;
    std::vector<std::string> left;  // notes of `remove` afterwards
  } cases[] = {
      {"a run in the middle", {{1, "x"}, {4, "a"}, {4, "b"}, {6, "y"}}, 4, 2, {}},
      {"the store's last records", {{1, "x"}, {4, "a"}, {4, "b"}}, 4, 1, {}},
      {"a store of one record", {{4, "a"}}, 4, 0, {}},
      {"every run of the channel", {{4, "a"}, {1, "x"}, {4, "b"}, {6, "y"}, {4, "c"}}, 4, 2, {}},
      {"a channel without notes", {{1, "x"}, {2, "y"}}, 4, 2, {}},
      {"the first records", {{4, "a"}, {4, "b"}, {1, "x"}}, 4, 1, {}},
  };
  for (const Case& c : cases) {
    ChannelNotes s;
    for (const Note& n : c.notes) s.Append(n.channel, n.text);
    s.RemoveChannel(c.remove);
    EXPECT_EQ(s.Size(), c.sizeAfter) << c.what;
    EXPECT_EQ(NotesOf(s, c.remove), c.left) << c.what;
  }
}

// A channel cleared and then loaded again holds only its new notes, wherever
// the old ones stood.
TEST(ChannelNotes, NotesAppendedAfterARemovalAreTheChannelsOnly) {
  ChannelNotes s = Store({{4, "old a"}, {1, "x"}, {4, "old b"}});
  s.RemoveChannel(4);
  s.Append(4, "new");
  EXPECT_EQ(NotesOf(s, 4), (std::vector<std::string>{"new"}));
  EXPECT_EQ(NotesOf(s, 1), (std::vector<std::string>{"x"}));
}

TEST(ChannelNotes, OtherChannelsKeepTheirNotesAfterARemoval) {
  ChannelNotes s = Store({{1, "x"}, {4, "a"}, {4, "b"}, {6, "y"}, {6, "z"}});
  s.RemoveChannel(4);
  EXPECT_EQ(NotesOf(s, 1), (std::vector<std::string>{"x"}));
  EXPECT_EQ(NotesOf(s, 6), (std::vector<std::string>{"y", "z"}));
}

}  // namespace
}  // namespace talvor
