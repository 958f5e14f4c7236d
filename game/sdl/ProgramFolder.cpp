#include "sdl/ProgramFolder.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kloss {

std::string FolderOfProgram(const std::string& exeLink, std::string& error) {
  std::string path(4096, '\0');
  const ssize_t n = readlink(exeLink.c_str(), path.data(), path.size());
  if (n < 0) {
    error = exeLink + ": " + std::strerror(errno);
    return {};
  }
  // A name that fills the buffer may have been cut; one without a '/' names no folder.
  if (static_cast<size_t>(n) >= path.size() || path.find('/') >= static_cast<size_t>(n)) {
    error = exeLink + ": not a usable path";
    return {};
  }
  path.resize(static_cast<size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
}

std::string ProgramFolder() {
  std::string error;
  return FolderOfProgram("/proc/self/exe", error);
}

}  // namespace kloss
