#include "e2e/Harness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace talvor::e2e {
namespace {

// Clamped at 0 because poll() takes a negative timeout as "wait for ever"; a deadline already past
// must make it return at once.
int64_t MsLeft(std::chrono::steady_clock::time_point deadline) {
  return std::max<int64_t>(
      0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
}

// Collects the output until the child has ended and what it left in the pipe
// is read, or the deadline; sleeps in poll() on the pipe and the child's pidfd.
std::string ReadAll(int fd, std::chrono::steady_clock::time_point deadline, pid_t pid, int& status,
                    bool& finished) {
  std::string out;
  char buf[4096];
  // A pidfd turns readable when its process ends, so one poll() can watch output and child
  // together.
  const int child = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  bool pipeOpen = true;
  bool ended = child < 0;  // without a pidfd the pipe's end stands for the child's
  while (pipeOpen) {
    // poll() skips a negative descriptor and sets its revents to 0, so an ended child does not
    // wake the loop again.
    pollfd fds[2] = {{fd, POLLIN, 0}, {ended ? -1 : child, POLLIN, 0}};
    // Once the child is gone, only what is already in the pipe counts.
    const int r = poll(fds, 2, ended && child >= 0 ? 0 : static_cast<int>(MsLeft(deadline)));
    if (r < 0 && errno == EINTR) continue;
    // Either the deadline has passed or, with the child gone, the pipe is empty. The second case
    // matters when a grandchild still holds the write end: end of file would not come then.
    if (r <= 0) break;
    if (fds[1].revents != 0) ended = true;
    // Any event counts, not just POLLIN: on a hang-up read() first gives what is left and then 0,
    // which ends the loop.
    if (fds[0].revents != 0) {
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) out.append(buf, static_cast<std::size_t>(n));
      pipeOpen = n > 0;
    }
  }
  // The pipe closed first: the child is ending; wait for it within the deadline.
  if (!ended && child >= 0) {
    pollfd p{child, POLLIN, 0};
    while (poll(&p, 1, static_cast<int>(MsLeft(deadline))) < 0 && errno == EINTR) {
    }
  }
  if (child >= 0) close(child);
  // With a pidfd this does not block: a child still running gives 0, `finished` stays false, and
  // RunProcess has to kill and reap it.
  finished = waitpid(pid, &status, child < 0 ? 0 : WNOHANG) == pid;
  return out;
}

// In a child just forked: a process group of its own, and SIGKILL should the
// test program end first (the parent may have gone before the prctl).
void OwnGroupDyingWithParent(pid_t parent) {
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);
}

// State letter and session of a process from /proc/PID/stat; false when
// there is no such process.
bool ProcStat(pid_t pid, char& state, pid_t& session, pid_t* group = nullptr) {
  // Read with read(): a process that ends between the open and the read makes
  // it fail (ESRCH), which a stream would throw for.
  const int fd = open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[1024];
  const ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return false;
  const std::string stat(buf, static_cast<std::size_t>(n));
  // The fields after the command name, which may hold blanks, in parentheses:
  // state, ppid, pgrp, session.
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(stat.substr(close + 1));
  pid_t ppid = 0, pgrp = 0;
  if (!(fields >> state >> ppid >> pgrp >> session)) return false;
  if (group != nullptr) *group = pgrp;
  return true;
}

// The processes that have not ended and whose session (or, with `byGroup`,
// process group) is one of `ids`.
std::vector<pid_t> Running(const std::vector<pid_t>& ids, bool byGroup) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* e = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (end == e->d_name || *end != 0) continue;
    char state = 0;
    pid_t session = 0, group = 0;
    if (!ProcStat(static_cast<pid_t>(pid), state, session, &group) || state == 'Z' || state == 'X') continue;
    if (std::find(ids.begin(), ids.end(), byGroup ? group : session) != ids.end())
      found.push_back(static_cast<pid_t>(pid));
  }
  closedir(proc);
  return found;
}

