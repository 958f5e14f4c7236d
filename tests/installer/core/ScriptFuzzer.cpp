// Feeds arbitrary bytes to the script reader and the [Files] splitter.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Profile.h"
#include "Script.h"
#include "ShellLink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string name = inst::ProfileStringFromText(text, "Init", "Name", inst::kDefaultName);
  if (name.size() > 4 * inst::kMaxValueLength) std::abort();
  for (std::string line : inst::ProfileSectionFromText(text, "Files")) {
    const bool hasKey = line.find('=') != std::string::npos;
    const std::string dest = inst::SplitFilesEntry(line, '|');
    if (hasKey && line.size() + dest.size() > 4 * inst::kMaxFilesEntry) std::abort();
  }
  std::string raw = text;
  inst::SplitFilesEntry(raw, '|');
  inst::ParseShellLink(std::vector<uint8_t>(data, data + size));
  return 0;
}
