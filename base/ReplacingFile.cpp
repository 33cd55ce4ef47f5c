#include "base/ReplacingFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <deque>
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

// As the kernel counts them before it gives up with ELOOP.
constexpr int kMostLinks = 40;

// The parts of a path between its slashes. A path that ends in "/" names a
// directory, no file: an empty last part says so.
std::deque<std::string> PartsOf(std::string_view path) {
  std::deque<std::string> parts;
  std::size_t at = 0;
  while (at < path.size()) {
    const std::size_t slash = path.find('/', at);
    if (slash == std::string_view::npos) {
      parts.emplace_back(path.substr(at));
      return parts;
    }
    if (slash > at) parts.emplace_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  if (!parts.empty()) parts.emplace_back();
  return parts;
}

std::string ParentOf(const std::string& directory) {
  if (directory.size() <= 1) return directory;
  const std::size_t slash = directory.rfind('/', directory.size() - 2);
  return slash == std::string::npos ? directory : directory.substr(0, slash + 1);
}

int OpenDirectory(int at, const char* name) {
  return ::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The kernel's protected_symlinks rule, held whatever the system sets: in a
// directory that others may write in and that is sticky (/tmp), only a link of
// the user's own or of the directory's owner is followed. Anybody else's could
// point the write of a privileged user at a file of that user's.
bool MayFollow(const struct stat& link, const struct stat& directory) {
  const bool shared = (directory.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
  return !shared || link.st_uid == ::geteuid() || link.st_uid == directory.st_uid;
}

// The way to a file, walked part by part with every link followed under the
// rule above: the directory the file stands in (held open, so that nothing
// swapped in later on the way can move the write elsewhere), its path without
// links, and the file's name there.
struct Walk {
  int error = 0;
  int directoryFd = -1;
  std::string directory;  // absolute, ending in "/"
  std::string name;
  bool exists = false;
  struct stat file {};
  std::string refusedLink;  // the link the rule did not follow
};

Walk WalkTo(const std::string& path) {
  Walk walk;
  auto fail = [&walk](int error) {
    if (walk.directoryFd >= 0) ::close(walk.directoryFd);
    walk.directoryFd = -1;
    walk.error = error;
    return walk;
  };
  auto restart = [&walk, &fail](bool absolute) {
    if (walk.directoryFd >= 0) ::close(walk.directoryFd);
    if (absolute) {
      walk.directory = "/";
    } else {
      walk.directory = WorkingDirectory();
      if (!walk.directory.ends_with('/')) walk.directory += '/';
    }
    walk.directoryFd = OpenDirectory(AT_FDCWD, absolute ? "/" : ".");
    return walk.directoryFd >= 0 ? 0 : errno;
  };
  if (const int error = restart(path.starts_with('/'))) return fail(error);
  std::deque<std::string> parts = PartsOf(path);
  if (parts.empty()) return fail(EISDIR);
  int links = 0;
  while (!parts.empty()) {
    const std::string part = std::move(parts.front());
    parts.pop_front();
    const bool last = parts.empty();
    if (part.empty() || part == "." || part == "..") {
      if (last) return fail(EISDIR);
      if (part != "..") continue;
      const int up = OpenDirectory(walk.directoryFd, "..");
      if (up < 0) return fail(errno);
      ::close(walk.directoryFd);
      walk.directoryFd = up;
      walk.directory = ParentOf(walk.directory);
      continue;
    }
    struct stat st {};
    if (::fstatat(walk.directoryFd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT && last) {
        walk.name = part;
        return walk;
      }
      return fail(errno);
    }
    if (S_ISLNK(st.st_mode)) {
      struct stat directory {};
      if (::fstat(walk.directoryFd, &directory) != 0) return fail(errno);
      if (!MayFollow(st, directory)) {
        walk.refusedLink = walk.directory + part;
        return fail(EACCES);
      }
      if (++links > kMostLinks) return fail(ELOOP);
      std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
      const ssize_t n = ::readlinkat(walk.directoryFd, part.c_str(), target.data(), target.size());
      if (n < 0) return fail(errno);
      if (static_cast<std::size_t>(n) >= target.size()) return fail(ENAMETOOLONG);
      const std::string_view to(target.data(), static_cast<std::size_t>(n));
      std::deque<std::string> more = PartsOf(to);
      if (to.starts_with('/'))
        if (const int error = restart(true)) return fail(error);
      // A link to "/" alone names a directory, no file.
      if (more.empty() && last) return fail(EISDIR);
      parts.insert(parts.begin(), more.begin(), more.end());
      continue;
    }
    if (last) {
      walk.name = part;
      walk.exists = true;
      walk.file = st;
      return walk;
    }
    if (!S_ISDIR(st.st_mode)) return fail(ENOTDIR);
    const int next = OpenDirectory(walk.directoryFd, part.c_str());
    if (next < 0) return fail(errno);
    ::close(walk.directoryFd);
    walk.directoryFd = next;
    walk.directory += part + "/";
  }
  return fail(EISDIR);
}

// What a create refused for the place, not for a fault of the system.
bool PlaceRefuses(int error) { return error == EACCES || error == EPERM || error == EROFS; }

int WriteAllAt(int fd, std::string_view bytes) {
  off_t at = 0;
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
    at += n;
  }
  return 0;
}

bool ReadAll(int fd, std::string& text) {
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    text.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace

std::string RefusedLinkOn(const std::string& path) {
  Walk walk = WalkTo(path);
  if (walk.directoryFd >= 0) ::close(walk.directoryFd);
  return walk.refusedLink;
}

void ReplacingFile::CloseDirectory() {
  if (directoryFd_ >= 0) ::close(directoryFd_);
  directoryFd_ = -1;
}

int ReplacingFile::Resolve(const std::string& target) {
  Walk walk = WalkTo(target);
  directory_ = walk.directory;
  if (walk.error != 0) {
    if (!walk.refusedLink.empty()) {
      refusal_ = Refusal::Link;
      refusedLink_ = walk.refusedLink;
    }
    return walk.error;
  }
  directoryFd_ = walk.directoryFd;
  name_ = walk.name;
  existing_ = walk.exists;
  if (existing_) {
    mode_ = walk.file.st_mode & 07777;
    owner_ = walk.file.st_uid;
    group_ = walk.file.st_gid;
  } else {
    // What the same create would have given a file of its own.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode_ = 0666 & ~mask;
  }
  return 0;
}

int ReplacingFile::Open(const std::string& target) {
  Discard();
  existing_ = false;
  inPlace_ = false;
  text_.clear();
  earlier_.clear();
  earlierRead_ = false;
  refusal_ = Refusal::None;
  refusedLink_.clear();
  if (const int error = Resolve(target)) return error;
  // The earlier file is replaced, not written into; one its owner may not write
  // is still a file that cannot be opened for writing.
  if (existing_ && ::faccessat(directoryFd_, name_.c_str(), W_OK, AT_EACCESS) != 0) {
    const int error = errno;
    if (error == EROFS || ::faccessat(directoryFd_, ".", W_OK | X_OK, AT_EACCESS) != 0)
      refusal_ = Refusal::Directory;
    CloseDirectory();
    return error;
  }
  const std::string base = HiddenBase(name_);
  int error = EEXIST;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string hidden = "." + base + std::string(kMarker) + RandomSuffix();
    // Only its writer may read it while it is incomplete: the channels of a
    // file kept from others are not to be had from its hidden copy.
    const int fd = ::openat(directoryFd_, hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            0600);
    if (fd >= 0) {
      fd_ = fd;
      hidden_ = hidden;
      temporary_ = directory_ + hidden;
      registry_ = temporary_;
      return 0;
    }
    error = errno;
    if (error != EEXIST && error != EINTR) break;
  }
  if (existing_ && PlaceRefuses(error)) {
    // No new file here, but the file itself may be written: it is rewritten in
    // place once the whole text is at hand (Commit), so that until then it
    // stays as it was.
    const int fd = ::openat(directoryFd_, name_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      fd_ = fd;
      inPlace_ = true;
      const int reader = ::openat(directoryFd_, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (reader >= 0) {
        earlierRead_ = ReadAll(reader, earlier_);
        ::close(reader);
      }
      return 0;
    }
    error = errno;
  }
  if (PlaceRefuses(error)) refusal_ = Refusal::Directory;
  CloseDirectory();
  return error;
}

int ReplacingFile::Write(std::string_view bytes) {
  if (fd_ < 0) return EBADF;
  if (inPlace_) {
    text_.append(bytes);
    return 0;
  }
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

int ReplacingFile::CommitInPlace() {
  int error = WriteAllAt(fd_, text_);
  if (error == 0 && ::ftruncate(fd_, static_cast<off_t>(text_.size())) != 0) error = errno;
  if (error == 0 && ::fsync(fd_) != 0) error = errno;
  if (error != 0 && earlierRead_) {
    // The earlier text fits where it stood before.
    if (WriteAllAt(fd_, earlier_) == 0 && ::ftruncate(fd_, static_cast<off_t>(earlier_.size())) == 0)
      ::fsync(fd_);
  }
  if (::close(fd_) != 0 && error == 0) error = errno;
  fd_ = -1;
  text_.clear();
  earlier_.clear();
  CloseDirectory();
  return error;
}

int ReplacingFile::Commit() {
  if (fd_ < 0) return EBADF;
  if (inPlace_) return CommitInPlace();
  // A file system that keeps no owners or modes (FAT, some network shares)
  // is no reason to fail: the content is what the user asked for. The owner
  // first: a change of owner clears the set-ID bits that the mode then sets.
  if (existing_ && ::geteuid() == 0 && ::fchown(fd_, owner_, group_) != 0) {
  }
  if (::fchmod(fd_, mode_) != 0) {
  }
  // A full disk or a failing device shows up late: at the fsync or the close.
  int error = ::fsync(fd_) == 0 ? 0 : errno;
  if (::close(fd_) != 0 && error == 0) error = errno;
  fd_ = -1;
  if (error == 0 && ::renameat(directoryFd_, hidden_.c_str(), directoryFd_, name_.c_str()) != 0) error = errno;
  if (error != 0) {
    Discard();
    return error;
  }
  if (registry_ == temporary_) registry_.clear();
  temporary_.clear();
  hidden_.clear();
  // The rename itself lives in the directory: only its fsync makes it last.
  const int dir = ::openat(directoryFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  CloseDirectory();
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
    if (directoryFd_ >= 0) {
      ::unlinkat(directoryFd_, hidden_.c_str(), 0);
    } else {
      ::unlink(temporary_.c_str());
    }
    registry_.clear();
  }
  temporary_.clear();
  hidden_.clear();
  text_.clear();
  earlier_.clear();
  inPlace_ = false;
  CloseDirectory();
}

}  // namespace talvor
