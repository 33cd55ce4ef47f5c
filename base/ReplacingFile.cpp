#include "base/ReplacingFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace talvor {
namespace {

constexpr std::string_view kMarker = ".talvor-";
constexpr std::size_t kRandomLength = 6;
constexpr int kAttempts = 100;

std::string RandomSuffix() {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[kRandomLength] = {};
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    // Without the kernel's pool the clock still differs between attempts; the
    // exclusive create is what keeps two writers apart.
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t mix = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(::getpid()) << 32);
    for (unsigned char& b : bytes) {
      mix = mix * 6364136223846793005u + 1442695040888963407u;
      b = static_cast<unsigned char>(mix >> 56);
    }
  }
  std::string text;
  for (unsigned char b : bytes) text += kAlphabet[b % (sizeof kAlphabet - 1)];
  return text;
}

// The last part of a path, cut so that the hidden name built from it still
// fits a directory entry; a cut never splits a UTF-8 sequence.
std::string HiddenBase(std::string_view path) {
  std::string base(path.substr(path.rfind('/') + 1));
  const std::size_t room = NAME_MAX - 1 - kMarker.size() - kRandomLength;
  if (base.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
    base.resize(cut);
  }
  return base;
}

std::string WorkingDirectory() {
  std::vector<char> buf(4096);
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE || buf.size() > (1u << 20)) return ".";
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

// The directory of a path, absolute and ending in "/", without resolving ".."
// on the text: the kernel resolves it through whatever links stand there.
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  if (!dir.starts_with('/')) {
    std::string cwd = WorkingDirectory();
    if (!cwd.ends_with('/')) cwd += '/';
    dir = cwd + dir;
  }
  return dir;
}

}  // namespace

int ReplacingFile::Open(const std::string& target) {
  Discard();
  existing_ = false;
  final_ = target;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    existing_ = true;
    mode_ = st.st_mode & 07777;
    owner_ = st.st_uid;
    group_ = st.st_gid;
    struct stat link {};
    if (::lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      char* real = ::realpath(target.c_str(), nullptr);
      if (real == nullptr) return errno;
      final_ = real;
      std::free(real);
    }
  } else if (errno != ENOENT) {
    return errno;
  }
  directory_ = DirectoryOf(final_);
  const std::string base = HiddenBase(final_);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string candidate = directory_ + "." + base + std::string(kMarker) + RandomSuffix();
    // 0666 less the umask is the mode a new file keeps; a replaced file gets
    // its own mode back in Commit.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      fd_ = fd;
      temporary_ = candidate;
      registry_ = candidate;
      return 0;
    }
    if (errno != EEXIST && errno != EINTR) return errno;
  }
  return EEXIST;
}

int ReplacingFile::Write(std::string_view bytes) {
  if (fd_ < 0) return EBADF;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int ReplacingFile::Commit() {
  if (fd_ < 0) return EBADF;
  if (existing_) {
    // A file system that keeps no owners or modes (FAT, some network shares)
    // is no reason to fail: the content is what the user asked for.
    if (::geteuid() == 0 && ::fchown(fd_, owner_, group_) != 0) {
    }
    if (::fchmod(fd_, mode_) != 0) {
    }
  }
  // A full disk or a failing device shows up late: at the fsync or the close.
  int error = ::fsync(fd_) == 0 ? 0 : errno;
  if (::close(fd_) != 0 && error == 0) error = errno;
  fd_ = -1;
  if (error == 0 && ::rename(temporary_.c_str(), final_.c_str()) != 0) error = errno;
  if (error != 0) {
    Discard();
    return error;
  }
  if (registry_ == temporary_) registry_.clear();
  temporary_.clear();
  // The rename itself lives in the directory: only its fsync makes it last.
  const int dir = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return errno;
  if (::fsync(dir) != 0 && errno != EINVAL) error = errno;
  ::close(dir);
  return error;
}

void ReplacingFile::Discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty() && registry_ == temporary_) {
    ::unlink(temporary_.c_str());
    registry_.clear();
  }
  temporary_.clear();
}

}  // namespace talvor
