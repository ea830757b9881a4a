// The library's frame: what it exports, the header's layouts, the installation root, the
// list release, the key test, the trace and the last status.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <type_traits>

#include "qelif_fixture.h"
#include "testkit/run_program.h"

namespace {

using namespace qelif_test;

// The family, by name.
const std::set<std::string> kFamily = {
    "TQEL_AttachCollection",
    "TQEL_Connect",
    "TQEL_ConnectByIP",
    "TQEL_ConnectDBByType",
    "TQEL_DeleteEntity",
    "TQEL_DetachCollection",
    "TQEL_Disconnect",
    "TQEL_DiscoverEntitiesByType",
    "TQEL_EditEntity",
    "TQEL_EnableTrace",
    "TQEL_EnumActiveQor",
    "TQEL_EnumCollections",
    "TQEL_EnumEntitiesByType",
    "TQEL_EnumEntityTypes",
    "TQEL_Execute",
    "TQEL_ExecuteAll",
    "TQEL_FindRowByRowID",
    "TQEL_FreeCharPtr",
    "TQEL_GetColNumFromColName",
    "TQEL_GetCollCollectionName",
    "TQEL_GetCollEntityName",
    "TQEL_GetCollEntityType",
    "TQEL_GetData",
    "TQEL_GetDictionaryPtr",
    "TQEL_GetHomePath",
    "TQEL_GetLastStatusMsg",
    "TQEL_GetLastStatusNo",
    "TQEL_GetRowCount",
    "TQEL_GetRowID",
    "TQEL_GetRowIDLen",
    "TQEL_GetRowIDList",
    "TQEL_GetValue",
    "TQEL_GrantRole",
    "TQEL_InsertEntity",
    "TQEL_InstallObjects",
    "TQEL_ParseRowID",
    "TQEL_PingDBNamesByType",
    "TQEL_ProcessServerMessages",
    "TQEL_SetSynchInterval",
    "TQEL_SleepMS",
    "TQEL_StartQOR",
    "TQEL_StopQOR",
    "TQEL_UninstallObjects",
    "TQEL_kbhit",
};

// The two sets must match both ways, so a missing export fails as surely as a stray one, such as a
// helper that lost its hidden visibility. The size check comes first because a set drops
// duplicates: a name listed twice in kFamily would leave fewer than 44. Adding or removing an
// export means changing both the list and the count.
TEST(QelifExports, TheLibraryDefinesTheFamilyAndNothingElse) {
  ASSERT_EQ(kFamily.size(), 44u);
  const testkit::ProgramResult r = testkit::RunProgram({"nm", "-D", "--defined-only", LibraryPath()});
  ASSERT_EQ(r.status, 0) << r.err;
  std::set<std::string> defined;
  for (const std::string& line : Lines(r.out)) {
    // nm prints address, kind and name, as in "0000000000012a40 T TQEL_Connect"; what follows the
    // last blank is the name.
    const size_t blank = line.rfind(' ');
    if (blank != std::string::npos) defined.insert(line.substr(blank + 1));
  }
  EXPECT_EQ(defined, kFamily) << r.out;
}

// The signature checks fail the build; the offsets and sizes are compared at run time. A caller
// compiled with the 32-bit layout reads the record by these byte positions, so a field that grows
// or moves must fail here.
TEST(QelifExports, TheHeaderKeepsThe32BitLayouts) {
  // Every "long" is 32 bits: the handles, statuses and callback arguments ...
  static_assert(
      std::is_same_v<decltype(&TQEL_Connect), int32_t (*)(const char*, const char*, int32_t, TQEL_CALLBACK, int32_t*)>);
  static_assert(std::is_same_v<TQEL_CALLBACK, void (*)(int32_t, int32_t, int32_t)>);
  static_assert(std::is_same_v<decltype(&TQEL_GetData),
                               int32_t (*)(int32_t, int32_t, int32_t, int32_t*, void*, int32_t, int32_t*)>);
  static_assert(std::is_same_v<decltype(&TQEL_GetLastStatusNo), int32_t (*)()>);
  // ... and the entity record has its byte layout on this host too.
  struct Field {
    size_t offset, want;
  };
  // Neighbouring offsets also fix the room of each field: connectString has 232 - 104 = 128 bytes,
  // and attributes runs from 332 to the end at 844, which is 512 bytes.
  const Field fields[] = {
      {offsetof(QEL_ENTITYSTRUCT, name), 0},
      {offsetof(QEL_ENTITYSTRUCT, qorName), 64},
      {offsetof(QEL_ENTITYSTRUCT, local), 96},
      {offsetof(QEL_ENTITYSTRUCT, typeCode), 100},
      {offsetof(QEL_ENTITYSTRUCT, connectString), 104},
      {offsetof(QEL_ENTITYSTRUCT, publicUserId), 232},
      {offsetof(QEL_ENTITYSTRUCT, publicPassword), 264},
      {offsetof(QEL_ENTITYSTRUCT, version), 296},
      {offsetof(QEL_ENTITYSTRUCT, keepAlive), 328},
      {offsetof(QEL_ENTITYSTRUCT, attributes), 332},
  };
  for (const Field& f : fields) EXPECT_EQ(f.offset, f.want);
  EXPECT_EQ(sizeof(QEL_ENTITYSTRUCT), 844u);
  EXPECT_EQ(sizeof(QEL_ENTITYSTRUCT::local), 4u);
  EXPECT_EQ(sizeof(QEL_ENTITYSTRUCT::keepAlive), 4u);
}

TEST(QelifHomePath, ReadFromTheSystemHiveEachTime) {
  // Points the registry at hives in a new folder, so the first call finds no key whatever the host
  // has recorded.
  TempRoot root;
  char buf[256];
  // No key, then a key without the value, then a value that is not a text.
  EXPECT_EQ(TQEL_GetHomePath(buf, sizeof buf), -1);
  EXPECT_EQ(LastStatus(),
            std::make_pair(int32_t{VZKREG_NO_KEY}, std::string("Unable to open registry key SOFTWARE\\Orvalen")));
  EXPECT_STREQ(buf, "");
  // Writing any other value creates the key, which moves the failure from the missing key to the
  // missing value.
  ASSERT_EQ(VZKREG_SetString(VZKREG_HKEY_LOCAL_MACHINE, kHomeKey, "Base Directory", "/elsewhere"), 0);
  EXPECT_EQ(TQEL_GetHomePath(buf, sizeof buf), -1);
  EXPECT_EQ(LastStatus(),
            std::make_pair(int32_t{VZKREG_NO_VALUE},
                           std::string("Unable to query registry value for SOFTWARE\\Orvalen\\KESTRAVON_HOME")));
  // A value of the wrong type gives -1 with status 0 and an empty text, so a caller must go by the
  // return value here and not by the last status.
  ASSERT_EQ(VZKREG_SetDword(VZKREG_HKEY_LOCAL_MACHINE, kHomeKey, kHomeValue, 7), 0);
  EXPECT_EQ(TQEL_GetHomePath(buf, sizeof buf), -1);
  EXPECT_EQ(LastStatus(), std::make_pair(int32_t{0}, std::string()));

  SetHome("/opt/kestravon");
  struct Case {
    int32_t size;
    int32_t result;
    const char* text;
  };
  // The path has 14 characters. Size 10 takes 9 of them and the NUL, size 15 is the exact fit, and
  // size 1 holds the NUL alone and returns 0. The result is the length written, and a cut path is
  // no error: the status stays 0.
  for (const Case& c :
       {Case{10, 9, "/opt/kest"}, Case{256, 14, "/opt/kestravon"}, Case{15, 14, "/opt/kestravon"}, Case{1, 0, ""}}) {
    // Refilled for each case, so that neither a NUL nor a text left by the case before can make
    // the comparison pass.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(TQEL_GetHomePath(buf, c.size), c.result) << c.size;
    EXPECT_STREQ(buf, c.text);
    EXPECT_EQ(LastStatus(), std::make_pair(int32_t{0}, std::string()));
  }
  // The library is not reloaded in between, so a path kept from an earlier call would show up
  // here.
  SetHome("/srv/other");
  EXPECT_EQ(TQEL_GetHomePath(buf, sizeof buf), 10);
  EXPECT_STREQ(buf, "/srv/other");
  EXPECT_EQ(TQEL_GetHomePath(nullptr, 10), -1);
  EXPECT_EQ(TQEL_GetHomePath(buf, 0), -1);
}

TEST(QelifFreeCharPtr, RefusesWhatTheLibraryDidNotHandOut) {
  char* foreign = static_cast<char*>(std::malloc(16));
  char* nothing = nullptr;
  // Not null, yet no address a program can read: a check that only looked for null, or one that
  // read through the pointer first, would crash here instead of returning -1. The -5 below does
  // the same for the list argument itself.
  char* small = reinterpret_cast<char*>(intptr_t{-100});
  struct Case {
    char** list;
    const char* text;
  };
  // The two texts tell the levels apart: ppszList is the address the caller passes, RowIDList the
  // pointer stored there.
  for (const Case& c : {Case{nullptr, "Invalid ppszList pointer"},
                        Case{reinterpret_cast<char**>(intptr_t{-5}), "Invalid ppszList pointer"},
                        Case{&nothing, "Invalid RowIDList pointer"}, Case{&small, "Invalid RowIDList pointer"},
                        Case{&foreign, "Invalid RowIDList pointer"}}) {
    EXPECT_EQ(TQEL_FreeCharPtr(c.list), -1);
    EXPECT_EQ(LastStatus(), std::make_pair(int32_t{-1}, std::string(c.text)));
  }
  // Still ours to free (the sanitizer reports a double free otherwise).
  ASSERT_NE(foreign, nullptr);
  std::free(foreign);
}

TEST(QelifSmallExports, SleepAndTheKeyOnTheCallersTerminal) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(TQEL_SleepMS(60), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));

  // A child on a pseudo-terminal of its own: no key, then the one key the test types.
  int master = -1;
  // The child's standard input and output are the new terminal, so what the parent writes to
  // master arrives as typed keys, and the child's output is read back from master.
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::printf("first=%d\n", TQEL_kbhit());
    // _exit does not flush stdio, and the parent types its key only after it has seen this line,
    // so each line is flushed at once.
    std::fflush(stdout);
    int hit = 0;
    // At most 2000 waits of 10 ms, about 20 seconds, which ends before the parent's 30-second
    // limit; a key that is never noticed is then reported as second=0.
    for (int i = 0; i < 2000 && hit == 0; ++i) {
      hit = TQEL_kbhit();
      if (hit == 0) TQEL_SleepMS(10);
    }
    std::printf("second=%d\n", hit);
    std::fflush(stdout);
    // Leaves without running the test program's own exit handlers a second time in the child.
    _exit(0);
  }
  std::string seen;
  // Gathers output in seen, which keeps everything read so far, until the text turns up. The
  // deadline is checked only between reads, since read itself blocks; once the child has gone,
  // read fails and ends the loop.
  auto readUntil = [&](const char* text) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (seen.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
      char b[256];
      const ssize_t n = read(master, b, sizeof b);
      if (n <= 0) break;
      seen.append(b, static_cast<size_t>(n));
    }
    return seen.find(text) != std::string::npos;
  };
  ASSERT_TRUE(readUntil("first=")) << seen;
  ASSERT_TRUE(readUntil("\n")) << seen;
  EXPECT_NE(seen.find("first=0"), std::string::npos) << seen;
  // One byte and no Enter: a terminal in its usual line mode would hold it back until the line
  // ends, so second=1 shows that the key test does not depend on a finished line.
  ASSERT_EQ(write(master, "k", 1), 1);
  ASSERT_TRUE(readUntil("second=")) << seen;
  readUntil("\n");
  EXPECT_NE(seen.find("second=1"), std::string::npos) << seen;
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
}

