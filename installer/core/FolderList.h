#pragma once
// The folders the directory chooser shows, named by their bytes: a name that is no UTF-8 (a
// Latin-1 one from an old system) is listed and can be opened like any other.
#include <string>
#include <vector>

namespace inst {

// The folders in folder (links to folders count), hidden ones ("." first) left out, in the
// order the system gives them; empty when it cannot be read.
std::vector<std::string> SubFolders(const std::string& folder);

// An absolute path with its ".", ".." and doubled '/' resolved by name, as the chooser goes up
// and down: "/" stays "/", no other result ends in '/'.
std::string CleanAbsolutePath(const std::string& path);

// True when path is a folder (through links) that this user may list and enter.
bool IsFolderPath(const std::string& path);
bool CanOpenFolder(const std::string& path);

}  // namespace inst
