// Store paths stay inside the data folder; names that become folders are one plain part.
#include <gtest/gtest.h>

#include "repos/trepos.h"

// Feeds literal paths and names to TREPOS_PathInsideData and TREPOS_PlainName, comparing each
// result with 1 or 0.
TEST(ReposPaths, InsideTheDataFolderOnly) {
  const struct {
    const char* path;
    // Judged after resolving "..": ../data/a/../b stays below the folder, ../data/../cfg/x leaves
    // it, and ../data alone is refused.
    int inside;
  } cases[] = {
      {"..\\data\\ORA1\\SESSIONS", 1}, {"../data/QORT.E1/H1", 1}, {"../data/a/../b", 1},
      {"../data", 0},                   {"../data/", 0},           {"/etc/passwd", 0},
      {"\\tmp\\x", 0},                  {"../data/../cfg/x", 0},   {"..\\data\\..\\..\\x", 0},
      {"data/x", 0},                    {"", 0},                   {"../data/a\nb", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(TREPOS_PathInsideData(c.path), c.inside) << c.path;
  for (const char* bad : {"", ".", "..", "a/b", "a\\b"}) EXPECT_EQ(TREPOS_PlainName(bad), 0) << bad;
  // Dots within a name are accepted, unlike a bare "." or "..".
  EXPECT_EQ(TREPOS_PlainName("QORT.ORA1"), 1);
}
