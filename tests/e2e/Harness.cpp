#include "e2e/Harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace talvor::e2e {
namespace {

std::string ReadAll(int fd, std::chrono::steady_clock::time_point deadline, pid_t pid, int& status,
                    bool& finished) {
  std::string out;
  char buf[4096];
  finished = false;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    int r = poll(&p, 1, static_cast<int>(left.count()));
    if (r <= 0) continue;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  // The pipe closed (or the time ran out): collect the child.
  for (;;) {
    pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid) {
      finished = true;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return out;
}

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

bool OnPath(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

RunResult RunProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
              std::chrono::milliseconds timeout) {
  int pipefd[2];
  if (pipe2(pipefd, O_CLOEXEC) != 0) return {};
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    dup2(pipefd[1], 1);
    dup2(pipefd[1], 2);
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    auto args = CStrings(argv);
    execv(args[0], args.data());
    _exit(127);
  }
  close(pipefd[1]);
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
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

Simulator::Simulator(const std::vector<std::string>& options) {
  char tmpl[] = "/tmp/talvor-e2e.XXXXXX";
  dir_ = mkdtemp(tmpl);
  log_ = dir_ + "/rig.log";
  port_ = dir_ + "/port";
  std::vector<std::string> argv{Rigsim(), "--link", port_, "--log", log_};
  argv.insert(argv.end(), options.begin(), options.end());
  pid_ = fork();
  if (pid_ == 0) {
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    dup2(devnull, 1);
    dup2(devnull, 2);
    auto args = CStrings(argv);
    execv(args[0], args.data());
    _exit(127);
  }
  for (int i = 0; i < 200 && access(port_.c_str(), F_OK) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

Simulator::~Simulator() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  std::system(("rm -rf '" + dir_ + "'").c_str());
}

std::vector<std::string> Simulator::Commands() const {
  std::vector<std::string> commands;
  std::ifstream in(log_);
  std::string line;
  while (std::getline(in, line)) {
    auto blank = line.find(' ');
    commands.push_back(blank == std::string::npos ? std::string() : line.substr(blank + 1));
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
}

Tmux::~Tmux() { Tmux_({"kill-server"}); }

std::string Tmux::Tmux_(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{"/usr/bin/env", "tmux", "-L", socket_};
  argv.insert(argv.end(), args.begin(), args.end());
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

void Tmux::Type(const std::string& literal) const { Tmux_({"send-keys", "-l", literal}); }

std::string Tmux::PanePid() const { return Tmux_({"display-message", "-p", "#{pane_pid}"}); }

}  // namespace talvor::e2e
