/*
 * Checks splitting and joining of paths, the creation of folders and the listing of their entries
 * by pattern. The path tests work on text alone, while the folder tests share a fixture that makes
 * a fresh temporary folder and resets the status stack, because failures are checked both by
 * return value and by what they leave on that stack. Listings are turned into plain names, so that
 * content, order and kind are compared in one step.
 */
#include "tsl/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tsl/locks.h"
#include "tsl/status.h"
#include "tsl/tstring.h"

namespace fs = std::filesystem;

namespace {

// The name ends at its last dot, so "x.tar.gz" gives ".gz" and ".hidden" is all extension with an
// empty name. A dot in a folder, as in "/a.b/c", does not count.
TEST(SplitPath, Parts) {
  const std::string longName(300, 'n');
  struct Case {
    std::string path;
    const char *folder, *name, *ext;
  } cases[] = {
      {"/a/b/file.txt", "/a/b/", "file", ".txt"},
      {"file", "", "file", ""},
      {"/a.b/c", "/a.b/", "c", ""},
      {"/a/b/", "/a/b/", "", ""},
      {"dir/.hidden", "dir/", "", ".hidden"},
      {"x.tar.gz", "", "x.tar", ".gz"},
      {"a\\b.c", "", "a\\b", ".c"},  // a backslash is part of the name
      {"/d/" + longName, "/d/", nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The drive starts as "x" to show that the call really empties it.
    char drive[TSL_MAX_DRIVE] = "x", folder[TSL_MAX_DIR], name[TSL_MAX_FNAME], ext[TSL_MAX_EXT];
    ASSERT_EQ(TSL_SplitPath(c.path.c_str(), drive, folder, name, ext), 0);
    EXPECT_STREQ(drive, "");
    EXPECT_STREQ(folder, c.folder);
    // A null name in the table stands for the 300-character one, which must be cut to leave room
    // for the terminator.
    EXPECT_EQ(std::string(name), c.name ? c.name : longName.substr(0, TSL_MAX_FNAME - 1));
    EXPECT_STREQ(ext, c.ext);
  }
}

// The negative result is the position of the bad argument; an empty path counts as a bad first
// argument.
TEST(SplitPath, BadArgumentsAreNumbered) {
  char d[TSL_MAX_DRIVE], f[TSL_MAX_DIR], n[TSL_MAX_FNAME], e[TSL_MAX_EXT];
  EXPECT_EQ(TSL_SplitPath(nullptr, d, f, n, e), -1);
  EXPECT_EQ(TSL_SplitPath("", d, f, n, e), -1);
  EXPECT_EQ(TSL_SplitPath("/a", nullptr, f, n, e), -2);
  EXPECT_EQ(TSL_SplitPath("/a", d, nullptr, n, e), -3);
  EXPECT_EQ(TSL_SplitPath("/a", d, f, nullptr, e), -4);
  EXPECT_EQ(TSL_SplitPath("/a", d, f, n, nullptr), -5);
}

TEST(Paths, DirectoryJoinAndChop) {
  char out[256];
  ASSERT_EQ(TSL_GetDirectoryFromPath("/opt/vzk/cfg/vzkscom.cfg", out, sizeof out), 0);
  EXPECT_STREQ(out, "/opt/vzk/cfg/");
  ASSERT_EQ(TSL_GetDirectoryFromPath("vzkscom.cfg", out, sizeof out), 0);
  EXPECT_STREQ(out, "");
  // A size of 255 is refused although "/a/" would fit easily: the check looks at the buffer size,
  // not at the length of the result.
  EXPECT_EQ(TSL_GetDirectoryFromPath("/a/b", out, 255), -1);
  EXPECT_EQ(TSL_GetDirectoryFromPath(nullptr, out, sizeof out), -1);

  tsl::TStringPtr s(TString_create());
  ASSERT_EQ(TSL_MakePathUsingExistingPath("/opt/vzk/bin/vzkqornt", "errors.txt", s.get()), 0);
  EXPECT_STREQ(s->data, "/opt/vzk/bin/errors.txt");
  // The same string is used again without clearing, so the call must replace its contents and not
  // append to them.
  ASSERT_EQ(TSL_MakePathUsingExistingPath("vzkqornt", "errors.txt", s.get()), 0);
  EXPECT_STREQ(s->data, "errors.txt");
  EXPECT_EQ(TSL_MakePathUsingExistingPath("/a/", nullptr, s.get()), -1);

  // Only one delimiter is removed, so "a//" becomes "a/", and a lone "/" stays because it names
  // the root.
  struct Case {
    const char *in, *out;
  } chops[] = {{"/a/b/", "/a/b"}, {"/a/b", "/a/b"}, {"a//", "a/"}, {"/", "/"}, {"", ""}};
  for (const Case& c : chops) {
    // The call edits its argument in place, so it gets a writable copy and not the literal.
    std::string buf = c.in;
    EXPECT_STREQ(TSL_ChopTrailingPathDelimiter(buf.data()), c.out) << c.in;
  }
  EXPECT_EQ(TSL_ChopTrailingPathDelimiter(nullptr), nullptr);
}

class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_InitLocks();
    TSL_ResetStatus(1);
    // mkdtemp writes the final name into this array, so it cannot be a pointer to a literal.
    char tmpl[] = "/tmp/tsl_paths_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Touch(const std::string& name) { std::ofstream(dir_ / name) << "x"; }

  fs::path dir_;
};

TEST_F(FolderTest, MakeDirectory) {
  const fs::path made = dir_ / "made";
  EXPECT_EQ(TSL_MakeDirectory(made.c_str()), 0);
  EXPECT_TRUE(fs::is_directory(made));
  EXPECT_EQ(TSL_MakeDirectory((made.string() + "/").c_str()), 0);  // exists: success
  EXPECT_EQ(TSL_GetStatusCount(), 0);

  // Only the last level is created; a missing parent is an error, reported with the system's
  // message.
  const fs::path deep = dir_ / "no" / "such";
  EXPECT_EQ(TSL_MakeDirectory(deep.c_str()), -1);
  TSL_STATUS s{};
  TSL_GetLastStatus(&s);
  EXPECT_EQ(s.location, 1240100);
  EXPECT_EQ(s.rc, 0);
  EXPECT_EQ(std::string(s.text),
            "Unable to create directory " + deep.string() + "; msg=No such file or directory");

  Touch("plain");
  EXPECT_EQ(TSL_MakeDirectory((dir_ / "plain").c_str()), -1);  // a file is not a folder
  EXPECT_EQ(TSL_MakeDirectory((dir_ / std::string(260, 'l')).c_str()), -1);
  // One entry for each failure so far: the missing parent, the file in the way and the
  // 260-character name.
  EXPECT_EQ(TSL_GetStatusCount(), 3);
  EXPECT_EQ(TSL_MakeDirectory(nullptr), 0);
  EXPECT_EQ(TSL_MakeDirectory(""), 0);
}

// Marks folders with a trailing / and keeps the order of the entries, so the comparison also
// checks sorting.
std::vector<std::string> Listing(const TSL_DIRSTRUCT* t) {
  std::vector<std::string> out;
  for (long i = 0; i < t->count; ++i) {
    const TSL_DIRENTRY& e = t->entries[static_cast<size_t>(i)];
    out.push_back(e.name + (e.kind == TSL_DIR_KIND_FOLDER ? "/" : ""));
  }
  return out;
}

TEST_F(FolderTest, EnumDirectoryFiles) {
  Touch("b.dat");
  Touch("a.txt");
  Touch(".hidden");
  fs::create_directory(dir_ / "sub");
  // A link to a folder is listed as a folder, so mode 2, which gives files only, leaves it out.
  fs::create_directory_symlink(dir_ / "sub", dir_ / "link");
  using V = std::vector<std::string>;
  struct Case {
    const char* pattern;
    long mode;
    V names;
  } cases[] = {
      {"*", 2, {".hidden", "a.txt", "b.dat"}},
      {"*.*", 0, {".hidden", "a.txt", "b.dat", "link/", "sub/"}},
      {"*", 1, {".hidden", "a.txt", "b.dat", "link/", "sub/"}},
      {"*.txt", 0, {"a.txt"}},
      {"[ab].*", 2, {"a.txt", "b.dat"}},
      {"s?b", 0, {"sub/"}},
      {"none*", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " mode " + std::to_string(c.mode));
    TSL_DIRSTRUCT* t = nullptr;
    ASSERT_EQ(TSL_EnumDirectoryFiles(dir_.c_str(), c.pattern, c.mode, &t), 0);
    // A pattern that matches nothing still succeeds with an empty structure, which has to be freed
    // like any other.
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Listing(t), c.names);
    TSL_FreeDirStruct(t);
  }

  // The pointer starts out non-null, so the check below proves that a failed call resets it and a
  // caller cannot go on to use an old listing.
  TSL_DIRSTRUCT stale{};
  TSL_DIRSTRUCT* t = &stale;
  EXPECT_EQ(TSL_EnumDirectoryFiles((dir_ / "missing").c_str(), "*", 0, &t), -1);
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(TSL_EnumDirectoryFiles(dir_.c_str(), nullptr, 0, &t), -1);
  TSL_FreeDirStruct(nullptr);
}

TEST_F(FolderTest, EnumDirectoryFilesListsLargeFolders) {
  // Starting at 1000 gives every number four digits, so sorting by name equals sorting by number
  // and the first and last entries are known.
  for (int i = 0; i < 250; ++i) Touch("f" + std::to_string(1000 + i));
  TSL_DIRSTRUCT* t = nullptr;
  ASSERT_EQ(TSL_EnumDirectoryFiles(dir_.c_str(), "f*", 2, &t), 0);
  ASSERT_EQ(t->count, 250);
  EXPECT_EQ(t->entries.front().name, "f1000");
  EXPECT_EQ(t->entries.back().name, "f1249");
  TSL_FreeDirStruct(t);
}

}  // namespace
