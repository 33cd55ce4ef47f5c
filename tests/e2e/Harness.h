#pragma once
// Runs build/talvor and build/rigsim as a user would: as processes, on a
// pseudo-terminal, and inside tmux.
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace talvor::e2e {

std::string BuildDir();
std::string Talvor();
std::string Rigsim();
bool OnPath(const std::string& tool);
// A data directory of its own, made under `parent`: the shipped data files but
// the start-up script, for tests whose screens are those of a start without
// one. Its path, for the environment variable TALVOR.
std::string DataDirWithoutStartupScript(const std::string& parent);

struct RunResult {
  std::string out;  // stdout and stderr
  int status = -1;  // exit status, or 128 + signal
  double seconds = 0;
};

// How the program's standard output is set up; unless collected, `out` holds
// standard error alone.
enum class Stdout {
  Collected,  // with standard error into `out`
  Closed,     // descriptors 0 and 1 not open at all
  Broken,     // a pipe whose reader has gone
};

// Runs a program to its end (killed after `timeout`), stdin from /dev/null
// unless closed. The program runs in a process group of its own, and whatever
// of that group is still there when the call returns is killed: a test leaves
// nothing behind that the program left running. Should the test program die
// first, the program gets SIGKILL.
RunResult RunProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {},
              std::chrono::milliseconds timeout = std::chrono::seconds(20),
              Stdout stdoutKind = Stdout::Collected);

// How the simulator offers its line.
enum class Line {
  Pty,  // a pseudo-terminal, Port() a link to its slave
  Tcp,  // rigsim --listen 0, Port() the name tcp:127.0.0.1:PORT
};

// A simulator on a pseudo-terminal or a TCP port, stopped when the object goes
// (and killed with the test program, should that die first). It runs in a
// process group of its own, which Stop and Kill end whole.
class Simulator {
 public:
  explicit Simulator(const std::vector<std::string>& options = {}, Line line = Line::Pty);
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;
  const std::string& Port() const { return port_; }
  const std::string& LogPath() const { return log_; }
  const std::string& Dir() const { return dir_; }
  // Commands received so far, in order (without timestamps).
  std::vector<std::string> Commands() const;
  // Commands received so far with the moment the simulator acted on each, in
  // microseconds of the realtime clock.
  std::vector<std::pair<int64_t, std::string>> TimedCommands() const;
  // Ends the simulator now, as a rig switched off or unplugged: the line goes.
  void Stop();
  // Kills it (SIGKILL): it closes nothing itself, and its pseudo-terminal hangs
  // up as an unplugged USB adapter does.
  void Kill();
  // Its process id; -1 once stopped or killed.
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string dir_, port_, log_;
};

// A tmux server of its own (tmux -L) with one 80x25 pane running `command`.
// tmux starts the pane's first process as the leader of a session (and process
// group) of its own; the object records it, and the server's, at once. When the
// object goes, kill-server hangs the pane up as a closed terminal window does;
// whatever of those sessions has not ended a moment later is killed, and the
// object returns only once all of it is gone. A watcher started with the
// object does the killing should the test program die without its destructors.
class Tmux {
 public:
  Tmux(const std::string& command, const std::map<std::string, std::string>& env, int rows = 25);
  ~Tmux();
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;
  std::string Capture(bool withEscapes = false) const;
  // Waits until the pane shows `text`; false after `timeout`.
  bool WaitFor(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  void SendKeys(const std::vector<std::string>& keys) const;  // tmux key names
  void Type(const std::string& literal) const;               // send-keys -l
  std::string PanePid() const;
  // Makes the window, and its one pane, 80 columns by `rows`.
  void Resize(int rows) const;
  // From now on each bell in the pane adds a line to the file `path`.
  void LogBells(const std::string& path) const;
  // The window (and the pane in it) made `columns` x `rows`, as a user drags it.
  void Resize(int columns, int rows) const;
  // A tmux format expanded for the pane (#{alternate_on}, #{cursor_flag}, ...).
  std::string Format(const std::string& format) const;
  // The process `name` that the pane's shell runs as its child; -1 when none.
  pid_t ChildPid(const std::string& name = "talvor") const;
  // From now on every byte the program sends to the pane is appended to `path`.
  void PipeOutput(const std::string& path) const;
  // The session of the pane's processes (the pid of its first process) and the
  // server's pid; -1 when the pane or the server could not be found.
  pid_t PaneSession() const { return paneSession_; }
  pid_t ServerPid() const { return serverPid_; }

 private:
  std::string Tmux_(const std::vector<std::string>& args) const;
  void StartWatcher();
  std::string socket_;
  pid_t paneSession_ = -1;
  pid_t serverPid_ = -1;
  pid_t watcher_ = -1;
  int watchFd_ = -1;  // the watcher ends what is left when this closes
};

// The process exists and has not ended (a zombie, ended but not yet reaped by
// its parent, counts as ended).
bool ProcessRunning(pid_t pid);
// Sleeps until every one of the processes has ended, or the timeout; true
// when none is running then.
bool WaitUntilEnded(const std::vector<pid_t>& pids, std::chrono::milliseconds timeout);
// Ends every process of these sessions: lets `grace` pass for them to end by
// themselves, then kills what is left (SIGKILL), and returns once all of them
// are gone (or after a few seconds more, should new ones keep coming).
void EndSessions(const std::vector<pid_t>& sessions, std::chrono::milliseconds grace);

// The device's settings, read through a descriptor of its own.
termios DeviceSettings(const std::string& device);
// Whether two settings agree in every mode flag and speed.
bool SameSettings(const termios& a, const termios& b);

// CPU time (user and system) the process has used so far, in seconds.
double CpuSeconds(pid_t pid);

// The pane's shell line for `command` (a shell line that runs TALVOR) watched
// from outside: the terminal's settings before and after it (stty -g), its
// exit status and the realtime clock at its end go to files in `dir`; the pane
// then shows "status=N" and stays.
std::string Watched(const std::string& dir, const std::string& command);

struct Ending {
  bool ended = false;
  int status = -1;
  int64_t atUs = 0;  // realtime clock, microseconds
  std::string ttyBefore, ttyAfter;
};
// Waits for the end of a Watched command; `ended` false after `timeout`.
Ending WaitForEnd(const std::string& dir, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// The realtime clock now, in microseconds (the simulator's log runs on it).
int64_t RealtimeUs();

}  // namespace talvor::e2e
