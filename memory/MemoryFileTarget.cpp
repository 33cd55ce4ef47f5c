// Which file MEMORY PUT writes: the name completed, the picker for a pattern,
// the question before an existing file is overwritten.
#include <sys/stat.h>

#include <optional>

#include "console/Files.h"
#include "memory/MemoryFile.h"
#include "memory/MemoryFileSteps.h"
#include "base/ReplacingFile.h"

namespace talvor {
namespace {

constexpr std::string_view kDefaultExtension = ".MEM";
constexpr std::string_view kNotAFile = "Not a regular file: ";

// A name built inside the program (code page 437) as the disk takes names, in
// the locale's character set.
std::string DiskForm(std::string_view cp437) { return NameCodec::FromLocale().ToDisk(cp437); }

}  // namespace

bool AskOverwrite(Console& con, const std::string& name) {
  con.WriteLn(con.Msg(Message::Overwrite) + ShownName(name) + " ? (Y/N)");
  for (;;) {
    const Key key = con.WaitForKey();
    if (key.Extended()) continue;
    const uint8_t c = UpperChar(key.ch);
    if (c == 'Y') return true;
    if (c == 'N') return false;
  }
}

bool ChooseTargetFile(Console& con, std::string& name) {
  NameParts parts = SplitName(name);
  if (parts.extension.empty() || parts.extension == ".") parts.extension = std::string(kDefaultExtension);
  if (parts.base.empty()) parts.base = "*";
  name = parts.directory + parts.base + parts.extension;
  if (!DirectoryUsable(name)) {
    con.ShowWarning(con.Msg(Message::InvalidDirectory));
    return false;
  }

  if (HasWildcards(name)) {
    if (!FileExists(name)) name = parts.directory + "*" + parts.extension;
    // The picker opens whatever PickerAllowed says: PUT has no other way to a name.
    if (con.PickFile(name) != true || name.empty()) {
      name.clear();
      return false;
    }
    return AskOverwrite(con, name);
  }

  if (const std::optional<std::string> found = FindPath(name)) {
    // Asked before the question, and again when the file is opened.
    if (const std::string link = RefusedLinkOn(*found); !link.empty()) {
      con.ShowWarning(std::string(kForeignLink) + ShownName(link));
      return false;
    }
    struct stat st {};
    if (::stat(found->c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      name = *found;
      return AskOverwrite(con, name);
    }
    // A directory, a FIFO, a device or a link to nowhere is nothing to replace.
    con.ShowWarning(std::string(kNotAFile) + ShownName(*found));
    return false;
  }

  // A new file: in its directory as that stands on disk, under the name built here.
  std::string directory = parts.directory;
  if (!directory.empty()) {
    const std::optional<std::string> found = FindPath(directory);
    directory = found ? *found : DiskForm(directory);
  }
  name = directory + DiskForm(parts.base + parts.extension);
  return true;
}

}  // namespace talvor
