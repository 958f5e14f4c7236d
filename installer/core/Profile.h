#pragma once
// Reader for INI ("profile") files with the rules installers written for the
// Windows profile reader rely on. The file is opened afresh at every call and
// never written; a missing or unreadable file reads as empty. A file is UTF-16LE
// when it starts with FF FE, UTF-8 when it starts with the UTF-8 mark or is valid
// UTF-8 throughout, else code page 1252; every text returned is UTF-8.
#include <cstddef>
#include <string>
#include <vector>

namespace inst {

// Longest value returned (the classic reader's 2048-byte buffer with its zero).
inline constexpr std::size_t kMaxValueLength = 2047;
// Room for the key names of a listed section, each with a zero byte, plus the closing zero.
inline constexpr std::size_t kKeyListBytes = 16384;

// Value of key in section, or def (without its trailing spaces) when the file,
// section or key is missing. The first line of a name decides: one written without
// '=' has no value, so it gives def, even where a later line gives the name one.
// Names match without regard to the case of ASCII and Latin-1 letters.
std::string GetProfileString(const std::string& file, const std::string& section,
                             const std::string& key, const std::string& def);

// Every key of the section as "key=value", in file order; lines without '=' are not
// keys here (notes in [Files] list nothing). Each value is looked up by its key name
// with an empty default, so a duplicate key repeats the first one's value. The names
// pass through a key buffer of kKeyListBytes: where they do not fit, the last one
// listed is cut where the buffer ends and looked up as cut.
std::vector<std::string> GetProfileSection(const std::string& file, const std::string& section);

// Where a script's bytes come from: the file, or text already in memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to n next bytes into buf; 0 at the end.
  virtual std::size_t Read(char* buf, std::size_t n) = 0;
  virtual void Rewind() = 0;
};

// The same rules over any source of a script's bytes.
std::string ProfileString(ByteSource& src, const std::string& section, const std::string& key,
                          const std::string& def);
std::vector<std::string> ProfileSection(ByteSource& src, const std::string& section);

}  // namespace inst
