// The commands of quendrel-cli: their options, and make, add, remove, list, extract and crop.
#include "cli/commands.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <system_error>

#include "cli/frame_command.h"
#include "cli/input_copy.h"
#include "cli/json_text.h"
#include "cli/memory_budget.h"
#include "cli/photo_jobs.h"
#include "cli/terminal.h"
#include "editing/photo_editing.h"
#include "editing/photo_editor.h"
#include "photodb/palm_palette.h"
#include "photodb/photo_catalogue.h"
#include "photodb/photo_database.h"
#include "session/photo_numbers.h"
#include "session/photo_session.h"
#include "support/native_file.h"

#ifndef QUENDREL_VERSION
#define QUENDREL_VERSION "unknown"
#endif

namespace {

namespace fs = std::filesystem;

// The system's words for an error number; safe on the job threads, unlike strerror.
std::string systemReason(int number) {
  return std::error_code(number, std::generic_category()).message();
}

int parsePosition(const std::string& text, const char* what) {
  int value = -1;
  const char* end = text.data() + text.size();
  const auto [last, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || last != end || value < 0 || value > kMaxPanPosition) {
    usageError(std::string(what) + " must be a whole number from 0 to 100, not '" + text + "'");
  }
  return value;
}

// The number of photos make and add prepare at once.
int parseJobs(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [last, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || last != end || value < 1 || value > kMaxJobs) {
    usageError("--jobs must be a whole number from 1 to " + std::to_string(kMaxJobs) + ", not '" +
               text + "'");
  }
  return value;
}

std::uint64_t parseMemory(const std::string& text) {
  const std::optional<std::uint64_t> bytes = parseMemorySize(text);
  if (!bytes) {
    usageError("--memory must be a size such as 512M or 2G, not '" + text + "'");
  }
  return *bytes;
}

// The progress line on a terminal: "[3/10] name", rewritten in place, cleared at the end.
class Progress {
 public:
  explicit Progress(std::size_t total) : enabled_(total > 1 && stderrIsTerminal()), total_(total) {}
  ~Progress() {
    if (enabled_ && shown_) {
      std::fputs("\r\033[K", stderr);
    }
  }
  // Whether the line was shown, so that a summary line is worth giving at the end.
  bool shown() const { return shown_; }
  void step(std::size_t index, const std::string& name) {
    if (enabled_) {
      std::fprintf(stderr, "\r\033[K[%zu/%zu] %s", index + 1, total_, name.c_str());
      std::fflush(stderr);
      shown_ = true;
    }
  }

 private:
  bool enabled_;
  bool shown_ = false;
  std::size_t total_;
};

// An image that cannot be read at all is reported with the system's reason, before any decoder
// takes it for a broken picture.
void requireReadable(const std::string& path, const std::string& name) {
  std::FILE* file = openFile(pathFromUtf8(path), "rb");
  char byte = 0;
  if (file == nullptr || (std::fread(&byte, 1, 1, file) == 0 && std::ferror(file) != 0)) {
    const int number = errno;
    if (file != nullptr) {
      std::fclose(file);
    }
    throw CliError(kExitFailure, name + ": cannot read: " + systemReason(number));
  }
  std::fclose(file);
}

// The toolkit gives one code for a picture it refuses as too large and for memory that ran out;
// only the latter's text begins so.
bool ranOutOfMemory(const PLTextException& error) {
  return error.code() == kToolkitErrNoMemory && error.text().starts_with("Out of memory");
}

}  // namespace

namespace {

// Runs decode(check) on the image at path, with check reserving the memory of a crop at zoom in
// budget (when given) as soon as the size is known, and failures reported as CliError naming the
// image. Returns the stored size the decoder met.
template <typename Decode>
BitmapSize decodeWithinBudget(const std::string& path, const std::string& name, int zoom,
                              MemoryBudget* budget, std::size_t photo, const Decode& decode) {
  requireReadable(path, name);
  const BudgetTurn turn(budget, photo);
  std::string refusal;  // set when the budget refuses the picture
  BitmapSize stored;
  const auto reserve = [&](BitmapSize size) {
    stored = size;
    if (budget == nullptr) {
      return;
    }
    std::error_code ignored;
    const std::uint64_t need =
        photoMemoryEstimate(size, zoom, fs::file_size(pathFromUtf8(path), ignored));
    if (!budget->reserve(photo, need)) {
      refusal = "the picture (" + std::to_string(size.width) + " x " + std::to_string(size.height) +
                ") needs about " + describeMemorySize(need) +
                " of memory, more than the budget of " + describeMemorySize(budget->limit()) +
                " (--memory sets it)";
      throw PLTextException(kToolkitErrNoMemory, refusal);
    }
  };
  try {
    decode(PictureSizeCheck(reserve));
    return stored;
  } catch (const PLTextException& error) {
    if (!refusal.empty()) {
      throw CliError(kExitNoMemory, name + ": " + refusal);
    }
    if (ranOutOfMemory(error)) {
      throw CliError(kExitNoMemory, name + ": out of memory");
    }
    // The file may well be sound: what is missing is on this machine.
    if (error.code() == kToolkitErrNoDecoder) {
      throw CliError(kExitFailure, name + ": cannot be read: " + error.text());
    }
    throw CliError(kExitFailure,
                   name + ": File doesn't seem to be a valid image (" + error.text() + ")");
  }
}

}  // namespace

