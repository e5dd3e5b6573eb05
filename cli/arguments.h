// The command line as UTF-8 strings, the program's one encoding for paths and messages.
#pragma once

#include <string>
#include <vector>

// The arguments after the program name. On Windows they come from the UTF-16 command line (argv
// holds them in the ANSI code page, which cannot name every file), and the console is switched
// to show UTF-8 output, so that messages naming those files read right.
std::vector<std::string> commandArguments(int argc, char** argv);
