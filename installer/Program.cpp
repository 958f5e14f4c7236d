/*
 * Passes the command line to RunInstaller, whose result becomes the exit status.
 */
#include "main.h"

int main(int argc, char** argv) { return RunInstaller(argc, argv); }
