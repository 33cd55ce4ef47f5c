#pragma once
// A file written whole under a hidden name in the directory of the file it is
// to replace, and put in that file's place only once it is complete. Until
// then the earlier file stays as it was: a PUT that is aborted, loses its rig,
// meets a full disk or the file-size limit, or is ended by a signal from
// outside (every one but SIGKILL goes through the exit chain, which removes
// the hidden file) leaves it untouched. Only SIGKILL, a fault of the program
// itself or a power cut can leave the hidden file behind, never a damaged
// target. The hidden file is readable by its writer alone until it is
// complete; only then does it get the mode of the file it replaces (or the
// mode a new file would have).
//
// A directory that takes no new file cannot have the hidden file; a file there
// that may be written is rewritten in place instead, once the whole text is
// at hand: the earlier file stays untouched as above until then, but a SIGKILL
// or a power cut during that last write can leave it damaged.
#include <sys/types.h>

#include <string>
#include <string_view>

namespace talvor {

// The first symbolic link on the way to `path` that the rule below does not
// follow (somebody else's in a shared sticky directory), as the way reached
// it; empty when there is none.
std::string RefusedLinkOn(const std::string& path);

class ReplacingFile {
 public:
  // `registry` names the hidden file while it exists under its own name, so
  // that the exit chain can remove it on a way out that skips every destructor.
  explicit ReplacingFile(std::string& registry) : registry_(registry) {}
  ~ReplacingFile() { Discard(); }
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Why Open failed when the failure is the place's, not the system's.
  enum class Refusal {
    None,
    // The directory takes no new file and the target, if any, cannot be
    // written either (a read-only file system, a directory not ours).
    Directory,
    // A symbolic link in a directory that others may write in and that is
    // sticky (such as /tmp), owned neither by this user nor by the directory's
    // owner: somebody else's link, which could point anywhere (RefusedLink).
    Link,
  };

  // Creates the hidden file for `target` (its name on disk): "." + name +
  // ".talvor-" + six random characters, created exclusively with mode 0600,
  // beside the file that a symbolic link points to, so that the rename stays
  // on one file system and the link stays a link. Links are followed as the
  // kernel's protected_symlinks rule has it, whatever the system's setting.
  // A target that may not be written is refused (EACCES, EROFS) before
  // anything is created. 0 or the errno of the failure; Refused() says when
  // the place is the reason.
  int Open(const std::string& target);
  // 0 or the errno of the failed write.
  int Write(std::string_view bytes);
  // Gives the hidden file the mode (and, for root, the owner) of the file it
  // replaces, or the mode a new file gets, writes it to the disk, closes it,
  // renames it over the target and writes the directory. Rewriting in place,
  // writes the whole text over the file and cuts it to its length (the earlier
  // text is put back when that fails). 0 or the errno of the step that failed;
  // the hidden file is gone either way.
  int Commit();
  // Closes and removes the hidden file; the target is left as it is.
  void Discard();

  // The target existed when Open ran.
  bool ReplacesExisting() const { return existing_; }
  // The target is rewritten in place: its directory takes no hidden file.
  bool InPlace() const { return inPlace_; }
  Refusal Refused() const { return refusal_; }
  // The link that was not followed (Refusal::Link), as the path reached it.
  const std::string& RefusedLink() const { return refusedLink_; }
  // Where the hidden file goes: the directory of the file that gets replaced,
  // ending in "/".
  const std::string& Directory() const { return directory_; }
  const std::string& TemporaryName() const { return temporary_; }

 private:
  int Resolve(const std::string& target);
  int CommitInPlace();
  void CloseDirectory();

  std::string& registry_;
  std::string name_;       // of the file the rename replaces (a link's target), in directory_
  std::string directory_;  // of that file, absolute, without links, ending in "/"
  int directoryFd_ = -1;   // that directory, held open from Open to Commit
  std::string temporary_;  // the hidden file's path, as the registry has it
  std::string hidden_;     // its name in directory_
  int fd_ = -1;
  bool existing_ = false;
  bool inPlace_ = false;
  std::string text_;     // in place: what Commit writes
  std::string earlier_;  // in place: the earlier text, to put back
  bool earlierRead_ = false;
  Refusal refusal_ = Refusal::None;
  std::string refusedLink_;
  mode_t mode_ = 0;
  uid_t owner_ = 0;
  gid_t group_ = 0;
};

}  // namespace talvor
