// Loading the main window's background from a large JPEG (8000x6000, about 20 MB):
// the whole load as the installer does it, and the file reading alone, which is the
// part that reads the whole file where only the window's middle is decoded.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <filesystem>
#include <string>

#include "Picture.h"

namespace {

struct LargeJpeg {
  std::string folder;
  std::string path;
  std::size_t bytes = 0;

  LargeJpeg() {
    std::string base = std::filesystem::temp_directory_path().string() + "/kloss-bench-XXXXXX";
    folder = ::mkdtemp(base.data());
    path = folder + "/big.jpg";
    // Smooth colour with fine noise, so it compresses like a photo rather than a flat area.
    QImage image(8000, 6000, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        const int noise = int(random.bounded(48));
        row[x] = qRgb((x / 32 + noise) & 255, (y / 24 + noise) & 255, ((x + y) / 56 + noise) & 255);
      }
    }
    if (!image.save(QString::fromStdString(path), "JPG", 90)) return;
    bytes = std::filesystem::file_size(path);
  }
  ~LargeJpeg() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

LargeJpeg& Picture() {
  static LargeJpeg picture;
  return picture;
}

void BM_LoadLargeJpeg(benchmark::State& state) {
  LargeJpeg& picture = Picture();
  if (picture.bytes == 0) return state.SkipWithError("could not write the JPEG");
  for (auto _ : state) {
    QImage image = pictures::LoadPicture(QString::fromStdString(picture.path), QSize(640, 480));
    benchmark::DoNotOptimize(image.constBits());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(picture.bytes));
}

void BM_ReadLargeJpegFile(benchmark::State& state) {
  LargeJpeg& picture = Picture();
  if (picture.bytes == 0) return state.SkipWithError("could not write the JPEG");
  for (auto _ : state) {
    const int fd = ::open(picture.path.c_str(), O_RDONLY | O_CLOEXEC);
    auto bytes = pictures::ReadPictureBytes(fd, picture.path, picture.bytes);
    benchmark::DoNotOptimize(bytes.get());
    ::close(fd);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(picture.bytes));
}

BENCHMARK(BM_LoadLargeJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_ReadLargeJpegFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);

}  // namespace
