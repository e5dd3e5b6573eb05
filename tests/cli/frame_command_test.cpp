// --frame on make, add and crop, and the frame command, run as a user runs quendrel-cli, on
// snapshot-like photos made from dlib's example faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "cli/commands.h"
#include "editing/face_framing.h"
#include "tests/common/run_process.h"
#include "tests/common/temp_dir.h"
#include "tests/faces/face_snapshots.h"

namespace {

using test_files::readFile;

// A database's bytes without the creation and modification dates, which differ between runs.
// The records of a database by type and id, each with its bytes. Records are added at
// pseudo-random places, so two databases with the same photos differ in record order, never in
// what each record holds.
std::map<std::pair<std::string, int>, std::string> recordsOf(const std::string& database) {
  std::map<std::pair<std::string, int>, std::string> records;
  // Bytes are read as unsigned, or a byte of 0x80 and above could turn negative and spoil the sums
  // below. Access through at() throws on a database cut short, so a damaged file fails the test
  // instead of being read past its end.
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(database.at(at)); };
  // Numbers in the database are big-endian: the bytes 0x01 0x02 give 258 records.
  const std::size_t count = byte(76) << 8 | byte(77);
  std::vector<std::tuple<std::size_t, std::string, int>> entries;  // offset, type, id
  for (std::size_t i = 0; i < count; ++i) {
    // The record list starts after 78 bytes of header, with 10 bytes an entry: four of type, two
    // of id and four of offset. Entry 2 thus starts at 98.
    const std::size_t at = 78 + i * 10;
    // The top byte is widened before its shift; as an int, a value of 0x80 or more shifted by 24
    // would reach the sign bit.
    const std::size_t offset = static_cast<std::size_t>(byte(at + 6)) << 24 | byte(at + 7) << 16 |
                               byte(at + 8) << 8 | byte(at + 9);
    entries.emplace_back(offset, database.substr(at, 4), byte(at + 4) << 8 | byte(at + 5));
  }
  // Entries carry an offset but no length. Tuples compare by their first member first, so sorting
  // puts the records in file order and lets each one end where the next begins.
  std::sort(entries.begin(), entries.end());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& [offset, type, id] = entries[i];
    // The last record has no successor and runs to the end of the file. With offsets 100 and 160
    // in a file of 200 bytes, the records hold 60 and 40 bytes.
    const std::size_t end = i + 1 < entries.size() ? std::get<0>(entries[i + 1]) : database.size();
    records[{type, id}] = database.substr(offset, end - offset);
  }
  return records;
}

// One entry of frame --json.
struct FrameEntry {
  std::string file;
  BitmapSize size;
  // When false, the face was null in the JSON and the box below carries no meaning.
  bool hasFace = false;
  FaceBox face;
  Framing framing;
};