ToolkitBitmap decodePhoto(const std::string& path, const std::string& name, int zoom,
                          BitmapSize& upright, MemoryBudget* budget, std::size_t photo) {
  ToolkitBitmap picture;
  const BitmapSize stored = decodeWithinBudget(
      path, name, zoom, budget, photo,
      [&](const PictureSizeCheck& check) { decodeAndEnlarge(path, picture, check); });
  upright = uprightSize(stored, bitmapSize(picture));
  return picture;
}

namespace {

// The crop a photo gets: decoded, enlarged when small, zoomed, panned and cut to 160 × 160. With
// a budget, photo (its index there) reserves its memory as soon as its size is known. A photo
// framed on its face may take any zoom, so its memory is reserved for the largest.
ToolkitBitmap cropImageFile(const std::string& path, const std::string& name,
                            const CliOptions& options, MemoryBudget* budget = nullptr,
                            std::size_t photo = 0, bool* withoutFace = nullptr) {
  if (const std::optional<Framing> framing = framingWithoutPicture(options)) {
    // Known before the picture is: the decoder's rows can go straight into the crop.
    ToolkitBitmap crop;
    decodeWithinBudget(
        path, name, framing->zoom, budget, photo, [&](const PictureSizeCheck& check) {
          decodeFinalCrop(path, framing->zoom, framing->panX, framing->panY, crop, check);
        });
    return crop;
  }
  const int zoom = kMaxZoomPosition;
  BitmapSize upright;
  const ToolkitBitmap picture = decodePhoto(path, name, zoom, upright, budget, photo);
  try {
    const Framing framing = chosenFraming(options, picture, upright, name, withoutFace);
    ToolkitBitmap crop;
    PhotoEditor::finalCrop(picture, framing.zoom, framing.panX, framing.panY, crop);
    return crop;
  } catch (const PLTextException& error) {
    if (ranOutOfMemory(error)) {
      throw CliError(kExitNoMemory, name + ": out of memory");
    }
    throw CliError(kExitFailure,
                   name + ": File doesn't seem to be a valid image (" + error.text() + ")");
  }
}

// A session's refusal in the tool's own words, with the exit status of its kind; path names the
// database it was about.
CliError cliError(const SessionError& error, const std::string& path);

// Adds a photo for each image to the session, numbered in the order given, within the memory
// budget. True when the progress line was shown.
bool addPhotos(PhotoSession& session, const ImageInputs& images, const CliOptions& options) {
  Progress progress(images.size());
  MemoryBudget budget(options.memory > 0 ? options.memory : defaultMemoryBudget());
  std::atomic<std::size_t> withoutFace = 0;
  preparePhotosInOrder(
      images.size(), options.jobs > 0 ? options.jobs : defaultJobCount(),
      [&](std::size_t i) { progress.step(i, images.name(i)); },
      [&](std::size_t i) {
        bool none = false;
        ToolkitBitmap crop =
            cropImageFile(images.path(i), images.name(i), options, &budget, i, &none);
        withoutFace += none ? 1 : 0;
        return crop;
      },
      [&](std::size_t, ToolkitBitmap&& crop) {
        try {
          session.append(std::move(crop));
        } catch (const SessionError& error) {
          throw cliError(error, {});
        }
      });
  printFacesMissed(withoutFace, images.size());
  return progress.shown();
}

// The numbers from firstId to the last a database holds, as "2001-2010", "4000" or "none".
std::string freeNumbers(std::int32_t firstId) {
  if (firstId > kMaxPhotoId) {
    return "none";
  }
  if (firstId == kMaxPhotoId) {
    return std::to_string(firstId);
  }
  return std::to_string(firstId) + "-" + std::to_string(kMaxPhotoId);
}

// Refuses, before any image is read, images whose numbers from firstId would pass the last
// number a database can hold. Numbers below firstId are never given again, not even those of
// removed photos (a contact on the phone may still point at one), and add says so.
void checkPhotoCount(std::size_t images, std::int32_t firstId, bool adding) {
  const std::uint64_t last = static_cast<std::uint64_t>(firstId) + images - 1;
  if (last <= static_cast<std::uint64_t>(kMaxPhotoId)) {
    return;
  }
  std::string message = "too many photos: " + std::to_string(images) +
                        (images == 1 ? " image would need number " + std::to_string(firstId)
                                     : " images would need numbers " + std::to_string(firstId) +
                                           " to " + std::to_string(last)) +
                        ", and a database holds numbers up to " + std::to_string(kMaxPhotoId);
  if (adding) {
    message += "; free numbers: " + freeNumbers(firstId) +
               " (numbers of removed photos are never given again, because a contact on the "
               "phone may still point at one)";
  }
  throw CliError(kExitTooManyPhotos, message);
}

// Refuses images that a database of photos photos, whose next new photo gets nextNumber, has no
// room for: numbers past the last it can hold, or more photos than it takes.
void checkRoom(std::size_t images, std::size_t photos, std::int32_t nextNumber) {
  checkPhotoCount(images, nextNumber, true);
  if (const std::optional<std::string> why = whyNoRoomForPhoto(photos, nextNumber, images)) {
    throw CliError(kExitTooManyPhotos, *why);
  }
}

// checkRoom on the photos of the database at db as its record table gives them, so that a full
// database is refused at once, before any of its pictures or the images is read. A file that
// does not open as a database is left to the open that follows, which says why.
void checkRoomFromTheTable(const std::string& db, std::size_t images) {
  std::optional<PhotoCatalogue> table;
  try {
    table.emplace(PhotoCatalogue::openNumbers(db));
  } catch (const OpenError&) {
    return;
  }
  checkRoom(images, table->photos().size(), table->nextNewPhotoId());
}

// The reason for a failed save, in the tool's own words.
std::string saveFailureMessage(const SaveError& error, const std::string& out) {
  switch (error.kind()) {
    case SaveError::Kind::kOutput:
      // 100 stands for "no system error".
      return out + ": cannot write" +
             (error.status() == 100 ? std::string() : ": " + systemReason(error.status()));
    case SaveError::Kind::kOutputDamaged:
      return out + ": cannot write" +
             (error.status() == 100 ? std::string() : ": " + systemReason(error.status())) +
             "; its old contents could not all be put back, so it may be damaged";
    case SaveError::Kind::kMemory:
      return out + ": out of memory";
    default:
      return error.what();
  }
}

CliError cliError(const SessionError& error, const std::string& path) {
  switch (error.kind()) {
    case SessionError::Kind::kSave:
      return CliError(saveFailureStatus(*error.saveFailure()),
                      saveFailureMessage(*error.saveFailure(), path));
    case SessionError::Kind::kNoMemory:
      return CliError(error.status() == kToolkitErrNoMemory ? kExitNoMemory : kExitInternal,
                      error.reason());
    case SessionError::Kind::kFull:
      return CliError(kExitTooManyPhotos, error.what());
    default:
      return CliError(kExitFailure, error.what());
  }
}

// The session's save, its failure reported as a CliError with the status of its kind.
void saveDatabase(PhotoSession& session, const std::string& out) {
  try {
    session.save(out);
  } catch (const SessionError& error) {
    throw cliError(error, out);
  }
}

// Opens the database that add and remove change. Written back in place, it is locked on
// replacing before it is read and until it is saved, so that another program's change in
// between is not lost; written to another output, it is only read.
void openForChange(PhotoSession& session, const std::string& db, bool inPlace) {
  try {
    session.open(db, inPlace ? OpenFor::kUpdate : OpenFor::kReading);
  } catch (const SessionError& error) {
    throw cliError(error, db);
  }
}

// The extension of path in lower case, with its dot (".png").
std::string lowerExtension(const std::string& path) {
  std::string extension = utf8FromPath(pathFromUtf8(path).extension());
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

// Refuses, before anything is read, a database output that would destroy a file: one of the
// images (the same file by any name), or an existing file that is not a photo database (as when
// a shell's *.jpg leaves the output name out). A new name without .pdb is written, with a warning.
void checkDatabaseOutput(const std::string& out, const std::vector<std::string>& images) {
  const fs::path path = pathFromUtf8(out);
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (!fs::exists(status)) {
    if (lowerExtension(out) != ".pdb") {
      std::fprintf(stderr,
                   "quendrel-cli: warning: %s does not end in .pdb; writing it all the same\n",
                   out.c_str());
    }
    return;
  }
  for (const std::string& image : images) {
    if (image != "-" && fs::equivalent(path, pathFromUtf8(image), error)) {
      usageError(out + " is also one of the images; nothing was written");
    }
  }
  if (!fs::is_regular_file(status) || !PhotoCatalogue::isDatabaseFile(out)) {
    usageError(out + " exists and is not a photo database; nothing was written, so as not to " +
               "replace it");
  }
}

// The line that ends a run whose progress was shown on the terminal.
void printSummary(const std::string& path, std::size_t photos, std::size_t added) {
  std::fprintf(stderr, "quendrel-cli: wrote %s: %zu photos, %zu of them new\n", path.c_str(),
               photos, added);
}

// The database at path; a database without photos is refused unless photosOptional.
PhotoCatalogue openCatalogue(const std::string& path, bool photosOptional = false) {
  try {
    return PhotoCatalogue::open(path, !photosOptional);
  } catch (const OpenError& error) {
    throw CliError(kExitFailure, error.what());
  }
}

}  // namespace

void usageError(const std::string& message) {
  throw CliError(kExitUsage, message + " (see quendrel-cli --help)");
}

void requireOperands(const CliOptions& options, std::size_t minimum, std::size_t maximum,
                     const char* command) {
  if (options.operands.size() < minimum || options.operands.size() > maximum) {
    usageError(std::string("wrong number of arguments for ") + command);
  }
}

// Refuses the first option given that command does not take (--help every command takes).
void refuseOptions(const CliOptions& options, std::initializer_list<std::string_view> taken,
                   const char* command) {
  for (const GivenOption& given : options.given) {
    if (given.name != "--help" &&
        std::find(taken.begin(), taken.end(), given.name) == taken.end()) {
      usageError(std::string(command) + " does not take the option " + given.spelled);
    }
  }
}

namespace {

int makeCommand(const CliOptions& options) {
  requireOperands(options, 2, SIZE_MAX, "make");
  refuseOptions(options, {"--zoom", "--pan", "--frame", "--jobs", "--memory"}, "make");
  const std::string& out = options.operands[0];
  const std::vector<std::string> operands(options.operands.begin() + 1, options.operands.end());
  checkPhotoCount(operands.size(), kFirstPhotoId, false);
  checkDatabaseOutput(out, operands);
  const ImageInputs images(operands);
  PhotoSession session;
  const bool shown = addPhotos(session, images, options);
  saveDatabase(session, out);
  if (shown) {
    printSummary(out, session.photos().size(), images.size());
  }
  return 0;
}

int addCommand(const CliOptions& options) {
  requireOperands(options, 2, SIZE_MAX, "add");
  refuseOptions(options, {"--zoom", "--pan", "--frame", "--jobs", "--memory", "--output"}, "add");
  const std::string& db = options.operands[0];
  const std::vector<std::string> operands(options.operands.begin() + 1, options.operands.end());
  const std::string& out = options.output.empty() ? db : options.output;
  if (!options.output.empty()) {
    checkDatabaseOutput(out, operands);
  }
  checkRoomFromTheTable(db, operands.size());
  PhotoSession session;
  openForChange(session, db, options.output.empty());
  // Again as opened, in case another program changed the file in between.
  checkRoom(operands.size(), session.photos().size(), session.nextNumber());
  const ImageInputs images(operands);
  const bool shown = addPhotos(session, images, options);
  saveDatabase(session, out);
  if (shown) {
    printSummary(out, session.photos().size(), images.size());
  }
  return 0;
}

// The photo numbers named on the command line; a number that is not one is a usage error.
std::set<std::int32_t> parsePhotoIds(const std::vector<std::string>& texts) {
  std::set<std::int32_t> ids;
  for (const std::string& text : texts) {
    std::int32_t id = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, id);
    if (error != std::errc() || last != end) {
      usageError("a photo number must be a whole number, not '" + text + "'");
    }
    ids.insert(id);
  }
  return ids;
}

int removeCommand(const CliOptions& options) {
  requireOperands(options, 2, SIZE_MAX, "remove");
  refuseOptions(options, {"--output"}, "remove");
  const std::string& db = options.operands[0];
  if (!options.output.empty()) {
    checkDatabaseOutput(options.output, {});
  }
  const std::set<std::int32_t> numbers =
      parsePhotoIds({options.operands.begin() + 1, options.operands.end()});
  PhotoSession session;
  openForChange(session, db, options.output.empty());
  // The others keep their numbers (the phone links contacts to them), and a damaged one its
  // records.
  try {
    session.removeNumbers(numbers);
  } catch (const SessionError& error) {
    throw CliError(kExitFailure, db + ": " + error.what() + "; nothing was removed");
  }
  if (session.photos().empty()) {
    throw CliError(kExitFailure, db + ": a database keeps at least one photo; nothing was removed");
  }
  saveDatabase(session, options.output.empty() ? db : options.output);
  return 0;
}

// A Palm OS date (seconds since 1904-01-01) as ISO 8601.
std::string isoDate(std::uint32_t palmSeconds) {
  using namespace std::chrono;
  const sys_seconds moment{seconds{static_cast<std::int64_t>(palmSeconds) - palmEpochOffset()}};
  const sys_days day = floor<days>(moment);
  const year_month_day date{day};
  const hh_mm_ss time{moment - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

std::string fourChars(std::uint32_t code) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    text.push_back(static_cast<char>((code >> shift) & 0xFF));
  }
  return text;
}

// Printable text for a terminal: bytes outside printable ASCII become '?'.
std::string printable(const std::string& text) {
  std::string out = text;
  std::replace_if(
      out.begin(), out.end(), [](char c) { return c < 0x20 || c >= 0x7F; }, '?');
  return out;
}

void printListText(const CatalogueHeader& header, const std::vector<CataloguedPhoto>& photos,
                   const std::vector<OtherRecord>& others) {
  std::printf("name: %s\n", printable(header.name).c_str());
  std::printf("type: %s\ncreator: %s\nversion: %u\n", printable(fourChars(header.type)).c_str(),
              printable(fourChars(header.creator)).c_str(), header.version);
  std::printf("created: %s\nmodified: %s\nbacked up: %s\n", isoDate(header.creationDate).c_str(),
              isoDate(header.modificationDate).c_str(),
              header.lastBackupDate == 0 ? "never" : isoDate(header.lastBackupDate).c_str());
  std::printf("photos: %zu\n", photos.size());
  for (const CataloguedPhoto& photo : photos) {
    if (photo.pictureSize) {
      std::printf("photo %d: picture id %u (%u bytes)", photo.photoId, photo.pictureId,
                  *photo.pictureSize);
    } else {
      std::printf("photo %d: no picture", photo.photoId);
    }
    if (photo.thumbnailSize) {
      std::printf(", thumbnail id %d (%u bytes)", photo.photoId, *photo.thumbnailSize);
    } else {
      std::printf(", no thumbnail");
    }
    if (photo.damaged()) {
      std::printf(", damaged: %s", photo.damage().c_str());
    }
    std::printf("\n");
  }
  std::printf("other records: %zu\n", others.size());
  for (const OtherRecord& record : others) {
    std::printf("record %s %u (%u bytes)\n", printable(fourChars(record.type)).c_str(),
                static_cast<unsigned>(record.id), record.size);
  }
}

void printListJson(const CatalogueHeader& header, const std::vector<CataloguedPhoto>& photos,
                   const std::vector<OtherRecord>& others) {
  std::printf("{\"name\": %s, \"type\": %s, \"creator\": %s, \"version\": %u,\n",
              jsonString(header.name).c_str(), jsonString(fourChars(header.type)).c_str(),
              jsonString(fourChars(header.creator)).c_str(), header.version);
  std::printf(
      " \"created\": \"%s\", \"modified\": \"%s\", \"backedUp\": %s,\n",
      isoDate(header.creationDate).c_str(), isoDate(header.modificationDate).c_str(),
      header.lastBackupDate == 0 ? "null" : ("\"" + isoDate(header.lastBackupDate) + "\"").c_str());
  std::printf(" \"photos\": [");
  for (std::size_t i = 0; i < photos.size(); ++i) {
    const CataloguedPhoto& photo = photos[i];
    std::printf("%s\n  {\"photo\": %d, \"picture\": ", i == 0 ? "" : ",", photo.photoId);
    if (photo.pictureSize) {
      std::printf("{\"id\": %u, \"size\": %u}", photo.pictureId, *photo.pictureSize);
    } else {
      std::printf("null");
    }
    std::printf(", \"thumbnail\": ");
    if (photo.thumbnailSize) {
      std::printf("{\"id\": %d, \"size\": %u}", photo.photoId, *photo.thumbnailSize);
    } else {
      std::printf("null");
    }
    std::printf(", \"damage\": %s}", photo.damaged() ? jsonString(photo.damage()).c_str() : "null");
  }
  std::printf("%s],\n \"otherRecords\": [", photos.empty() ? "" : "\n ");
  for (std::size_t i = 0; i < others.size(); ++i) {
    const OtherRecord& record = others[i];
    std::printf("%s\n  {\"type\": %s, \"id\": %u, \"size\": %u}", i == 0 ? "" : ",",
                jsonString(fourChars(record.type)).c_str(), static_cast<unsigned>(record.id),
                record.size);
  }
  std::printf("%s]}\n", others.empty() ? "" : "\n ");
}

// A warning on standard error for every damaged photo: the listing itself is complete and says
// the same, so a script that reads it still gets every photo, and a person sees the damage.
void warnOfDamage(const std::string& path, const std::vector<CataloguedPhoto>& photos) {
  for (const CataloguedPhoto& photo : photos) {
    if (photo.damaged()) {
      std::fprintf(stderr, "quendrel-cli: %s: photo %d is damaged: %s\n", path.c_str(),
                   photo.photoId, photo.damage().c_str());
    }
  }
}

int listCommand(const CliOptions& options) {
  requireOperands(options, 1, 1, "list");
  refuseOptions(options, {"--json"}, "list");
  // Only the record table and each picture's check are read: no record is kept.
  PhotoCatalogue catalogue = [&] {
    try {
      return PhotoCatalogue::openListing(options.operands[0]);
    } catch (const OpenError& error) {
      throw CliError(kExitFailure, error.what());
    }
  }();
  if (options.json) {
    printListJson(catalogue.header(), catalogue.photos(), catalogue.otherRecords());
  } else {
    printListText(catalogue.header(), catalogue.photos(), catalogue.otherRecords());
  }
  warnOfDamage(options.operands[0], catalogue.photos());
  return 0;
}

int extractCommand(const CliOptions& options) {
  requireOperands(options, 2, 2, "extract");
  refuseOptions(options, {}, "extract");
  const std::string& dbPath = options.operands[0];
  const std::filesystem::path dir = pathFromUtf8(options.operands[1]);
  const PhotoCatalogue catalogue = openCatalogue(dbPath);
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) {
    throw CliError(kExitOutput, utf8FromPath(dir) + ": " + error.message());
  }
  // Damaged records are reported after every picture that can be written has been. A damaged
  // photo's picture is not written: what the catalogue shows for it is only a stand-in.
  std::string faults;
  const auto addFault = [&faults](const std::string& fault) {
    faults += (faults.empty() ? "" : "; ") + fault;
  };
  try {
    for (std::size_t i = 0; i < catalogue.photos().size(); ++i) {
      const CataloguedPhoto& photo = catalogue.photos()[i];
      const std::string number = std::to_string(photo.photoId);
      if (photo.damaged()) {
        addFault("the picture of photo " + number + " " + photo.pictureFault);
      } else {
        writePngFile(utf8FromPath(dir / (number + ".png")), catalogue.picture(i));
      }
      std::string fault;
      if (const auto thumbnail = catalogue.thumbnail(i, &fault)) {
        writePngFile(utf8FromPath(dir / (number + "-thumb.png")), *thumbnail);
      } else if (!fault.empty()) {
        addFault("the thumbnail of photo " + number + " " + fault);
      }
    }
  } catch (const PLTextException& failure) {
    throw CliError(ranOutOfMemory(failure) ? kExitNoMemory : kExitOutput, failure.text());
  }
  if (!faults.empty()) {
    throw CliError(kExitFailure, dbPath + ": " + faults + "; the other pictures were written");
  }
  return 0;
}

