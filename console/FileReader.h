#pragma once
// Files as bytes. Everything the program reads whole (TALVOR.ID, memory files
// and their includes, scripts, the help file) comes through one FileReader, so
// that tests and fuzz targets can hand in bytes without a disk. Finding a file
// (console/Files.h) stays on the real file system.
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace talvor {

// The whole content of a file, or the errno that kept it back.
struct FileBytes {
  std::string bytes;  // the file, byte for byte; empty when error is set
  int error = 0;      // errno of the failed open or read; 0 when bytes is the file

  bool Ok() const { return error == 0; }
  static FileBytes Of(std::string bytes) { return FileBytes{std::move(bytes), 0}; }
  static FileBytes Failed(int error) { return FileBytes{{}, error}; }
};

class FileReader {
 public:
  virtual ~FileReader() = default;
  // The whole file of that name (as the file system takes it), or an errno.
  virtual FileBytes Read(const std::string& name) = 0;
};

// Reads the disk: binary, the whole file, opened close-on-exec. Anything but a
// regular file fails: a directory with EISDIR, a FIFO or a device with EINVAL.
class DiskFileReader final : public FileReader {
 public:
  FileBytes Read(const std::string& name) override;
};

// Files held in memory, by exact name; any other name gives ENOENT.
class MemoryFileReader final : public FileReader {
 public:
  // Holds `bytes` as the file `name`, replacing what was there.
  void Put(const std::string& name, std::string bytes) { files_[name] = FileBytes::Of(std::move(bytes)); }
  // Reading `name` fails with errno `error` (EACCES, EIO, EISDIR, ...).
  void Fail(const std::string& name, int error) { files_[name] = FileBytes::Failed(error); }

  FileBytes Read(const std::string& name) override;

  // Every name asked for, in order.
  std::vector<std::string> reads;

 private:
  std::map<std::string, FileBytes> files_;
};

}  // namespace talvor