const std::string kRule(44, '=');

// The texts of the trace's lines (frames and blank lines as they are).
std::vector<std::string> Texts(const std::vector<std::string>& lines, std::string* tids = nullptr) {
  // Dates and times are dropped because they differ from run to run; the opening and closing
  // frames become fixed markers, while rules and blank lines are left out.
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    TraceLine t;
    if (ParseTraceLine(l, &t)) {
      out.push_back(t.text);
      if (tids != nullptr) *tids += std::to_string(t.tid) + " ";
    } else if (l.find("Log File Opened at") != std::string::npos) {
      out.push_back("<opened>");
    } else if (l.find("Log File Closed at") != std::string::npos) {
      out.push_back("<closed>");
    } else if (l != kRule && !l.empty()) {
      // An unknown line is kept with a mark, so that it breaks the comparison instead of
      // vanishing.
      out.push_back("?" + l);
    }
  }
  return out;
}

TEST(QelifTrace, FramesLinesAndTheRememberedName) {
  TempRoot root;
  const std::string path = root.path() + "/trace.log";
  ASSERT_EQ(TQEL_EnableTrace(1, path.c_str()), 0);
  TQEL_GetLastStatusNo();
  EXPECT_EQ(TQEL_Disconnect(123), -1);
  EXPECT_EQ(TQEL_EnableTrace(-1, nullptr), 0);  // changes nothing: still tracing
  EXPECT_STREQ(TQEL_GetLastStatusMsg(), "Connect handle: Invalid handle 123. Handle table currently unallocated!");
  EXPECT_EQ(TQEL_EnableTrace(0, nullptr), 0);
  EXPECT_EQ(TQEL_GetLastStatusNo(), -1);  // not traced
  // The name is remembered; backslashes become this system's separators.
  EXPECT_EQ(TQEL_EnableTrace(1, nullptr), 0);
  EXPECT_EQ(TQEL_FreeCharPtr(nullptr), -1);
  // Naming another file while tracing is on closes the first one, which is why the first file ends
  // with a closing frame though tracing was not switched off in between.
  EXPECT_EQ(TQEL_EnableTrace(1, (root.path() + "\\second.log").c_str()), 0);
  // Still the -1 of TQEL_FreeCharPtr: switching the trace does not reset the last status.
  EXPECT_EQ(TQEL_GetLastStatusNo(), -1);
  EXPECT_EQ(TQEL_EnableTrace(0, nullptr), 0);

  std::string tids;
  const std::vector<std::string> texts = Texts(Lines(Slurp(path)), &tids);
  // Both sessions are in the one file, so opening it again appends. TQEL_EnableTrace leaves no
  // line of its own, and a failing call writes its TQEL_SetError lines between its In and Out
  // lines.
  const std::vector<std::string> want = {
      "<opened>",
      "TQEL_GetLastStatusNo In/Out",
      "TQEL_Disconnect In - Handle=123",
      "TQEL_SetError - Invalid handle 123. Handle table currently unallocated!",
      "TQEL_SetError - Connect handle: Invalid handle 123. Handle table currently unallocated!",
      "TQEL_Disconnect Out (-1)",
      "TQEL_GetLastStatusMsg In/Out",
      "<closed>",
      "<opened>",
      "TQEL_FreeCharPtr In",
      "TQEL_SetError - Invalid ppszList pointer",
      "TQEL_FreeCharPtr Out (-1)",
      "<closed>",
  };
  EXPECT_EQ(texts, want) << Slurp(path);
  // Every line carries this thread's id.
  const std::string tid = std::to_string(gettid()) + " ";
  // Steps by the width of one id and its blank: with id 812 the string "812 812 " is compared at 0
  // and 4.
  for (size_t p = 0; p < tids.size(); p += tid.size()) EXPECT_EQ(tids.substr(p, tid.size()), tid) << tids;
  EXPECT_EQ(Texts(Lines(Slurp(root.path() + "/second.log"))),
            (std::vector<std::string>{"<opened>", "TQEL_GetLastStatusNo In/Out", "<closed>"}));

  // A named file that cannot be opened: -1 and no trace.
  EXPECT_EQ(TQEL_EnableTrace(1, (root.path() + "/missing/trace.log").c_str()), -1);
  EXPECT_EQ(TQEL_GetLastStatusNo(), -1);
  EXPECT_FALSE(fs::exists(root.path() + "/missing"));
}