// The crop goes to a PNG file, or to standard output for "-"; a name that promises another
// format is refused rather than filled with PNG bytes.
void checkCropOutput(const std::string& out) {
  if (out == "-") {
    return;
  }
  if (lowerExtension(out) != ".png") {
    usageError("crop writes PNG: name the output " + out + " with .png, or - for standard output");
  }
}

int cropCommand(const CliOptions& options) {
  requireOperands(options, 2, 2, "crop");
  refuseOptions(options, {"--zoom", "--pan", "--frame", "--dither"}, "crop");
  const std::string& out = options.operands[1];
  checkCropOutput(out);
  const ImageInputs image({options.operands[0]});
  ToolkitBitmap crop = cropImageFile(image.path(0), image.name(0), options);
  ToolkitBitmap quantized;
  if (options.dither) {
    // As the phone will show it: the same quantization that saving applies.
    quantizeForPhone(crop, quantized);
  }
  const ToolkitBitmap& picture = options.dither ? quantized : crop;
  if (out == "-") {
    setStdoutBinary();
    try {
      writePngStream(stdout, "standard output", picture);
    } catch (const PLTextException&) {
      const int number = errno;  // of the write that failed
      throw CliError(kExitOutput,
                     "cannot write standard output: " + systemReason(number != 0 ? number : EIO));
    }
    return 0;
  }
  try {
    writePngFile(out, picture);
  } catch (const PLTextException& failure) {
    throw CliError(ranOutOfMemory(failure) ? kExitNoMemory : kExitOutput, failure.text());
  }
  return 0;
}

