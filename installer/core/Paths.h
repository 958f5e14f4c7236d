#pragma once
// Where the installer finds itself and its script, and how it joins paths.
#include <string>
#include <sys/types.h>

namespace inst {

// Folder of the running program, without a trailing '/' ("/" for the root); empty when the
// system cannot tell it for sure (no /proc, or /proc/self/exe names the dynamic loader the
// program was started through and the program file itself cannot be found).
std::string ExecutableFolder();

// The device and inode that identify a file.
struct FileId {
  dev_t Device = 0;
  ino_t Inode = 0;
  bool operator==(const FileId&) const = default;
};

// The choice ExecutableFolder makes, on facts it gathers: procExe is what /proc/self/exe names,
// execFn the name the program was started by (the auxiliary vector's AT_EXECFN), startDir the
// current folder at start, program the file the running code was loaded from. The folder of
// the first of procExe and startDir/execFn that is that very file; empty when neither is.
std::string ProgramFolderOf(const std::string& procExe, const std::string& execFn, const std::string& startDir,
                            const FileId& program);

// a + '/' + b and nothing else: no normalisation, so "/" + "x" gives "//x".
std::string JoinPath(const std::string& a, const std::string& b);

// Script paths are written with backslashes; here they are folder separators.
std::string LocalPath(std::string scriptPath);

// A path the script gives relative to a folder (a source, a destination, an icon, the menu
// and install folder names): '\' and '/' both separate, and leading or doubled separators
// read as one, as Windows reads the folder joined to such a name. Never starts with '/'.
std::string ScriptRelativePath(const std::string& scriptPath);

// True when a part of a relative path is "..": it could lead out of its folder (even "a/.."
// can, when a is a link), so such a path is refused.
bool HasParentPart(const std::string& relative);

}  // namespace inst
