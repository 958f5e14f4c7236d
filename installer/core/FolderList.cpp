/*
 * Reads folders from disk and tidies paths for the chooser. SubFolders and CanOpenFolder both rely
 * on IsFolderPath, whose stat follows links, while CleanAbsolutePath works on the text alone.
 */
#include "FolderList.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace inst {

std::vector<std::string> SubFolders(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    // Some file systems report DT_UNKNOWN, and DT_LNK tells nothing of the link's target, so both
    // need a stat; a dangling link fails it and is left out.
    if (entry->d_type == DT_DIR || ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) &&
                                    IsFolderPath(prefix + name)))
      names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

std::string CleanAbsolutePath(const std::string& path) {
  std::vector<std::string> parts;
  for (std::size_t at = 0; at <= path.size();) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    // At the root there is nothing to drop, so "/a/../../b" gives "/b".
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string clean;
  for (const std::string& part : parts) clean += "/" + part;
  return clean.empty() ? "/" : clean;
}

bool IsFolderPath(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CanOpenFolder(const std::string& path) {
  // Listing the folder needs read permission, entering it needs execute.
  return IsFolderPath(path) && ::access(path.c_str(), R_OK | X_OK) == 0;
}

}  // namespace inst
