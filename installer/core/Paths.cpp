#include "Paths.h"

#include <unistd.h>

#include <vector>

namespace inst {

std::string ExecutableFolder() {
  std::vector<char> buf(4096);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < buf.size()) {
      std::string exe(buf.data(), static_cast<size_t>(n));
      size_t slash = exe.rfind('/');
      if (slash == std::string::npos) return std::string();
      return slash == 0 ? std::string("/") : exe.substr(0, slash);
    }
    buf.resize(buf.size() * 2);
  }
}

std::string JoinPath(const std::string& a, const std::string& b) { return a + '/' + b; }

std::string LocalPath(std::string scriptPath) {
  for (char& c : scriptPath)
    if (c == '\\') c = '/';
  return scriptPath;
}

}  // namespace inst
