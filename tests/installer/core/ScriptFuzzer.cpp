// Feeds arbitrary bytes to the script reader and the [Files] splitter. Whatever the
// bytes (any encoding mark, odd lengths, zero bytes, any line ends), every text read
// is valid UTF-8 within the reader's limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Profile.h"
#include "ProfileText.h"
#include "InstallScript.h"
#include "ShellLink.h"
#include "ShellLinkReader.h"

namespace {

void CheckValue(const std::string& value) {
  if (value.size() > 4 * inst::kMaxValueLength || !insttest::IsValidUtf8(value)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckValue(insttest::ProfileStringFromText(text, "Init", "Name", inst::kDefaultName));
  CheckValue(insttest::ProfileStringFromText(text, "ShortCut", "File", ""));
  const std::vector<std::string> lines = insttest::ProfileSectionFromText(text, "Files");
  // Every listed name takes at least one letter and its zero byte in the key buffer.
  if (lines.size() > inst::kKeyListBytes / 2) std::abort();
  for (std::string line : lines) {
    if (!insttest::IsValidUtf8(line)) std::abort();
    const bool hasKey = line.find('=') != std::string::npos;
    const std::string dest = inst::SplitFilesEntry(line, '|');
    if (hasKey && line.size() + dest.size() > 4 * inst::kMaxFilesEntry) std::abort();
    if (!insttest::IsValidUtf8(line) || !insttest::IsValidUtf8(dest)) std::abort();
  }
  std::string raw = text;
  inst::SplitFilesEntry(raw, '|');
  insttest::ParseShellLink(std::vector<uint8_t>(data, data + size));
  return 0;
}
