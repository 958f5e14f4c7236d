#include "MenuFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "DesktopEntry.h"
#include "Paths.h"

namespace inst {
namespace {

// An entry of ours is small; a larger file there is not read whole.
constexpr off_t kMaxEntryBytes = 1 << 20;

}  // namespace

std::string FolderOfPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

MenuFilePlaces MenuFilePlacesFor(const std::string& applications, const std::string& menuDir,
                                 const std::string& name) {
  MenuFilePlaces places;
  const std::string base = JoinPath(menuDir, name);
  places.Link = base + ".lnk";
  places.OldEntry = base + ".desktop";
  if (applications.empty() || base.compare(0, applications.size() + 1, applications + "/") != 0) return places;
  // The desktop ID: the path below the applications folder, as the file system reads it
  // (doubled '/' as one), each '/' a '-'.
  std::string id;
  bool separated = true;
  for (char c : base.substr(applications.size() + 1)) {
    if (c == '/' && separated) continue;
    separated = c == '/';
    id += separated ? '-' : c;
  }
  places.Entry = JoinPath(applications, id + ".desktop");
  return places;
}

bool ReplaceFile(const std::string& path, const std::string& bytes) {
  // Menus read every "*.desktop" in their folders, so the temporary name must not end so.
  std::string temp = JoinPath(FolderOfPath(path), ".kloss-write-XXXXXX");
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = true;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ok && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

bool EntryIsOurs(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode) || st.st_size > kMaxEntryBytes) return false;
  // O_NOFOLLOW and O_NONBLOCK: what was a file a moment ago must not turn into a link or a pipe.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  text.resize(got);
  const std::string last = "\n" + std::string(kOwnEntryMark) + "\n";
  return text.size() >= last.size() && text.compare(text.size() - last.size(), last.size(), last) == 0;
}

bool FolderWithin(const std::string& applications, const std::string& folder) {
  if (applications.empty() || folder.compare(0, applications.size(), applications) != 0) return false;
  const std::string rest = folder.substr(applications.size());
  if (!rest.empty() && rest[0] != '/') return false;
  std::string walked = applications;
  for (std::size_t at = 0; at < rest.size();) {
    std::size_t end = rest.find('/', at);
    if (end == std::string::npos) end = rest.size();
    const std::string part = rest.substr(at, end - at);
    at = end + 1;
    if (part.empty()) continue;
    if (part == "." || part == "..") return false;
    walked += "/" + part;
    struct stat st {};
    if (::lstat(walked.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  }
  return true;
}

}  // namespace inst
