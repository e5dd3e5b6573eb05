// quendrel-cli as a user runs it: a process, its output, its exit status and the files it leaves.
// Independent tools check what it writes: Perl's Palm::PDB lists the resources, netpbm's
// palmtopnm decodes a record.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "imaging/toolkit.h"
#include "photodb/file_replace.h"
#include "photodb/palm_palette.h"
#include "tests/common/file_bytes.h"
#include "tests/common/platform.h"
#include "tests/common/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct ProcessResult {
  int status = -1;
  std::string out;
  std::string err;
};

using test_files::databaseWith;
using test_files::readFile;

std::string quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

class CliTest : public testing::Test {
 protected:
  void SetUp() override {
    // On Windows, tests/cli/cli_paths_test.cpp runs the tool without a shell.
    QUENDREL_SKIP_ON_WINDOWS(
        "runs quendrel-cli through a POSIX shell, with ImageMagick, Perl and netpbm as oracles");
    fs::create_directories(dir_ / "tmp");
  }
  void TearDown() override {
    // Folders a test made unwritable must open again for the folder to go.
    chmodAll(dir_);
  }

  static void chmodAll(const fs::path& root) {
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(root, ignored)) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }

  // Runs a shell command line with the tool's temporary folder pointed into the test's own.
  ProcessResult shell(const std::string& commandLine) {
    const std::string command = "cd " + quote(dir_.string()) +
                                " && export TMPDIR=" + quote((dir_ / "tmp").string()) + " && ( " +
                                commandLine + " ) >" + quote((dir_ / "out.txt").string()) + " 2>" +
                                quote((dir_ / "err.txt").string());
    ProcessResult run;
    run.status = shellStatus(command);
    run.out = readFile(dir_ / "out.txt");
    run.err = readFile(dir_ / "err.txt");
    fs::remove(dir_ / "out.txt");
    fs::remove(dir_ / "err.txt");
    return run;
  }

  ProcessResult cli(const std::vector<std::string>& args) {
    std::string line = quote(QUENDREL_CLI_PATH);
    for (const std::string& arg : args) {
      line += " " + quote(arg);
    }
    return shell(line);
  }

  // An image made by ImageMagick from one of its built-in patterns.
  std::string makeImage(const std::string& name, const std::string& size,
                        const std::string& pattern) {
    const ProcessResult run =
        shell("/usr/bin/convert -size " + size + " " + quote(pattern) + " " + quote(name));
    EXPECT_EQ(run.status, 0) << run.err;
    return (dir_ / name).string();
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Every file left in the temporary folder and the output folder besides the expected ones.
  std::set<std::string> strayFiles(const std::set<std::string>& expected) {
    std::set<std::string> stray;
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      const std::string name = fs::relative(entry.path(), dir_).string();
      if (entry.is_regular_file() && expected.count(name) == 0) {
        stray.insert(name);
      }
    }
    return stray;
  }

  TempDir temp_;
  fs::path dir_ = temp_.path();
};

constexpr std::uintmax_t databaseSize(std::uintmax_t photos) {
  return 80 + 31736 * photos;
}

TEST_F(CliTest, MakeWritesADatabaseThatPalmPdbReads) {
  const std::string jpeg = makeImage("a.jpg", "400x300", "gradient:red-blue");
  const std::string png = makeImage("b.png", "200x260", "plasma:fractal");
  const std::string gif = makeImage("c.gif", "40x30", "pattern:checkerboard");
  const ProcessResult run =
      cli({"make", "out.pdb", jpeg, png, gif, "--zoom", "20", "--pan", "10,90"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(fs::file_size(path("out.pdb")), databaseSize(3));
  EXPECT_EQ(strayFiles({"a.jpg", "b.png", "c.gif", "out.pdb"}), std::set<std::string>{});

  // Palm::PDB, registered for resource databases, lists name, type, creator and resources.
  const ProcessResult perl = shell(
      "perl -MPalm::PDB -MPalm::Raw -e '"
      "Palm::PDB::RegisterPRCHandlers(q(Palm::Raw), q());"
      "my $p = Palm::PDB->new; $p->Load($ARGV[0]);"
      "print qq($p->{name} $p->{type} $p->{creator} $p->{version}\\n);"
      "print join(qq(\\n), sort map { qq($_->{type} $_->{id} ) . length($_->{data}) } "
      "@{$p->{resources}}), qq(\\n);' out.pdb");
  ASSERT_EQ(perl.status, 0) << perl.err;
  EXPECT_EQ(perl.out,
            "kesvarinoplet imdb Vkrm 1\n"
            "Tbmp 2001 6100\nTbmp 2002 6100\nTbmp 2003 6100\n"
            "Tbmp 4001 25616\nTbmp 4002 25616\nTbmp 4003 25616\n");
}

TEST_F(CliTest, ExtractedPicturesMatchWhatPalmtopnmDecodes) {
  const std::string png = makeImage("b.png", "300x200", "plasma:fractal");
  ASSERT_EQ(cli({"make", "out.pdb", png}).status, 0);
  const ProcessResult extract = cli({"extract", "out.pdb", "pictures"});
  ASSERT_EQ(extract.status, 0) << extract.err;
  ASSERT_TRUE(fs::exists(path("pictures/2001.png")));
  ASSERT_TRUE(fs::exists(path("pictures/2001-thumb.png")));

  // The 160 × 160 record, taken by its place in the table, goes to palmtopnm as it is.
  const auto resources = test_files::resourcesById(readFile(path("out.pdb")));
  ASSERT_EQ(resources.count(4001), 1u);
  ASSERT_EQ(resources.at(4001).size(), 25616u);
  std::ofstream(path("record.palm"), std::ios::binary) << resources.at(4001);
  const ProcessResult palm = shell("palmtopnm record.palm | pnmtopng > record.png");
  ASSERT_EQ(palm.status, 0) << palm.err;

  ToolkitBitmap ours;
  ToolkitBitmap theirs;
  decodeImageFile(path("pictures/2001.png"), ours);
  decodeImageFile(path("record.png"), theirs);
  ToolkitBitmap ours32;
  ToolkitBitmap theirs32;
  copyBitmap(ours32, ours, 32);
  copyBitmap(theirs32, theirs, 32);
  ASSERT_EQ(bitmapSize(ours32), (BitmapSize{160, 160}));
  ASSERT_EQ(bitmapSize(theirs32), (BitmapSize{160, 160}));
  std::set<std::uint32_t> paletteColours;
  for (const PaletteEntry& e : palmPalette()) {
    paletteColours.insert((e.red << 16) | (e.green << 8) | e.blue);
  }
  for (int y = 0; y < 160; ++y) {
    for (int x = 0; x < 160; ++x) {
      const std::uint8_t* a = ours32.row(y) + 4 * x;
      const std::uint8_t* b = theirs32.row(y) + 4 * x;
      ASSERT_TRUE(a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) << x << "," << y;
      ASSERT_EQ(paletteColours.count((a[2] << 16) | (a[1] << 8) | a[0]), 1u) << x << "," << y;
    }
  }
}

TEST_F(CliTest, AddNumbersNewPhotosAboveTheLargest) {
  const std::string a = makeImage("a.png", "200x200", "gradient:white-black");
  const std::string b = makeImage("b.png", "180x240", "gradient:yellow-green");
  ASSERT_EQ(cli({"make", "db.pdb", a, b}).status, 0);
  const std::string before = readFile(path("db.pdb"));

  const ProcessResult add = cli({"add", "db.pdb", a, "-o", "more.pdb"});
  ASSERT_EQ(add.status, 0) << add.err;
  EXPECT_EQ(readFile(path("db.pdb")), before) << "-o leaves the source alone";
  const ProcessResult list = cli({"list", "more.pdb", "--json"});
  ASSERT_EQ(list.status, 0) << list.err;
  for (const char* photo : {"\"photo\": 2001", "\"photo\": 2002", "\"photo\": 2003"}) {
    EXPECT_NE(list.out.find(photo), std::string::npos) << photo << "\n" << list.out;
  }

  ASSERT_EQ(cli({"add", "db.pdb", b}).status, 0);
  EXPECT_EQ(fs::file_size(path("db.pdb")), databaseSize(3)) << "written back in place";
  EXPECT_EQ(strayFiles({"a.png", "b.png", "db.pdb", "more.pdb"}), std::set<std::string>{});
}

// What a database holds, apart from when it was written and where each record was placed (which
// is drawn at random on every save): the header without its dates (bytes 36 to 47), and each
// resource's type and id with its bytes.
std::map<std::string, std::string> contentsOf(const std::string& database) {
  std::map<std::string, std::string> contents;
  if (database.size() < 78) {
    return contents;
  }
  std::string header = database.substr(0, 78);
  std::fill(header.begin() + 36, header.begin() + 48, '\0');
  contents["header"] = header;
  const auto byteAt = [&](std::size_t at) { return static_cast<std::uint8_t>(database[at]); };
  const std::size_t count = byteAt(76) << 8 | byteAt(77);
  std::vector<std::pair<std::size_t, std::string>> starts;  // data offset, type and id
  for (std::size_t i = 0; i < count && 78 + 10 * i + 10 <= database.size(); ++i) {
    const std::size_t at = 78 + 10 * i;
    const std::size_t offset = static_cast<std::size_t>(byteAt(at + 6)) << 24 |
                               byteAt(at + 7) << 16 | byteAt(at + 8) << 8 | byteAt(at + 9);
    starts.emplace_back(offset, database.substr(at, 6));
  }
  std::sort(starts.begin(), starts.end());
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1].first : database.size();
    contents[starts[i].second] = database.substr(starts[i].first, end - starts[i].first);
  }
  return contents;
}

