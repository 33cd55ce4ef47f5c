// TERM and ESCDELAY as the terminal backend meets them on a real
// pseudo-terminal: empty, blanks only, 10,000 characters, and values that name
// no usable terminal. A TERM the backend cannot draw on is refused with a
// reason and leaves the terminal's mode as it was; any ESCDELAY that is no
// sensible number of milliseconds leaves the wait for a lone Esc at its
// default.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "screen/Keys.h"
#include "screen/PtyChild.h"

namespace talvor {
namespace {

using pty::ChildLink;
using pty::PollWait;
using pty::PtyChild;

const std::string kTenThousand(10'000, 'x');

TEST(TerminalEnvironment, ATermThatNamesNoUsableTerminalIsRefusedWithAReason) {
  const std::optional<std::string> terms[] = {
      std::nullopt, std::string(), std::string("   "), kTenThousand,
      // Known, but no terminal that can put the cursor where it is told: the
      // screen would come out as a stream of characters.
      std::string("dumb"), std::string("lpr"),
  };
  for (const auto& term : terms) {
    const std::string shown = term ? "\"" + term->substr(0, 20) + "\"" : "(unset)";
    PtyChild child(
        25, 80,
        [](const ChildLink& link) {
          const std::string before = pty::TerminalMode();
          MonotonicClock clock;
          std::string why;
          auto t = NcursesTerminal::Create(PollWait(clock), clock, &why);
          const bool same = pty::TerminalMode() == before;
          link.Say((t ? std::string("accepted") : why) + ";");
          if (t) return 1;
          return same ? 0 : 2;
        },
        term ? term->c_str() : nullptr);
    ASSERT_TRUE(child.Started());
    const std::string why = child.Said();
    EXPECT_FALSE(why.empty()) << shown;
    EXPECT_NE(why, "accepted") << shown;
    EXPECT_EQ(child.Wait(), 0) << shown << ": " << why << " (2: the terminal's mode changed)";
  }
}

// How long a lone Esc takes to arrive as Esc, in milliseconds, with ESCDELAY
// set to `value` (nullopt: not set).
int EscWait(const std::optional<std::string>& value) {
  PtyChild child(25, 80, [&value](const ChildLink& link) {
    if (value) ::setenv("ESCDELAY", value->c_str(), 1);
    MonotonicClock clock;
    auto t = pty::ChildTerminal(clock);
    if (!t) return 2;
    TextScreen s;
    t->Present(s);
    const int64_t began = clock.NowNs();
    link.Mark('L');  // the test types a lone Esc
    const Key esc = t->ReadKey();
    const int64_t waited = (clock.NowNs() - began) / 1'000'000;
    t->Restore();
    link.Say((esc == Key::Char(keys::kEsc) ? std::to_string(waited) : std::string("no-esc")) + ";");
    return 0;
  });
  if (!child.Started()) return -1;
  child.Step('L', [&] { child.Type("\x1b"); });
  const std::string said = child.Said();
  EXPECT_EQ(child.Wait(), 0);
  return said == "no-esc" || said.empty() ? -1 : std::stoi(said);
}

TEST(TerminalEnvironment, AnEscDelayThatIsNoSensibleNumberKeepsTheDefault) {
  const int standard = EscWait(std::nullopt);
  ASSERT_GE(standard, 0) << "no Esc without ESCDELAY";
  ASSERT_LT(standard, 1000);
  // A value that is a number does count: the rows below test something.
  EXPECT_GE(EscWait("1500"), 1400);
  for (const std::string& value : {std::string(), std::string("   "), std::string(10'000, '9'),
                                   std::string("-5"), std::string("20000"), std::string("abc")}) {
    const int waited = EscWait(value);
    EXPECT_GE(waited, 0) << '"' << value.substr(0, 20) << '"';
    EXPECT_LT(waited, 1000) << '"' << value.substr(0, 20) << '"';
  }
}

}  // namespace
}  // namespace talvor
