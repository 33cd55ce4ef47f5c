// The pause that leaves typed keys where they are, on a real terminal: the
// wait for a new key, and the one key taken out of the queue.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "screen/NcursesTerminal.h"
#include "screen/PtyChild.h"

namespace talvor {
namespace {

using pty::ChildLink;
using pty::ChildTerminal;
using pty::PtyChild;

long CpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
}

TEST(NcursesWaitingKeysTest, AWaitForANewKeyLeavesTheQueueAndCtrlCIsTakenAlone) {
  PtyChild child(25, 80, [](const ChildLink& link) {
    MonotonicClock clock;
    auto t = ChildTerminal(clock);
    if (!t) return 2;
    TextScreen s;
    t->Present(s);
    link.Mark('R');  // the test types "ab"
    if (!t->WaitKey(clock.NowNs() + 2'000'000'000)) return 3;
    usleep(50'000);
    std::string got;
    // Keys waiting already do not end the wait, and it sleeps meanwhile.
    const long cpuBefore = CpuMs();
    int64_t began = clock.NowNs();
    bool fresh = t->WaitNewKey(began + 300'000'000);
    int64_t waitedMs = (clock.NowNs() - began) / 1'000'000;
    got += std::string(fresh ? "new" : "none") + (waitedMs >= 300 ? " to-deadline" : " early");
    got += CpuMs() - cpuBefore > 100 ? " spun" : "";
    link.Mark('N');  // the test types "c", Ctrl-C and "d" while this waits
    began = clock.NowNs();
    fresh = t->WaitNewKey(began + 5'000'000'000);
    waitedMs = (clock.NowNs() - began) / 1'000'000;
    got += std::string(fresh ? " new" : " none") + (waitedMs < 2000 ? " early" : " late");
    usleep(50'000);
    got += t->TakeWaiting(Key::Char(keys::kCtrlC)) ? " ^C" : " no-^C";
    got += t->TakeWaiting(Key::Char(keys::kCtrlC)) ? " ^C-again" : "";
    got += " left=";
    while (t->KeyPressed()) got += static_cast<char>(t->ReadKey().ch);
    t->Restore();
    link.Say(got + ";");
    return 0;
  });
  ASSERT_TRUE(child.Started());
  child.Step('R', [&] { child.Type("ab"); });
  child.Step('N');
  usleep(100'000);
  child.Type("c\x03" "d");
  EXPECT_EQ(child.Said(), "none to-deadline new early ^C left=abcd");
  EXPECT_EQ(child.Wait(), 0);
}

}  // namespace
}  // namespace talvor
