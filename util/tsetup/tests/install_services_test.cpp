// The installation services against real things: control modules registered in a private
// system hive, the server's own -install writing the service table, database client
// libraries built for the test, folders measured beside find, and file names.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "testkit/install_tree.h"
#include "testkit/scoped_env.h"
#include "tsetup_fixture.h"
#include "vzk/registry/registry.h"

namespace {

using namespace tsetup_test;

const char* kControlId = "{6A1D0C10-5B2E-4C3F-9E11-000000000001}";
const char* kPageId = "{6A1D0C10-5B2E-4C3F-9E11-000000000002}";

bool Registered(const char* classId) {
  return VZKREG_KeyExists(VZKREG_HKEY_LOCAL_MACHINE, (std::string("SOFTWARE\\Classes\\CLSID\\") + classId).c_str()) == 1;
}

TEST(TsetupControls, RegisterAndUnregisterATestModule) {
  TempDir dir;
  testkit::ScopedEnv hive("VZK_REGISTRY_SYSTEM", dir / "system.cfg");
  testkit::UiRecorder ui;
  const std::string module = fs::canonical(TEST_CONTROL_MODULE).string();
  EXPECT_EQ(T_RegisterOCX(nullptr, nullptr, module.c_str()), 0);
  EXPECT_TRUE(Registered(kControlId));
  EXPECT_TRUE(Registered(kPageId));
  std::string path;
  EXPECT_EQ(VZKREG_GetString(VZKREG_HKEY_LOCAL_MACHINE, (std::string("SOFTWARE\\Classes\\CLSID\\") + kControlId).c_str(),
                             "Module", &path),
            0);
  EXPECT_EQ(path, module);
  EXPECT_EQ(T_UnregisterOCX(nullptr, nullptr, module.c_str()), 0);
  EXPECT_FALSE(Registered(kControlId));
  EXPECT_FALSE(Registered(kPageId));

  // A bare name is the file of the current folder; the registration names its whole path.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(fs::path(module).parent_path().c_str()), 0);
  EXPECT_EQ(T_RegisterOCX(nullptr, nullptr, fs::path(module).filename().c_str()), 0);
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(VZKREG_GetString(VZKREG_HKEY_LOCAL_MACHINE, (std::string("SOFTWARE\\Classes\\CLSID\\") + kControlId).c_str(),
                             "Module", &path),
            0);
  EXPECT_EQ(path, module);
  EXPECT_TRUE(ui.boxes.empty());
}

TEST(TsetupControls, FailuresShowTheirBoxes) {
  TempDir dir;
  testkit::ScopedEnv hive("VZK_REGISTRY_SYSTEM", dir / "system.cfg");
  testkit::UiRecorder ui;
  EXPECT_EQ(T_RegisterOCX(nullptr, nullptr, ""), -1);
  EXPECT_EQ(T_UnregisterOCX(nullptr, nullptr, nullptr), -1);
  EXPECT_TRUE(ui.boxes.empty());

  const std::string plain = fs::canonical(DB_CLIENT_LIBRARY).string();  // a library, but no control module
  const std::string text = dir / "notes.txt";
  std::ofstream(text) << "no library at all\n";
  void* probe = dlopen(text.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_EQ(probe, nullptr);
  const std::string loaderText = dlerror();
  struct Case {
    std::string path;
    bool unregister;
    std::string box;
  };
  for (const Case& c : {Case{plain, false, "GetProcAddress 'DllRegisterServer' failed for '" + plain + "'\n"},
                        Case{plain, true, plain},
                        Case{text, false, "LoadLibrary failed for '" + text + "':\n'" + loaderText + "'"},
                        Case{text, true, "LoadLibrary failed for '" + text + "'"}}) {
    SCOPED_TRACE(c.box);
    ui.boxes.clear();
    EXPECT_EQ(c.unregister ? T_UnregisterOCX(nullptr, nullptr, c.path.c_str())
                           : T_RegisterOCX(nullptr, nullptr, c.path.c_str()),
              -1);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, c.box);
    EXPECT_EQ(ui.boxes[0].caption, "TSETUP.DLL");
    EXPECT_EQ(ui.boxes[0].icon(), vzk::ui::kMbIconInformation);
  }
}

struct ServiceInfo {
  int32_t result = -9, manager = -9, installed = -9, automatic = -9;
  ServiceInfo() { result = T_GetQORServiceInfo(&manager, &installed, &automatic); }
};

TEST(TsetupService, TheServersOwnInstallIsWhatItFinds) {
  TempDir dir;
  testkit::ScopedEnv units("VZK_SYSTEMD_UNIT_DIR", dir / "units");
  {
    testkit::ScopedEnv hive("VZK_REGISTRY_SYSTEM", dir / "empty.cfg");
    const ServiceInfo none;
    EXPECT_EQ(none.result, 1);
    EXPECT_EQ(none.manager, 1);
    EXPECT_EQ(none.installed, 0);
    EXPECT_EQ(none.automatic, 0);
  }
  struct Case {
    std::vector<std::string> args;
    int32_t automatic;
  };
  for (const Case& c : {Case{{"-install"}, 0}, Case{{"-install", "-auto"}, 1}}) {
    SCOPED_TRACE(c.automatic);
    testkit::ScopedEnv hive("VZK_REGISTRY_SYSTEM", dir / ("hive" + std::to_string(c.automatic) + ".cfg"));
    std::vector<std::string> argv = {testkit::RootProgram("vzkqornt")};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const testkit::ProgramResult r = testkit::RunProgram(argv);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const ServiceInfo info;
    EXPECT_EQ(info.result, 1);
    EXPECT_EQ(info.manager, 1);
    EXPECT_EQ(info.installed, 1);
    EXPECT_EQ(info.automatic, c.automatic);
  }
  int32_t a = 0, b = 0;
  EXPECT_EQ(T_GetQORServiceInfo(&a, &b, nullptr), 0);
}

TEST(TsetupDatabaseClient, TheFirstLibraryThatLoadsIsChecked) {
  TempDir dir;
  const std::string full = fs::canonical(DB_CLIENT_LIBRARY).string();
  const std::string shortOne = fs::canonical(DB_CLIENT_SHORT_LIBRARY).string();
  struct Case {
    std::string list;
    int32_t result;
    std::string after;
  };
  const std::string none = dir / "libnone1.so," + dir / "libnone2.so";
  for (const Case& c : {Case{dir / "libnone.so," + full, 0, full},
                        Case{"libtsetup-no-such-client.so, " + shortOne, -1, shortOne},
                        Case{full + "," + shortOne, 0, full}, Case{none, -1, none}}) {
    SCOPED_TRACE(c.list);
    char buffer[256] = {};
    ASSERT_LT(c.list.size(), sizeof buffer);
    std::memcpy(buffer, c.list.data(), c.list.size());
    EXPECT_EQ(T_VerifyOracleDLLs(buffer, nullptr), c.result);
    EXPECT_STREQ(buffer, c.after.c_str());
  }
}

// The total that find gives for the same rule: the folder's regular files, with subfolders
// also those of every subfolder whose name does not begin with "." (symbolic links neither
// counted nor followed).
uint64_t FindTotal(const std::string& folder, bool subfolders) {
  std::vector<std::string> args = {"find", folder};
  if (subfolders) {
    for (const char* a : {"-mindepth", "1", "-type", "d", "-name", ".*", "-prune", "-o"}) args.push_back(a);
  } else {
    for (const char* a : {"-mindepth", "1", "-maxdepth", "1"}) args.push_back(a);
  }
  for (const char* a : {"-type", "f", "-printf", "%s\n"}) args.push_back(a);
  const testkit::ProgramResult r = testkit::RunProgram(args);
  EXPECT_EQ(r.status, 0) << r.err;
  uint64_t total = 0;
  std::istringstream lines(r.out);
  for (uint64_t n; lines >> n;) total += n;
  return total;
}

void WriteBytes(const std::string& path, size_t n) { std::ofstream(path, std::ios::binary) << std::string(n, 'b'); }

TEST(TsetupDirSize, TotalsAsFindCountsThem) {
  TempDir dir;
  const std::string root = dir / "tree";
  fs::create_directories(root + "/sub/deeper");
  fs::create_directories(root + "/.hidden");
  fs::create_directories(root + "/empty");
  WriteBytes(root + "/a", 1000);
  WriteBytes(root + "/.dotfile", 17);
  WriteBytes(root + "/sub/b", 2500);
  WriteBytes(root + "/sub/deeper/c", 333);
  WriteBytes(root + "/sub/.d", 44);
  WriteBytes(root + "/.hidden/skipped", 99999);
  fs::create_symlink(root + "/a", root + "/link-to-a");
  fs::create_symlink(root + "/sub", root + "/link-to-sub");
  for (int32_t flag : {0, 1}) {
    SCOPED_TRACE(flag);
    uint64_t total = 12345;
    EXPECT_EQ(T_GetDirSize(root.c_str(), flag, &total), 0);
    EXPECT_EQ(total, FindTotal(root, flag != 0));
    EXPECT_EQ(total, flag != 0 ? 1000u + 17 + 2500 + 333 + 44 : 1017u);
  }
  uint64_t total = 12345;
  EXPECT_EQ(T_GetDirSize((root + "/empty").c_str(), 1, &total), 0);
  EXPECT_EQ(total, 0u);
  total = 12345;
  EXPECT_EQ(T_GetDirSize((root + "/missing").c_str(), 1, &total), -1);
  EXPECT_EQ(T_GetDirSize((root + "/a").c_str(), 1, &total), -1);  // a file is no folder
  EXPECT_EQ(total, 12345u);
  EXPECT_EQ(T_GetDirSize(root.c_str(), 1, nullptr), -1);
}

TEST(TsetupDirSize, SparseFilesPastFourGibibytes) {
  TempDir dir;
  const std::string root = dir / "big";
  fs::create_directories(root + "/sub");
  const uint64_t three = uint64_t{3} << 30;
  for (const std::string& f : {root + "/one.img", root + "/sub/two.img"}) {
    const int fd = open(f.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(three)), 0);  // holes: no disk used
    close(fd);
  }
  uint64_t total = 0;
  EXPECT_EQ(T_GetDirSize(root.c_str(), 1, &total), 0);
  EXPECT_EQ(total, 2 * three);
  EXPECT_EQ(total, FindTotal(root, true));
}

TEST(TsetupFileName, NameAndExtensionOfAPath) {
  struct Case {
    const char* path;
    int32_t size;
    const char* name;
  };
  for (const Case& c : {Case{"/a/b/report.txt", 32, "report.txt"}, Case{"report.txt", 32, "report.txt"},
                        Case{"/a/b/", 32, ""}, Case{"/a/b/report.txt", 5, "repo"}, Case{nullptr, 8, ""}}) {
    SCOPED_TRACE(c.name);
    char out[32];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(T_FileExtenNameOf(c.path, out, c.size), static_cast<int32_t>(std::strlen(c.name)));
    EXPECT_STREQ(out, c.name);
    for (int32_t i = static_cast<int32_t>(std::strlen(c.name)); i < c.size; ++i) EXPECT_EQ(out[i], '\0') << i;
  }
}

}  // namespace