TEST(QelifTrace, TheDefaultFileIsInTheInstallationsLogFolder) {
  TempRoot root;
  // Without a home the default trace stays off (and is not made in the file system's root).
  const bool rootFile = fs::exists("/QELIF.LOG");
  // A copy of its own is needed because the shared library may still remember a trace name from
  // another test and would open that file instead of the default.
  FreshLibrary without(root.path());
  auto enable = without.Get<int32_t(int32_t, const char*)>("TQEL_EnableTrace");
  EXPECT_EQ(enable(1, nullptr), 0);
  EXPECT_EQ(fs::exists("/QELIF.LOG"), rootFile);

  fs::create_directories(root.path() + "/home/log");
  SetHome(root.path() + "/home");
  fs::create_directories(root.path() + "/second");
  // A second folder, since loading the same path again would return the first instance, which
  // stays loaded.
  FreshLibrary lib(root.path() + "/second");
  enable = lib.Get<int32_t(int32_t, const char*)>("TQEL_EnableTrace");
  auto statusNo = lib.Get<int32_t()>("TQEL_GetLastStatusNo");
  // With no umask the file gets exactly the mode the library asks for, so the 0640 below is the
  // library's choice and not the test environment's. The old mask is put back right after the call
  // that creates the file.
  const mode_t old = umask(0);
  EXPECT_EQ(enable(1, nullptr), 0);
  umask(old);
  statusNo();
  EXPECT_EQ(enable(1, nullptr), 0);  // closed and opened again
  statusNo();
  EXPECT_EQ(enable(0, nullptr), 0);
  const std::string file = root.path() + "/home/log/QELIF.LOG";
  EXPECT_EQ(Texts(Lines(Slurp(file))),
            (std::vector<std::string>{"<opened>", "TQEL_GetLastStatusNo In/Out", "<closed>", "<opened>",
                                      "TQEL_GetLastStatusNo In/Out", "<closed>"}));
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(QelifLastStatus, ALongTextIsCutTo255Characters) {
  TempRoot root;
  // 200 characters stay within the limit for one file name, so the open fails with "No such file
  // or directory" (2) and not because the name is too long.
  const std::string home = root.path() + "/" + std::string(200, 'h');
  SetHome(home);
  int32_t connection = 0;
  EXPECT_EQ(TQEL_Connect("ops1", "pw", 5, nullptr, &connection), -1);
  const std::string want = "CfgOpen Error(2) on " + home + "/cfg/vzkscom.cfg: No such file or directory";
  // Guards the test itself: the fixed words take 63 characters and the folder name with its slash
  // 201, so the text passes 255 even before the temporary path is added. A shorter text would not
  // exercise the cut.
  ASSERT_GT(want.size(), 255u);
  EXPECT_EQ(LastStatus(), std::make_pair(int32_t{2}, want.substr(0, 255)));
  EXPECT_FALSE(fs::exists(home));  // nothing created on the way
  // A success afterwards leaves 0 and an empty text.
  char buf[300];
  EXPECT_GT(TQEL_GetHomePath(buf, sizeof buf), 0);
  EXPECT_EQ(LastStatus(), std::make_pair(int32_t{0}, std::string()));
}

}  // namespace
