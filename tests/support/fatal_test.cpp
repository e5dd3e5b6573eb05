// The status a failure reports for the system error behind it.
#include "support/fatal.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(SystemErrorStatus, IsErrnoOr100) {
  errno = EIO;
  EXPECT_EQ(systemErrorStatus(), EIO);
  errno = 0;
  EXPECT_EQ(systemErrorStatus(), 100);
}

}  // namespace
