// The companion command line: the installer's engine and payload without the window.
#pragma once

// Each command takes the arguments after its name and returns the process exit status.
int list_command(int argc, char **argv);

// Prints the one-line usage to stderr; returns the exit status for a wrong command line.
int usage();
