#include "Paths.h"

#include <sys/auxv.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace inst {
namespace {

std::string ReadLink(const char* path) {
  std::vector<char> buf(4096);
  for (;;) {
    ssize_t n = ::readlink(path, buf.data(), buf.size());
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

std::string FolderOf(const std::string& file) {
  const size_t slash = file.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : file.substr(0, slash);
}

bool IsFile(const std::string& path, const FileId& id) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && FileId{st.st_dev, st.st_ino} == id;
}

// The file this very code was loaded from, found by its address in /proc/self/maps.
bool LoadedFrom(FileId& id) {
  std::FILE* maps = std::fopen("/proc/self/maps", "re");
  if (!maps) return false;
  const auto here = reinterpret_cast<unsigned long>(&LoadedFrom);
  bool found = false;
  char line[4096];
  while (!found && std::fgets(line, sizeof line, maps)) {
    unsigned long from = 0, to = 0, inode = 0;
    unsigned major = 0, minor = 0;
    int pathAt = 0;
    if (std::sscanf(line, "%lx-%lx %*s %*s %x:%x %lu %n", &from, &to, &major, &minor, &inode, &pathAt) == 5 &&
        here >= from && here < to && inode != 0) {
      id = FileId{makedev(major, minor), static_cast<ino_t>(inode)};
      // A btrfs subvolume (Fedora's /home is one) tells stat another device than this list
      // shows: the file counts as stat sees it at the listed path, while that is the same inode.
      std::string path(line + pathAt);
      if (!path.empty() && path.back() == '\n') path.pop_back();
      struct stat st {};
      if (!path.empty() && path[0] == '/' && ::stat(path.c_str(), &st) == 0 && st.st_ino == id.Inode)
        id.Device = st.st_dev;
      found = true;
    }
    // A line longer than the buffer goes on in the next read: skip the rest of it.
    while (std::strchr(line, '\n') == nullptr && std::fgets(line, sizeof line, maps)) {
    }
  }
  std::fclose(maps);
  return found;
}

}  // namespace

std::string ProgramFolderOf(const std::string& procExe, const std::string& execFn, const std::string& startDir,
                            const FileId& program) {
  if (!procExe.empty() && procExe[0] == '/' && IsFile(procExe, program)) return FolderOf(procExe);
  // Started through the dynamic loader, /proc/self/exe names the loader; the name the
  // program was started by still leads to it, from the folder it was started in.
  if (execFn.empty()) return std::string();
  std::string named = execFn[0] == '/' ? execFn : startDir.empty() ? std::string() : startDir + "/" + execFn;
  char* real = named.empty() ? nullptr : ::realpath(named.c_str(), nullptr);
  if (real == nullptr) return std::string();
  const std::string path(real);
  std::free(real);
  return IsFile(path, program) ? FolderOf(path) : std::string();
}

std::string ExecutableFolder() {
  FileId program;
  if (!LoadedFrom(program)) return std::string();
  const char* execFn = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
  // The installer never changes its folder, so the current one is the one it started in.
  std::vector<char> cwd(4096);
  const bool haveCwd = ::getcwd(cwd.data(), cwd.size()) != nullptr;
  return ProgramFolderOf(ReadLink("/proc/self/exe"), execFn ? execFn : "", haveCwd ? cwd.data() : "", program);
}

std::string JoinPath(const std::string& a, const std::string& b) { return a + '/' + b; }

std::string LocalPath(std::string scriptPath) {
  for (char& c : scriptPath)
    if (c == '\\') c = '/';
  return scriptPath;
}

std::string ScriptRelativePath(const std::string& scriptPath) {
  std::string relative;
  relative.reserve(scriptPath.size());
  for (char c : scriptPath) {
    const bool separator = c == '\\' || c == '/';
    if (separator && (relative.empty() || relative.back() == '/')) continue;
    relative += separator ? '/' : c;
  }
  return relative;
}

bool HasParentPart(const std::string& relative) {
  std::size_t i = 0;
  while (i <= relative.size()) {
    std::size_t j = relative.find('/', i);
    if (j == std::string::npos) j = relative.size();
    if (j - i == 2 && relative.compare(i, 2, "..") == 0) return true;
    i = j + 1;
  }
  return false;
}

}  // namespace inst
