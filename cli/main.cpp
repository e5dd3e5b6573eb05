// quendrel-cli: the command-line companion of the photo database editor, for many photos at once
// and for scripts. Each photo goes through exactly the steps of the window (decode, enlarge a
// small picture, zoom, pan, crop), so both write the same records.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "imaging/toolkit.h"
#include "photodb/photo_database.h"
#include "support/fatal.h"

namespace {

// What every command's --help starts with.
constexpr const char* kUsage =
    "Usage: quendrel-cli COMMAND [ARGUMENTS] [OPTIONS]\n"
    "\n"
    "Prepares the picture database of a Palm OS phone's caller-ID photo application.\n"
    "\n"
    "Commands:\n"
    "  make OUT.pdb IMAGE...            a new database from image files\n"
    "  add DB.pdb IMAGE... [-o OUT.pdb] photos added to an existing database\n"
    "  list DB.pdb [--json]             the database header and its photos\n"
    "  extract DB.pdb DIR               every photo and thumbnail as PNG files\n"
    "  crop IMAGE OUT.png [--dither]    the 160 x 160 square a photo would get\n"
    "\n"
    "Options of make, add and crop:\n"
    "  --zoom N      zoom 0 (the shorter side fits 160 pixels) to 100 (five times that)\n"
    "  --pan X,Y     pan positions 0 to 100 across and down (default 50,50, the centre)\n"
    "\n"
    "  --help        this text; COMMAND --help tells about one command\n"
    "  --version     the program's version\n";

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGXFSZ
  // A file-size limit must fail the write (and so the save, which leaves the old file alone)
  // instead of killing the process halfway.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    return runCommand(args, kUsage);
  } catch (const SaveError& error) {
    fatalError(error.status(), "%s", error.what());
  } catch (const CliError& error) {
    std::fprintf(stderr, "quendrel-cli: %s\n", error.what());
    return error.status();
  } catch (const PLTextException& error) {
    std::fprintf(stderr, "quendrel-cli: %s\n", error.text().c_str());
    return 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quendrel-cli: %s\n", error.what());
    return 1;
  }
}