// Photos prepared on several threads make the database one thread makes, record for record and
// byte for byte, whether there are fewer photos than jobs or many more.
TEST_F(CliTest, JobsDoNotChangeTheDatabase) {
  const std::vector<std::string> images = {makeImage("a.jpg", "400x300", "gradient:red-blue"),
                                           makeImage("b.png", "200x260", "plasma:fractal"),
                                           makeImage("c.gif", "40x30", "pattern:checkerboard"),
                                           makeImage("d.jpg", "640x200", "gradient:yellow-green"),
                                           makeImage("e.png", "161x161", "pattern:hexagons"),
                                           makeImage("f.jpg", "300x500", "plasma:fractal")};
  std::vector<std::string> make = {"make", "one.pdb"};
  make.insert(make.end(), images.begin(), images.end());
  make.insert(make.end(), {"--zoom", "30", "--jobs", "1"});
  ASSERT_EQ(cli(make).status, 0);
  for (const char* jobs : {"2", "4", "16"}) {
    make[1] = std::string("many-") + jobs + ".pdb";
    make.back() = jobs;
    const ProcessResult run = cli(make);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(contentsOf(readFile(path(make[1]))) == contentsOf(readFile(path("one.pdb"))))
        << "--jobs " << jobs;
  }
  // add numbers and places photos after those there, whatever order the threads finish in.
  fs::copy_file(path("one.pdb"), path("grown-1.pdb"));
  fs::copy_file(path("one.pdb"), path("grown-4.pdb"));
  std::vector<std::string> add = {"add", "grown-1.pdb"};
  add.insert(add.end(), images.rbegin(), images.rend());
  add.insert(add.end(), {"--jobs", "1"});
  ASSERT_EQ(cli(add).status, 0);
  add[1] = "grown-4.pdb";
  add.back() = "4";
  ASSERT_EQ(cli(add).status, 0);
  EXPECT_TRUE(contentsOf(readFile(path("grown-4.pdb"))) ==
              contentsOf(readFile(path("grown-1.pdb"))));
  EXPECT_EQ(contentsOf(readFile(path("grown-4.pdb"))).size(), 1U + 2 * 12);
  EXPECT_EQ(fs::file_size(path("grown-4.pdb")), databaseSize(12));
}

