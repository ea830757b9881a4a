// The configuration-database wrappers against databases the real configuration tool made
// and reads back: unload and load, LONG and STRING values, deletes, the exclusive-open
// probe, the database test, the error boxes, and arguments that are missing.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "testkit/eventually.h"
#include "tsetup_fixture.h"
#include "tsl/cfg.h"
#include "vzk/os/process.h"
#include "vzk/ui/notifier.h"

namespace {

using namespace tsetup_test;

constexpr uint32_t kBoxFlags = vzk::ui::kMbOk | vzk::ui::kMbIconExclamation;

// The configuration tool holding a database open (exclusively, as it opens a free one) in
// its interactive mode, until it is told to quit.
class HeldDb {
 public:
  // The tool gets the read end of a pipe as its input and this object keeps the write end, so the
  // tool sits waiting for commands. The constructor waits until "Opened!" stands in the output
  // file; without that wait a test could try the database before the tool holds it.
  HeldDb(const TempDir& dir, const std::string& db) : out_(dir / "held.out") {
    int in[2];
    // Close-on-exec keeps the write end from being inherited by a started program; a stray copy of
    // it would keep the tool from seeing the end of its input when input_ is closed.
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    vzk::os::SpawnSpec spec;
    spec.argv = {Cfgtool(), db};
    spec.stdinFd = in[0];
    spec.stdoutPath = out_;
    EXPECT_EQ(vzk::os::Spawn(spec, tool_), 0);
    close(in[0]);
    input_ = in[1];
    EXPECT_TRUE(testkit::Eventually([&] { return Has(ReadText(out_), "Opened!"); })) << ReadText(out_);
  }
  ~HeldDb() { Release(); }
  // Quits the tool and waits for it to end.
  void Release() {
    // input_ is -1 after the first call, so the destructor can follow an explicit Release without
    // writing or waiting again.
    if (input_ < 0) return;
    const char quit[] = "quit\n";
    // The array's ending zero is left out: five bytes are sent, "quit" and the line feed.
    EXPECT_EQ(write(input_, quit, sizeof quit - 1), static_cast<ssize_t>(sizeof quit - 1));
    close(input_);
    input_ = -1;
    int status = 0;
    // If the wait does not succeed, the tool is killed and waited for again, so that it does not
    // go on holding the database in later tests; the test still fails.
    if (tool_.Wait(30000, &status) != 0) {
      tool_.Signal(SIGKILL);
      tool_.Wait(-1);
      ADD_FAILURE() << "the configuration tool did not quit";
    }
  }