struct Command {
  const char* name;
  int (*run)(const CliOptions&);
  const char* help;
};

constexpr Command kCommands[] = {
    {"make", makeCommand,
     "Usage: quendrel-cli make OUT.pdb IMAGE... [--zoom N] [--pan X,Y] [--frame START]\n"
     "                         [--jobs N] [--memory SIZE]\n"
     "Writes a new photo database with one photo per image, numbered 2001, 2002, ... in the\n"
     "order given. Each image is decoded, enlarged when its shorter side is under 160 pixels,\n"
     "scaled by the zoom and cut to 160 x 160 at the pan positions; - reads one image from\n"
     "standard input. OUT.pdb must be new or a photo database: any other file is left alone.\n"
     "--jobs N prepares N photos at once (default: one per core); the records are the same\n"
     "whatever N is. --memory SIZE (as 512M or 2G) bounds the memory the photos being\n"
     "prepared take together (default: half of the machine's memory).\n"
     "--frame face zooms and pans each photo onto the largest face in it (head and\n"
     "shoulders, the face half the square's width); a photo without a face starts at the\n"
     "centre, and the tool says which. --frame centre is zoom 0 at the centre (the default),\n"
     "--frame top-left zoom 0 at the top-left corner (where the window starts).\n"},
    {"add", addCommand,
     "Usage: quendrel-cli add DB.pdb IMAGE... [-o OUT.pdb] [--zoom N] [--pan X,Y]\n"
     "                        [--frame START] [--jobs N] [--memory SIZE]\n"
     "Adds one photo per image to the photos of DB.pdb, numbered above the largest number\n"
     "there (numbers of removed photos are never given again), and writes the result to\n"
     "OUT.pdb (new or a photo database), or back to DB.pdb without -o. - reads one image from\n"
     "standard input. --jobs N prepares N photos at once (default: one per core) and\n"
     "--memory SIZE bounds their memory, and --frame START places them, as for make.\n"},
    {"remove", removeCommand,
     "Usage: quendrel-cli remove DB.pdb ID... [-o OUT.pdb]\n"
     "Removes the photos numbered ID (and their thumbnails) from DB.pdb and writes the result\n"
     "to OUT.pdb (new or a photo database), or back to DB.pdb without -o. The other photos\n"
     "keep their numbers. A number that DB.pdb does not hold, or removing every photo, is an\n"
     "error and writes nothing.\n"},
    {"list", listCommand,
     "Usage: quendrel-cli list DB.pdb [--json]\n"
     "Shows the database header and, for every photo, its number, record ids and sizes.\n"},
    {"extract", extractCommand,
     "Usage: quendrel-cli extract DB.pdb DIR\n"
     "Writes every photo as DIR/<photo number>.png and its thumbnail as\n"
     "DIR/<photo number>-thumb.png, in the phone's palette colours.\n"},
    {"frame", frameCommand, kFrameHelp},
    {"crop", cropCommand,
     "Usage: quendrel-cli crop IMAGE OUT.png|- [--zoom N] [--pan X,Y] [--frame START]\n"
     "                         [--dither]\n"
     "Writes the 160 x 160 square that make would store for IMAGE (- for standard input) as a\n"
     "PNG file, or to standard output for -; with --dither, as the phone will show it (reduced\n"
     "to its 256 colours). --frame START places the square as for make.\n"},
};

}  // namespace

