#pragma once

namespace kloss {

// The program entry: application title, the game window and its start-up, the message loop,
// and the shut-down in order. Returns the process exit status.
int RunProgram();

}  // namespace kloss