// Removing photos leaves the others their numbers and their records as they were.
TEST_F(CliTest, RemoveKeepsTheNumbersOfTheOthers) {
  const std::string a = makeImage("a.png", "200x200", "gradient:white-black");
  const std::string b = makeImage("b.png", "180x240", "gradient:yellow-green");
  ASSERT_EQ(cli({"make", "db.pdb", a, b, a}).status, 0);
  const std::string before = readFile(path("db.pdb"));

  const ProcessResult run = cli({"remove", "db.pdb", "2002", "-o", "out.pdb"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readFile(path("db.pdb")), before) << "-o leaves the source alone";
  EXPECT_EQ(fs::file_size(path("out.pdb")), databaseSize(2));
  const auto original = test_files::resourcesById(before);
  const auto removed = test_files::resourcesById(readFile(path("out.pdb")));
  EXPECT_EQ(removed.count(2002) + removed.count(4002), 0u);
  // The pictures stay byte for byte; thumbnails are made again from them, as add makes them.
  for (const int id : {4001, 4003}) {
    ASSERT_EQ(removed.count(id), 1u) << id;
    EXPECT_TRUE(removed.at(id) == original.at(id)) << id;
  }
  EXPECT_EQ(removed.count(2001) + removed.count(2003), 2u);

  ASSERT_EQ(cli({"remove", "db.pdb", "2003", "2001"}).status, 0);
  const ProcessResult list = cli({"list", "db.pdb"});
  EXPECT_NE(list.out.find("photos: 1\nphoto 2002:"), std::string::npos) << list.out;
  EXPECT_EQ(strayFiles({"a.png", "b.png", "db.pdb", "out.pdb"}), std::set<std::string>{});
}

// A removal that cannot be done writes nothing: an unknown number, every photo, a failed save.
TEST_F(CliTest, RemoveThatFailsChangesNothing) {
  const std::string a = makeImage("a.png", "200x200", "gradient:white-black");
  ASSERT_EQ(cli({"make", "db.pdb", a, a, a}).status, 0);
  const std::string before = readFile(path("db.pdb"));

  const ProcessResult unknown = cli({"remove", "db.pdb", "2001", "2009"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err, "quendrel-cli: db.pdb: no photo 2009; nothing was removed\n");
  const ProcessResult every = cli({"remove", "db.pdb", "2001", "2002", "2003", "-o", "o.pdb"});
  EXPECT_EQ(every.status, 1);
  EXPECT_NE(every.err.find("at least one photo"), std::string::npos) << every.err;
  EXPECT_EQ(cli({"remove", "db.pdb", "20x1"}).status, 2);
  // The intermediate pictures fit under the limit; the 63 KB database does not.
  const ProcessResult limited =
      shell("ulimit -f 55 && " + quote(QUENDREL_CLI_PATH) + " remove db.pdb 2002");
  EXPECT_EQ(limited.status, 3) << limited.err;

  EXPECT_EQ(readFile(path("db.pdb")), before);
  EXPECT_EQ(strayFiles({"a.png", "db.pdb"}), std::set<std::string>{});
}

TEST_F(CliTest, ListShowsTheHeaderAndEveryPhoto) {
  const std::string a = makeImage("a.png", "200x200", "gradient:white-black");
  ASSERT_EQ(cli({"make", "db.pdb", a, a}).status, 0);
  const ProcessResult text = cli({"list", "db.pdb"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("name: kesvarinoplet\ntype: imdb\ncreator: Vkrm\nversion: 1\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("backed up: never"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("photo 2002: picture id 4002 (25616 bytes), thumbnail id 2002 (6100 "
                          "bytes)"),
            std::string::npos)
      << text.out;
  // The creation date is now, give or take the time the test took.
  const ProcessResult json = cli({"list", "db.pdb", "--json"});
  ASSERT_EQ(json.status, 0);
  const auto created = json.out.find("\"created\": \"");
  ASSERT_NE(created, std::string::npos);
  const std::string year = json.out.substr(created + 12, 4);
  const std::time_t now = std::time(nullptr);
  EXPECT_EQ(std::stoi(year), std::gmtime(&now)->tm_year + 1900) << json.out;
}

TEST_F(CliTest, CropWritesTheSquareAndDitherUsesOnlyPaletteColours) {
  const std::string jpeg = makeImage("a.jpg", "640x480", "plasma:fractal");
  ASSERT_EQ(cli({"crop", jpeg, "plain.png", "--zoom", "100", "--pan", "100,0"}).status, 0);
  ASSERT_EQ(cli({"crop", jpeg, "dithered.png", "--dither"}).status, 0);
  ToolkitBitmap plain;
  decodeImageFile(path("plain.png"), plain);
  EXPECT_EQ(bitmapSize(plain), (BitmapSize{160, 160}));
  EXPECT_EQ(plain.bitsPerPixel(), 32);

  ToolkitBitmap dithered;
  decodeImageFile(path("dithered.png"), dithered);
  ToolkitBitmap rgba;
  copyBitmap(rgba, dithered, 32);
  std::set<std::uint32_t> palette;
  for (const PaletteEntry& e : palmPalette()) {
    palette.insert((e.red << 16) | (e.green << 8) | e.blue);
  }
  for (int y = 0; y < 160; ++y) {
    for (int x = 0; x < 160; ++x) {
      const std::uint8_t* p = rgba.row(y) + 4 * x;
      ASSERT_EQ(palette.count((p[2] << 16) | (p[1] << 8) | p[0]), 1u) << x << "," << y;
    }
  }
}

// HEIF and AVIF photos go through libheif, which the tool may load only when it meets such a file:
// its crop is the crop of the same picture handed over as a PNG.
TEST_F(CliTest, HeifAndAvifPhotosAreCroppedAsTheirPictures) {
  for (const char* name : {"quad.heic", "quad.avif"}) {
    SCOPED_TRACE(name);
    const std::string photo = std::string(QUENDREL_TEST_DATA_DIR) + "/images/" + name;
    ToolkitBitmap picture;
    decodeImageFile(photo, picture);
    writePngFile(path("picture.png"), picture);
    const ProcessResult heif = cli({"crop", photo, "heif.png", "--zoom", "40"});
    ASSERT_EQ(heif.status, 0) << heif.err;
    ASSERT_EQ(cli({"crop", "picture.png", "png.png", "--zoom", "40"}).status, 0);
    EXPECT_TRUE(readFile(path("heif.png")) == readFile(path("png.png")));
  }
}

struct FailureCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* message;  // part of the one line on stderr
};
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class CliFailure : public CliTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(CliFailure, GivesOneLineAndAStatus) {
  std::ofstream(path("not-an-image.jpg")) << "hello, this is text";
  std::ofstream(path("empty.pdb"));
  std::ofstream(path("zeros.pdb"), std::ios::binary) << std::string(200, '\0');
  fs::create_directory(path("folder.pdb"));
  if (!kTestsOnWindows) {
    ASSERT_TRUE(makeFifo(path("fifo.pdb")));
  }
  const ProcessResult run = cli(GetParam().args);
  EXPECT_EQ(run.status, GetParam().status) << run.err;
  EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_FALSE(fs::exists(path("out.pdb")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliFailure,
    testing::Values(
        FailureCase{"MissingImage", {"make", "out.pdb", "missing.png"}, 1, "missing.png"},
        FailureCase{"NotAnImage",
                    {"make", "out.pdb", "not-an-image.jpg"},
                    1,
                    "not-an-image.jpg: File doesn't seem to be a valid image"},
        FailureCase{"ZoomOutOfRange", {"make", "out.pdb", "x.png", "--zoom", "101"}, 2, "zoom"},
        FailureCase{"PanWithoutComma", {"crop", "x.png", "out.png", "--pan", "5"}, 2, "--pan"},
        FailureCase{"UnknownOption", {"list", "db.pdb", "--fast"}, 2, "--fast"},
        FailureCase{"UnknownCommand", {"frobnicate"}, 2, "frobnicate"},
        FailureCase{"ListOfAnEmptyFile", {"list", "empty.pdb"}, 1, "empty.pdb"},
        FailureCase{"ListOfZeros", {"list", "zeros.pdb"}, 1, "zeros.pdb: not a photo database"},
        FailureCase{"ListOfADirectory", {"list", "folder.pdb"}, 1, "folder.pdb: is a directory"},
        // refused without waiting for a writer
        FailureCase{"ListOfAFifo", {"list", "fifo.pdb"}, 1, "fifo.pdb: not a regular file"},
        FailureCase{"AddToAFifo",
                    {"add", "fifo.pdb", "x.png", "-o", "out.pdb"},
                    1,
                    "fifo.pdb: not a regular file"},
        FailureCase{"AddToANonDatabase",
                    {"add", "not-an-image.jpg", "x.png", "-o", "out.pdb"},
                    1,
                    "not-an-image.jpg: not a photo database"},
        FailureCase{"JobsZero", {"make", "out.pdb", "x.png", "--jobs", "0"}, 2, "--jobs"},
        FailureCase{"JobsNotANumber", {"make", "out.pdb", "x.png", "--jobs=all"}, 2, "--jobs"},
        FailureCase{"JobsOfList",
                    {"list", "db.pdb", "--jobs", "2"},
                    2,
                    "list does not take the option --jobs"},
        // photos prepared at once still fail in photo order: the first bad one is named
        FailureCase{"FirstFailureInPhotoOrder",
                    {"make", "out.pdb", "missing-a.png", "missing-b.png", "missing-c.png",
                     "not-an-image.jpg", "--jobs", "3"},
                    1,
                    "missing-a.png"},
        FailureCase{"CropIntoAJpegName", {"crop", "x.png", "out.jpg"}, 2, "with .png"},
        FailureCase{"CropIntoANameWithoutExtension", {"crop", "x.png", "out"}, 2, "with .png"},
        FailureCase{"FlagGivenAValue", {"list", "db.pdb", "--json=yes"}, 2, "--json takes no"},
        FailureCase{
            "ZoomAfterEqualsOutOfRange", {"crop", "x.png", "o.png", "--zoom=101"}, 2, "zoom"},
        FailureCase{"ZoomWithAnEmptyValue", {"crop", "x.png", "o.png", "--zoom="}, 2, "zoom"},
        // refused before any image is read: 2001 photos would need the number 4001
        FailureCase{"TooManyPhotos",
                    [] {
                      std::vector<std::string> args{"make", "out.pdb"};
                      args.insert(args.end(), 2001, "x.png");
                      return args;
                    }(),
                    5, "too many photos: 2001 images would need numbers 2001 to 4001"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// A picture whose working picture at zoom 100 would pass the pixel limit is refused whatever
// zoom is asked, as the window refuses it, and nothing is written.
TEST_F(CliTest, APictureTooLargeToZoomIsRefusedWithTheReason) {
  ToolkitBitmap strip;
  createBitmap(strip, 16000, 2, 32, false, {});
  writePngFile(path("strip.png"), strip);
  const ProcessResult run = cli({"crop", "strip.png", "out.png", "--zoom", "0"});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("strip.png: File doesn't seem to be a valid image (The picture is too "
                         "large.)"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(path("out.png")));
}

// On a terminal a progress line counts the images and is cleared at the end; elsewhere (as in
// every other test here) stderr stays empty on success.
TEST_F(CliTest, ProgressLineOnlyOnATerminal) {
  const std::string a = makeImage("a.png", "200x200", "gradient:white-black");
  const ProcessResult plain = cli({"make", "plain.pdb", a, a});
  ASSERT_EQ(plain.status, 0);
  EXPECT_EQ(plain.err, "");
  // script(1) gives the tool a pseudo-terminal and copies what it shows to stdout.
  const ProcessResult onTerminal =
      shell("script -qec " +
            quote(quote(QUENDREL_CLI_PATH) + " make tty.pdb " + quote(a) + " " + quote(a)) +
            " /dev/null");
  ASSERT_EQ(onTerminal.status, 0) << onTerminal.err;
  EXPECT_NE(onTerminal.out.find("[1/2] " + a), std::string::npos) << onTerminal.out;
  EXPECT_NE(onTerminal.out.find("[2/2] " + a), std::string::npos) << onTerminal.out;
  // The line is cleared and one summary line ends the run.
  const std::string summary = "quendrel-cli: wrote tty.pdb: 2 photos, 2 of them new\r\n";
  ASSERT_GE(onTerminal.out.size(), summary.size() + 4) << onTerminal.out;
  EXPECT_EQ(onTerminal.out.substr(onTerminal.out.size() - summary.size() - 4),
            "\r\033[K" + summary);
  EXPECT_EQ(fs::file_size(path("tty.pdb")), databaseSize(2));
}

TEST_F(CliTest, HelpAndVersion) {
  const ProcessResult help = cli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("make OUT.pdb IMAGE..."), std::string::npos);
  // The exit status of a full temporary folder names the variable that chooses it here.
  EXPECT_NE(help.out.find(std::string("temporary folder (") + temporaryFolderVariable() + ")"),
            std::string::npos)
      << help.out;
  const ProcessResult makeHelp = cli({"make", "--help"});
  EXPECT_EQ(makeHelp.status, 0);
  EXPECT_NE(makeHelp.out.find("Usage: quendrel-cli make"), std::string::npos);
  const ProcessResult version = cli({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "quendrel-cli 1.0.0.1\n");
  const ProcessResult shortVersion = cli({"-V"});
  EXPECT_EQ(shortVersion.status, 0);
  EXPECT_EQ(shortVersion.out, version.out);
  EXPECT_EQ(cli({}).status, 2);
}

// The destination keeps what it held when a save fails, and nothing is left behind.
TEST_F(CliTest, FailedSaveLeavesTheDestinationAlone) {
  const std::string a = makeImage("a.png", "200x200", "gradient:white-black");
  ASSERT_EQ(cli({"make", "db.pdb", a}).status, 0);
  const std::string before = readFile(path("db.pdb"));

  // A file-size limit that lets the 27 KB intermediate picture through but stops the 95 KB
  // database midway.
  const ProcessResult limited = shell("ulimit -f 100 && " + quote(QUENDREL_CLI_PATH) +
                                      " add db.pdb " + quote(a) + " " + quote(a));
  EXPECT_EQ(limited.status, 3) << limited.err;
  // The tool's own one-line format with the system's reason: no bell, no blank line.
  EXPECT_EQ(limited.err, "quendrel-cli: db.pdb: cannot write: File too large\n");
  EXPECT_EQ(readFile(path("db.pdb")), before);
  EXPECT_EQ(strayFiles({"a.png", "db.pdb"}), std::set<std::string>{});
}

TEST_F(CliTest, SaveIntoAFolderThatCannotBeWrittenFails) {
  const std::string a = makeImage("a.png", "200x200", "gradient:white-black");
  // As root, permissions do not stop a write; a folder of /proc does.
  fs::create_directories(path("locked"));
  std::ofstream(path("locked/db.pdb")) << "old contents";
  fs::permissions(path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  const bool root = runningAsRoot();
  const std::string target = root ? "/proc/quendrel-test.pdb" : path("locked/db.pdb");
  const ProcessResult run = cli({"make", target, a});
  EXPECT_EQ(run.status, 3);
  const std::string reason = root ? "No such file or directory" : "Permission denied";
  EXPECT_EQ(run.err, "quendrel-cli: " + target + ": cannot write: " + reason + "\n");
  EXPECT_EQ(readFile(path("locked/db.pdb")), "old contents");
  EXPECT_FALSE(fs::exists("/proc/quendrel-test.pdb"));
  EXPECT_EQ(strayFiles({"a.png", "locked/db.pdb"}), std::set<std::string>{});
}

// Every exit status is told in --help and in the manual page, each once.
TEST_F(CliTest, EveryExitStatusIsDocumented) {
  const std::string help = cli({"--help"}).out;
  const std::string manual = readFile(QUENDREL_CLI_MANUAL);
  for (int status = 0; status <= kExitBusy; ++status) {
    const std::string number = std::to_string(status);
    EXPECT_NE(help.find("\n  " + number + "  "), std::string::npos) << status << "\n" << help;
    EXPECT_NE(manual.find("\n.B " + number + "\n"), std::string::npos) << status;
  }
}

// --name=value means --name value.
TEST_F(CliTest, OptionValuesAfterEquals) {
  const std::string a = makeImage("a.png", "300x200", "plasma:fractal");
  ASSERT_EQ(cli({"crop", a, "spaced.png", "--zoom", "30", "--pan", "10,90"}).status, 0);
  const ProcessResult joined = cli({"crop", a, "joined.png", "--zoom=30", "--pan=10,90"});
  ASSERT_EQ(joined.status, 0) << joined.err;
  ASSERT_EQ(cli({"crop", a, "centre.png"}).status, 0);
  EXPECT_EQ(readFile(path("joined.png")), readFile(path("spaced.png")));
  EXPECT_NE(readFile(path("joined.png")), readFile(path("centre.png")));
  ASSERT_EQ(cli({"make", "joined.pdb", a, "--zoom=30"}).status, 0);
  EXPECT_EQ(fs::file_size(path("joined.pdb")), databaseSize(1));
}

// "-" sends the PNG to standard output and writes no file of that name.
TEST_F(CliTest, CropToStandardOutput) {
  const std::string a = makeImage("a.png", "300x200", "plasma:fractal");
  ASSERT_EQ(cli({"crop", a, "file.png", "--dither"}).status, 0);
  const ProcessResult piped = cli({"crop", a, "-", "--dither"});
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, readFile(path("file.png")));
  EXPECT_FALSE(fs::exists(path("-")));
  EXPECT_EQ(piped.err, "");
}

// A thumbnail cut short at the end of the file is reported, after every sound picture is written.
TEST_F(CliTest, ExtractReportsARecordCutShort) {
  const std::string a = makeImage("a.png", "200x200", "gradient:red-blue");
  ASSERT_EQ(cli({"make", "db.pdb", a, a}).status, 0);
  const std::string saved = readFile(path("db.pdb"));
  const auto records = test_files::resourcesById(saved);
  std::ofstream(path("thumbnail.pdb"), std::ios::binary)
      << databaseWith(saved, {{4001, records.at(4001)},
                              {2001, records.at(2001)},
                              {4002, records.at(4002)},
                              {2002, records.at(2002).substr(0, 3000)}});
  const ProcessResult run = cli({"extract", "thumbnail.pdb", "out"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err,
            "quendrel-cli: thumbnail.pdb: the thumbnail of photo 2002 is cut short (3000 of 6100 "
            "bytes); the other pictures were written\n");
  for (const char* name : {"out/2001.png", "out/2001-thumb.png", "out/2002.png"}) {
    EXPECT_TRUE(fs::exists(path(name))) << name;
  }
  EXPECT_FALSE(fs::exists(path("out/2002-thumb.png")));

  // A picture cut short does not even open as a photo.
  std::ofstream(path("picture.pdb"), std::ios::binary)
      << databaseWith(saved, {{4001, records.at(4001)},
                              {2001, records.at(2001)},
                              {2002, records.at(2002)},
                              {4002, records.at(4002).substr(0, 20000)}});
  const ProcessResult picture = cli({"extract", "picture.pdb", "out2"});
  EXPECT_EQ(picture.status, 1) << picture.err;
  EXPECT_EQ(picture.err,
            "quendrel-cli: picture.pdb: the picture of photo 2002 is cut short (20000 of 25616 "
            "bytes); the other pictures were written\n");
  EXPECT_TRUE(fs::exists(path("out2/2001.png")));
  EXPECT_FALSE(fs::exists(path("out2/2002.png")));
}

// A damaged photo is listed with what is wrong, and warned of once on standard error; the
// listing still succeeds, since it shows the whole database.
TEST_F(CliTest, ListWarnsOfEveryDamagedPhoto) {
  fs::copy_file(fs::path(QUENDREL_TEST_DATA_DIR) / "photodb" / "regressions" /
                    "catalogue-overlapping-thumbnail.pdb",
                path("db.pdb"));
  const std::string warning =
      "quendrel-cli: db.pdb: photo 2001 is damaged: the picture is cut short (100 of 25616 "
      "bytes)\n";
  const ProcessResult text = cli({"list", "db.pdb"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.err, warning);
  EXPECT_NE(text.out.find("photos: 3\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("photo 2001: picture id 4001 (100 bytes), thumbnail id 2001 (31616 "
                          "bytes), damaged: the picture is cut short (100 of 25616 bytes)\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("photo 2002: picture id 4002 (25616 bytes), thumbnail id 2002 (6100 "
                          "bytes)\n"),
            std::string::npos)
      << text.out;

  const ProcessResult json = cli({"list", "db.pdb", "--json"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.err, warning);
  EXPECT_NE(json.out.find("{\"photo\": 2001, \"picture\": {\"id\": 4001, \"size\": 100}, "
                          "\"thumbnail\": {\"id\": 2001, \"size\": 31616}, \"damage\": \"the "
                          "picture is cut short (100 of 25616 bytes)\"}"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"size\": 6100}, \"damage\": null}"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"otherRecords\": []"), std::string::npos) << json.out;
}

// add and remove write back what they do not change: a damaged photo's records, a record of no
// photo, the database's name and creation date.
TEST_F(CliTest, AddAndRemoveKeepEveryRecordTheyDoNotChange) {
  const std::string a = makeImage("a.png", "200x200", "gradient:red-blue");
  for (const char* fixture :
       {"catalogue-overlapping-thumbnail.pdb", "catalogue-record-of-no-photo.pdb"}) {
    SCOPED_TRACE(fixture);
    fs::copy_file(fs::path(QUENDREL_TEST_DATA_DIR) / "photodb" / "regressions" / fixture,
                  path("db.pdb"), fs::copy_options::overwrite_existing);
    const std::string original = readFile(path("db.pdb"));
    const auto before = test_files::resourcesById(original);
    ASSERT_EQ(cli({"add", "db.pdb", a}).status, 0);
    const ProcessResult removed = cli({"remove", "db.pdb", "2003"});
    ASSERT_EQ(removed.status, 0) << removed.err;

    const std::string saved = readFile(path("db.pdb"));
    const auto after = test_files::resourcesById(saved);
    EXPECT_EQ(after.count(4003), 0u);
    EXPECT_EQ(after.count(2003), 0u);
    EXPECT_EQ(after.at(4004).size(), 25616u) << "the new photo";
    EXPECT_EQ(after.at(4002), before.at(4002));
    for (const auto& [id, bytes] : before) {
      // the records of no sound photo: a damaged picture and its thumbnail, a record of another
      // type
      if (id == 1000 || (before.at(4001).size() != 25616 && (id == 4001 || id == 2001))) {
        ASSERT_EQ(after.count(id), 1u) << id;
        EXPECT_EQ(after.at(id), bytes) << id;
      }
    }
    EXPECT_EQ(saved.substr(0, 32), original.substr(0, 32)) << "the name";
    EXPECT_EQ(saved.substr(36, 4), original.substr(36, 4)) << "the creation date";
    EXPECT_NE(saved.substr(40, 4), original.substr(40, 4)) << "the modification date";
  }
}

// Saves that fail, each with its own status and a report that says what to do; the destination
// keeps what it held and nothing is left behind.
struct SaveFailureCase {
  const char* name;
  const char* before;  // shell commands run before the tool, in the test's folder
  std::vector<std::string> args;
  int status;
  const char* message;  // part of the report
};
void PrintTo(const SaveFailureCase& c, std::ostream* os) {
  *os << c.name;
}

class CliSaveFailure : public CliTest, public testing::WithParamInterface<SaveFailureCase> {};

TEST_P(CliSaveFailure, HasItsOwnStatus) {
  const std::string a = makeImage("a.png", "200x200", "gradient:white-black");
  ASSERT_EQ(cli({"make", "db.pdb", a}).status, 0);
  const std::string saved = readFile(path("db.pdb"));
  // Two photos numbered 2001, as a database put together by some other tool may hold.
  const auto records = test_files::resourcesById(saved);
  std::ofstream(path("twice.pdb"), std::ios::binary)
      << databaseWith(saved, {{4001, records.at(4001)},
                              {2001, records.at(2001)},
                              {4001, records.at(4001)},
                              {2001, records.at(2001)}});
  const std::string twice = readFile(path("twice.pdb"));

  std::string line = GetParam().before;
  line += " && " + quote(QUENDREL_CLI_PATH);
  for (const std::string& arg : GetParam().args) {
    line += " " + quote(arg);
  }
  const ProcessResult run = shell(line);
  EXPECT_EQ(run.status, GetParam().status) << run.err;
  EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
  // One line in the tool's own format, without the window's bell and blank line.
  EXPECT_EQ(run.err.find('\a'), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(readFile(path("db.pdb")), saved);
  EXPECT_EQ(readFile(path("twice.pdb")), twice);
  EXPECT_EQ(strayFiles({"a.png", "db.pdb", "twice.pdb"}), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliSaveFailure,
    testing::Values(
        SaveFailureCase{"OutputFolderMissing",
                        "true",
                        {"add", "db.pdb", "a.png", "-o", "no/such/dir/x.pdb"},
                        3,
                        "quendrel-cli: no/such/dir/x.pdb: cannot write: No such file or "
                        "directory\n"},
        // The save needs no temporary folder; the copy of standard input does. /proc takes
        // no new file, even from root.
        SaveFailureCase{"TemporaryFolderNotWritable",
                        "export TMPDIR=/proc && exec < a.png",
                        {"add", "db.pdb", "-"},
                        4,
                        "quendrel-cli: cannot copy standard input to the temporary folder /proc: "},
        // a file-size limit of 1 KB, below the 32 KB read, acts as a full disk (and leaves
        // room for the report)
        SaveFailureCase{"TemporaryFolderFull",
                        "ulimit -f 1 && exec < db.pdb",
                        {"add", "db.pdb", "-"},
                        4,
                        "/tmp: File too large\n"},
        SaveFailureCase{"TwoPhotosWithOneNumber",
                        "true",
                        {"add", "twice.pdb", "a.png", "-o", "out.pdb"},
                        6,
                        "quendrel-cli: More than one photo has the number 2001; a database keeps "
                        "one photo per number, so nothing was saved\n"}),
    [](const testing::TestParamInfo<SaveFailureCase>& info) { return info.param.name; });

// Saving over a database reached through a symbolic link or shared by hard links: a save that
// fails leaves every name with the old photos and the link a link; one that succeeds gives every
// name the new photos.
TEST_F(CliTest, SavesThroughLinksKeepTheLinks) {
  const std::string a = makeImage("a.png", "200x200", "gradient:white-black");
  fs::create_directories(path("backup"));
  ASSERT_EQ(cli({"make", "backup/kesvarinoplet.pdb", a}).status, 0);
  const std::string before = readFile(path("backup/kesvarinoplet.pdb"));
  fs::create_hard_link(path("backup/kesvarinoplet.pdb"), path("backup/copy.pdb"));
  fs::create_symlink("backup/kesvarinoplet.pdb", path("phone.pdb"));

  // Stopped by a file-size limit while the complete new copy is written.
  const ProcessResult limited = shell("ulimit -f 60 && " + quote(QUENDREL_CLI_PATH) +
                                      " add phone.pdb " + quote(a) + " " + quote(a));
  EXPECT_EQ(limited.status, 3) << limited.err;
  EXPECT_EQ(limited.err, "quendrel-cli: phone.pdb: cannot write: File too large\n");
  EXPECT_TRUE(fs::is_symlink(path("phone.pdb")));
  EXPECT_EQ(readFile(path("backup/kesvarinoplet.pdb")), before);
  EXPECT_EQ(readFile(path("backup/copy.pdb")), before);
  EXPECT_EQ(strayFiles({"a.png", "backup/kesvarinoplet.pdb", "backup/copy.pdb"}),
            std::set<std::string>{});

  const ProcessResult added = cli({"add", "phone.pdb", a});
  ASSERT_EQ(added.status, 0) << added.err;
  EXPECT_TRUE(fs::is_symlink(path("phone.pdb")));
  EXPECT_EQ(fs::file_size(path("backup/copy.pdb")), databaseSize(2));
  EXPECT_EQ(readFile(path("backup/copy.pdb")), readFile(path("backup/kesvarinoplet.pdb")));
}

// An output that would destroy a file is refused before anything is read: a file that is not a
// photo database (the output name forgotten, so that a shell's *.jpg puts a photo there), or one
// of the inputs under any name. Nothing is written and the file keeps its bytes.
struct OutputCase {
  const char* name;
  const char* before;  // shell commands run first, in the test's folder (a.png, db.pdb are there)
  std::vector<std::string> args;
  const char* message;  // the whole report after "quendrel-cli: "
  const char* kept;     // the file that must keep its bytes
};
void PrintTo(const OutputCase& c, std::ostream* os) {
  *os << c.name;
}

class CliOutputGuard : public CliTest, public testing::WithParamInterface<OutputCase> {};

TEST_P(CliOutputGuard, RefusesAndWritesNothing) {
  const std::string a = makeImage("a.png", "200x200", "gradient:white-black");
  makeImage("b.jpg", "300x200", "plasma:fractal");
  ASSERT_EQ(cli({"make", "db.pdb", a}).status, 0);
  ASSERT_EQ(shell(GetParam().before).status, 0);
  std::map<std::string, std::string> before;
  for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
    if (entry.is_regular_file()) {
      before[entry.path().string()] = readFile(entry.path());
    }
  }
  const ProcessResult run = cli(GetParam().args);
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_EQ(run.err,
            std::string("quendrel-cli: ") + GetParam().message + " (see quendrel-cli --help)\n");
  std::map<std::string, std::string> after;
  for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
    if (entry.is_regular_file()) {
      after[entry.path().string()] = readFile(entry.path());
    }
  }
  EXPECT_TRUE(after == before) << "a file changed, appeared or went";
  EXPECT_EQ(readFile(path(GetParam().kept)), before.at(path(GetParam().kept)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliOutputGuard,
    testing::Values(
        OutputCase{"MakeOverAPhoto",
                   "true",
                   {"make", "b.jpg", "a.png"},
                   "b.jpg exists and is not a photo database; nothing was written, so as not to "
                   "replace it",
                   "b.jpg"},
        OutputCase{"MakeOverItsOwnFirstImage",
                   "true",
                   {"make", "b.jpg", "b.jpg", "a.png"},
                   "b.jpg is also one of the images; nothing was written",
                   "b.jpg"},
        OutputCase{"MakeOverAnImageSpelledAnotherWay",
                   "true",
                   {"make", "a.png", "./a.png"},
                   "a.png is also one of the images; nothing was written",
                   "a.png"},
        OutputCase{"MakeOverAHardLinkOfAnImage",
                   "ln b.jpg linked.pdb",
                   {"make", "linked.pdb", "a.png", "b.jpg"},
                   "linked.pdb is also one of the images; nothing was written",
                   "b.jpg"},
        OutputCase{"MakeThroughASymbolicLinkToAnImage",
                   "ln -s b.jpg pointer.pdb",
                   {"make", "pointer.pdb", "a.png", "b.jpg"},
                   "pointer.pdb is also one of the images; nothing was written",
                   "b.jpg"},
        // a database named as an image is still an input
        OutputCase{"MakeOverADatabaseAlsoGivenAsImage",
                   "true",
                   {"make", "db.pdb", "db.pdb"},
                   "db.pdb is also one of the images; nothing was written",
                   "db.pdb"},
        OutputCase{"AddIntoAPhoto",
                   "true",
                   {"add", "db.pdb", "a.png", "-o", "b.jpg"},
                   "b.jpg exists and is not a photo database; nothing was written, so as not to "
                   "replace it",
                   "b.jpg"},
        OutputCase{"AddIntoItsImage",
                   "cp db.pdb copy.pdb",
                   {"add", "db.pdb", "copy.pdb", "-o", "copy.pdb"},
                   "copy.pdb is also one of the images; nothing was written",
                   "copy.pdb"},
        OutputCase{"RemoveIntoAText",
                   "echo notes > notes.txt",
                   {"remove", "db.pdb", "2001", "-o", "notes.txt"},
                   "notes.txt exists and is not a photo database; nothing was written, so as not "
                   "to replace it",
                   "notes.txt"},
        OutputCase{"RemoveIntoAnEmptyFile",
                   ": > empty.pdb",
                   {"remove", "db.pdb", "2001", "-o", "empty.pdb"},
                   "empty.pdb exists and is not a photo database; nothing was written, so as not "
                   "to replace it",
                   "db.pdb"},
        OutputCase{"MakeIntoAFolder",
                   "mkdir folder.pdb",
                   {"make", "folder.pdb", "a.png"},
                   "folder.pdb exists and is not a photo database; nothing was written, so as not "
                   "to replace it",
                   "a.png"}),
    [](const testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

// What may be written: an existing photo database is replaced; a new name without .pdb is
// written with a warning; -o naming the database itself is the same as no -o.
TEST_F(CliTest, OutputsThatMayBeWritten) {
  const std::string a = makeImage("a.png", "200x200", "gradient:white-black");
  ASSERT_EQ(cli({"make", "db.pdb", a}).status, 0);
  const ProcessResult replaced = cli({"make", "db.pdb", a, a});
  ASSERT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(replaced.err, "");
  EXPECT_EQ(fs::file_size(path("db.pdb")), databaseSize(2));

  const ProcessResult unnamed = cli({"make", "phone", a});
  ASSERT_EQ(unnamed.status, 0) << unnamed.err;
  EXPECT_EQ(unnamed.err,
            "quendrel-cli: warning: phone does not end in .pdb; writing it all the same\n");
  EXPECT_EQ(fs::file_size(path("phone")), databaseSize(1));
  // Once it is a database, replacing it needs no warning.
  const ProcessResult again = cli({"make", "phone", a, a});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err, "");

  const ProcessResult self = cli({"add", "db.pdb", a, "-o", "./db.pdb"});
  ASSERT_EQ(self.status, 0) << self.err;
  EXPECT_EQ(fs::file_size(path("db.pdb")), databaseSize(3));
}

// Whatever writes to standard output checks that it got there, to the close.
struct StdoutCase {
  const char* name;
  std::vector<std::string> args;
};
void PrintTo(const StdoutCase& c, std::ostream* os) {
  *os << c.name;
}

class CliFullStandardOutput : public CliTest, public testing::WithParamInterface<StdoutCase> {};

TEST_P(CliFullStandardOutput, FailsWithTheReason) {
  const std::string a = makeImage("a.png", "200x200", "gradient:white-black");
  ASSERT_EQ(cli({"make", "db.pdb", a, a}).status, 0);
  std::string line = quote(QUENDREL_CLI_PATH);
  for (const std::string& arg : GetParam().args) {
    line += " " + quote(arg);
  }
  const ProcessResult full = shell(line + " > /dev/full");
  EXPECT_EQ(full.status, 3) << full.err;
  EXPECT_EQ(full.err, "quendrel-cli: cannot write standard output: No space left on device\n");
  // A standard output closed before the start is a failure to write too.
  const ProcessResult closed = shell(line + " >&-");
  EXPECT_EQ(closed.status, 3) << closed.err;
  EXPECT_EQ(closed.err, "quendrel-cli: cannot write standard output: Bad file descriptor\n");
  // And nothing is wrong when it is there.
  EXPECT_EQ(shell(line + " > /dev/null").status, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, CliFullStandardOutput,
                         testing::Values(StdoutCase{"List", {"list", "db.pdb"}},
                                         StdoutCase{"ListJson", {"list", "db.pdb", "--json"}},
                                         StdoutCase{"CropToStandardOutput", {"crop", "a.png", "-"}},
                                         StdoutCase{"Help", {"--help"}},
                                         StdoutCase{"CommandHelp", {"add", "--help"}},
                                         StdoutCase{"Version", {"--version"}}),
                         [](const testing::TestParamInfo<StdoutCase>& info) {
                           return std::string(info.param.name);
                         });

// A command that writes nothing there does not care whether standard output is open.
TEST_F(CliTest, NoStandardOutputIsNeededToMakeADatabase) {
  const std::string a = makeImage("a.png", "200x200", "gradient:white-black");
  const ProcessResult run = shell(quote(QUENDREL_CLI_PATH) + " make db.pdb " + quote(a) + " >&-");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(fs::file_size(path("db.pdb")), databaseSize(1));
}

// "-" reads the image from standard input, and /dev/stdin or a shell's <(...) work although a
// pipe can be read only once; the copy this takes leaves the temporary folder as it was.
TEST_F(CliTest, ImagesFromStandardInputAndPipes) {
  const std::string a = makeImage("a.jpg", "400x300", "plasma:fractal");
  const std::string b = makeImage("b.png", "200x260", "gradient:red-blue");
  ASSERT_EQ(cli({"crop", a, "file.png", "--zoom", "30"}).status, 0);
  const std::string expected = readFile(path("file.png"));
  const std::string tool = quote(QUENDREL_CLI_PATH);

  ASSERT_EQ(shell("cat a.jpg | " + tool + " crop - dash.png --zoom 30").status, 0);
  EXPECT_EQ(readFile(path("dash.png")), expected);
  const ProcessResult both = shell("cat a.jpg | " + tool + " crop - - --zoom 30");
  ASSERT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(both.out, expected);
  ASSERT_EQ(shell("cat a.jpg | " + tool + " crop /dev/stdin devstdin.png --zoom 30").status, 0);
  EXPECT_EQ(readFile(path("devstdin.png")), expected);

  ASSERT_EQ(cli({"make", "files.pdb", a, b}).status, 0);
  const ProcessResult piped = shell("cat b.png | " + tool + " make piped.pdb a.jpg -");
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_TRUE(contentsOf(readFile(path("piped.pdb"))) == contentsOf(readFile(path("files.pdb"))));
  const ProcessResult substituted =
      shell("bash -c " + quote(tool + " make substituted.pdb <(cat a.jpg) <(cat b.png)"));
  ASSERT_EQ(substituted.status, 0) << substituted.err;
  EXPECT_TRUE(contentsOf(readFile(path("substituted.pdb"))) ==
              contentsOf(readFile(path("files.pdb"))));
  ASSERT_EQ(shell("cat a.jpg | " + tool + " add files.pdb - -o added.pdb").status, 0);
  EXPECT_EQ(fs::file_size(path("added.pdb")), databaseSize(3));

  const ProcessResult text = shell("echo hello | " + tool + " crop - x.png");
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(
      text.err.rfind("quendrel-cli: standard input: File doesn't seem to be a valid image", 0), 0u)
      << text.err;
  const ProcessResult twice = shell("cat a.jpg | " + tool + " make twice.pdb - b.png -");
  EXPECT_EQ(twice.status, 2);
  EXPECT_NE(twice.err.find("standard input (-) can be read only once"), std::string::npos)
      << twice.err;
  EXPECT_EQ(strayFiles({"a.jpg", "b.png", "file.png", "dash.png", "devstdin.png", "files.pdb",
                        "piped.pdb", "substituted.pdb", "added.pdb"}),
            std::set<std::string>{});
}

// An input that cannot be read at all says so first, with the system's reason, rather than
// calling it a broken picture.
TEST_F(CliTest, AnUnreadableImageLeadsWithTheCause) {
  const std::string a = makeImage("a.png", "200x200", "gradient:white-black");
  fs::copy_file(a, path("secret.png"));
  fs::permissions(path("secret.png"), fs::perms::none);
  const bool root = runningAsRoot();
  // Permissions do not stop root; a write-only file of /proc does.
  const std::string secret = root ? "/proc/sys/vm/compact_memory" : "secret.png";
  const ProcessResult crop = cli({"crop", secret, "out.png"});
  EXPECT_EQ(crop.status, 1);
  EXPECT_EQ(crop.err, "quendrel-cli: " + secret + ": cannot read: Permission denied\n");
  const ProcessResult make = cli({"make", "out.pdb", a, secret, "--jobs", "2"});
  EXPECT_EQ(make.status, 1);
  EXPECT_EQ(make.err, "quendrel-cli: " + secret + ": cannot read: Permission denied\n");
  fs::create_directories(path("folder"));
  const ProcessResult folder = cli({"make", "out.pdb", "folder"});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.err, "quendrel-cli: folder: cannot read: Is a directory\n");
  const ProcessResult missing = cli({"make", "out.pdb", "missing.png"});
  EXPECT_EQ(missing.err, "quendrel-cli: missing.png: cannot read: No such file or directory\n");
  EXPECT_FALSE(fs::exists(path("out.pdb")));
}

// The photo numbers are used up: the message says how many images need which numbers (in the
// singular for one), and for add which numbers are still free and why removed ones are not.
struct NumbersCase {
  const char* name;
  unsigned largest;  // the largest photo number in the database
  int images;
  const char* message;
};
void PrintTo(const NumbersCase& c, std::ostream* os) {
  *os << c.name;
}

class CliNumbersUsedUp : public CliTest, public testing::WithParamInterface<NumbersCase> {};

TEST_P(CliNumbersUsedUp, SayWhichAreFree) {
  const std::string a = makeImage("a.png", "200x200", "gradient:white-black");
  ASSERT_EQ(cli({"make", "one.pdb", a}).status, 0);
  const std::string saved = readFile(path("one.pdb"));
  const auto records = test_files::resourcesById(saved);
  // One photo, numbered as the case says: its picture at number + 2000, its thumbnail at number.
  std::ofstream(path("db.pdb"), std::ios::binary)
      << databaseWith(saved, {{GetParam().largest + 2000, records.at(4001)},
                              {GetParam().largest, records.at(2001)}});
  const std::string before = readFile(path("db.pdb"));
  std::vector<std::string> args = {"add", "db.pdb"};
  args.insert(args.end(), GetParam().images, "a.png");
  const ProcessResult run = cli(args);
  EXPECT_EQ(run.status, 5);
  EXPECT_EQ(run.err, std::string("quendrel-cli: too many photos: ") + GetParam().message + "\n");
  EXPECT_EQ(readFile(path("db.pdb")), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliNumbersUsedUp,
    testing::Values(
        NumbersCase{"NoneFree", 4000, 1,
                    "1 image would need number 4001, and a database holds numbers up to 4000; "
                    "free numbers: none (numbers of removed photos are never given again, because "
                    "a contact on the phone may still point at one)"},
        NumbersCase{"OneFree", 3999, 2,
                    "2 images would need numbers 4000 to 4001, and a database holds numbers up to "
                    "4000; free numbers: 4000 (numbers of removed photos are never given again, "
                    "because a contact on the phone may still point at one)"},
        NumbersCase{"SomeFree", 3990, 12,
                    "12 images would need numbers 3991 to 4002, and a database holds numbers up "
                    "to 4000; free numbers: 3991-4000 (numbers of removed photos are never given "
                    "again, because a contact on the phone may still point at one)"}),
    [](const testing::TestParamInfo<NumbersCase>& info) { return std::string(info.param.name); });

// Memory: a photo that alone needs more than the budget is refused before its pixels are
// allocated (the 35-byte GIF states a 16384 x 16384 screen), and memory that really runs out is
// "out of memory" with its status, not a broken picture.
TEST_F(CliTest, MemoryBudgetAndMemoryRunningOut) {
  const std::string bomb =
      std::string(QUENDREL_TEST_DATA_DIR) + "/images/regressions/gif_screen_16384x16384.gif";
  const std::string a = makeImage("a.png", "200x200", "gradient:white-black");
  const ProcessResult refused = cli({"make", "out.pdb", a, bomb, "--memory", "1G"});
  EXPECT_EQ(refused.status, 7);
  EXPECT_EQ(refused.err, "quendrel-cli: " + bomb +
                             ": the picture (16384 x 16384) needs about 3.0 GB of memory, more "
                             "than the budget of 1 GB (--memory sets it)\n");
  const ProcessResult small = cli({"make", "out.pdb", a, "--memory=100K"});
  EXPECT_EQ(small.status, 7);
  EXPECT_NE(small.err.find("a.png: the picture (200 x 200) needs about"), std::string::npos)
      << small.err;
  EXPECT_EQ(cli({"make", "out.pdb", a, "--memory", "lots"}).status, 2);
  EXPECT_EQ(cli({"crop", a, "x.png", "--memory", "1G"}).status, 2);
}

TEST_F(CliTest, MemoryRunningOutExitsWithItsOwnStatus) {
#ifdef QUENDREL_NO_ADDRESS_SPACE_LIMIT
  GTEST_SKIP() << "an address-space limit cannot be set under a sanitizer";
#endif
  const std::string bomb =
      std::string(QUENDREL_TEST_DATA_DIR) + "/images/regressions/gif_screen_16384x16384.gif";
  // An address-space limit below the GIF's 1 GB screen: the budget lets it through, the
  // allocation fails.
  const ProcessResult ran =
      shell("ulimit -v 600000 && " + quote(QUENDREL_CLI_PATH) + " make out.pdb " + quote(bomb));
  EXPECT_EQ(ran.status, 7);
  EXPECT_EQ(ran.err, "quendrel-cli: " + bomb + ": out of memory\n");
  EXPECT_FALSE(fs::exists(path("out.pdb")));
}

// Small points of the command line: a short option's value attached, the option a command does
// not take named, an option where a command should be.
TEST_F(CliTest, ShortOptionsAndWhatIsNamed) {
  const std::string a = makeImage("a.png", "200x200", "gradient:white-black");
  ASSERT_EQ(cli({"make", "db.pdb", a, a, "-j2"}).status, 0);
  const ProcessResult attached = cli({"add", "db.pdb", a, "-onew.pdb", "-j", "2"});
  ASSERT_EQ(attached.status, 0) << attached.err;
  EXPECT_EQ(fs::file_size(path("new.pdb")), databaseSize(3));
  const ProcessResult crop = cli({"crop", a, "x.png", "-j2"});
  EXPECT_EQ(crop.status, 2);
  EXPECT_EQ(crop.err, "quendrel-cli: crop does not take the option -j (see quendrel-cli --help)\n");
  const ProcessResult option = cli({"-x"});
  EXPECT_EQ(option.status, 2);
  EXPECT_EQ(option.err, "quendrel-cli: unknown option -x (see quendrel-cli --help)\n");
}

// A full database is refused before any image is read: the images here do not exist, and the
// answer is the full database, not the missing file.
struct FullDatabaseCase {
  const char* name;
  unsigned photos;  // numbered from 2000, each only a thumbnail record
  int images;
};
void PrintTo(const FullDatabaseCase& c, std::ostream* os) {
  *os << c.name;
}

class CliFullDatabase : public CliTest, public testing::WithParamInterface<FullDatabaseCase> {};

TEST_P(CliFullDatabase, IsRefusedBeforeAnyImageIsRead) {
  const std::string a = makeImage("a.png", "200x200", "gradient:white-black");
  ASSERT_EQ(cli({"make", "one.pdb", a}).status, 0);
  const std::string saved = readFile(path("one.pdb"));
  // Photos whose pictures are missing still count; their short records keep the file small.
  std::vector<std::pair<unsigned, std::string>> records;
  for (unsigned i = 0; i < GetParam().photos; ++i) {
    records.emplace_back(2000 + i, std::string(16, '\0'));
  }
  std::ofstream(path("db.pdb"), std::ios::binary) << databaseWith(saved, records);
  const std::string before = readFile(path("db.pdb"));
  std::vector<std::string> args = {"add", "db.pdb"};
  for (int i = 0; i < GetParam().images; ++i) {
    args.push_back("missing" + std::to_string(i) + ".png");
  }
  const ProcessResult run = cli(args);
  EXPECT_EQ(run.status, 5);
  EXPECT_EQ(run.err, "quendrel-cli: The database is full (2000 photos).\n");
  EXPECT_EQ(readFile(path("db.pdb")), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, CliFullDatabase,
                         testing::Values(FullDatabaseCase{"Full", 2000, 1},
                                         FullDatabaseCase{"RoomForOneOfTwo", 1999, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Names in --json output: the database's name (list) and the image's file name (frame) are
// quoted the same way, valid UTF-8 as it is and any other byte as \u00XX.
struct JsonNameCase {
  const char* name;
  std::string text;  // the name's bytes
  std::string json;  // as the output quotes it
};
void PrintTo(const JsonNameCase& c, std::ostream* os) {
  *os << c.name;
}

class CliJsonName : public CliTest, public testing::WithParamInterface<JsonNameCase> {};

TEST_P(CliJsonName, OfTheDatabaseInList) {
  const std::string a = makeImage("a.png", "200x200", "gradient:white-black");
  ASSERT_EQ(cli({"make", "db.pdb", a}).status, 0);
  std::string file = readFile(path("db.pdb"));
  std::string name = GetParam().text;
  name.resize(32, '\0');
  file.replace(0, 32, name);
  std::ofstream(path("db.pdb"), std::ios::binary) << file;
  const ProcessResult run = cli({"list", "db.pdb", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, run.out.find(',')), "{\"name\": " + GetParam().json) << run.out;
}

TEST_P(CliJsonName, OfTheImageInFrame) {
  const std::string image = GetParam().text + ".png";
  makeImage(image, "200x200", "gradient:white-black");
  const ProcessResult run = cli({"frame", image, "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string quoted = GetParam().json;
  const std::string withExtension = quoted.substr(0, quoted.size() - 1) + ".png\"";
  EXPECT_EQ(run.out.substr(0, run.out.find(", \"width\"")), "[\n {\"file\": " + withExtension)
      << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Names, CliJsonName,
    testing::Values(JsonNameCase{"Ascii", "Photos 1", "\"Photos 1\""},
                    JsonNameCase{"QuoteAndBackslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
                    JsonNameCase{"ControlCharacters", "tab\there\x7f", "\"tab\\u0009here\\u007f\""},
                    JsonNameCase{"Utf8", "caf\xC3\xA9 \xE2\x82\xAC",
                                 "\"caf\xC3\xA9 \xE2\x82\xAC\""},
                    JsonNameCase{"InvalidByte", "caf\xE9", "\"caf\\u00e9\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
