#include "CopyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace inst {
namespace {

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Close(); }
  int get() const { return fd_; }
  bool Close() {
    if (fd_ < 0) return true;
    int r = ::close(fd_);
    fd_ = -1;
    return r == 0;
  }

 private:
  int fd_;
};

// Large requests: the kernel copy call moves data without a round trip through us.
constexpr std::size_t kKernelChunk = std::size_t{1} << 30;
constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

// Copies everything from in to out; false on any error or at the test seam's limit.
bool CopyData(int in, int out, const CopyHooks& hooks) {
  int64_t written = 0;
  auto allowed = [&](std::size_t want) -> std::size_t {
    if (hooks.FailAfterBytes < 0) return want;
    int64_t left = hooks.FailAfterBytes - written;
    return left <= 0 ? 0 : static_cast<std::size_t>(std::min<int64_t>(left, static_cast<int64_t>(want)));
  };
  bool kernel = true;
  std::vector<char> buf;
  for (;;) {
    std::size_t want = allowed(kernel ? kKernelChunk : kBufferBytes);
    if (want == 0) {
      errno = ENOSPC;
      return false;
    }
    if (kernel) {
      ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, want, 0);
      if (n > 0) {
        written += n;
        continue;
      }
      if (n == 0) {
        // Some file systems report 0 where they cannot copy; make sure by reading.
        if (written > 0) return true;
        kernel = false;
        continue;
      }
      if (errno == EINTR) continue;
      if (written == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                           errno == EOPNOTSUPP || errno == EPERM || errno == EBADF)) {
        kernel = false;
        continue;
      }
      return false;
    }
    if (buf.empty()) buf.resize(kBufferBytes);
    ssize_t n = ::read(in, buf.data(), std::min(want, buf.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buf.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += w;
    }
    written += n;
  }
}

bool ReadOnly(const std::string& target, const struct stat& st) {
  if (!(st.st_mode & S_IWUSR)) return true;
  return ::access(target.c_str(), W_OK) != 0 && errno == EACCES;
}

// An existing target must be replaceable: not a folder and not read-only. A link
// is replaced by the file, so its own permissions say nothing.
bool TargetReplaceable(const std::string& target) {
  struct stat old {};
  if (::lstat(target.c_str(), &old) != 0) return errno == ENOENT;
  if (S_ISDIR(old.st_mode)) return false;
  return S_ISLNK(old.st_mode) || !ReadOnly(target, old);
}

}  // namespace

PendingCopy::PendingCopy(int fd, std::string temp, std::string target, unsigned mode, bool replaces)
    : fd_(fd), temp_(std::move(temp)), target_(std::move(target)), mode_(mode), replaces_(replaces) {}

PendingCopy::~PendingCopy() {
  if (!done_) Discard();
}

void PendingCopy::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ::unlink(temp_.c_str());
  done_ = true;
}

bool PendingCopy::Commit() {
  if (done_) return false;
  // Checked again here: an earlier entry may have put a read-only file in place.
  // Only a file that replaces an earlier one waits for the disk: after a crash the old
  // file must still be there whole. A new file costs no more than a plain copy.
  bool ok = ::fchmod(fd_, mode_) == 0 && (!replaces_ || ::fdatasync(fd_) == 0) &&
            TargetReplaceable(target_);
  ok = ::close(fd_) == 0 && ok;
  fd_ = -1;
  if (ok) ok = ::rename(temp_.c_str(), target_.c_str()) == 0;
  if (!ok) ::unlink(temp_.c_str());
  done_ = true;
  return ok;
}

std::unique_ptr<PendingCopy> StartCopy(const std::string& source, const std::string& target,
                                       const CopyHooks& hooks) {
  std::size_t slash = target.rfind('/');
  if (slash != std::string::npos && slash + 1 == target.size()) return nullptr;  // a folder
  std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);

  // Non-blocking so that a pipe named as a source cannot hang the installer.
  Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (in.get() < 0) return nullptr;
  struct stat src {};
  if (::fstat(in.get(), &src) != 0 || !S_ISREG(src.st_mode)) return nullptr;
  if (!TargetReplaceable(target)) return nullptr;
  struct stat old {};
  const bool replaces = ::lstat(target.c_str(), &old) == 0;

  std::string temp = folder + ".kloss-copy-XXXXXX";
  int out = ::mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) return nullptr;
  auto pending = std::make_unique<PendingCopy>(out, temp, target, src.st_mode & 0777, replaces);
  if (!CopyData(in.get(), out, hooks)) return nullptr;  // the destructor removes the temporary file
  // A replacement starts its write to disk now; Commit waits for it.
  if (replaces) ::sync_file_range(out, 0, 0, SYNC_FILE_RANGE_WRITE);
  return pending;
}

bool CopyFileReplacing(const std::string& source, const std::string& target,
                       const CopyHooks& hooks) {
  std::unique_ptr<PendingCopy> pending = StartCopy(source, target, hooks);
  return pending && pending->Commit();
}

}  // namespace inst
