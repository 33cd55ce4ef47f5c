#pragma once
// The rigsim program as a child process, and a client on its pseudo-terminal,
// for the tests that run it the way other programs use it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace talvor::simtest {

inline int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

inline std::string BuildDir() {
  const char* dir = std::getenv("TALVOR_BUILD");
  return dir != nullptr ? dir : "build";
}

inline std::string RigsimBinary() { return BuildDir() + "/rigsim"; }

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// A fresh directory, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rigsim-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

class RigsimProcess {
 public:
  explicit RigsimProcess(const std::vector<std::string>& args) {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      std::vector<std::string> all{RigsimBinary()};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (std::string& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    stdout_ = out[0];
    // The first line is the slave's path; it comes once the line is ready.
    const int64_t deadline = NowMs() + 5000;
    char c = 0;
    while (NowMs() < deadline) {
      pollfd p{stdout_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(deadline - NowMs())) <= 0) break;
      if (::read(stdout_, &c, 1) != 1 || c == '\n') break;
      path_ += c;
    }
  }
  ~RigsimProcess() { Stop(SIGTERM); }
  RigsimProcess(const RigsimProcess&) = delete;
  RigsimProcess& operator=(const RigsimProcess&) = delete;

  const std::string& path() const { return path_; }
  pid_t pid() const { return pid_; }

  // Sends the signal and waits for the end; the exit code, or -1.
  int Stop(int sig) {
    if (pid_ <= 0) return status_;
    ::kill(pid_, sig);
    int status = 0;
    if (::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status)) status_ = WEXITSTATUS(status);
    pid_ = -1;
    ::close(stdout_);
    return status_;
  }

  // User and system CPU time so far, in clock ticks.
  long CpuTicks() const {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid_) + "/stat");
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
      if (i == 14) utime = std::stol(field);
      if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
  }

 private:
  pid_t pid_ = -1;
  int stdout_ = -1;
  int status_ = -1;
  std::string path_;
};

// A program on the other end of the line, as TALVOR or a shell script would be.
class PtyClient {
 public:
  explicit PtyClient(const std::string& path)
      : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
  ~PtyClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  PtyClient(const PtyClient&) = delete;
  PtyClient& operator=(const PtyClient&) = delete;

  bool ok() const { return fd_ >= 0; }
  bool Send(std::string_view bytes) {
    return ::write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  // Bytes up to and including the first ";", or what came before the time-out.
  std::string ReadAnswer(int timeoutMs = 3000) { return Read(timeoutMs, true); }
  // Everything that comes within the time.
  std::string ReadFor(int ms) { return Read(ms, false); }

 private:
  std::string Read(int ms, bool toSemicolon) {
    std::string bytes;
    const int64_t deadline = NowMs() + ms;
    for (int64_t now = NowMs(); now < deadline; now = NowMs()) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(deadline - now)) <= 0) break;
      char c = 0;
      // One byte at a time, so that nothing after the ";" is taken.
      const ssize_t n = ::read(fd_, &c, 1);
      if (n < 0 && errno == EAGAIN) continue;
      if (n != 1) break;  // the line is gone
      bytes += c;
      if (toSemicolon && c == ';') break;
    }
    return bytes;
  }

  int fd_;
};

}  // namespace talvor::simtest
