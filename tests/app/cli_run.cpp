// quendrel-cli started from the window tests, in a file of its own: the process helpers include
// the Windows headers, whose macros the dialog layer's names must not meet.
#include "tests/app/test_support.h"
#include "tests/common/run_process.h"

namespace testing_support {

int runCli(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
           std::string& errors) {
  const ProcessRun run = runProcess(QUENDREL_CLI_PATH, arguments, folder);
  errors = run.err;
  return run.status;
}

}  // namespace testing_support
