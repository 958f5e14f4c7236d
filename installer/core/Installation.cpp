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
#include "Utf.h"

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

// Makes folder and any missing folders above it, private to the user, as the
// desktop's own folders under home are. Failures show later, when the install
// folder or the menu folder cannot be made in it.
void MakeFolderPath(const std::string& folder) {
  if (folder.empty() || IsFolder(folder)) return;
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (!part.empty() && part.back() != '/' && !IsFolder(part)) ::mkdir(part.c_str(), 0700);
    if (slash == std::string::npos) return;
  }
}

// GLib's menu monitor watches the top applications folder only, not the folders in it: a
// file made and removed there once the entry is in place makes running menus read again.
void AnnounceMenuChange(const std::string& applications) {
  if (applications.empty()) return;
  std::string temp = JoinPath(applications, ".kloss-menu-XXXXXX");
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return;
  ::close(fd);
  ::unlink(temp.c_str());
}

bool MakeShortcut(const InstallRequest& request) {
  // The name is a path under the menu folder, as the folder's own name is.
  const std::string& name = request.ShortcutName;
  const std::string target = ShortcutTarget(request.InstallDir, request.ShortcutFile);
  const std::string workingDir = TargetWorkingDir(target);
  const std::string icon = InstalledIcon(request.InstallDir, request.ShortcutIcon);
  // A target the entry cannot name would give a menu item that starts nothing: no shortcut
  // then, and the "Fel" box says so.
  if (!EntryCanHold(target) || !EntryCanHold(workingDir)) return false;
  const std::string base = JoinPath(request.MenuDir, name);
  const std::size_t slash = base.rfind('/');
  const std::string linkFolder = base.substr(0, slash == 0 ? 1 : slash);
  std::vector<uint8_t> link = ShellLinkBytes(target, workingDir, linkFolder, icon);
  bool ok = WriteWholeFile(base + ".lnk", std::string(link.begin(), link.end()));
  // Without the .desktop entry the desktop's menu would not show the program.
  const std::size_t nameSlash = name.rfind('/');
  const std::string shown = nameSlash == std::string::npos ? name : name.substr(nameSlash + 1);
  MenuEntry entry;
  entry.Name = shown;
  entry.Target = target;
  entry.WorkingDir = workingDir;
  entry.Kind = ClassifyTarget(target);
  entry.Icon = icon;
  entry.Categories = request.ShortcutCategories;
  entry.Comment = request.ShortcutComment;
  const bool entryWritten = WriteWholeFile(base + ".desktop", DesktopEntryText(entry));
  if (entryWritten) AnnounceMenuChange(request.MenuParent);
  return entryWritten && ok;
}

}  // namespace

InstallRequest MakeInstallRequest(const std::string& installerFolder, const ScriptSetup& setup,
                                  const InstallFolders& folders) {
  InstallRequest request;
  request.InstallerFolder = installerFolder;
  request.InstallParent = folders.InstallParent;
  request.MenuParent = folders.MenuParent;
  request.InstallDir = folders.InstallDir;
  request.MenuDir = folders.MenuDir;
  request.CopyFiles = setup.CopyFiles;
  request.ShortcutName = setup.ShortcutName;
  request.ShortcutFile = setup.ShortcutFile;
  request.ShortcutIcon = setup.ShortcutIcon;
  request.ShortcutCategories = setup.ShortcutCategories;
  request.ShortcutComment = setup.ShortcutComment;
  return request;
}

std::string ShortcutTarget(const std::string& installDir, const std::string& shortcutFile) {
  const std::string inInstallDir = JoinPath(installDir, ScriptRelativePath(shortcutFile));
  return IsFile(inInstallDir) ? inInstallDir : shortcutFile;
}

std::string TargetWorkingDir(const std::string& target) {
  if (target.empty() || target[0] != '/') return std::string();
  return target.substr(0, target.rfind('/') + 1);
}

std::string InstalledIcon(const std::string& installDir, const std::string& icon) {
  if (icon.empty() || HasParentPart(icon)) return std::string();
  const std::string path = JoinPath(installDir, icon);
  // stat, not open: a pipe or a device there must not block or be read.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxIconBytes)
    return std::string();
  return path;
}

bool SourcePresent(const std::string& installerFolder, const std::string& source) {
  return !HasParentPart(source) && IsFile(JoinPath(installerFolder, source));
}

std::string UnnamableFolderReport(const std::string& installDir) {
  std::string shown = RepairUtf8(installDir);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return kUnnamableFolderText + shown + "\r\n" + kUnnamableFolderReason;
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
  // The menu entry names the program by its path under the install folder; where it cannot,
  // the program would be installed with a menu item that does nothing. Refused before anything
  // is made, so the user can choose another folder.
  if (!EntryCanHold(request.InstallDir)) {
    outcome.Refused = true;
    ui.ShowBox(UnnamableFolderReport(request.InstallDir), kUnnamableFolderCaption);
    return outcome;
  }
  // The parents are the user's own folders (under home), which a new account may
  // lack; they are made only now, so a cancelled dialog leaves nothing behind.
  MakeFolderPath(request.InstallParent);
  MakeFolderPath(request.MenuParent);
  // Only the last folder of each path is made; one that is already there is fine. An empty
  // install folder is a refused one: nothing is made, copied or linked for it.
  const bool haveInstallDir = !request.InstallDir.empty();
  outcome.FolderFailure = !haveInstallDir || ::mkdir(request.InstallDir.c_str(), 0755) != 0;
  if (haveInstallDir && IsFolder(request.InstallDir)) outcome.FolderFailure = false;
  // The menu folder is named by the shortcut's name: one leading out of the applications
  // folder makes nothing there.
  const bool menuLeaves = HasParentPart(request.ShortcutName);
  if (menuLeaves) {
    outcome.MenuFailure = true;
  } else {
    outcome.MenuFailure = ::mkdir(request.MenuDir.c_str(), 0755) != 0;
    if (IsFolder(request.MenuDir)) outcome.MenuFailure = false;
  }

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
    const std::string target = JoinPath(request.InstallDir, entry.Dest);
    std::unique_ptr<PendingCopy> copy;
    if (haveInstallDir && !HasParentPart(entry.Source) && !HasParentPart(entry.Dest))
      copy = StartCopy(JoinPath(request.InstallerFolder, entry.Source), target);
    if (!copy) {
      commitPending();
      fail(target);
      continue;
    }
    pending.push_back(std::move(copy));
    if (pending.size() >= kCopyBatch) commitPending();
  }
  commitPending();

  if (!outcome.CopyFailure && haveInstallDir && !menuLeaves) outcome.ShortcutMade = MakeShortcut(request);

  if (outcome.AnyFailure()) ui.ShowBox(ErrorReport(outcome, request.InstallDir), kErrorCaption);
  return outcome;
}

}  // namespace inst
