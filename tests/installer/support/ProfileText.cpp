/*
 * Runs the profile reader over a string in memory, through a byte source that each helper builds
 * afresh for its call.
 */
#include "ProfileText.h"

#include <algorithm>
#include <cstring>

#include "Profile.h"

namespace insttest {
namespace {

class TextSource : public inst::ByteSource {
 public:
  explicit TextSource(const std::string& text) : text_(text) {}
  std::size_t Read(char* buf, std::size_t n) override {
    // pos_ never passes the size, so the subtraction cannot wrap; at the end k is 0.
    std::size_t k = std::min(n, text_.size() - pos_);
    std::memcpy(buf, text_.data() + pos_, k);
    pos_ += k;
    return k;
  }
  void Rewind() override { pos_ = 0; }

 private:
  // Held by reference, so the text must outlive the source.
  const std::string& text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::string ProfileStringFromText(const std::string& text, const std::string& section,
                                  const std::string& key, const std::string& def) {
  TextSource src(text);
  return inst::ProfileString(src, section, key, def);
}

std::vector<std::string> ProfileSectionFromText(const std::string& text, const std::string& section) {
  TextSource src(text);
  return inst::ProfileSection(src, section);
}

}  // namespace insttest
