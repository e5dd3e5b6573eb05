// quendrel-cli: the command-line companion of the photo database editor, for many photos at once
// and for scripts. Each photo goes through exactly the steps of the window (decode, enlarge a
// small picture, zoom, pan, crop), so both write the same records.
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "imaging/toolkit.h"
#include "photodb/file_replace.h"
#include "photodb/photo_database.h"
#include "support/native_file.h"

namespace {

// What every command's --help starts with.
constexpr const char* kUsage =
    "Usage: quendrel-cli COMMAND [ARGUMENTS] [OPTIONS]\n"
    "\n"
    "Prepares the picture database of a Palm OS phone's caller-ID photo application.\n"
    "\n"
    "Commands:\n"
    "  make OUT.pdb IMAGE...            a new database from image files (- for standard\n"
    "                                   input); OUT.pdb must be new or a photo database\n"
    "  add DB.pdb IMAGE... [-o OUT.pdb] photos added to an existing database\n"
    "  remove DB.pdb ID... [-o OUT.pdb] photos removed by number; the others keep theirs\n"
    "  list DB.pdb [--json]             the database header and its photos\n"
    "  extract DB.pdb DIR               every photo and thumbnail as PNG files\n"
    "  crop IMAGE OUT.png|- [--dither]  the 160 x 160 square a photo would get (- for\n"
    "                                   standard input or output)\n"
    "  frame IMAGE... [--json]          the face found in each image and the zoom and pan\n"
    "                                   that --frame face gives it\n"
    "\n"
    "Options of make, add and crop:\n"
    "  --zoom N      zoom 0 (the shorter side fits 160 pixels) to 100 (five times that)\n"
    "  --pan X,Y     pan positions 0 to 100 across and down (default 50,50, the centre)\n"
    "  --frame face|centre|top-left  instead of --zoom and --pan: each photo framed on\n"
    "                its largest face (the centre when it has none), at the centre, or at\n"
    "                the top-left corner, at zoom 0\n"
    "  --jobs N, -j N (make and add) photos prepared at once, 1 to 256 (default: one per\n"
    "                core); the records written are the same whatever N is\n"
    "  --memory SIZE (make and add) the most memory the photos being prepared take together,\n"
    "                as 512M or 2G (default: half of the machine's memory); a photo waits\n"
    "                until there is room, and one that alone needs more is refused\n"
    "\n"
    "Options take their value as the next argument or after =, as --zoom=30.\n"
    "\n"
    "  -h, --help     this text; COMMAND --help tells about one command\n"
    "  -V, --version  the program's version\n"
    "\n"
    "Exit status:\n"
    "  0  success\n"
    "  1  an input cannot be read, or is not an image or not a valid photo database\n"
    "  2  the command line is wrong, or the output would replace a file that is not a photo\n"
    "     database or is one of the inputs (nothing is written)\n"
    "  3  an output file or folder, or standard output, cannot be written (the old file is\n"
    "     left as it was)\n"
    "  4  the temporary folder (%TEMPVAR%) is full or not writable\n"
    "  5  too many photos: their numbers would pass 4000 (numbers of removed photos are never\n"
    "     given again)\n"
    "  6  two photos have one number, and saving would lose one of them\n"
    "  7  out of memory, or a photo needs more than the memory budget (--memory)\n"
    "  8  an internal error\n"
    "  9  another program is changing the database, or changed it since it was read\n"
    "     (nothing was saved)\n";

// The usage text with the variable that names the temporary folder where this system looks for
// it (TMPDIR, or TMP on Windows).
std::string usage() {
  // A copy, because kUsage is constant and the replacement changes the text's length.
  std::string text = kUsage;
  // Must match the marker in kUsage character for character, percent signs included.
  const std::string placeholder = "%TEMPVAR%";
  // Only the first match is replaced, which is enough because kUsage holds the marker once, under
  // exit status 4: with TMPDIR, "(%TEMPVAR%)" becomes "(TMPDIR)". If the marker were taken out of
  // kUsage, find would give npos and replace would throw std::out_of_range, so every run would end
  // in main's last handler, not just --help.
  text.replace(text.find(placeholder), placeholder.size(), temporaryFolderVariable());
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before runCommand, so that it has been done by the time a command writes its first file.
  failWritesPastTheFileSizeLimit();
  const std::vector<std::string> args = commandArguments(argc, argv);
  try {
    // The usage text is built on every run, whether or not it is shown. The temporary string lives
    // until this full expression ends, so the pointer is good for the whole of runCommand but must
    // not be kept after it returns.
    const int status = runCommand(args, usage().c_str());
    // Done after the command's last output and before its status is returned, still inside the
    // try: an exception from here reaches the handlers below, and their status takes the place of
    // the command's own.
    closeStandardOutput();
    return status;
  } catch (const SaveError& error) {
    // Messages go to stderr, since standard output may be carrying a picture or JSON.
    std::fprintf(stderr, "quendrel-cli: %s\n", error.what());
    // The status depends on which save failure this is, whereas a CliError below brings its own.
    return saveFailureStatus(error);
  } catch (const CliError& error) {
    std::fprintf(stderr, "quendrel-cli: %s\n", error.what());
    return error.status();
  } catch (const PLTextException& error) {
    std::fprintf(stderr, "quendrel-cli: %s\n", error.text().c_str());
    // The toolkit reports lack of memory by its own code, mapped here to the status std::bad_alloc
    // gets, so a script sees one status for both.
    return error.code() == kToolkitErrNoMemory ? kExitNoMemory : kExitInternal;
  } catch (const std::bad_alloc&) {
    // A fixed text, with no string to build when memory has just run out.
    std::fputs("quendrel-cli: out of memory\n", stderr);
    return kExitNoMemory;
  } catch (const std::exception& error) {
    // This handler has to stay last: handlers are tried in order and std::bad_alloc derives from
    // std::exception, so placed earlier it would turn kExitNoMemory into kExitInternal.
    std::fprintf(stderr, "quendrel-cli: %s\n", error.what());
    return kExitInternal;
  }
}
