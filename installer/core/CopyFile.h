#pragma once
// Copying one file so that nothing is lost: the data goes to a temporary file in
// the target's folder and replaces the target only once it is complete.
#include <cstdint>
#include <string>

namespace inst {

struct CopyHooks {
  // Test seam: when set, writing fails once this many bytes have been written.
  int64_t FailAfterBytes = -1;
};

// Copies source over target. Fails (leaving any earlier target untouched and no
// temporary file) on a read or write error, a missing folder, a target that is a
// folder, or an existing target that is read-only. A symbolic link at the target is
// replaced by the file, never written through. The copy gets the source's mode bits.
bool CopyFileReplacing(const std::string& source, const std::string& target,
                       const CopyHooks& hooks = {});

}  // namespace inst
