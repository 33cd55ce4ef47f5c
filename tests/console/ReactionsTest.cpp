// What handlers tell of their work is followed by the panel where their line
// ends: after the handler, in the order told, each line its own, a line the
// program ended in nothing.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/Dispatcher.h"
#include "tests/console/ConsoleFixture.h"

namespace talvor::test {
namespace {

class ReactionsTest : public ConsoleTest {
 protected:
  ReactionsTest() {
    panel.shown = true;
    panel.onRefresh = [this] { events.push_back("refresh"); };
    panel.onRedraw = [this] { events.push_back("redraw"); };
    std::vector<CommandEntry> table = {
        {"CHANGE",
         [this](const CommandLine&) {
           con.Tell(Reaction::RigChanged);
           events.push_back("CHANGE ran");
         }},
        {"LIST",
         [this](const CommandLine&) {
           con.Tell(Reaction::ScreenUsed);
           events.push_back("LIST ran");
         }},
        {"BOTH",
         [this](const CommandLine&) {
           con.Tell(Reaction::RigChanged);
           con.Tell(Reaction::ScreenUsed);
           con.Tell(Reaction::Recolored);
         }},
        // A command that runs a line of its own, as VFOMEMORY does.
        {"OUTER",
         [this](const CommandLine&) {
           con.Tell(Reaction::PanelStale);
           dispatcher->Dispatch("LIST");
           events.push_back("OUTER ran");
         }},
        {"FAIL",
         [this](const CommandLine&) {
           con.Tell(Reaction::ScreenUsed);
           throw std::runtime_error("the program ended");
         }},
        {"QUIET", [this](const CommandLine&) { events.push_back("QUIET ran"); }},
    };
    dispatcher = std::make_unique<Dispatcher>(con, std::move(table));
  }
  std::vector<std::string> events;
  std::unique_ptr<Dispatcher> dispatcher;
};

TEST_F(ReactionsTest, EachLineFollowsWhatItsHandlerToldOnceItIsOver) {
  dispatcher->Dispatch("CHANGE");
  EXPECT_EQ(events, (std::vector<std::string>{"CHANGE ran"}));
  EXPECT_EQ(panel.forcedRefreshes, 1) << "after the handler, not inside it";
  dispatcher->Dispatch("LIST");
  EXPECT_EQ(events, (std::vector<std::string>{"CHANGE ran", "LIST ran", "redraw"}));
  dispatcher->Dispatch("QUIET");
  EXPECT_EQ(panel.forcedRefreshes, 1);
  EXPECT_EQ(panel.redraws, 1) << "a line that told nothing is followed by nothing";
  EXPECT_EQ(con.ToldSoFar(), 0u);
}

TEST_F(ReactionsTest, EverythingToldIsFollowedInItsOrder) {
  panel.onRedraw = [this] { events.push_back("redraw " + std::to_string(panel.recolors)); };
  dispatcher->Dispatch("BOTH");
  EXPECT_EQ(panel.forcedRefreshes, 1);
  EXPECT_EQ(panel.redraws, 1);
  EXPECT_EQ(panel.recolors, 1);
  EXPECT_EQ(events, (std::vector<std::string>{"redraw 0"})) << "the redraw before the new colours";
}

// A line run inside a command follows its own reactions where it ends; the
// outer command's come at the end of the outer line.
TEST_F(ReactionsTest, ANestedLineFollowsItsOwnWhereItEnds) {
  dispatcher->Dispatch("OUTER");
  EXPECT_EQ(events, (std::vector<std::string>{"LIST ran", "redraw", "OUTER ran"}));
  EXPECT_EQ(panel.forcedRefreshes, 1);
}

TEST_F(ReactionsTest, AHiddenPanelDrawsNothingAndALineThatEndsTheProgramFollowsNothing) {
  panel.shown = false;
  dispatcher->Dispatch("BOTH");
  EXPECT_EQ(panel.forcedRefreshes + panel.redraws + panel.recolors, 0);
  panel.shown = true;
  EXPECT_THROW(dispatcher->Dispatch("FAIL"), std::runtime_error);
  EXPECT_EQ(con.ToldSoFar(), 0u);
  dispatcher->Dispatch("QUIET");
  EXPECT_EQ(panel.redraws, 0) << "the failed line's redraw is not carried into the next one";
}

}  // namespace
}  // namespace talvor::test