namespace {

// The long name of an option the tool knows, or nothing.
std::optional<std::string> longOptionName(const std::string& spelled) {
  static const std::pair<const char*, const char*> kShort[] = {
      {"-j", "--jobs"}, {"-o", "--output"}, {"-h", "--help"}};
  static const char* const kLong[] = {"--zoom",   "--pan",  "--frame",  "--jobs", "--memory",
                                      "--output", "--json", "--dither", "--help"};
  for (const auto& [shortName, longName] : kShort) {
    if (spelled == shortName) {
      return longName;
    }
  }
  if (std::find(std::begin(kLong), std::end(kLong), spelled) != std::end(kLong)) {
    return spelled;
  }
  return std::nullopt;
}

// --pan's value: two positions with a comma between them.
void parsePan(const std::string& pan, CliOptions& options) {
  const auto comma = pan.find(',');
  if (comma == std::string::npos || pan.find(',', comma + 1) != std::string::npos) {
    usageError("--pan takes X,Y: two positions and one comma between them (as 50,50), not '" + pan +
               "'");
  }
  options.panX = parsePosition(pan.substr(0, comma), "the pan position");
  options.panY = parsePosition(pan.substr(comma + 1), "the pan position");
}

}  // namespace

CliOptions parseOptions(const std::vector<std::string>& args) {
  CliOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // "--name=value" is "--name value", and so is "-nvalue" for a short option that takes one.
    std::string arg = args[i];
    std::optional<std::string> attached;
    if (arg.starts_with("--") && arg.find('=') != std::string::npos) {
      attached = arg.substr(arg.find('=') + 1);
      arg.resize(arg.find('='));
    } else if (arg.size() > 2 && (arg.starts_with("-j") || arg.starts_with("-o"))) {
      attached = arg.substr(2);
      arg.resize(2);
    }
    if (const std::optional<std::string> name = longOptionName(arg)) {
      options.given.push_back({*name, arg});
    }
    const auto value = [&]() -> std::string {
      if (attached) {
        return *attached;
      }
      if (i + 1 >= args.size()) {
        usageError(arg + " needs a value");
      }
      return args[++i];
    };
    const auto flag = [&]() {
      if (attached) {
        usageError(arg + " takes no value");
      }
      return true;
    };
    if (arg == "--zoom") {
      options.zoom = parsePosition(value(), "the zoom");
      options.zoomGiven = true;
    } else if (arg == "--pan") {
      parsePan(value(), options);
      options.panGiven = true;
    } else if (arg == "--frame") {
      options.frame = parseFrameStart(value());
    } else if (arg == "--jobs" || arg == "-j") {
      options.jobs = parseJobs(value());
    } else if (arg == "--memory") {
      options.memory = parseMemory(value());
    } else if (arg == "-o" || arg == "--output") {
      options.output = value();
    } else if (arg == "--json") {
      options.json = flag();
    } else if (arg == "--dither") {
      options.dither = flag();
    } else if (arg == "--help" || arg == "-h") {
      options.help = flag();
    } else if (arg == "--" && !attached) {
      options.operands.insert(options.operands.end(), args.begin() + static_cast<long>(i) + 1,
                              args.end());
      break;
    } else if (arg.size() > 1 && arg[0] == '-') {
      usageError("unknown option " + args[i]);
    } else {
      options.operands.push_back(arg);
    }
  }
  checkFrameOptions(options);
  return options;
}

