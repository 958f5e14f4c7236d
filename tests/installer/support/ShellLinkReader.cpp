/*
 * Parses the bytes of a shell link front to back: fixed header, optional ID list, optional link
 * info, the strings the flags announce, then the extra blocks. One position moves through these
 * parts, so each must be passed over exactly for the next to be read rightly. Reads are preceded
 * by a bounds check, and a part that does not fit gives nullopt.
 */
#include "ShellLinkReader.h"

#include <cstdio>

#include "Utf.h"

namespace insttest {
namespace {

constexpr uint32_t kHeaderSize = 0x4C;
constexpr uint32_t kLinkInfoHeaderSize = 0x1C;
constexpr uint32_t kVolumeIdAndLocalBasePath = 0x01;
constexpr uint32_t kHasTargetIdList = 0x01;

class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& b) : b_(b) {}
  // Written as a subtraction so that a huge n cannot overflow pos + n and pass the test.
  bool Has(std::size_t pos, std::size_t n) const { return pos <= b_.size() && n <= b_.size() - pos; }
  // U16 and U32 do no checking of their own; the caller asks Has first.
  uint16_t U16(std::size_t pos) const { return static_cast<uint16_t>(b_[pos] | (b_[pos + 1] << 8)); }
  uint32_t U32(std::size_t pos) const {
    // Each byte is widened before the shift, since a byte of 0x80 or more shifted by 24 would not
    // fit a signed int.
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

std::optional<ShellLinkInfo> ParseShellLink(const std::vector<uint8_t>& bytes) {
  Reader r(bytes);
  ShellLinkInfo info;
  if (!r.Has(0, kHeaderSize)) return std::nullopt;
  info.HeaderSize = r.U32(0);
  if (info.HeaderSize != kHeaderSize) return std::nullopt;
  char clsid[40];
  // The first three groups of the class id are little-endian numbers, the last eight bytes stand
  // in written order.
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
    // The list's size does not count its own two bytes, hence the 2.
    pos += 2 + r.U16(pos);
  }
  if (info.LinkFlags & inst::kLinkHasLinkInfo) {
    if (!r.Has(pos, kLinkInfoHeaderSize)) return std::nullopt;
    uint32_t size = r.U32(pos);
    // With at least 0x1C bytes present, the fields read below, the last at 24 to 27, lie inside
    // the block.
    if (size < kLinkInfoHeaderSize || !r.Has(pos, size)) return std::nullopt;
    std::size_t end = pos + size;
    uint32_t flags = r.U32(pos + 8);
    if (flags & kVolumeIdAndLocalBasePath) {
      // Offsets count from the start of the link info, not of the file; the comparison with pos
      // catches a sum that wrapped.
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
  const bool unicode = (info.LinkFlags & inst::kLinkIsUnicode) != 0;
  auto readString = [&](std::string& out) {
    if (!r.Has(pos, 2)) return false;
    std::size_t count = r.U16(pos);
    pos += 2;
    // The stored count is in characters: 5 means 10 bytes in a Unicode link and 5 otherwise.
    std::size_t bytesNeeded = unicode ? count * 2 : count;
    if (!r.Has(pos, bytesNeeded)) return false;
    if (unicode) {
      inst::Utf16Decoder decoder;
      out.clear();
      for (std::size_t i = 0; i < count; ++i) decoder.Put(static_cast<char16_t>(r.U16(pos + 2 * i)), out);
      decoder.Finish(out);
    } else {
      out.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                 bytes.begin() + static_cast<std::ptrdiff_t>(pos + count));
    }
    pos += bytesNeeded;
    return true;
  };
  // The strings carry no tags, so this order is what tells them apart; each successful read leaves
  // pos at the next one.
  if ((info.LinkFlags & inst::kLinkHasName) && !readString(info.Name)) return std::nullopt;
  if ((info.LinkFlags & inst::kLinkHasRelativePath) && !readString(info.RelativePath)) return std::nullopt;
  if ((info.LinkFlags & inst::kLinkHasWorkingDir) && !readString(info.WorkingDir)) return std::nullopt;
  if ((info.LinkFlags & inst::kLinkHasArguments) && !readString(info.Arguments)) return std::nullopt;
  if ((info.LinkFlags & inst::kLinkHasIconLocation) && !readString(info.IconLocation)) return std::nullopt;

  // Extra data blocks, each led by its size, until the terminal block (size < 4).
  while (r.Has(pos, 4)) {
    uint32_t size = r.U32(pos);
    if (size < 4) {
      // Sizes 1 to 3 also end the list, but only 0 counts as the proper terminal block.
      info.TerminalBlock = size == 0;
      break;
    }
    if (!r.Has(pos, size)) return std::nullopt;
    // The size includes its own four bytes, so the loop moves on by at least 4 each time.
    pos += size;
  }
  return info;
}

}  // namespace insttest
