#pragma once
// What the install script means: every key the installer reads, its default, the record
// of one file to copy with its line splitter, and how the names become the install folder and the menu folder. The script is read
// at two moments, each opening the file afresh: the main window's start reads
// [Init] Name and Background, the install dialog's set-up reads the rest.
#include <cstddef>
#include <string>
#include <vector>

namespace inst {

struct TCopyFile {
  std::string Source;  // relative to the installer's folder
  std::string Dest;    // relative to the install folder
};

inline constexpr const char* kScriptFileName = "Install.inf";
inline constexpr const char* kDefaultName = "Tegelbruk Installer";
inline constexpr const char* kDefaultInfo =
    "Välj den katalog där du vill att programmet skall installeras i.";
inline constexpr std::size_t kMaxFilesEntry = 260;

// "mailto:" followed by the maker's address (a build setting).
std::string DefaultShortcutFile();

// Takes a listed "key=source|dest" line: strips the key and '=', cuts the value to
// 260 characters, then splits at the first separator. On return entry holds the
// source; the result is the destination.
std::string SplitFilesEntry(std::string& entry, char separator);

// Read when the installation flow starts.
struct ScriptStart {
  std::string Name = kDefaultName;  // caption of the main window and the application title
  std::string Background;           // picture path, its backslashes made '/'; empty: no picture
};

// Read when the install dialog is shown. The names that are paths relative to a folder
// (folder and menu names, icon, sources and destinations) come as ScriptRelativePath makes
// them: '/' separated, never absolute. One with a ".." part is kept, and refused where it
// would be used, so that the user is told there.
struct ScriptSetup {
  std::string FolderName;    // the install folder's name under the parent folder
  std::string Info;          // the dialog's information text
  std::string ShortcutName;  // the menu folder's name and the shortcut's name
  std::string ShortcutFile;  // the shortcut's target, as written (a name in the install folder, a path, a URL)
  std::string ShortcutIcon;  // [ShortCut] Icon: relative to the install folder; empty: none
  std::string ShortcutCategories;  // [ShortCut] Categories: the menu's category list
  std::string ShortcutComment;     // [ShortCut] Comment: the menu entry's tooltip
  std::vector<TCopyFile> CopyFiles;  // one per [Files] line, in line order
};

// Both moments in a row, as the installer reads a script from start to dialog.
struct InstallScript {
  ScriptStart Start;
  ScriptSetup Setup;
};

ScriptStart ReadScriptStart(const std::string& scriptPath);

// programName is what the dialog shows as the program's name at that moment (the
// main window's caption): the default of FolderName and of [ShortCut] Name.
ScriptSetup ReadScriptSetup(const std::string& scriptPath, const std::string& programName);

InstallScript ReadInstallScript(const std::string& scriptPath);

// The folders an installation makes: each parent (made with any missing folders
// above it when "Installera" runs) joined with one '/' and the script's name.
struct InstallFolders {
  std::string InstallParent;  // the program-files folder (kind 21)
  std::string InstallDir;
  std::string MenuParent;     // the applications folder (kind 2)
  std::string MenuDir;
};

// The default folders for a set-up, from the special folders of this user.
InstallFolders DefaultFolders(const ScriptSetup& setup);

// The default parent of the install folder (the program-files folder of this user).
std::string DefaultInstallParent();

// After the user chose another parent: the install folder moves under it, the menu stays.
void ChooseInstallParent(InstallFolders& folders, const ScriptSetup& setup, const std::string& parent);

// The install folder under a parent: parent/FolderName, or empty when FolderName has a
// ".." part, which could lead out of the parent.
std::string InstallDirUnder(const std::string& parent, const std::string& folderName);

}  // namespace inst
