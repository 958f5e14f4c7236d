#pragma once
// Where the shortcut's files go in the menu folders, and how they are put there so that
// running menus see them and nothing outside the menu folders is touched.
#include <string>

namespace inst {

struct MenuFilePlaces {
  std::string Link;      // menuDir/name.lnk
  // applications/<desktop ID>: the ID an entry at menuDir/name.desktop would have, in the
  // top folder, which every menu watches (some watch nothing below it). Empty when menuDir
  // lies outside the applications folder or there is none.
  std::string Entry;
  std::string OldEntry;  // menuDir/name.desktop, where earlier installs put the entry
};

// applications is the user's applications folder (kind 2); menuDir and name come as the
// request gives them (menuDir = applications/ShortcutName).
MenuFilePlaces MenuFilePlacesFor(const std::string& applications, const std::string& menuDir,
                                 const std::string& name);

// Writes bytes to path through a temporary file in the same folder whose name no menu reads
// as an entry, renamed over: a failed write leaves no half file, an old file is replaced whole.
bool ReplaceFile(const std::string& path, const std::string& bytes);

// True when nothing is at path, or a regular file that ends in the installer's mark line: any
// other file there (one the user wrote, a link) is not ours to replace.
bool EntryIsOurs(const std::string& path);

// True when folder is applications itself or lies in it through real folders only, with no
// symbolic link on the way: what is written or removed there stays in the menu folders.
bool FolderWithin(const std::string& applications, const std::string& folder);

// The folder part of a path (up to its last '/', without it; "/" for a file in the root).
std::string FolderOfPath(const std::string& path);

}  // namespace inst