std::vector<pid_t> RunningIn(const std::vector<pid_t>& sessions) { return Running(sessions, false); }
std::vector<pid_t> RunningInGroup(pid_t group) { return Running({group}, true); }

// Sleeps until one of the processes has ended (every one, with `all`) or the
// deadline, in poll() on their pidfds.
void WaitForEnds(const std::vector<pid_t>& pids, std::chrono::steady_clock::time_point deadline, bool all) {
  std::vector<pollfd> fds;
  for (pid_t pid : pids) {
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) {
      if (!all) return;  // gone already
      continue;
    }
    fds.push_back({fd, POLLIN, 0});
  }
  std::size_t ended = 0;
  while (ended < fds.size() && (all || ended == 0)) {
    const int r = poll(fds.data(), fds.size(), static_cast<int>(MsLeft(deadline)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    for (pollfd& p : fds) {
      if (p.revents == 0) continue;
      ++ended;
      p.fd = -p.fd - 1;  // poll passes over negative descriptors; the fd is kept for close
      p.revents = 0;
    }
  }
  for (const pollfd& p : fds) close(p.fd < 0 ? -p.fd - 1 : p.fd);
}

// The pointers lead into the strings of `v`, which must outlive the result unchanged. execv()
// needs the null at the end.
std::vector<char*> CStrings(const std::vector<std::string>& v) {
  std::vector<char*> c;
  for (const auto& s : v) c.push_back(const_cast<char*>(s.c_str()));
  c.push_back(nullptr);
  return c;
}

}  // namespace

std::string BuildDir() {
  const char* b = std::getenv("TALVOR_BUILD");
  return b ? b : "build";
}
std::string Talvor() { return BuildDir() + "/talvor"; }
std::string Rigsim() { return BuildDir() + "/rigsim"; }

// `tool` enters the shell line unquoted, so it has to be a plain command name.
bool OnPath(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string DataDirWithoutStartupScript(const std::string& parent) {
  namespace fs = std::filesystem;
  const char* source = std::getenv("TALVOR_SOURCE");
  const fs::path data = fs::path(parent) / "talvor-data";
  fs::create_directories(data);
  for (const fs::directory_entry& e : fs::directory_iterator(fs::path(source ? source : ".") / "data")) {
    // Subdirectories are left out. Overwriting lets a second call with the same `parent` succeed.
    if (e.is_regular_file() && e.path().filename() != "TALVOR.RUN")
      fs::copy_file(e.path(), data / e.path().filename(), fs::copy_options::overwrite_existing);
  }
  return data.string();
}

RunResult RunProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
              std::chrono::milliseconds timeout, Stdout stdoutKind) {
  int pipefd[2];
  if (pipe2(pipefd, O_CLOEXEC) != 0) return {};
  int unread[2] = {-1, -1};
  if (stdoutKind == Stdout::Broken) {
    if (pipe2(unread, O_CLOEXEC) != 0) return {};
    close(unread[0]);
  }
  auto start = std::chrono::steady_clock::now();
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    OwnGroupDyingWithParent(parent);
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    if (devnull != 0) close(devnull);
    dup2(pipefd[1], 2);
    switch (stdoutKind) {
      case Stdout::Collected: dup2(pipefd[1], 1); break;
      case Stdout::Closed:
        close(0);
        close(1);
        break;
      case Stdout::Broken: dup2(unread[1], 1); break;
    }
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    auto args = CStrings(argv);
    execv(args[0], args.data());
    _exit(127);
  }
  if (pid > 0) setpgid(pid, pid);  // also here: the group is there before anything else happens
  close(pipefd[1]);
  if (unread[1] >= 0) close(unread[1]);
  RunResult r;
  int status = 0;
  bool finished = false;
  r.out = ReadAll(pipefd[0], start + timeout, pid, status, finished);
  close(pipefd[0]);
  if (!finished) {
    kill(-pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  // What the program started and left running in its group goes with it,
  // before the call returns.
  if (kill(-pid, SIGKILL) == 0)
    WaitForEnds(RunningInGroup(pid), std::chrono::steady_clock::now() + std::chrono::seconds(2), true);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

Simulator::Simulator(const std::vector<std::string>& options, Line line) {
  char tmpl[] = "/tmp/talvor-e2e.XXXXXX";
  dir_ = mkdtemp(tmpl);
  log_ = dir_ + "/rig.log";
  port_ = dir_ + "/port";
  std::vector<std::string> argv{Rigsim(), "--log", log_};
  if (line == Line::Tcp) {
    argv.insert(argv.end(), {"--listen", "0"});
  } else {
    argv.insert(argv.end(), {"--link", port_});
  }
  argv.insert(argv.end(), options.begin(), options.end());
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return;
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    OwnGroupDyingWithParent(parent);
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    dup2(out[1], 1);
    dup2(devnull, 2);
    auto args = CStrings(argv);
    execv(args[0], args.data());
    _exit(127);
  }
  if (pid_ > 0) setpgid(pid_, pid_);
  close(out[1]);
  // The simulator prints the slave's path, or the port it listens on, once
  // the line and the link are ready.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::string first;
  for (char c = 0; c != '\n';) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(MsLeft(deadline))) <= 0 || read(out[0], &c, 1) != 1) break;
    if (c != '\n') first += c;
  }
  close(out[0]);
  if (line == Line::Tcp) port_ = "tcp:127.0.0.1:" + first;
}

