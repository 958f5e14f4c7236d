#pragma once
// The folder of the running program file: level files and fonts are found beside the program,
// whatever the current directory.
#include <string>

namespace kloss {

// The folder of the program that the link `exeLink` (normally /proc/self/exe) points to, ending
// in '/'. Empty when the link cannot be read; `error` then says why.
std::string FolderOfProgram(const std::string& exeLink, std::string& error);

// The running program's folder, or empty when the system does not tell.
std::string ProgramFolder();

}  // namespace kloss
