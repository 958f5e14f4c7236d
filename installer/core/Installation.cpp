#include "Installation.h"
namespace inst {
InstallOutcome RunInstallation(const InstallRequest&, InstallUi&) { return {}; }
bool SourcePresent(const std::string&, const std::string&) { return false; }
std::string ErrorReport(const InstallOutcome&, const std::string&) { return {}; }
}  // namespace inst
