#pragma once
// A file written whole under a hidden name in the directory of the file it is
// to replace, and put in that file's place only once it is complete. Until
// then the earlier file stays as it was: a PUT that is aborted, loses its rig,
// meets a full disk or is ended by a signal leaves it untouched. Only SIGKILL
// or a power cut can leave the hidden file behind, never a damaged target.
#include <sys/types.h>

#include <string>
#include <string_view>

namespace talvor {

class ReplacingFile {
 public:
  // `registry` names the hidden file while it exists under its own name, so
  // that the exit chain can remove it on a way out that skips every destructor.
  explicit ReplacingFile(std::string& registry) : registry_(registry) {}
  ~ReplacingFile() { Discard(); }
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates the hidden file for `target` (its name on disk): "." + name +
  // ".talvor-" + six random characters, created exclusively, beside the file
  // that a symbolic link points to, so that the rename stays on one file system
  // and the link stays a link. 0 or the errno of the failure.
  int Open(const std::string& target);
  // 0 or the errno of the failed write.
  int Write(std::string_view bytes);
  // Gives the hidden file the mode (and, for root, the owner) of the file it
  // replaces, writes it to the disk, closes it, renames it over the target and
  // writes the directory. 0 or the errno of the step that failed; the hidden
  // file is gone either way.
  int Commit();
  // Closes and removes the hidden file; the target is left as it is.
  void Discard();

  // The target existed when Open ran.
  bool ReplacesExisting() const { return existing_; }
  // Where the hidden file goes: the directory of the file that gets replaced,
  // ending in "/".
  const std::string& Directory() const { return directory_; }
  const std::string& TemporaryName() const { return temporary_; }

 private:
  std::string& registry_;
  std::string final_;      // the file the rename replaces (a link's target)
  std::string directory_;  // of final_, ending in "/"
  std::string temporary_;
  int fd_ = -1;
  bool existing_ = false;
  mode_t mode_ = 0;
  uid_t owner_ = 0;
  gid_t group_ = 0;
};

}  // namespace talvor
