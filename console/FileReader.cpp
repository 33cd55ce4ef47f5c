#include "console/FileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace talvor {

FileBytes DiskFileReader::Read(const std::string& name) {
  // The system would read the name only up to a NUL byte: another file.
  if (name.find('\0') != std::string::npos) return FileBytes::Failed(ENOENT);
  int fd;
  // Not blocking, so that a FIFO put where a file was expected cannot hang the
  // open; only a regular file is read.
  do {
    fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return FileBytes::Failed(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    return FileBytes::Failed(error);
  }
  std::string bytes;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      bytes.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      const int error = errno;
      ::close(fd);
      return FileBytes::Failed(error);
    }
  }
  ::close(fd);
  return FileBytes::Of(std::move(bytes), static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino));
}

FileBytes MemoryFileReader::Read(const std::string& name) {
  reads.push_back(name);
  const auto it = files_.find(name);
  if (it == files_.end()) return FileBytes::Failed(ENOENT);
  return it->second;
}

}  // namespace talvor
