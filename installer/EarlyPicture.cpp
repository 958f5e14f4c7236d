/*
 * Decodes a JPEG on another thread ahead of need and keeps the pending result, with its path, in
 * one static slot that LoadBackground takes from or bypasses and FinishEarlyPicture clears.
 */
#include "EarlyPicture.h"

#include <QString>

#include <system_error>

#include "BackgroundPicture.h"
#include "Picture.h"

namespace {

struct Early {
  std::string Path;
  std::future<QImage> Image;
};

Early& Pending() {
  static Early early;
  return early;
}

QImage Decode(const std::string& path) { return pictures::LoadPicture(QString::fromStdString(path), QSize(kMainWindowWidth, kMainWindowHeight)); }

}  // namespace

void StartEarlyPicture(const std::string& path, const PictureThreadStarter& start) {
  const QString lower = QString::fromStdString(path).toLower();
  if (!lower.endsWith(QStringLiteral(".jpg")) && !lower.endsWith(QStringLiteral(".jpeg"))) return;
  // Copies the path, since the job may outlive the caller's string.
  std::function<QImage()> job = [path] { return Decode(path); };
  Early& early = Pending();
  try {
    early.Image = start ? start(std::move(job)) : std::async(std::launch::async, std::move(job));
    early.Path = path;
  } catch (const std::system_error&) {
    // No thread to be had: the flow decodes on the UI thread instead.
    early = Early();
  }
}

QImage LoadBackground(const std::string& path) {
  Early& early = Pending();
  // Waits if decoding still runs; get() leaves the future invalid, so a second load of the same
  // path decodes afresh.
  if (early.Image.valid() && early.Path == path) return early.Image.get();
  return Decode(path);
}

void FinishEarlyPicture() {
  Early& early = Pending();
  if (early.Image.valid()) early.Image.wait();
  early = Early();
}