void closeStandardOutput() {
  errno = 0;
  bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  int number = errno;
  // A standard output closed before the start is no failure when nothing was written to it.
  if (std::fclose(stdout) != 0 && errno != EBADF && !failed) {
    failed = true;
    number = errno;
  }
  if (failed) {
    throw CliError(kExitOutput,
                   "cannot write standard output: " + systemReason(number != 0 ? number : EIO));
  }
}

int saveFailureStatus(const SaveError& error) {
  switch (error.kind()) {
    case SaveError::Kind::kOutput:
    case SaveError::Kind::kOutputDamaged:
      return kExitOutput;
    case SaveError::Kind::kTemporaryFolder:
      return kExitTemporaryFolder;
    case SaveError::Kind::kPhotoNumbers:
      return kExitTooManyPhotos;
    case SaveError::Kind::kSharedNumbers:
      return kExitSharedNumbers;
    case SaveError::Kind::kMemory:
      return kExitNoMemory;
    case SaveError::Kind::kBusy:
    case SaveError::Kind::kChanged:
      return kExitBusy;
    case SaveError::Kind::kUnfinished:
      break;
  }
  return kExitInternal;
}

int runCommand(const std::vector<std::string>& args, const char* usage) {
  if (args.empty()) {
    std::fputs(usage, stderr);
    return kExitUsage;
  }
  if (args[0] == "--help" || args[0] == "-h") {
    std::fputs(usage, stdout);
    return 0;
  }
  if (args[0] == "--version" || args[0] == "-V") {
    std::printf("quendrel-cli %s\n", QUENDREL_VERSION);
    return 0;
  }
  for (const Command& command : kCommands) {
    if (args[0] == command.name) {
      const CliOptions options = parseOptions({args.begin() + 1, args.end()});
      if (options.help) {
        std::fputs(command.help, stdout);
        return 0;
      }
      return command.run(options);
    }
  }
  if (args[0].size() > 1 && args[0][0] == '-') {
    usageError("unknown option " + args[0]);
  }
  usageError("unknown command '" + args[0] + "'");
}
