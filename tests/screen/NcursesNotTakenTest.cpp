// A terminal made before start-up and taken only after it: until then it is
// the keyboard of a console that nobody can type into.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/Clock.h"
#include "screen/NcursesTerminal.h"

namespace talvor {
namespace {

TEST(NcursesTerminalTest, ATerminalNotTakenYetReadsNoKeyAndSleepsToTheDeadline) {
  // Standard input holds typed bytes; a terminal not taken leaves them there.
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_NONBLOCK), 0);  // a terminal that took the bytes leaves a read that fails
  ASSERT_EQ(::write(fds[1], "abc", 3), 3);
  const int savedStdin = ::dup(STDIN_FILENO);
  ASSERT_GE(savedStdin, 0);
  ASSERT_EQ(::dup2(fds[0], STDIN_FILENO), STDIN_FILENO);

  FakeClock clock;
  std::vector<int> waitedOn;
  NcursesTerminal terminal(
      [&](int fd, short, int64_t deadlineNs) -> short {
        waitedOn.push_back(fd);
        clock.AdvanceTo(deadlineNs);
        return 0;
      },
      clock);
  const int64_t second = 1'000'000'000;
  const int64_t start = clock.NowNs();
  EXPECT_FALSE(terminal.Taken());
  EXPECT_FALSE(terminal.KeyPressed());
  EXPECT_FALSE(terminal.WaitKey(clock.NowNs() + second));
  EXPECT_EQ(clock.NowNs(), start + second) << "the wait sleeps to its deadline";
  EXPECT_FALSE(terminal.WaitNewKey(clock.NowNs() + second));
  EXPECT_EQ(clock.NowNs(), start + 2 * second);
  EXPECT_FALSE(terminal.TakeWaiting(Key::Char('a')));
  EXPECT_EQ(terminal.ReadKey(), Key::Char(keys::kEsc)) << "a read comes back at once";
  terminal.DiscardAll();
  EXPECT_EQ(waitedOn, (std::vector<int>{-1, -1})) << "standard input is not watched";

  ASSERT_EQ(::dup2(savedStdin, STDIN_FILENO), STDIN_FILENO);
  ::close(savedStdin);
  char left[4] = {};
  EXPECT_EQ(::read(fds[0], left, sizeof left), 3);
  EXPECT_EQ(std::string(left, 3), "abc") << "nothing typed was read";
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace talvor
