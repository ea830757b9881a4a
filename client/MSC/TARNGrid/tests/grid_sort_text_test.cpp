// Sort-key texts read as far as they follow the format, and written back.
#include <gtest/gtest.h>

#include "grid_sort_text.h"

namespace {

TEST(GridSortText, ReadAsFarAsWellFormed) {
  const std::string long8 = "8,0,0,1,1,2,0,3,1,4,0,5,1,6,0,7,1";
  const struct {
    std::string text;
    std::vector<GridSortKey> keys;
    bool faulty;
  } cases[] = {
      {"", {}, false},
      {"1,1,0", {{1, 0}}, false},
      {"2,3,1,0,0", {{3, 1}, {0, 0}}, false},
      {" 2, 3,1 ,0,0", {{3, 1}, {0, 0}}, false},      // as atol reads them
      {long8, {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 1}}, false},  // a count of 8: six keys
      {"3,1,0", {{1, 0}}, true},                       // a count without its pairs
      {"2,4", {}, true},
      {"2,4,1,x,0", {{4, 1}}, true},
      {"x,1,0", {}, true},
      {"1,1,0,7,7", {{1, 0}}, true},                   // more than the count
      {"1,2,1" + std::string(130, ' '), {{2, 1}}, true},  // longer than 127 characters
  };
  for (const auto& c : cases) {
    bool faulty = !c.faulty;
    EXPECT_EQ(ReadGridSort(c.text, &faulty), c.keys) << c.text;
    EXPECT_EQ(faulty, c.faulty) << c.text;
  }
  EXPECT_EQ(WriteGridSort({}), "");
  EXPECT_EQ(WriteGridSort({{2, 1}, {0, 0}}), "2,2,1,0,0");
}

}  // namespace
