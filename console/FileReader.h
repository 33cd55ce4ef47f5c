#pragma once
// Files as bytes. Everything the program reads whole (TALVOR.ID, memory files
// and their includes, scripts, the help file) comes through one FileReader, so
// that tests and fuzz targets can hand in bytes without a disk. Finding a file
// (console/Files.h) stays on the real file system.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace talvor {

// The whole content of a file, or the errno that kept it back.
struct FileBytes {
  std::string bytes;  // the file, byte for byte; empty when error is set
  int error = 0;      // errno of the failed open or read; 0 when bytes is the file
  // Which file it was, whatever name reached it (device and inode on disk), so
  // that a script or include already open further out can be told.
  uint64_t device = 0, inode = 0;

  bool Ok() const { return error == 0; }
  bool SameFile(const FileBytes& other) const {
    return Ok() && other.Ok() && device == other.device && inode == other.inode;
  }
  static FileBytes Of(std::string bytes, uint64_t device = 0, uint64_t inode = 0) {
    return FileBytes{std::move(bytes), 0, device, inode};
  }
  static FileBytes Failed(int error) { return FileBytes{{}, error, 0, 0}; }
};

class FileReader {
 public:
  virtual ~FileReader() = default;
  // The whole file of that name (as the file system takes it), or an errno.
  virtual FileBytes Read(const std::string& name) = 0;
};

// Reads the disk: binary, the whole file, opened close-on-exec. Anything but a
// regular file fails: a directory with EISDIR, a FIFO or a device with EINVAL,
// a name holding a NUL byte with ENOENT.
class DiskFileReader final : public FileReader {
 public:
  FileBytes Read(const std::string& name) override;
};

// Files held in memory, by exact name; any other name gives ENOENT. Each name
// is a file of its own (its inode is its place in the order of Put).
class MemoryFileReader final : public FileReader {
 public:
  // Holds `bytes` as the file `name`, replacing what was there.
  void Put(const std::string& name, std::string bytes) {
    files_[name] = FileBytes::Of(std::move(bytes), 0, files_.size() + 1);
  }
  // Reading `name` fails with errno `error` (EACCES, EIO, EISDIR, ...).
  void Fail(const std::string& name, int error) { files_[name] = FileBytes::Failed(error); }

  FileBytes Read(const std::string& name) override;

  // Every name asked for, in order.
  std::vector<std::string> reads;

 private:
  std::map<std::string, FileBytes> files_;
};

}  // namespace talvor