 private:
  std::string out_;
  vzk::os::Process tool_;
  // The write end of the tool's input pipe; -1 when there is nothing left to release.
  int input_ = -1;
};

// A round trip: the wrapper's text must equal the tool's own unload of the same key, and loading
// it into a database that does not exist yet must give that text again. The key is asked for as
// "Windows" though the database holds WINDOWS.
TEST(TsetupCfg, AnUnloadedKeyLoadsIntoANewDatabaseAsTheSameText) {
  TempDir dir;
  testkit::UiRecorder ui;
  const std::string db = MakeDb(dir, "a.cfg",
                                ",WINDOWS,KEY,\n"
                                "WINDOWS/NUV,COUNT,LONG,3\n"
                                "WINDOWS/NUV,RATIO,DOUBLE,0.25\n"
                                "WINDOWS/NUV,TITLE,STRING,Host view\n"
                                "WINDOWS/NUV/VERSIONS,V1,STRING,1.0\n"
                                "OTHER,X,LONG,1\n");
  // A BLOB, which the wrapper writes inline in hexadecimal (the tool's "hex").
  HCFG h = TSL_CfgOpen(db.c_str(), TSL_CFG_READWRITE);
  // The bytes include a zero, values above 0x7F, a line feed and a comma, which would break up a
  // line of comma-separated text if they were written raw. All six must be counted in SIZE=6.
  const unsigned char blob[] = {0x00, 0x7F, 0x80, 0xFF, '\n', ','};
  ASSERT_EQ(TSL_CfgWrite(h, "WINDOWS/NUV", "IMAGE", T_BLOB, sizeof blob, blob), static_cast<long>(sizeof blob));
  // T_CfgUnloadKey opens the database exclusively, so this handle has to be closed first.
  TSL_CfgClose(h);

  const std::string out = dir / "windows.txt";
  ASSERT_EQ(T_CfgUnloadKey(db.c_str(), "Windows", out.c_str()), 0);
  const std::string text = ReadText(out);
  EXPECT_EQ(text, Unload(db, "WINDOWS"));
  EXPECT_TRUE(Has(text, "-BLOBDATA FORMAT=HEX SIZE=6")) << text;
  EXPECT_FALSE(Has(text, "OTHER")) << text;

  const std::string copy = dir / "copy.cfg";
  ASSERT_EQ(T_CfgLoad(copy.c_str(), out.c_str()), 0);
  EXPECT_EQ(Unload(copy, "WINDOWS"), text);
  EXPECT_TRUE(ui.boxes.empty());
}

// A successful read returns 4, the size of a LONG, whether the value was stored or is the default;
// an entry of another type gives -8.
TEST(TsetupCfg, LongsAreWrittenAndReadWithTheirDefault) {
  TempDir dir;
  testkit::UiRecorder ui;
  const std::string db = MakeDb(dir, "l.cfg", "OPTIONS,NAME,STRING,abc\n");
  // The database holds only the OPTIONS key, so the write also has to make COMMUNICATIONS below
  // it. Names given in mixed case come back in capitals.
  ASSERT_EQ(T_CfgWriteLong(db.c_str(), "Options/Communications", "Retries", -7), 0);
  EXPECT_TRUE(Has(Unload(db), "OPTIONS/COMMUNICATIONS,RETRIES,LONG,-7\n")) << Unload(db);

  struct Case {
    const char* key;
    const char* name;
    int32_t result;
    int32_t value;
  };
  const Case cases[] = {
      {"OPTIONS/COMMUNICATIONS", "RETRIES", 4, -7},  // stored
      {"Options/Communications", "Missing", 4, 99},  // the default
      {"Options", "Name", -8, 12345},                // a STRING: nothing read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 12345 is neither stored nor the default, so the STRING case proves that a refused read
    // leaves the variable alone.
    int32_t v = 12345;
    EXPECT_EQ(T_CfgReadLong(db.c_str(), c.key, c.name, 99, &v), c.result);
    EXPECT_EQ(v, c.value);
  }
  EXPECT_TRUE(ui.boxes.empty());
}

// "Disk full" has 9 characters and must be stored with length 9, not 10. An empty string has
// length 0 and still makes an entry.
TEST(TsetupCfg, StringsAreWrittenWithoutTheirEndingZero) {
  TempDir dir;
  testkit::UiRecorder ui;
  // No database is made beforehand; the first write creates it.
  const std::string db = dir / "s.cfg";
  ASSERT_EQ(T_CfgWriteString(db.c_str(), "Alerter/ActionInfo", "Title", "Disk full"), 0);
  ASSERT_EQ(T_CfgWriteString(db.c_str(), "Alerter/ActionInfo", "Empty", ""), 0);
  const std::string dump = Dump(db);
  EXPECT_TRUE(Has(dump, "ALERTER/ACTIONINFO | TITLE | STRING | 9 | Disk full")) << dump;
  EXPECT_TRUE(Has(dump, "ALERTER/ACTIONINFO | EMPTY | STRING | 0 |")) << dump;
  EXPECT_TRUE(Has(Unload(db), "ALERTER/ACTIONINFO,EMPTY,STRING,\n")) << Unload(db);
  EXPECT_TRUE(ui.boxes.empty());
}

// The result counts what was deleted. Without the subtree flag a key that has entries stays and
// the result is 0; with the flag it is 3 here. The same call removes the single entry SHOW with
// result 1, and gives -3 once the name is gone.
TEST(TsetupCfg, AKeyWithChildrenIsDeletedOnlyWithItsSubtree) {
  TempDir dir;
  testkit::UiRecorder ui;
  const std::string db = MakeDb(dir, "d.cfg",
                                "TOOLBARS/BITMAPS,B1,STRING,one.bmp\n"
                                "TOOLBARS/BITMAPS,B2,STRING,two.bmp\n"
                                "TOOLBARS,SHOW,LONG,1\n");
  EXPECT_EQ(T_CfgDeleteKey(db.c_str(), "Toolbars", "Bitmaps", 0), 0);
  EXPECT_TRUE(Has(Unload(db), "TOOLBARS/BITMAPS,B2,STRING,two.bmp\n"));
  EXPECT_EQ(T_CfgDeleteKey(db.c_str(), "Toolbars", "Bitmaps", 1), 3);  // the key and its two entries
  EXPECT_EQ(Unload(db), ",TOOLBARS,KEY,\nTOOLBARS,SHOW,LONG,1\n");
  EXPECT_EQ(T_CfgDeleteKey(db.c_str(), "Toolbars", "Show", 0), 1);
  EXPECT_EQ(T_CfgDeleteKey(db.c_str(), "Toolbars", "Bitmaps", 1), -3);
  EXPECT_TRUE(ui.boxes.empty());
}

TEST(TsetupCfg, AnotherProgramsExclusiveOpenIsSeenWithoutABoxAndRefusesTheExclusiveWrappers) {
  TempDir dir;
  testkit::UiRecorder ui;
  const std::string db = MakeDb(dir, "x.cfg", "QOR_INFO,QORNAME,STRING,QOR1\n");
  const std::string text = dir / "x.txt";
  std::ofstream(text) << "QOR_INFO,QORID,LONG,5\n";
  {
    // The tool holds the database only within this block: the destructor quits it and waits, so
    // the probe after the block finds the database free.
    HeldDb held(dir, db);
    EXPECT_EQ(T_CfgOpenExcl(db.c_str()), 0);
    EXPECT_TRUE(ui.boxes.empty());
    // The wrappers that need the database to themselves say so.
    EXPECT_EQ(T_CfgUnloadKey(db.c_str(), "QOR_INFO", (dir / "u.txt").c_str()), -1);
    EXPECT_EQ(T_CfgLoad(db.c_str(), text.c_str()), -1);
    EXPECT_EQ(T_CfgDeleteKey(db.c_str(), "QOR_INFO", "QORNAME", 0), -1);
    ASSERT_EQ(ui.boxes.size(), 3u);
    int number = 1;
    for (const testkit::RecordedBox& b : ui.boxes) {
      EXPECT_EQ(b.text,
                "Error " + std::to_string(number) + ":Unable to open Config File\n\n" + db + "\nin exclusive mode!");
      EXPECT_EQ(b.caption, "TSETUP.DLL");
      EXPECT_EQ(b.flags, kBoxFlags);
      // The number in a box belongs to the wrapper, not to the order of the boxes: unload is 1,
      // load 2 and delete 5, so the loop expects 1, 2, 5.
      number = number == 2 ? 5 : number + 1;
    }
  }
  EXPECT_EQ(T_CfgOpenExcl(db.c_str()), 1);
  EXPECT_EQ(ui.boxes.size(), 3u);
  // The refused calls changed nothing: QORID was not loaded and QORNAME was not deleted.
  EXPECT_EQ(Unload(db), ",QOR_INFO,KEY,\nQOR_INFO,QORNAME,STRING,QOR1\n");
}

// One telling entry is enough to pass: QORNAME, VERSION or an entry below TOOLBARS/BITMAPS. A
// BITMAPS key without entries does not count.
TEST(TsetupCfg, ADatabaseOfThisSystemPassesTheTest) {
  TempDir dir;
  testkit::UiRecorder ui;
  struct Case {
    const char* what;
    const char* text;
    int32_t result;
  };
  const Case cases[] = {
      {"server", "QOR_INFO,QORNAME,STRING,QOR1\n", 0},
      {"versioned", "VERSION_INFO,VERSION,STRING,02.00.08\n", 0},
      {"console", "TOOLBARS/BITMAPS,MAIN,STRING,main.bmp\n", 0},
      {"empty toolbar key", ",TOOLBARS,KEY,\nTOOLBARS,BITMAPS,KEY,\n", -1},
      {"other", "OPTIONS,X,LONG,1\n", -1},
      {"empty", "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string db = MakeDb(dir, std::string(c.what) + ".cfg", c.text);
    EXPECT_EQ(T_CfgReadTest(db.c_str()), c.result);
  }
  // A path that names no file: the open makes an empty database, which fails.
  const std::string none = dir / "none.cfg";
  EXPECT_EQ(T_CfgReadTest(none.c_str()), -1);
  EXPECT_TRUE(fs::exists(none));
  EXPECT_EQ(Unload(none), "");
  EXPECT_TRUE(ui.boxes.empty());
}

TEST(TsetupCfg, AFailedOpenShowsItsBoxWithThePathAsGiven) {
  TempDir dir;
  testkit::UiRecorder ui;
  // The folder does not exist, so the open can neither find the file nor create it.
  const std::string db = dir / "no such folder/s.cfg";
  const std::string text = dir / "in.txt";
  std::ofstream(text) << "A,B,LONG,1\n";
  int32_t v = 0;
  struct Case {
    // Held as a function so that the call runs inside the loop, after the boxes of the call before
    // it were cleared.
    std::function<int32_t()> call;
    std::string box;
  };
  const std::string exclusive = "Unable to open Config File\n\n" + db + "\nin exclusive mode!";
  // The exclusive openers have numbers 1, 2 and 5 and the longer text. Writing and reading a LONG
  // share number 3, so that number alone does not tell which of the two failed.
  const Case cases[] = {
      {[&] { return T_CfgUnloadKey(db.c_str(), "A", (dir / "out.txt").c_str()); }, "Error 1:" + exclusive},
      {[&] { return T_CfgLoad(db.c_str(), text.c_str()); }, "Error 2:" + exclusive},
      {[&] { return T_CfgWriteLong(db.c_str(), "A", "B", 1); }, "Error 3:Unable to open Config File " + db + "!"},
      {[&] { return T_CfgReadLong(db.c_str(), "A", "B", 0, &v); }, "Error 3:Unable to open Config File " + db + "!"},
      {[&] { return T_CfgWriteString(db.c_str(), "A", "B", "x"); }, "Error 4:Unable to open Config File " + db + "!"},
      {[&] { return T_CfgDeleteKey(db.c_str(), "A", "B", 1); }, "Error 5:" + exclusive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    ui.boxes.clear();
    EXPECT_EQ(c.call(), -1);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, c.box);
    EXPECT_EQ(ui.boxes[0].caption, "TSETUP.DLL");
    EXPECT_EQ(ui.boxes[0].flags, kBoxFlags);
  }
  // The probes say no without a box.
  ui.boxes.clear();
  EXPECT_EQ(T_CfgOpenExcl(db.c_str()), 0);
  EXPECT_EQ(T_CfgReadTest(db.c_str()), -1);
  EXPECT_TRUE(ui.boxes.empty());
}

TEST(TsetupCfg, AMissingPathFileOrOutPointerIsRefusedWithoutABoxOrAFile) {
  TempDir dir;
  testkit::UiRecorder ui;
  const std::string db = dir / "m.cfg";
  const std::string text = dir / "in.txt";
  std::ofstream(text) << "A,B,LONG,1\n";
  int32_t v = 0;
  // Each call has just one argument missing, null or empty, so its -1 can be traced to that
  // argument.
  const std::function<int32_t()> calls[] = {
      [&] { return T_CfgUnloadKey(nullptr, "A", text.c_str()); },
      [&] { return T_CfgUnloadKey("", "A", text.c_str()); },
      [&] { return T_CfgUnloadKey(db.c_str(), "A", nullptr); },
      [&] { return T_CfgUnloadKey(db.c_str(), "A", ""); },
      [&] { return T_CfgLoad(nullptr, text.c_str()); },
      [&] { return T_CfgLoad(db.c_str(), nullptr); },
      [&] { return T_CfgWriteLong(nullptr, "A", "B", 1); },
      [&] { return T_CfgWriteLong("", "A", "B", 1); },
      [&] { return T_CfgReadLong(nullptr, "A", "B", 0, &v); },
      [&] { return T_CfgReadLong(db.c_str(), "A", "B", 0, nullptr); },
      [&] { return T_CfgWriteString(nullptr, "A", "B", "x"); },
      [&] { return T_CfgWriteString(db.c_str(), "A", "B", nullptr); },
      [&] { return T_CfgDeleteKey(nullptr, "A", "B", 1); },
      [&] { return T_CfgDeleteKey("", "A", "B", 1); },
      [&] { return T_CfgReadTest(nullptr); },
      [&] { return T_CfgReadTest(""); },
  };
  int i = 0;
  for (const auto& call : calls) {
    // The calls have no names; a failure is known by its place in the array, counted from 0.
    SCOPED_TRACE(i++);
    EXPECT_EQ(call(), -1);
  }
  // The exclusive-open probe answers a plain no, 0, where the other wrappers answer -1.
  EXPECT_EQ(T_CfgOpenExcl(nullptr), 0);
  EXPECT_EQ(T_CfgOpenExcl(""), 0);
  EXPECT_TRUE(ui.boxes.empty());
  // The arguments must be checked before the database is opened, because an open would leave an
  // empty file behind, as T_CfgReadTest does for a path that names no file.
  EXPECT_FALSE(fs::exists(db));
  EXPECT_FALSE(fs::exists("CfgUnld.txt"));
}

}  // namespace
