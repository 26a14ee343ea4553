// The exit rule: a run's value as the process exit status.
#include "cli/run.h"

#include <gtest/gtest.h>

namespace {

TEST(ExitStatusFor, PassesWhatFitsAndMapsTheRestToMinusOne) {
  struct Case {
    int64_t value;
    int status;
  } cases[] = {
      {0, 0},
      {4096, 4096},
      {-1, -1},
      {-12, -12},
      {2147483646, 2147483646},
      {2147483647, -1},
      {INT64_MAX, -1},
      {-2147483648LL, INT32_MIN},
      {-2147483649LL, -1},
      {INT64_MIN, -1},
      {0x100000005LL, -1},  // its low half would pass for 5
      {1, 1},
      {2147483648LL, -1},   // its low half is negative
      {4294967295LL, -1},   // its low half is -1
      {0x100000000LL, -1},  // its low half is 0: success
      {-2147483647LL, -2147483647},
      {-4294967291LL, -1},  // its low half would pass for 5
  };
  for (const Case& c : cases) EXPECT_EQ(ExitStatusFor(c.value), c.status) << c.value;
}

}  // namespace
