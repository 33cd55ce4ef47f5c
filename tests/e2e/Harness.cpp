/*
 * Starts programs as child processes, keeps them to a deadline and hands back what they wrote and
 * how they ended. RunProcess forks and leaves the reading to ReadAll; Tmux_ sends every tmux
 * command through RunProcess, and the other Tmux methods build on Tmux_. Simulator forks for
 * itself, because its child must outlive the constructor, and waits for the child's first output
 * line before a test may use the port. Watched and WaitForEnd are two halves of one exchange: the
 * shell line from the first writes the files that the second reads.
 */
#include "e2e/Harness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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
  // Close-on-exec keeps the original descriptors out of the new program; the copies dup2() makes
  // on 1 and 2 lack the flag and stay open.
  if (pipe2(pipefd, O_CLOEXEC) != 0) return {};
  int unread[2] = {-1, -1};
  if (stdoutKind == Stdout::Broken) {
    if (pipe2(unread, O_CLOEXEC) != 0) return {};
    // With no reader left from the start, the program's first write to stdout already fails with
    // EPIPE or raises SIGPIPE.
    close(unread[0]);
  }
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    // If descriptor 0 was free, open() returned 0 itself, and closing it would take stdin away
    // again.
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
    // Added to the inherited environment, replacing equal names; after the fork this touches the
    // child alone.
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    auto args = CStrings(argv);
    execv(args[0], args.data());
    // _exit() rather than exit(), so the child neither runs the test program's exit handlers nor
    // flushes its copied buffers.
    _exit(127);
  }
  // While the parent holds a write end, the pipe cannot report end of file to ReadAll.
  close(pipefd[1]);
  if (unread[1] >= 0) close(unread[1]);
  RunResult r;
  int status = 0;
  bool finished = false;
  r.out = ReadAll(pipefd[0], start + timeout, pid, status, finished);
  close(pipefd[0]);
  if (!finished) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // An exit with 3 gives 3; a child killed at the timeout by SIGKILL (9) gives 137.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

Simulator::Simulator(const std::vector<std::string>& options, Line line) {
  char tmpl[] = "/tmp/talvor-e2e.XXXXXX";
  // mkdtemp() writes the final name over the X's, hence the writable array.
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
  pid_ = fork();
  if (pid_ == 0) {
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    dup2(out[1], 1);
    dup2(devnull, 2);
    auto args = CStrings(argv);
    execv(args[0], args.data());
    _exit(127);
  }
  // A simulator that dies at once then shows as end of file, not as five seconds of waiting.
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
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  // Once reaped, the number may go to another process; -1 keeps a later Stop() from signalling it.
  pid_ = -1;
}

void Simulator::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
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
  // Process id and counter together keep servers apart, both within one test program and between
  // several running at once.
  socket_ = "talvor-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
  std::string exports;
  // Single quotes keep blanks and dollar signs in a value from the shell; the value itself must
  // hold no single quote.
  for (const auto& [k, v] : env) exports += k + "='" + v + "' ";
  // /dev/null as configuration keeps the user's own tmux settings out. The session is detached, so
  // its size comes from -x and -y.
  Tmux_({"-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", std::to_string(rows), "env",
         "TERM=tmux-256color", "sh", "-c", exports.empty() ? command : "export " + exports + "; " + command});
  Tmux_({"set-option", "-g", "remain-on-exit", "on"});
}

Tmux::~Tmux() { Tmux_({"kill-server"}); }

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

// CLOCK_REALTIME, not the steady clock of the deadlines, so that values compare with Ending::atUs,
// which comes from date.
int64_t RealtimeUs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

}  // namespace talvor::e2e
