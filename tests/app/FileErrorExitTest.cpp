// The way out for a file error and for a MEMORY PUT cut short: the final
// message names the file and the reason, "Exitcode is : " comes for every
// errno, the panel locked for a transfer is unlocked, and PUT's hidden file is
// removed, once, whatever ends the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/Context.h"
#include "app/DescriptionFile.h"
#include "app/ExitChain.h"
#include "base/Clock.h"
#include "link/FakePort.h"
#include "screen/MemoryTerminal.h"
#include "support/InProcessExit.h"
#include "support/TestServices.h"

namespace talvor {
namespace {

using test::EndInProcess;
using test::ProgramEnded;

struct Chain {
  Chain() {
    EndInProcess(chain, lines);
    ctx.con.services = &services;
    chain.display = &display;
    chain.port = &port;
    chain.Attach(ctx);
    chain.handlerInPlace = true;
  }
  // Runs the way out and returns the code it ended with.
  template <typename Action>
  int End(Action action) {
    try {
      action();
    } catch (const ProgramEnded& ended) {
      return ended.code;
    }
    ADD_FAILURE() << "the chain returned";
    return -1;
  }

  FakeClock clock;
  FakePort port{clock};
  ScriptedKeyboard keys{clock};
  Context ctx{clock, port, keys};
  TestServices services{clock, &ctx};
  MemoryTerminal display;
  ExitChain chain;
  std::vector<std::string> lines;
};

// A hidden file as PUT leaves it registered while it writes.
class TemporaryFile {
 public:
  TemporaryFile() {
    char pattern[] = "/tmp/.TALVOR.MEM.talvor-XXXXXX";
    const int fd = ::mkstemp(pattern);
    EXPECT_GE(fd, 0);
    ::close(fd);
    path_ = pattern;
  }
  ~TemporaryFile() { ::unlink(path_.c_str()); }
  const std::string& path() const { return path_; }
  bool Exists() const {
    struct stat st {};
    return ::lstat(path_.c_str(), &st) == 0;
  }
  void Recreate() const { ::close(::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600)); }

 private:
  std::string path_;
};

TEST(FileErrorExit, TheFinalMessageNamesTheFileAndTheReasonForEveryErrno) {
  const struct {
    int error;
    std::string name;
    std::string shown;
  } cases[] = {
      {EPERM, "/data/RADIO.MEM", "/data/RADIO.MEM"},  // 1, which as a plain code prints nothing
      {EIO, "/data/RADIO.MEM", "/data/RADIO.MEM"},
      {ENOSPC, "/data/sta\xC5\x84.MEM", "/data/sta\xC5\x84.MEM"},  // UTF-8 stays UTF-8 on the terminal
      {EACCES, "/data/a\tb\x1b.MEM", "/data/a?b?.MEM"},              // control bytes never reach it
      {EROFS, "/data/\x84hm.MEM", "/data/\xC3\xA4hm.MEM"},            // no UTF-8: as code page 437
  };
  for (const auto& c : cases) {
    Chain run;
    EXPECT_EQ(run.End([&] { run.chain.FileFailed(c.error, c.name); }), c.error);
    EXPECT_EQ(run.lines, (std::vector<std::string>{"Exitcode is : " + std::to_string(c.error),
                                                    " File " + c.shown + ": " + std::strerror(c.error)}))
        << c.error;
    EXPECT_EQ(run.display.Restores(), 1);
    EXPECT_EQ(run.port.releases(), 1);
  }
  Chain usage;
  EXPECT_EQ(usage.End([&] { usage.chain.Exit(1); }), 1);
  EXPECT_TRUE(usage.lines.empty()) << "the plain code 1 stays silent";
}

// A file error in the middle of a transfer unlocks the panel on the way out.
TEST(FileErrorExit, AFileErrorInATransferSendsLk0) {
  Chain run;
  run.ctx.rig.transferLocked = true;
  EXPECT_EQ(run.End([&] { run.chain.FileFailed(ENOSPC, "/data/RADIO.MEM"); }), ENOSPC);
  EXPECT_EQ(run.port.wire(), "LK0;");
  EXPECT_FALSE(run.ctx.rig.transferLocked);
}

// Every end removes PUT's registered hidden file, and only once: the chain
// entered again does not remove what has taken that name since.
TEST(FileErrorExit, EveryEndRemovesPutsTemporaryFileOnce) {
  const struct {
    const char* what;
    int code;
    int signal;
    bool fileError;
  } cases[] = {
      {"EXIT", 0, 0, false},
      {"a rig that stopped answering", 1111, 0, false},
      {"SIGTERM", 128 + SIGTERM, SIGTERM, false},
      {"SIGHUP", 128 + SIGHUP, SIGHUP, false},
      {"SIGINT", 128 + SIGINT, SIGINT, false},
      {"a file error", EIO, 0, true},
  };
  for (const auto& c : cases) {
    Chain run;
    TemporaryFile hidden;
    run.ctx.channels.files.temporaryFile = hidden.path();
    const int code = run.End([&] {
      if (c.fileError) run.chain.FileFailed(c.code, "/data/RADIO.MEM");
      run.chain.Exit(c.code, c.signal);
    });
    EXPECT_EQ(code, c.code) << c.what;
    EXPECT_FALSE(hidden.Exists()) << c.what;
    EXPECT_TRUE(run.ctx.channels.files.temporaryFile.empty()) << c.what;

    hidden.Recreate();
    run.End([&] { run.chain.Exit(5); });
    EXPECT_TRUE(hidden.Exists()) << c.what << ": removed a second time";
  }
}

// The description file that exists and cannot be read names itself on the way out.
TEST(FileErrorExit, TheDescriptionFileThatCannotBeReadIsNamed) {
  Chain run;
  char pattern[] = "/tmp/talvor-id.XXXXXX";
  const std::string dir = std::string(::mkdtemp(pattern)) + "/";
  ::close(::open((dir + "TALVOR.ID").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  MemoryFileReader files;
  files.Fail(dir + "TALVOR.ID", EIO);
  run.ctx.con.fileReader = &files;
  run.ctx.con.programDir = dir;
  run.services.fileFailed = [&run](int error, const std::string& name) { run.chain.FileFailed(error, name); };
  RigSpec rigSpec;
  EXPECT_EQ(run.End([&] { LoadRigSpec("ID004", run.ctx.con, rigSpec); }), EIO);
  ::unlink((dir + "TALVOR.ID").c_str());
  ::rmdir(dir.c_str());
  EXPECT_EQ(run.lines, (std::vector<std::string>{"Exitcode is : " + std::to_string(EIO),
                                                  " File " + dir + "TALVOR.ID: " + std::strerror(EIO)}));
}

}  // namespace
}  // namespace talvor
