// The command line's options, parsed without starting the tool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/commands.h"

namespace {

// Feeds argument lists straight to parseOptions and checks what comes back, with one table of
// cases for lists that are accepted and another for those refused. An accepted case compares the
// operands and the values in the returned CliOptions; a refused one expects a CliError with the
// usage status and a telling piece of its message. A separate test covers the flags, and whether
// zoom and pan were given at all.
struct Accepted {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> operands;
  int zoom;
  int panX;
  int panY;
  int jobs;
  std::string output;
};

class AcceptedOptions : public testing::TestWithParam<Accepted> {};

TEST_P(AcceptedOptions, GiveTheirValuesAndKeepTheOperandsInOrder) {
  const Accepted& c = GetParam();
  const CliOptions options = parseOptions(c.args);
  EXPECT_EQ(options.operands, c.operands);
  EXPECT_EQ(options.zoom, c.zoom);
  EXPECT_EQ(options.panX, c.panX);
  EXPECT_EQ(options.panY, c.panY);
  EXPECT_EQ(options.jobs, c.jobs);
  EXPECT_EQ(options.output, c.output);
}

// The values after the operands are zoom, panX, panY, jobs and output, in the order of the
// struct's fields. Defaults shows what an absent option leaves: zoom 0, pan 50,50, jobs 0 and no
// output name. In SeparateValues, "0,100" is taken by --pan as panX 0 and panY 100, so a.jpg after
// it is still an operand.
INSTANTIATE_TEST_SUITE_P(
    Cases, AcceptedOptions,
    testing::Values(
        Accepted{"Defaults", {"db.pdb", "a.jpg"}, {"db.pdb", "a.jpg"}, 0, 50, 50, 0, ""},
        Accepted{"SeparateValues",
                 {"--zoom", "30", "db.pdb", "--pan", "0,100", "a.jpg", "-j", "3"},
                 {"db.pdb", "a.jpg"},
                 30,
                 0,
                 100,
                 3,
                 ""},
        Accepted{"AttachedValues",
                 {"--zoom=100", "--pan=25,75", "--jobs=256", "--output=out.pdb", "db.pdb"},
                 {"db.pdb"},
                 100,
                 25,
                 75,
                 256,
                 "out.pdb"},
        Accepted{"DashAloneIsAnOperand",
                 {"crop", "a.png", "-"},
                 {"crop", "a.png", "-"},
                 0,
                 50,
                 50,
                 0,
                 ""},
        Accepted{"DoubleDashEndsTheOptions",
                 {"-o", "x.pdb", "--", "--zoom", "-j"},
                 {"--zoom", "-j"},
                 0,
                 50,
                 50,
                 0,
                 "x.pdb"},
        Accepted{"TheLastOfTwoWins", {"--zoom", "10", "--zoom", "20"}, {}, 20, 50, 50, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Options, FlagsAndWhetherZoomAndPanWereGiven) {
  const CliOptions plain = parseOptions({"a"});
  EXPECT_FALSE(plain.zoomGiven || plain.panGiven || plain.json || plain.dither || plain.help);
  // Zoom 0 and pan 50,50 equal the defaults, so only zoomGiven and panGiven can tell this call
  // from one without the options.
  const CliOptions all = parseOptions({"--json", "--dither", "-h", "--zoom=0", "--pan=50,50"});
  EXPECT_TRUE(all.json);
  EXPECT_TRUE(all.dither);
  EXPECT_TRUE(all.help);
  EXPECT_TRUE(all.zoomGiven);
  EXPECT_TRUE(all.panGiven);
}

struct Refused {
  const char* name;
  std::vector<std::string> args;
  std::string reason;  // a part of the message
};

class RefusedOptions : public testing::TestWithParam<Refused> {};

TEST_P(RefusedOptions, AreAUsageErrorNamingTheFault) {
  const Refused& c = GetParam();
  try {
    parseOptions(c.args);
    // Reached only when nothing was thrown. FAIL records the failure and returns; it throws
    // nothing that the handler below could catch.
    FAIL() << "accepted";
  } catch (const CliError& error) {
    EXPECT_EQ(error.status(), kExitUsage);
    // Searches for a part of the message, so the wording around it can change without breaking the
    // case.
    EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
  }
}

// The numbers lie just outside the limits: 101 for zoom and pan, 0 and 257 for jobs, while the
// accepted cases use 100 and 256. In NegativeZoom, "-1" must be read as the value of --zoom and
// refused as such, not reported as an unknown option.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedOptions,
    testing::Values(
        Refused{"UnknownOption", {"a", "--zom", "3"}, "unknown option --zom"},
        Refused{"MissingValue", {"a", "--zoom"}, "--zoom needs a value"},
        Refused{"ZoomAbove100", {"--zoom=101"}, "not '101'"},
        Refused{"NegativeZoom", {"--zoom", "-1"}, "not '-1'"},
        Refused{"ZoomWithText", {"--zoom", "30x"}, "not '30x'"},
        Refused{"EmptyZoom", {"--zoom="}, "not ''"},
        Refused{"PanWithoutComma", {"--pan", "50"}, "--pan takes X,Y"},
        Refused{
            "PanOfThree",
            {"--pan", "1,2,3"},
            "--pan takes X,Y: two positions and one comma between them (as 50,50), not '1,2,3'"},
        Refused{"PanAbove100", {"--pan", "0,101"}, "not '101'"},
        Refused{"NoJobs", {"--jobs", "0"}, "from 1 to 256"},
        Refused{"TooManyJobs", {"-j", "257"}, "not '257'"},
        Refused{"FlagWithValue", {"--json=yes"}, "--json takes no value"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
