// The window program asked for its usage or version on a terminal: it answers there and ends,
// with no window and no display needed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct Answer {
  int status = -1;
  std::string out;
};

// Runs the program without any display: had it tried to open a window, it would have failed.
Answer runWithoutDisplay(const std::string& argument) {
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" +
                              std::string(QUENDREL_APP_PATH) + "' " + argument + " 2>&1";
  Answer answer;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return answer;
  }
  char buffer[512];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    answer.out.append(buffer, got);
  }
  const int raw = pclose(pipe);
  answer.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000;
  return answer;
}

struct AnswerCase {
  const char* argument;
  const char* expected;  // the start of what it prints
};
void PrintTo(const AnswerCase& c, std::ostream* os) {
  *os << c.argument;
}

class TerminalAnswer : public testing::TestWithParam<AnswerCase> {};

TEST_P(TerminalAnswer, ComesWithoutAWindow) {
  const Answer answer = runWithoutDisplay(GetParam().argument);
  EXPECT_EQ(answer.status, 0) << answer.out;
  EXPECT_EQ(answer.out.rfind(GetParam().expected, 0), 0u) << answer.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, TerminalAnswer,
                         testing::Values(AnswerCase{"--help",
                                                    "Usage: quendrel [DB.pdb] [IMAGE...]\n"},
                                         AnswerCase{"-h", "Usage: quendrel "},
                                         AnswerCase{"--version", "quendrel 1.0.0.1\n"},
                                         AnswerCase{"-V", "quendrel 1.0.0.1\n"}),
                         [](const testing::TestParamInfo<AnswerCase>& info) {
                           std::string name;
                           for (const char* c = info.param.argument; *c != '\0'; ++c) {
                             if (*c != '-') {
                               name += *c;
                             }
                           }
                           return name;
                         });

// An option the program does not know is a wrong command line, not a file to open: it is refused
// on the terminal, without a window, whatever else is on the line.
struct RefusedCase {
  const char* name;
  const char* arguments;
  const char* expected;  // what it prints
};
void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name;
}

class UnknownOption : public testing::TestWithParam<RefusedCase> {};

TEST_P(UnknownOption, IsRefusedWithoutAWindow) {
  const Answer answer = runWithoutDisplay(GetParam().arguments);
  EXPECT_EQ(answer.status, 2) << answer.out;
  EXPECT_EQ(answer.out, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnknownOption,
    testing::Values(
        RefusedCase{"Long", "--bogus", "quendrel: unknown option --bogus (see quendrel --help)\n"},
        RefusedCase{"Short", "-x", "quendrel: unknown option -x (see quendrel --help)\n"},
        RefusedCase{"AfterAFile", "a.pdb --fast b.jpg",
                    "quendrel: unknown option --fast (see quendrel --help)\n"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// Without a display, anything else does try to open the window, and fails: the answers above
// are not the program's usual way out. "-" alone is such a name, not an option.
TEST(TerminalAnswer, DashAloneIsNoOption) {
  const Answer answer = runWithoutDisplay("-");
  EXPECT_NE(answer.status, 0) << answer.out;
  EXPECT_EQ(answer.out.find("unknown option"), std::string::npos) << answer.out;
}

TEST(TerminalAnswer, ANameOfAFileStillOpensTheWindow) {
  const Answer answer = runWithoutDisplay("no-such-file.pdb");
  EXPECT_NE(answer.status, 0) << answer.out;
}

}  // namespace
