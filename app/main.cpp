// quendrel: the window's entry point and its command line (--help, --version, files to open).
#include <cstdio>
#include <cstring>

#include "app/console.h"
#include "app/photo_editor_app.h"
#include "support/native_file.h"

#ifndef QUENDREL_VERSION
#define QUENDREL_VERSION "unknown"
#endif

namespace {

CPhotoEditorApp theApp;

constexpr const char* kUsage =
    "Usage: quendrel [DB.pdb] [IMAGE...]\n"
    "\n"
    "Opens the window that prepares the picture database of a Palm OS phone's caller-ID photo\n"
    "application. A database named on the command line is opened and the images are added to\n"
    "it one after another (each Finalize adds the next), as if dropped on the window.\n"
    "\n"
    "  -h, --help     this text\n"
    "  -V, --version  the program's version\n"
    "\n"
    "quendrel-cli does the same work from the command line; see quendrel-cli --help.\n";

// The exit status for a command line that is wrong, as quendrel-cli has it.
constexpr int kExitUsage = 2;

// --help and --version are answered on the terminal, without a window (or a display), and so is
// an option the program does not know: it would otherwise be taken for a file name. "-" alone is
// a name, not an option. Returns the exit status, or -1 when the window should come up.
int answerOnTheTerminal(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-' && argv[i][1] != '\0') {
      attachToParentConsole();
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-V") == 0) {
      std::printf("quendrel %s\n", QUENDREL_VERSION);
      return 0;
    }
    if (argv[i][0] == '-' && argv[i][1] != '\0') {
      std::fprintf(stderr, "quendrel: unknown option %s (see quendrel --help)\n", argv[i]);
      return kExitUsage;
    }
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (const int status = answerOnTheTerminal(argc, argv); status >= 0) {
    return status;
  }
  failWritesPastTheFileSizeLimit();
  return theApp.Run(argc, argv);
}
