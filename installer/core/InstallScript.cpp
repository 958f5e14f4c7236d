/*
 * Turns the install script into two records and derives the folders to create from them. Values
 * are looked up key by key with a fallback, and the name read in the first step becomes the
 * fallback for the folder and shortcut names in the second. Names that become paths are normalised
 * while reading, but a ".." part is judged only when a folder is built or used.
 */
#include "InstallScript.h"

#include "Paths.h"
#include "Profile.h"
#include "SpecialFolders.h"
#include "Utf.h"

namespace inst {
namespace {

std::string SpecialFolder(uint8_t kind) {
  std::string folder;
  GetSpecialFolder(kind, folder);
  return folder;
}

}  // namespace

std::string DefaultShortcutFile() { return std::string("mailto:") + KLOSS_MAKER_EMAIL; }

std::string SplitFilesEntry(std::string& entry, char separator) {
  std::string dest;
  if (entry.empty()) return dest;
  size_t eq = entry.find('=');
  // Only the first '=' ends the key: "1=a=b.txt|c" gives source "a=b.txt" and destination "c".
  // Cutting before the split makes the limit cover source, separator and destination together.
  if (eq != std::string::npos) entry = Utf8Prefix(entry.substr(eq + 1), kMaxFilesEntry);
  size_t sep = entry.find(separator);
  if (sep != std::string::npos) {
    dest = entry.substr(sep + 1);
    entry.resize(sep);
  }
  return dest;
}

ScriptStart ReadScriptStart(const std::string& scriptPath) {
  ScriptStart start;
  start.Name = GetProfileString(scriptPath, "Init", "Name", kDefaultName);
  start.Background = LocalPath(GetProfileString(scriptPath, "Init", "Background", ""));
  return start;
}

ScriptSetup ReadScriptSetup(const std::string& scriptPath, const std::string& programName) {
  ScriptSetup setup;
  setup.FolderName = ScriptRelativePath(GetProfileString(scriptPath, "Init", "FolderName", programName));
  setup.Info = GetProfileString(scriptPath, "Init", "Info", kDefaultInfo);
  setup.ShortcutName = ScriptRelativePath(GetProfileString(scriptPath, "ShortCut", "Name", programName));
  // Kept raw because it may be a URL; ShortcutTarget tries it as a relative path later.
  setup.ShortcutFile = GetProfileString(scriptPath, "ShortCut", "File", DefaultShortcutFile());
  setup.ShortcutIcon = ScriptRelativePath(GetProfileString(scriptPath, "ShortCut", "Icon", ""));
  setup.ShortcutCategories = GetProfileString(scriptPath, "ShortCut", "Categories", "");
  setup.ShortcutComment = GetProfileString(scriptPath, "ShortCut", "Comment", "");
  for (const std::string& line : GetProfileSection(scriptPath, "Files")) {
    TCopyFile file;
    file.Source = line;
    // The split shortens file.Source in place, so it must run before the source is normalised
    // below.
    file.Dest = ScriptRelativePath(SplitFilesEntry(file.Source, '|'));
    file.Source = ScriptRelativePath(file.Source);
    setup.CopyFiles.push_back(std::move(file));
  }
  return setup;
}

InstallScript ReadInstallScript(const std::string& scriptPath) {
  InstallScript script;
  script.Start = ReadScriptStart(scriptPath);
  script.Setup = ReadScriptSetup(scriptPath, script.Start.Name);
  return script;
}

InstallFolders DefaultFolders(const ScriptSetup& setup) {
  InstallFolders folders;
  folders.InstallParent = DefaultInstallParent();
  folders.InstallDir = InstallDirUnder(folders.InstallParent, setup.FolderName);
  folders.MenuParent = SpecialFolder(kProgramsFolder);
  // No ".." check here: RunInstallation tests ShortcutName before making this folder.
  folders.MenuDir = JoinPath(folders.MenuParent, setup.ShortcutName);
  return folders;
}

std::string DefaultInstallParent() { return SpecialFolder(kProgramFilesFolder); }

void ChooseInstallParent(InstallFolders& folders, const ScriptSetup& setup, const std::string& parent) {
  folders.InstallParent = parent;
  folders.InstallDir = InstallDirUnder(parent, setup.FolderName);
}

std::string InstallDirUnder(const std::string& parent, const std::string& folderName) {
  // RunInstallation takes the empty path as a refusal and copies nothing.
  return HasParentPart(folderName) ? std::string() : JoinPath(parent, folderName);
}

}  // namespace inst