// Collects each match in the output and passes over text that does not match, so a changed format
// yields fewer entries, not an error. Callers therefore check the number of entries before they
// index.
std::vector<FrameEntry> parseFrameJson(const std::string& json) {
  // Group 4 is the whole face value, either null or the object; groups 5 to 8 are the numbers
  // inside it, and 9 to 11 are zoom and pan. Adding a group shifts the indices used below.
  static const std::regex entry(
      R"re(\{"file": "([^"]*)", "width": (\d+), "height": (\d+), "face": (null|\{"x": (\d+), "y": (\d+), "width": (\d+), "height": (\d+)\}), "zoom": (\d+), "pan": \[(\d+), (\d+)\]\})re");
  std::vector<FrameEntry> entries;
  for (auto it = std::sregex_iterator(json.begin(), json.end(), entry);
       it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    FrameEntry e;
    e.file = m[1];
    e.size = {std::stoi(m[2]), std::stoi(m[3])};
    e.hasFace = m[4] != "null";
    // For a null face the groups 5 to 8 are empty, and std::stoi would throw on them.
    if (e.hasFace) {
      e.face = {std::stoi(m[5]), std::stoi(m[6]), std::stoi(m[7]), std::stoi(m[8])};
    }
    e.framing = {std::stoi(m[9]), std::stoi(m[10]), std::stoi(m[11])};
    entries.push_back(e);
  }
  return entries;
}

class FrameCommandTest : public testing::Test {
 protected:
  ProcessRun cli(const std::vector<std::string>& args) {
    return runProcess(QUENDREL_CLI_PATH, args, dir_.path());
  }
  // A snapshot turned by EXIF (the face is found upright) and a room without anybody.
  void SetUp() override {
    // The box returned for the snapshot is kept as the truth that the detected face is measured
    // against.
    face_ = makeSnapshot({"turned", "2008_001322.jpg", 344, 155, 900, 1200, 0.25, 0.6, 0.4, 6},
                         dir_.file("face.jpg"));
    makeEmptyPicture({"room", "frame_000150.jpg", 1200, 900}, dir_.file("room.jpg"));
  }
  // GoogleTest builds a new fixture for each test, so files written by one test are not seen by
  // another.
  TempDir dir_;
  FaceBox face_;
};

TEST_F(FrameCommandTest, JsonTellsTheFaceAndTheFraming) {
  const ProcessRun run = cli({"frame", dir_.file("face.jpg"), dir_.file("room.jpg"), "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<FrameEntry> entries = parseFrameJson(run.out);
  ASSERT_EQ(entries.size(), 2u) << run.out;

  const FrameEntry& face = entries[0];
  EXPECT_EQ(face.file, dir_.file("face.jpg"));
  EXPECT_EQ(face.size, (BitmapSize{900, 1200}));  // upright, though stored turned
  ASSERT_TRUE(face.hasFace);
  // The detector need not hit the exact box: the centres may differ by a quarter of the face's
  // size, 50 pixels for a face 200 wide.
  EXPECT_NEAR(face.face.x + face.face.width / 2.0, face_.x + face_.width / 2.0, face_.width / 4.0);
  EXPECT_NEAR(face.face.y + face.face.height / 2.0, face_.y + face_.height / 2.0,
              face_.height / 4.0);
  // The expected framing is worked out from the reported face, not from face_, so the tolerance
  // above does not blur this comparison.
  EXPECT_EQ(face.framing, frameFace(face.size, face.face));

  const FrameEntry& room = entries[1];
  EXPECT_EQ(room.size, (BitmapSize{1200, 900}));
  EXPECT_FALSE(room.hasFace);
  EXPECT_EQ(room.framing, (Framing{0, 50, 50}));
}

TEST_F(FrameCommandTest, PlainOutputHasALinePerImage) {
  const ProcessRun run = cli({"frame", dir_.file("room.jpg"), dir_.file("face.jpg")});
  ASSERT_EQ(run.status, 0) << run.err;
  // The room is named first here and must be printed first. A dot does not match a newline, so
  // each image has to fill exactly one line.
  EXPECT_TRUE(std::regex_search(run.out, std::regex("^.*room\\.jpg: 1200 x 900, no face: zoom 0, "
                                                    "pan 50,50\n.*face\\.jpg: 900 x 1200, face at "
                                                    "\\d+,\\d+, \\d+ x \\d+: zoom \\d+, pan "
                                                    "\\d+,\\d+\n$")))
      << run.out;
}

// make --frame face writes exactly what --zoom and --pan write with the numbers frame gives, and
// the same whatever the number of jobs; a photo without a face starts at the centre, and the tool
// says so.
TEST_F(FrameCommandTest, MakeWritesWhatZoomAndPanWrite) {
  const ProcessRun frame = cli({"frame", dir_.file("face.jpg"), "--json"});
  const std::vector<FrameEntry> entries = parseFrameJson(frame.out);
  ASSERT_EQ(entries.size(), 1u) << frame.out << frame.err;
  const Framing& f = entries[0].framing;

  ASSERT_EQ(cli({"make", dir_.file("framed.pdb"), dir_.file("face.jpg"), "--frame", "face"}).status,
            0);
  ASSERT_EQ(
      cli({"make", dir_.file("given.pdb"), dir_.file("face.jpg"), "--zoom", std::to_string(f.zoom),
           "--pan", std::to_string(f.panX) + "," + std::to_string(f.panY)})
          .status,
      0);
  // Comparing maps also catches a record that is missing, added or filed under another type or id.
  EXPECT_EQ(recordsOf(readFile(dir_.file("framed.pdb"))),
            recordsOf(readFile(dir_.file("given.pdb"))));

  const std::vector<std::string> images = {dir_.file("face.jpg"), dir_.file("room.jpg"),
                                           dir_.file("face.jpg")};
  std::vector<std::string> make = {"make", dir_.file("one.pdb")};
  make.insert(make.end(), images.begin(), images.end());
  // The job count has to stay the last argument, because the second run replaces it through
  // make.back(), as it replaces the output path through make[1].
  make.insert(make.end(), {"--frame", "face", "--jobs", "1"});
  const ProcessRun one = cli(make);
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_NE(one.err.find("room.jpg: no face found; it starts at the centre"), std::string::npos)
      << one.err;
  EXPECT_NE(one.err.find("no face found in 1 of 3 images"), std::string::npos) << one.err;
  make[1] = dir_.file("three.pdb");
  make.back() = "3";
  ASSERT_EQ(cli(make).status, 0);
  EXPECT_EQ(recordsOf(readFile(dir_.file("one.pdb"))), recordsOf(readFile(dir_.file("three.pdb"))));
}

// The starts without a face: --frame centre is the tool's default, --frame top-left the window's.
TEST_F(FrameCommandTest, CentreAndTopLeftStarts) {
  const std::string image = dir_.file("face.jpg");
  // Each pair holds a value of --frame and the options that must give the same picture; centre is
  // compared with a crop that has no framing options at all.
  for (const auto& [frame, given] :
       {std::pair<std::string, std::vector<std::string>>{"centre", {}},
        std::pair<std::string, std::vector<std::string>>{"top-left", {"--pan", "0,0"}}}) {
    std::vector<std::string> withGiven = {"crop", image, dir_.file("given.png")};
    withGiven.insert(withGiven.end(), given.begin(), given.end());
    // Both rounds write the same two files, so each run must succeed before the comparison, or a
    // picture left from the first round could be compared.
    ASSERT_EQ(cli(withGiven).status, 0);
    ASSERT_EQ(cli({"crop", image, dir_.file("framed.png"), "--frame=" + frame}).status, 0);
    EXPECT_EQ(readFile(dir_.file("framed.png")), readFile(dir_.file("given.png"))) << frame;
  }
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
// The message need only be a part of the error output.
struct FrameErrorCase {
  const char* name;
  std::vector<std::string> args;
  const char* message;
};

void PrintTo(const FrameErrorCase& c, std::ostream* os) {
  *os << c.name;
}

class FrameErrorTest : public testing::TestWithParam<FrameErrorCase> {};

// None of the input files named in the cases is created, so the usage status has to come from the
// arguments themselves and not from a failed read.
TEST_P(FrameErrorTest, RefusedAsAUsageError) {
  const TempDir dir;
  const ProcessRun run = runProcess(QUENDREL_CLI_PATH, GetParam().args, dir.path());
  EXPECT_EQ(run.status, kExitUsage);
  EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.pdb"));
}

INSTANTIATE_TEST_SUITE_P(
    Options, FrameErrorTest,
    testing::Values(
        FrameErrorCase{"WithZoom",
                       {"make", "out.pdb", "x.jpg", "--frame", "face", "--zoom", "10"},
                       "--frame places the photo itself: give it without --zoom and --pan"},
        FrameErrorCase{"WithPan",
                       {"crop", "x.jpg", "out.png", "--pan=1,2", "--frame=centre"},
                       "give it without --zoom and --pan"},
        FrameErrorCase{"UnknownStart",
                       {"make", "out.pdb", "x.jpg", "--frame", "center"},
                       "--frame takes face, centre or top-left, not 'center'"},
        FrameErrorCase{
            "MissingStart", {"add", "db.pdb", "x.jpg", "--frame"}, "--frame needs a value"},
        FrameErrorCase{"NotOnList",
                       {"list", "db.pdb", "--frame", "face"},
                       "list does not take the option --frame"},
        FrameErrorCase{
            "FrameWithoutImages", {"frame", "--json"}, "wrong number of arguments for frame"},
        FrameErrorCase{"FrameWithZoom",
                       {"frame", "x.jpg", "--zoom", "3"},
                       "frame does not take the option --zoom"}),
    [](const testing::TestParamInfo<FrameErrorCase>& info) { return info.param.name; });

// One missing image fails the whole run, and even the readable image named before it leaves
// nothing on the standard output.
TEST_F(FrameCommandTest, UnreadableImage) {
  const ProcessRun run = cli({"frame", dir_.file("face.jpg"), dir_.file("missing.jpg")});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_NE(run.err.find("missing.jpg: cannot read"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

}  // namespace
