#include "ShellLink.h"

#include "Utf.h"

namespace inst {
namespace {

constexpr uint8_t kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                    0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr uint32_t kHeaderSize = 0x4C;
constexpr uint32_t kLinkInfoHeaderSize = 0x1C;
constexpr uint32_t kVolumeIdAndLocalBasePath = 0x01;
constexpr uint32_t kDriveFixed = 3;
constexpr uint32_t kFileAttributeArchive = 0x20;  // what a freshly written file carries
constexpr uint32_t kShowNormal = 1;

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutStringData(std::vector<uint8_t>& out, const std::string& text) {
  std::u16string units = Utf8ToUtf16(text);
  if (units.size() > 0xFFFF) units.resize(0xFFFF);
  Put16(out, static_cast<uint16_t>(units.size()));
  for (char16_t u : units) Put16(out, static_cast<uint16_t>(u));
}

std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    if (!part.empty() && part != ".") parts.push_back(part);
    i = j + 1;
  }
  return parts;
}

}  // namespace

std::string RelativePathFrom(const std::string& folder, const std::string& target) {
  if (target.empty() || target[0] != '/' || folder.empty() || folder[0] != '/') return target;
  std::vector<std::string> from = Components(folder);
  std::vector<std::string> to = Components(target);
  std::size_t common = 0;
  while (common < from.size() && common + 1 < to.size() && from[common] == to[common]) ++common;
  std::string rel;
  if (common == from.size()) rel = "./";
  for (std::size_t i = common; i < from.size(); ++i) rel += "../";
  for (std::size_t i = common; i < to.size(); ++i) {
    rel += to[i];
    if (i + 1 < to.size()) rel += '/';
  }
  return rel;
}

std::vector<uint8_t> ShellLinkBytes(const std::string& target, const std::string& workingDir,
                                    const std::string& linkFolder, const std::string& iconLocation) {
  std::vector<uint8_t> out;
  // Room for the whole link at once: the header, the link information with the
  // target, and the strings of at most two bytes a letter. Growing from empty byte
  // by byte also misleads gcc 12's overflow checks at -O3.
  out.reserve(kHeaderSize + 0x40 + target.size() +
              4 * (target.size() + workingDir.size() + linkFolder.size() + iconLocation.size()));
  Put32(out, kHeaderSize);
  out.insert(out.end(), std::begin(kLinkClsid), std::end(kLinkClsid));
  Put32(out, kLinkHasLinkInfo | kLinkHasRelativePath | kLinkIsUnicode |
                 (workingDir.empty() ? 0u : kLinkHasWorkingDir) | (iconLocation.empty() ? 0u : kLinkHasIconLocation));
  Put32(out, kFileAttributeArchive);
  for (int i = 0; i < 6; ++i) Put32(out, 0);  // creation, access and write times
  Put32(out, 0);                              // file size
  Put32(out, 0);                              // icon index
  Put32(out, kShowNormal);
  Put16(out, 0);  // hot key
  Put16(out, 0);
  Put32(out, 0);
  Put32(out, 0);

  // LinkInfo: header, a VolumeID for a fixed disk with an empty label, the local
  // base path and an empty common path suffix.
  constexpr uint32_t kVolumeIdSize = 0x11;
  const uint32_t basePathOffset = kLinkInfoHeaderSize + kVolumeIdSize;
  const uint32_t suffixOffset = basePathOffset + static_cast<uint32_t>(target.size()) + 1;
  const uint32_t linkInfoSize = suffixOffset + 1;
  Put32(out, linkInfoSize);
  Put32(out, kLinkInfoHeaderSize);
  Put32(out, kVolumeIdAndLocalBasePath);
  Put32(out, kLinkInfoHeaderSize);  // VolumeID right after the header
  Put32(out, basePathOffset);
  Put32(out, 0);  // no network share
  Put32(out, suffixOffset);
  Put32(out, kVolumeIdSize);
  Put32(out, kDriveFixed);
  Put32(out, 0);     // serial number
  Put32(out, 0x10);  // label offset
  out.push_back(0);  // empty label
  out.insert(out.end(), target.begin(), target.end());
  out.push_back(0);
  out.push_back(0);  // empty common path suffix

  PutStringData(out, RelativePathFrom(linkFolder, target));
  if (!workingDir.empty()) PutStringData(out, workingDir);
  if (!iconLocation.empty()) PutStringData(out, iconLocation);
  Put32(out, 0);  // terminal block
  return out;
}

}  // namespace inst
