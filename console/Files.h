#pragma once
// File names on a file system that distinguishes case, for a program whose
// command line is upper-cased: every part of a path is taken as typed when it
// exists and otherwise by the one entry that matches it without regard to case.
#include <optional>
#include <string>
#include <string_view>

namespace talvor {

// A name cut into directory (up to and including the last "/"), base name and
// extension (from the last "." of the part after the directory, dot included).
struct NameParts {
  std::string directory;
  std::string base;
  std::string extension;
};
NameParts SplitName(std::string_view name);

// The absolute form of a name: the current directory put in front of a relative
// one, "." and ".." resolved on the text, repeated "/" folded.
std::string ExpandName(std::string_view name);
// The parts of the expanded name; the directory ends in "/".
std::string DirectoryPart(std::string_view name);
std::string NamePart(std::string_view name);
std::string ExtensionPart(std::string_view name);

bool HasWildcards(std::string_view name);

// A name as it stands on disk (bytes, mostly UTF-8), as messages and views show
// it: in code page 437, "?" for a character it lacks and for control bytes.
std::string ShownName(std::string_view diskName);

// The path as it stands on disk: each part as typed when that exists, otherwise
// the first entry in byte order that equals it without regard to (ASCII) case.
// nullopt when some part is found neither way.
std::optional<std::string> FindPath(std::string_view name);

// A regular file of that name exists (directories, FIFOs and devices do not
// count). With "*" or "?" in the last part: some regular file matches it.
bool FileExists(std::string_view name);
// The directory of the expanded name can be opened and searched.
bool DirectoryUsable(std::string_view name);

// The data directory: the environment variable `variable` when set and not empty
// (blanks and tabs around it removed), as an absolute directory ending in "/", or
// empty when that directory cannot be searched; otherwise the directory of the
// running program. Directories named in another case are found as FindPath does.
std::string FindProgramDir(const char* variable);

}  // namespace talvor
