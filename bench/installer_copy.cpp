// Copying an install's file set (about 200 MB) with the installer's copy against
// `cp -r` on the same files in the same run. A first install writes new files,
// which the installer does not sync (as `cp -r`); installing over an earlier
// install replaces files, each only after its data is on disk (as `cp -r` then
// `sync` on every file).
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

inst::InstallRequest Request(const FileSet& set) {
  inst::InstallRequest request;
  request.InstallerFolder = set.root + "/src";
  request.MenuParent = set.root;
  request.MenuDir = set.root + "/menu";
  request.ShortcutName = "Klossbana";
  request.ShortcutFile = "klossbana";
  for (const std::string& name : set.names) request.CopyFiles.push_back({name, name});
  return request;
}

// The whole installation run into a new folder: folders, every copy, the shortcut.
void BM_InstallerCopy(benchmark::State& state) {
  FileSet& set = Files();
  inst::InstallRequest request = Request(set);
  for (auto _ : state) {
    state.PauseTiming();
    request.InstallDir = set.Fresh();
    NoBoxes ui;
    state.ResumeTiming();
    inst::RunInstallation(request, ui);
    if (ui.shown) {
      state.SkipWithError("installation failed");
      break;  // no timing calls after an error
    }
  }
  state.SetBytesProcessed(state.iterations() * set.bytes);
}

// The same run over an earlier installation: every file is replaced, after a sync.
void BM_InstallerReplace(benchmark::State& state) {
  FileSet& set = Files();
  inst::InstallRequest request = Request(set);
  request.InstallDir = set.Fresh();
  NoBoxes first;
  inst::RunInstallation(request, first);
  for (auto _ : state) {
    NoBoxes ui;
    inst::RunInstallation(request, ui);
    if (ui.shown) {
      state.SkipWithError("installation failed");
      break;  // no timing calls after an error
    }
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

// cp -r followed by an fsync of every copied file: the guarantee the installer
// gives a file that replaces an earlier one (it syncs before it renames the copy
// into place); a new file it leaves to the system, as plain cp -r does.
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
BENCHMARK(BM_InstallerReplace)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);

}  // namespace
