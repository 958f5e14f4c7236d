#include "Installation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "CopyFile.h"
#include "DesktopEntry.h"
#include "MenuFiles.h"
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

// Running menus watch the top applications folder only (GLib's monitor, garcon) or its
// modification time (KDE's kded): the entry's rename shows there, and a file made and removed
// after it makes them read again.
void AnnounceMenuChange(const std::string& applications) {
  if (applications.empty()) return;
  std::string temp = JoinPath(applications, ".kloss-menu-XXXXXX");
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return;
  ::close(fd);
  ::unlink(temp.c_str());
}

// Removes the entry at its old place unless that is the new entry's place; false when it stays.
bool RemoveOldEntry(const std::string& applications, const MenuFilePlaces& places) {
  struct stat old {}, now {};
  if (::lstat(places.OldEntry.c_str(), &old) != 0) return errno == ENOENT;
  if (::stat(places.Entry.c_str(), &now) == 0 && old.st_dev == now.st_dev && old.st_ino == now.st_ino) return true;
  if (!S_ISREG(old.st_mode) || !FolderWithin(applications, FolderOfPath(places.OldEntry))) return false;
  return ::unlink(places.OldEntry.c_str()) == 0 || errno == ENOENT;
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
  const std::string& applications = request.MenuParent;
  const MenuFilePlaces places = MenuFilePlacesFor(applications, request.MenuDir, name);
  // Nothing is written or removed through a symbolic link out of the menu folders. Without
  // the link there is no entry either, so a shortcut reported as not made is not in the menu.
  const std::string linkFolder = FolderOfPath(places.Link);
  if (!FolderWithin(applications, linkFolder)) return false;
  std::vector<uint8_t> link = ShellLinkBytes(target, workingDir, linkFolder, icon);
  if (!ReplaceFile(places.Link, std::string(link.begin(), link.end()))) return false;
  // A file of the entry's name that the installer did not write is the user's: kept.
  if (places.Entry.empty() || !EntryIsOurs(places.Entry)) return false;
  // An entry an earlier install left in the menu folder has the same desktop ID, and menus
  // show either of two such files: it goes first, and where it cannot, no new one is added.
  if (!RemoveOldEntry(applications, places)) return false;
  // Without the .desktop entry the desktop's menu would not show the program.
  MenuEntry entry;
  const std::size_t nameSlash = name.rfind('/');
  entry.Name = nameSlash == std::string::npos ? name : name.substr(nameSlash + 1);
  entry.Target = target;
  entry.WorkingDir = workingDir;
  entry.Kind = ClassifyTarget(target);
  entry.Icon = icon;
  entry.Categories = request.ShortcutCategories;
  entry.Comment = request.ShortcutComment;
  if (!ReplaceFile(places.Entry, DesktopEntryText(entry))) return false;
  AnnounceMenuChange(applications);
  return true;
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
    // Not made through a symbolic link that leads out of the menu folders.
    const bool inside = FolderWithin(request.MenuParent, FolderOfPath(request.MenuDir));
    outcome.MenuFailure = !inside || ::mkdir(request.MenuDir.c_str(), 0755) != 0;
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
