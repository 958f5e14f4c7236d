#include "ShellLink.h"

#include <cstdio>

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
constexpr uint32_t kHasTargetIdList = 0x01;

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// UTF-16 units of a UTF-8 text; bytes that are not UTF-8 become U+FFFD.
std::u16string ToUtf16(const std::string& s) {
  std::u16string out;
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    char32_t cp = 0xFFFD;
    std::size_t len = 1;
    if (b < 0x80) {
      cp = b;
    } else {
      int extra = (b >= 0xC2 && b <= 0xDF) ? 1 : (b >= 0xE0 && b <= 0xEF) ? 2 : (b >= 0xF0 && b <= 0xF4) ? 3 : 0;
      char32_t v = b & (0x3F >> extra);
      bool ok = extra > 0 && i + static_cast<std::size_t>(extra) < s.size();
      for (int k = 1; ok && k <= extra; ++k) {
        std::size_t at = i + static_cast<std::size_t>(k);
        auto c = static_cast<unsigned char>(s[at]);
        ok = (c & 0xC0) == 0x80;
        v = (v << 6) | (c & 0x3F);
      }
      const char32_t min = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
      if (ok && v >= min && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF)) {
        cp = v;
        len = static_cast<std::size_t>(extra) + 1;
      }
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += len;
  }
  return out;
}

std::string ToUtf8(const std::u16string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

void PutStringData(std::vector<uint8_t>& out, const std::string& text) {
  std::u16string units = ToUtf16(text);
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

class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& b) : b_(b) {}
  bool Has(std::size_t pos, std::size_t n) const { return pos <= b_.size() && n <= b_.size() - pos; }
  uint16_t U16(std::size_t pos) const { return static_cast<uint16_t>(b_[pos] | (b_[pos + 1] << 8)); }
  uint32_t U32(std::size_t pos) const {
    return static_cast<uint32_t>(b_[pos]) | (static_cast<uint32_t>(b_[pos + 1]) << 8) |
           (static_cast<uint32_t>(b_[pos + 2]) << 16) | (static_cast<uint32_t>(b_[pos + 3]) << 24);
  }
  // A zero-terminated 8-bit string starting at pos and ending before limit.
  bool CString(std::size_t pos, std::size_t limit, std::string& out) const {
    for (std::size_t i = pos; i < limit && i < b_.size(); ++i) {
      if (b_[i] == 0) {
        out.assign(b_.begin() + static_cast<std::ptrdiff_t>(pos), b_.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
      }
    }
    return false;
  }

 private:
  const std::vector<uint8_t>& b_;
};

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

std::optional<ShellLinkInfo> ParseShellLink(const std::vector<uint8_t>& bytes) {
  Reader r(bytes);
  ShellLinkInfo info;
  if (!r.Has(0, kHeaderSize)) return std::nullopt;
  info.HeaderSize = r.U32(0);
  if (info.HeaderSize != kHeaderSize) return std::nullopt;
  char clsid[40];
  std::snprintf(clsid, sizeof clsid, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", r.U32(4),
                r.U16(8), r.U16(10), bytes[12], bytes[13], bytes[14], bytes[15], bytes[16],
                bytes[17], bytes[18], bytes[19]);
  info.Clsid = clsid;
  info.LinkFlags = r.U32(20);
  info.FileAttributes = r.U32(24);
  info.FileSize = r.U32(52);
  info.ShowCommand = static_cast<int32_t>(r.U32(60));
  std::size_t pos = kHeaderSize;

  if (info.LinkFlags & kHasTargetIdList) {
    if (!r.Has(pos, 2)) return std::nullopt;
    pos += 2 + r.U16(pos);
  }
  if (info.LinkFlags & kLinkHasLinkInfo) {
    if (!r.Has(pos, kLinkInfoHeaderSize)) return std::nullopt;
    uint32_t size = r.U32(pos);
    if (size < kLinkInfoHeaderSize || !r.Has(pos, size)) return std::nullopt;
    std::size_t end = pos + size;
    uint32_t flags = r.U32(pos + 8);
    if (flags & kVolumeIdAndLocalBasePath) {
      std::size_t vol = pos + r.U32(pos + 12);
      if (vol < pos || !r.Has(vol, 16) || vol + 16 > end) return std::nullopt;
      info.DriveType = r.U32(vol + 4);
      std::size_t base = pos + r.U32(pos + 16);
      if (base < pos || !r.CString(base, end, info.LocalBasePath)) return std::nullopt;
    }
    std::size_t suffix = pos + r.U32(pos + 24);
    if (suffix < pos || !r.CString(suffix, end, info.CommonPathSuffix)) return std::nullopt;
    pos = end;
  }
  const bool unicode = (info.LinkFlags & kLinkIsUnicode) != 0;
  auto readString = [&](std::string& out) {
    if (!r.Has(pos, 2)) return false;
    std::size_t count = r.U16(pos);
    pos += 2;
    std::size_t bytesNeeded = unicode ? count * 2 : count;
    if (!r.Has(pos, bytesNeeded)) return false;
    if (unicode) {
      std::u16string units;
      for (std::size_t i = 0; i < count; ++i) units += static_cast<char16_t>(r.U16(pos + 2 * i));
      out = ToUtf8(units);
    } else {
      out.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                 bytes.begin() + static_cast<std::ptrdiff_t>(pos + count));
    }
    pos += bytesNeeded;
    return true;
  };
  if ((info.LinkFlags & kLinkHasName) && !readString(info.Name)) return std::nullopt;
  if ((info.LinkFlags & kLinkHasRelativePath) && !readString(info.RelativePath)) return std::nullopt;
  if ((info.LinkFlags & kLinkHasWorkingDir) && !readString(info.WorkingDir)) return std::nullopt;
  if ((info.LinkFlags & kLinkHasArguments) && !readString(info.Arguments)) return std::nullopt;
  if ((info.LinkFlags & kLinkHasIconLocation) && !readString(info.IconLocation)) return std::nullopt;

  // Extra data blocks, each led by its size, until the terminal block (size < 4).
  while (r.Has(pos, 4)) {
    uint32_t size = r.U32(pos);
    if (size < 4) {
      info.TerminalBlock = size == 0;
      break;
    }
    if (!r.Has(pos, size)) return std::nullopt;
    pos += size;
  }
  return info;
}

}  // namespace inst
