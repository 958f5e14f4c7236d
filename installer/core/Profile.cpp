#include "Profile.h"
namespace inst {
std::string ProfileStringFromText(const std::string&, const std::string&, const std::string&,
                                  const std::string& def) { return def; }
std::vector<std::string> ProfileSectionFromText(const std::string&, const std::string&) { return {}; }
std::string GetProfileString(const std::string&, const std::string&, const std::string&,
                             const std::string& def) { return def; }
std::vector<std::string> GetProfileSection(const std::string&, const std::string&) { return {}; }
}  // namespace inst
