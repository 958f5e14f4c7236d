// Copying an install's file set (about 200 MB) with the installer's copy against
// `cp -r` on the same files in the same run.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Installation.h"

namespace {

namespace fs = std::filesystem;

struct FileSet {
  std::string root;
  std::vector<std::string> names;
  int64_t bytes = 0;

  FileSet() {
    std::string base = fs::temp_directory_path().string() + "/kloss-bench-XXXXXX";
    root = ::mkdtemp(base.data());
    fs::create_directory(root + "/src");
    // One large program, a few sound files and many small level files.
    Add("klossbana", 160 << 20);
    for (int i = 0; i < 8; ++i) Add("sound" + std::to_string(i) + ".wav", 4 << 20);
    for (int i = 0; i < 200; ++i) Add("bana" + std::to_string(i) + ".lvl", 40 << 10);
  }
  ~FileSet() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  void Add(const std::string& name, std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 2654435761u) >> 13);
    std::ofstream(root + "/src/" + name, std::ios::binary) << data;
    names.push_back(name);
    bytes += static_cast<int64_t>(size);
  }
  std::string Fresh() {
    std::error_code ec;
    fs::remove_all(root + "/dst", ec);
    return root + "/dst";
  }
};

FileSet& Files() {
  static FileSet set;
  return set;
}

class NoBoxes : public inst::InstallUi {
 public:
  void ShowBox(const std::string&, const std::string&) override { shown = true; }
  bool shown = false;
};

// The whole installation run: folders, every copy, the shortcut.
void BM_InstallerCopy(benchmark::State& state) {
  FileSet& set = Files();
  inst::InstallRequest request;
  request.InstallerFolder = set.root + "/src";
  request.MenuDir = set.root + "/menu";
  request.ShortcutName = "Klossbana";
  request.ShortcutFile = "klossbana";
  for (const std::string& name : set.names) request.CopyFiles.push_back({name, name});
  for (auto _ : state) {
    state.PauseTiming();
    request.InstallDir = set.Fresh();
    NoBoxes ui;
    state.ResumeTiming();
    inst::RunInstallation(request, ui);
    if (ui.shown) state.SkipWithError("installation failed");
  }
  state.SetBytesProcessed(state.iterations() * set.bytes);
}

void BM_CpRecursive(benchmark::State& state) {
  FileSet& set = Files();
  for (auto _ : state) {
    state.PauseTiming();
    const std::string dst = set.Fresh();
    const std::string command = "cp -r '" + set.root + "/src' '" + dst + "'";
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
  }
  state.SetBytesProcessed(state.iterations() * set.bytes);
}

// cp -r followed by an fsync of every copied file: the same guarantee the
// installer gives before it renames a copy into place.
void BM_CpRecursiveThenSync(benchmark::State& state) {
  FileSet& set = Files();
  for (auto _ : state) {
    state.PauseTiming();
    const std::string dst = set.Fresh();
    const std::string command =
        "cp -r '" + set.root + "/src' '" + dst + "' && sync '" + dst + "'/*";
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
  }
  state.SetBytesProcessed(state.iterations() * set.bytes);
}

BENCHMARK(BM_CpRecursive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);
BENCHMARK(BM_CpRecursiveThenSync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);
BENCHMARK(BM_InstallerCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);

}  // namespace
