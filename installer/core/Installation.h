#pragma once
// The installation run when the user confirms: folders, copies, shortcut, report.
#include <string>
#include <vector>

#include "InstallScript.h"

namespace inst {

class InstallUi {
 public:
  virtual ~InstallUi() = default;
  // A modal box with one OK button; returns when it is closed.
  virtual void ShowBox(const std::string& text, const std::string& caption) = 0;
};

// The names that are relative paths (copy entries, shortcut name, icon) come as the script's
// set-up gives them: '/' separated; one with a ".." part is refused here.
struct InstallRequest {
  std::string InstallerFolder;  // where the sources are, without trailing '/'
  // Made with any missing folders above them (private to the user) just before the
  // install folder and the menu folder; empty: nothing to make.
  std::string InstallParent;
  std::string MenuParent;
  std::string InstallDir;  // empty: refused (its name leads out of its parent)
  std::string MenuDir;
  std::vector<TCopyFile> CopyFiles;
  std::string ShortcutName;
  std::string ShortcutFile;
  std::string ShortcutIcon;  // relative to InstallDir; empty: none
  std::string ShortcutCategories;  // the menu's categories as the script writes them
  std::string ShortcutComment;     // the menu entry's tooltip; empty: none
};

// The installation the dialog's script and folders ask for, sources in installerFolder.
InstallRequest MakeInstallRequest(const std::string& installerFolder, const ScriptSetup& setup,
                                  const InstallFolders& folders);

struct InstallOutcome {
  // The install folder was refused before anything was made: the user may choose another.
  bool Refused = false;
  bool FolderFailure = false;
  bool MenuFailure = false;
  bool CopyFailure = false;
  bool ShortcutMade = false;
  bool AnyFailure() const { return FolderFailure || MenuFailure || CopyFailure || !ShortcutMade; }
};

// Box texts, exactly as the user sees them.
inline constexpr const char* kCopyWarningCaption = "Varning";
inline constexpr const char* kCopyWarningText = "Det gick inte att installera filen: ";
inline constexpr const char* kErrorCaption = "Fel";
inline constexpr const char* kFolderFailureText =
    "Det blev något fel när programmets katalog skulle skapas i ";
inline constexpr const char* kMenuFailureText = "Kunde inte skapa programmets katalog på Startmenyn";
inline constexpr const char* kCopyFailureText =
    "En eller flera av filerna kunde inte kopieras! Detta är inte bra, kanske är "
    "destinationsfilen skrivskyddad!";
inline constexpr const char* kShortcutFailureText =
    "Det gick inte att skapa en genväg på Start-Menyn!";

// Refused at once, with a "Stopp" box: an install folder that no menu entry could name.
inline constexpr const char* kUnnamableFolderCaption = "Stopp";
inline constexpr const char* kUnnamableFolderText = "Programmet kan inte installeras i ";
inline constexpr const char* kUnnamableFolderReason =
    "Sökvägen har tecken som inte kan stå i en menypost (den är inte skriven i UTF-8 eller har "
    "styrtecken), så programmet skulle inte gå att starta från menyn. Inget har installerats. "
    "Välj en annan katalog med knappen bredvid sökvägen.";

// Refuses an install folder a menu entry cannot name (one "Stopp" box, nothing made);
// otherwise creates the folders, copies every entry (a "Varning" box per failure), writes
// the shortcut when no copy failed and shows the one "Fel" box when anything failed.
InstallOutcome RunInstallation(const InstallRequest& request, InstallUi& ui);

// True when installerFolder/source is an existing regular file. A source with a ".." part
// is never present, so nothing outside the folder is copied.
bool SourcePresent(const std::string& installerFolder, const std::string& source);

// The shortcut's target: installDir/file when that is an existing file, else file as written.
std::string ShortcutTarget(const std::string& installDir, const std::string& shortcutFile);

// The working directory of a target: the folder of an absolute path, up to and
// including its last '/'; empty for anything else (a URL has no folder).
std::string TargetWorkingDir(const std::string& target);

// The absolute path of the shortcut's icon, or empty when it cannot serve: no name,
// one with a ".." part, or no regular file of a sensible size
// there. Only the file's status is looked at, never its contents.
std::string InstalledIcon(const std::string& installDir, const std::string& icon);
inline constexpr long long kMaxIconBytes = 8ll << 20;

// The "Stopp" text for an install folder no menu entry can name; the path is shown as far as
// it reads (a Latin-1 name as code page 1252).
std::string UnnamableFolderReport(const std::string& installDir);

// The "Fel" text for an outcome (empty when nothing failed).
std::string ErrorReport(const InstallOutcome& outcome, const std::string& installDir);

}  // namespace inst
