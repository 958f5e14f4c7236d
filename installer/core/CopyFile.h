#pragma once
// Copying one file so that nothing is lost: the data goes to a temporary file in
// the target's folder and replaces the target only once it is complete.
#include <cstdint>
#include <memory>
#include <string>

namespace inst {

struct CopyHooks {
  // Test seam: when set, writing fails once this many bytes have been written.
  int64_t FailAfterBytes = -1;
};

// A copy whose data is in its temporary file. Commit renames it over the target,
// first flushing it to disk when it replaces an earlier file; a copy never committed
// removes its temporary file. Holding several lets their disk writes overlap.
class PendingCopy {
 public:
  PendingCopy(int fd, std::string temp, std::string target, unsigned mode, bool replaces);
  PendingCopy(const PendingCopy&) = delete;
  PendingCopy& operator=(const PendingCopy&) = delete;
  ~PendingCopy();
  bool Commit();
  const std::string& Target() const { return target_; }

 private:
  void Discard();
  int fd_;
  std::string temp_;
  std::string target_;
  unsigned mode_;
  bool replaces_;
  bool done_ = false;
};

// The first half of a copy: nullptr when it already failed.
std::unique_ptr<PendingCopy> StartCopy(const std::string& source, const std::string& target,
                                       const CopyHooks& hooks = {});

// Copies source over target (StartCopy, then Commit). Fails (leaving any earlier target untouched and no
// temporary file) on a read or write error, a missing folder, a target that is a
// folder, or an existing target that is read-only. A symbolic link at the target is
// replaced by the file, never written through. The copy gets the source's mode bits.
bool CopyFileReplacing(const std::string& source, const std::string& target,
                       const CopyHooks& hooks = {});

}  // namespace inst
