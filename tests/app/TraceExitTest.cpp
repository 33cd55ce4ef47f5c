// The trace at the end of a run: an end in the middle of an exchange still
// leaves every line of it, the exit chain's own commands and the exit code in
// the file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/Context.h"
#include "app/ExitChain.h"
#include "base/Clock.h"
#include "link/CatTrace.h"
#include "link/FakePort.h"
#include "screen/MemoryTerminal.h"
#include "support/InProcessExit.h"

namespace talvor {
namespace {

constexpr int64_t kMs = 1'000'000;

// The texts of the trace's lines, each as "<mark> <text>".
std::vector<std::string> Traced(const std::string& path) {
  static const std::regex kLine(R"(^ *\d+ (. .*)$)");
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    lines.push_back(std::regex_match(line, m, kLine) ? m[1].str() : "? " + line);
  }
  return lines;
}

TEST(TraceAtTheEnd, AnEndDuringAnExchangeLeavesItsLinesTheChainsCommandsAndTheCode) {
  struct Case {
    const char* what;
    std::function<void(FakePort&, ExitChain&)> end;  // run 500 ms into the IF exchange
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"SIGTERM while the answer is awaited",
       [](FakePort&, ExitChain& chain) { chain.Exit(128 + SIGTERM, SIGTERM); },
       {"> IF;", "> RX;", "> LK0;", "# end, exit code 143"}},
      {"the device gone", [](FakePort& port, ExitChain&) { port.Vanish(); },
       {"> IF;", "! the device has gone away", "# end, exit code 87"}},
  };
  for (const Case& c : cases) {
    char tmpl[] = "/tmp/talvor-trace-exit.XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string path = dir + "/cat.trace";
    FakeClock clock;
    FakePort port(clock);
    ScriptedKeyboard keys(clock);
    Context ctx(clock, port, keys);
    std::string reason;
    std::unique_ptr<CatTrace> trace = CatTrace::Open(path, clock, &reason);
    ASSERT_NE(trace, nullptr) << reason;
    ctx.link.SetTrace(trace.get());
    MemoryTerminal display;
    ExitChain chain;
    std::vector<std::string> messages;
    test::EndInProcess(chain, messages);
    chain.display = &display;
    chain.port = &port;
    chain.Attach(ctx);
    chain.trace = trace.get();
    chain.handlerInPlace = true;
    ctx.link.onVanished = [&chain] {
      if (!chain.Exiting()) chain.Exit(1111);
    };
    ctx.rig.state.LearnTransmitting(true);
    ctx.rig.transferLocked = true;
    port.At(clock.NowNs() + 500 * kMs, [&] { c.end(port, chain); });

    int code = -1;
    try {
      std::string answer;
      ctx.link.Query("IF", answer);
    } catch (const test::ProgramEnded& ended) {
      code = ended.code;
    }
    EXPECT_NE(code, -1) << c.what << ": the program ended";
    EXPECT_EQ(Traced(path), c.lines) << c.what;
    std::system(("rm -rf '" + dir + "'").c_str());
  }
}

}  // namespace
}  // namespace talvor
