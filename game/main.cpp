/*
 * Hands the whole run to RunProgram and returns its result as the exit status.
 */
#include "sdl/Program.h"

int main() { return kloss::RunProgram(); }
