#pragma once
// Runs an outside tool from a test and gathers what it says.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace insttest {

struct CommandResult {
  int status = -1;
  std::string output;
};

// Runs a command on paths the test made (no outside text reaches the shell); its
// standard error is gathered with its output.
inline CommandResult RunCommand(const std::string& command) {
  CommandResult run;
  std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return run;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) run.output.append(buf, n);
  int status = ::pclose(p);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

inline bool HaveTool(const char* name) {
  return RunCommand(std::string("command -v ") + name + " >/dev/null").status == 0;
}

}  // namespace insttest
