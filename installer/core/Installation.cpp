#include "Installation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "CopyFile.h"
#include "DesktopEntry.h"
#include "Paths.h"
#include "ShellLink.h"

namespace inst {
namespace {

// Copies whose files are open at once while their data goes to disk.
constexpr std::size_t kCopyBatch = 64;

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A script path that could reach outside its folder: absolute or with a ".." part.
bool LeavesFolder(const std::string& relative) {
  if (!relative.empty() && relative[0] == '/') return true;
  std::size_t i = 0;
  while (i <= relative.size()) {
    std::size_t j = relative.find('/', i);
    if (j == std::string::npos) j = relative.size();
    if (relative.compare(i, j - i, "..") == 0 && j - i == 2) return true;
    i = j + 1;
  }
  return false;
}

// Writes bytes to path through a temporary file in the same folder, so a failed
// write leaves no half file and an old file is replaced whole.
bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string temp = folder + ".kloss-write-XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = true;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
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

// The part of a link target up to and including its last '/' or ':'.
std::string WorkingDirOf(const std::string& target) {
  std::size_t cut = target.find_last_of("/:");
  return cut == std::string::npos ? std::string() : target.substr(0, cut + 1);
}

bool MakeShortcut(const InstallRequest& request) {
  std::string inInstallDir = JoinPath(request.InstallDir, LocalPath(request.ShortcutFile));
  const bool isFile = IsFile(inInstallDir);
  const std::string target = isFile ? inInstallDir : request.ShortcutFile;
  const std::string workingDir = WorkingDirOf(target);
  const std::string base = JoinPath(request.MenuDir, request.ShortcutName);
  std::vector<uint8_t> link = ShellLinkBytes(target, workingDir, request.MenuDir);
  bool ok = WriteWholeFile(base + ".lnk", std::string(link.begin(), link.end()));
  // Without the .desktop entry the desktop's menu would not show the program.
  ok = WriteWholeFile(base + ".desktop",
                      DesktopEntryText(request.ShortcutName, target, workingDir, isFile)) &&
       ok;
  return ok;
}

}  // namespace

bool SourcePresent(const std::string& installerFolder, const std::string& source) {
  std::string local = LocalPath(source);
  if (LeavesFolder(local)) return false;
  return IsFile(JoinPath(installerFolder, local));
}

std::string ErrorReport(const InstallOutcome& outcome, const std::string& installDir) {
  std::string text;
  if (outcome.FolderFailure) text += kFolderFailureText + installDir + "\r\n";
  if (outcome.MenuFailure) text += std::string(kMenuFailureText) + "\r\n";
  if (outcome.CopyFailure) text += std::string(kCopyFailureText) + "\r\n";
  if (!outcome.ShortcutMade) text += kShortcutFailureText;
  return text;
}

InstallOutcome RunInstallation(const InstallRequest& request, InstallUi& ui) {
  InstallOutcome outcome;
  // Only the last folder of each path is made; one that is already there is fine.
  outcome.FolderFailure = ::mkdir(request.InstallDir.c_str(), 0755) != 0;
  outcome.MenuFailure = ::mkdir(request.MenuDir.c_str(), 0755) != 0;
  if (IsFolder(request.InstallDir)) outcome.FolderFailure = false;
  if (IsFolder(request.MenuDir)) outcome.MenuFailure = false;

  auto fail = [&](const std::string& target) {
    outcome.CopyFailure = true;
    ui.ShowBox(kCopyWarningText + target, kCopyWarningCaption);
  };
  // Copies are committed in batches so their disk writes overlap; any failure first
  // commits what is pending, so the boxes still come in list order.
  std::vector<std::unique_ptr<PendingCopy>> pending;
  auto commitPending = [&] {
    for (auto& copy : pending)
      if (!copy->Commit()) fail(copy->Target());
    pending.clear();
  };
  for (const TCopyFile& entry : request.CopyFiles) {
    const std::string source = LocalPath(entry.Source);
    const std::string dest = LocalPath(entry.Dest);
    const std::string target = JoinPath(request.InstallDir, dest);
    std::unique_ptr<PendingCopy> copy;
    if (!LeavesFolder(source) && !LeavesFolder(dest))
      copy = StartCopy(JoinPath(request.InstallerFolder, source), target);
    if (!copy) {
      commitPending();
      fail(target);
      continue;
    }
    pending.push_back(std::move(copy));
    if (pending.size() >= kCopyBatch) commitPending();
  }
  commitPending();

  if (!outcome.CopyFailure) outcome.ShortcutMade = MakeShortcut(request);

  if (outcome.AnyFailure()) ui.ShowBox(ErrorReport(outcome, request.InstallDir), kErrorCaption);
  return outcome;
}

}  // namespace inst
