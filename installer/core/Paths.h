#pragma once
// Where the installer finds itself and its script, and how it joins paths.
#include <string>

namespace inst {

// Folder of the running program (from /proc/self/exe), without a trailing '/' ("/"
// for the root); empty when the system cannot tell it.
std::string ExecutableFolder();

// a + '/' + b and nothing else: no normalisation, so "/" + "x" gives "//x".
std::string JoinPath(const std::string& a, const std::string& b);

// Script paths are written with backslashes; here they are folder separators.
std::string LocalPath(std::string scriptPath);

}  // namespace inst