Simulator::~Simulator() {
  // The simulator must be gone before its directory, which holds its log. After Kill() this does
  // nothing.
  Stop();
  std::system(("rm -rf '" + dir_ + "'").c_str());
}

// Splits at the first blank: "1500 AB CD" gives 1500 and "AB CD". Reads the log once, without
// waiting for it to settle as Commands() does.
std::vector<std::pair<int64_t, std::string>> Simulator::TimedCommands() const {
  std::vector<std::pair<int64_t, std::string>> commands;
  std::ifstream in(log_);
  for (std::string line; std::getline(in, line);) {
    const auto blank = line.find(' ');
    if (blank == std::string::npos) continue;
    commands.emplace_back(std::stoll(line.substr(0, blank)), line.substr(blank + 1));
  }
  return commands;
}

void Simulator::Kill() {
  if (pid_ <= 0) return;
  kill(-pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

void Simulator::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  kill(-pid_, SIGKILL);  // anything of its group that is left
  pid_ = -1;
}

std::vector<std::string> Simulator::Commands() const {
  // The simulator logs a command when it acts on it, which on a paced line is
  // a few milliseconds after TALVOR has written it (and may have ended): read
  // until the log has stood still for a moment.
  auto read = [this] {
    std::vector<std::string> commands;
    std::ifstream in(log_);
    std::string line;
    while (std::getline(in, line)) {
      auto blank = line.find(' ');
      commands.push_back(blank == std::string::npos ? std::string() : line.substr(blank + 1));
    }
    return commands;
  };
  std::vector<std::string> commands = read();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (int still = 0; still < 3 && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::vector<std::string> again = read();
    // Three equal readings in a row, 20 ms apart, end the wait; a change starts the count again.
    // After two seconds the latest reading is returned as it is.
    still = again == commands ? still + 1 : 0;
    commands = std::move(again);
  }
  return commands;
}

Tmux::Tmux(const std::string& command, const std::map<std::string, std::string>& env, int rows) {
  static int counter = 0;
  socket_ = "talvor-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
  std::string exports;
  for (const auto& [k, v] : env) exports += k + "='" + v + "' ";
  Tmux_({"-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", std::to_string(rows), "env",
         "TERM=tmux-256color", "sh", "-c", exports.empty() ? command : "export " + exports + "; " + command});
  Tmux_({"set-option", "-g", "remain-on-exit", "on"});
  auto number = [](const std::string& text) {
    const long n = std::strtol(text.c_str(), nullptr, 10);
    return n > 1 ? static_cast<pid_t>(n) : -1;
  };
  paneSession_ = number(Format("#{pane_pid}"));
  serverPid_ = number(Format("#{pid}"));
  StartWatcher();
}

// A shell in a session of its own, outside every group that the test
// program's end may take down, reading a pipe that only the test program holds
// open: at its end the shell kills what is left of the pane's session and the
// server's, found by the session field of /proc/PID/stat.
void Tmux::StartWatcher() {
  std::string sessions;
  for (pid_t s : {paneSession_, serverPid_})
    if (s > 1) sessions += std::to_string(s) + " ";
  if (sessions.empty()) return;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  watcher_ = fork();
  if (watcher_ == 0) {
    setsid();
    dup2(fds[0], 0);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    execl("/bin/sh", "sh", "-c",
          "S=\" $0\"; while read -r _; do :; done; for f in /proc/[0-9]*/stat; do "
          "read -r l < \"$f\" || continue; set -- ${l##*\") \"}; "
          "case \"$S\" in *\" $4 \"*) p=${f#/proc/}; kill -s KILL \"${p%/stat}\";; esac; done",
          sessions.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[0]);
  if (watcher_ < 0) {
    close(fds[1]);
    return;
  }
  watchFd_ = fds[1];
}

Tmux::~Tmux() {
  // The watcher is not needed now: the sessions are ended here, and a kill
  // from it afterwards could meet their ids in use again.
  if (watcher_ > 0) {
    kill(watcher_, SIGKILL);
    waitpid(watcher_, nullptr, 0);
  }
  if (watchFd_ >= 0) close(watchFd_);
  Tmux_({"kill-server"});
  EndSessions({paneSession_, serverPid_}, std::chrono::seconds(1));
}

std::string Tmux::Tmux_(const std::vector<std::string>& args) const {
  // execv() does not search PATH, so env finds tmux.
  std::vector<std::string> argv{"/usr/bin/env", "tmux", "-L", socket_};
  argv.insert(argv.end(), args.begin(), args.end());
  // The exit status is dropped; a complaint from tmux arrives in the returned text.
  return RunProcess(argv, {{"TERM", "xterm-256color"}}, std::chrono::seconds(10)).out;
}

std::string Tmux::Capture(bool withEscapes) const {
  std::vector<std::string> args{"capture-pane", "-p"};
  if (withEscapes) args.push_back("-e");
  return Tmux_(args);
}

bool Tmux::WaitFor(const std::string& text, std::chrono::milliseconds timeout) const {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // Rows are separated by newlines in the capture, so `text` may span several rows.
    if (Capture().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void Tmux::SendKeys(const std::vector<std::string>& keys) const {
  std::vector<std::string> args{"send-keys"};
  args.insert(args.end(), keys.begin(), keys.end());
  Tmux_(args);
}

// With -l "Enter" is typed as five letters, where SendKeys would press the key.
void Tmux::Type(const std::string& literal) const { Tmux_({"send-keys", "-l", literal}); }

std::string Tmux::PanePid() const { return Tmux_({"display-message", "-p", "#{pane_pid}"}); }

void Tmux::Resize(int rows) const { Tmux_({"resize-window", "-x", "80", "-y", std::to_string(rows)}); }

void Tmux::LogBells(const std::string& path) const {
  Tmux_({"set-option", "-g", "monitor-bell", "on"});
  Tmux_({"set-hook", "-g", "alert-bell", "run-shell \"echo bell >> '" + path + "'\""});
}

void Tmux::Resize(int columns, int rows) const {
  Tmux_({"resize-window", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

void Tmux::PipeOutput(const std::string& path) const {
  Tmux_({"pipe-pane", "-O", "cat >> '" + path + "'"});
}

std::string Tmux::Format(const std::string& format) const {
  std::string out = Tmux_({"display-message", "-p", format});
  // "1\n" becomes "1". With nothing but newlines the search gives npos, and npos + 1 is 0, so
  // everything is erased.
  out.erase(out.find_last_not_of('\n') + 1);
  return out;
}

pid_t Tmux::ChildPid(const std::string& name) const {
  std::string shell = PanePid();
  shell.erase(shell.find_last_not_of('\n') + 1);
  const std::string pids = RunProcess({"/usr/bin/pgrep", "-P", shell, "-x", name}).out;
  // pgrep prints one number per line and stoi() stops at the first newline: "812\n815\n" gives
  // 812.
  return pids.empty() ? -1 : static_cast<pid_t>(std::stoi(pids));
}

termios DeviceSettings(const std::string& device) {
  termios t{};
  // O_NOCTTY keeps the device from becoming the test's controlling terminal; O_NONBLOCK keeps
  // open() from waiting for a carrier.
  const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  EXPECT_GE(fd, 0) << device;
  if (fd >= 0) {
    EXPECT_EQ(tcgetattr(fd, &t), 0);
    close(fd);
  }
  return t;
}

bool SameSettings(const termios& a, const termios& b) {
  // Compared field by field; the control characters in c_cc are not looked at.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The fields after the command name, which may hold blanks, in parentheses.
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  // Skips the parenthesis and the blank after it, so the first word read is field 3.
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  double ticks = 0;
  // State is field 3; utime and stime are fields 14 and 15.
  for (int n = 3; n <= 15 && fields >> field; ++n)
    if (n >= 14) ticks += std::stod(field);
  // At 100 ticks a second, 250 ticks are 2.5 seconds.
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string Watched(const std::string& dir, const std::string& command) {
  const std::string d = "'" + dir + "'";
  // $? is saved first, since the next command would replace it. "end" is written last and under
  // another name, then renamed, so whoever sees it finds it whole and tty.after already there.
  return "stty -g > " + d + "/tty.before; " + command + "; s=$?; t=$(date +%s%6N); stty -g > " + d +
         "/tty.after; echo \"$s $t\" > " + d + "/end.tmp; mv " + d + "/end.tmp " + d +
         "/end; echo \"status=$s\"; sleep 60";
}

Ending WaitForEnd(const std::string& dir, std::chrono::milliseconds timeout) {
  Ending e;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream end(dir + "/end");
    // Fails while the file does not exist yet, which leads to another try 20 ms later.
    if (end >> e.status >> e.atUs) {
      e.ended = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!e.ended) return e;
  std::ifstream(dir + "/tty.before") >> e.ttyBefore;
  std::ifstream(dir + "/tty.after") >> e.ttyAfter;
  return e;
}

bool ProcessRunning(pid_t pid) {
  char state = 0;
  pid_t session = 0;
  return ProcStat(pid, state, session) && state != 'Z' && state != 'X';
}

bool WaitUntilEnded(const std::vector<pid_t>& pids, std::chrono::milliseconds timeout) {
  WaitForEnds(pids, std::chrono::steady_clock::now() + timeout, true);
  return std::none_of(pids.begin(), pids.end(), ProcessRunning);
}

void EndSessions(const std::vector<pid_t>& sessions, std::chrono::milliseconds grace) {
  std::vector<pid_t> ids;
  for (pid_t s : sessions)
    if (s > 0) ids.push_back(s);
  if (ids.empty()) return;
  const auto graceEnd = std::chrono::steady_clock::now() + grace;
  for (std::vector<pid_t> left = RunningIn(ids); !left.empty(); left = RunningIn(ids)) {
    if (std::chrono::steady_clock::now() >= graceEnd) break;
    WaitForEnds(left, graceEnd, false);
  }
  // New processes may still come while the last ones are killed: a few rounds.
  for (int round = 0; round < 5; ++round) {
    const std::vector<pid_t> left = RunningIn(ids);
    if (left.empty()) return;
    for (pid_t s : ids) kill(-s, SIGKILL);
    for (pid_t pid : left) kill(pid, SIGKILL);
    WaitForEnds(left, std::chrono::steady_clock::now() + std::chrono::seconds(2), true);
  }
}

// CLOCK_REALTIME, not the steady clock of the deadlines, so that values compare with Ending::atUs,
// which comes from date.
int64_t RealtimeUs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

}  // namespace talvor::e2e
