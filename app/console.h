#pragma once

// A windowed program on Windows starts without a console, so what --help, --version and an
// unknown option print would go nowhere: this attaches the program to the console of the
// command prompt that started it, if any, for those answers. Output the caller redirected to a
// file or a pipe stays there. Nothing to do where every program has its terminal.
void attachToParentConsole();
