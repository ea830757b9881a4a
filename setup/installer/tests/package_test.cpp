// The Debian package and the per-user tree against Debian's own tools: the package's file
// list is the manifest's, lintian and desktop-file-validate find nothing, every library an
// ELF file needs comes from a package that Depends names; installed into a private root
// with dpkg (under fakeroot, maintainer scripts run outside a chroot below DPKG_ROOT,
// debconf answered from the root's own database), it writes the installation's registry
// values, registrations, ODBC driver and unit state, and its server runs; removal and purge
// leave nothing of it. The package is built once by the test installer_package_build.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/doc_page.h"
#include "testkit/eventually.h"
#include "testkit/free_ports.h"
#include "testkit/run_program.h"
#include "testkit/scoped_env.h"
#include "tsl/cfg.h"
#include "vzk/registry/registry.h"

namespace fs = std::filesystem;

namespace {

const std::string kBuild = VZK_BUILD_DIR;
const std::string kPackage = VZK_PACKAGE_FILE;
const std::string kUnit = VZK_SERVER_UNIT;
const std::vector<std::string> kModules = {"tarnedit.so", "tarnform.so", "tarngrid.so", "tarngrph.so", "tarntree.so"};
const char* const kServerKey = "SYSTEM\\CurrentControlSet\\Services\\Zelko Varnosk Module 2.00.08";

std::string ReadAll(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty()) out.push_back(l);
  }
  return out;
}

testkit::ProgramResult Tool(const std::vector<std::string>& args, long timeoutMs = 300000, const std::string& input = "") {
  return testkit::RunProgram(args, timeoutMs, input);
}

std::string Describe(const testkit::ProgramResult& r) {
  return "exit " + std::to_string(r.status) + "\n" + r.out + r.err;
}

// A list of the manifest's paths with every folder above them ("/usr/", "/usr/lib/", ...);
// folders end with "/", links are "path -> target".
std::set<std::string> WithParents(const std::vector<std::string>& entries) {
  std::set<std::string> out;
  for (const std::string& e : entries) {
    out.insert(e);
    std::string path = e.substr(0, e.find(" -> "));
    if (!path.empty() && path.back() == '/') path.pop_back();
    for (size_t p = path.find('/', 1); p != std::string::npos; p = path.find('/', p + 1)) out.insert(path.substr(0, p + 1));
  }
  return out;
}

// What a folder holds, as the lists name it: "/a/b/" for a folder, "/a/c" for a file,
// "/a/d -> t" for a link, below root and relative to it (with a leading "/").
std::set<std::string> Listing(const std::string& root) {
  std::set<std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = "/" + it->path().lexically_relative(root).string();
    if (it->is_symlink()) {
      out.insert(rel + " -> " + fs::read_symlink(it->path()).string());
      it.disable_recursion_pending();
    } else if (it->is_directory()) {
      out.insert(rel + "/");
    } else {
      out.insert(rel);
    }
  }
  return out;
}

std::string Difference(const std::set<std::string>& a, const std::set<std::string>& b) {
  std::string out;
  for (const std::string& x : a) {
    if (!b.count(x)) out += "  " + x + "\n";
  }
  return out;
}

std::string TempDir() {
  std::string t = (fs::temp_directory_path() / "vzk-package-XXXXXX").string();
  return mkdtemp(t.data()) != nullptr ? t : "";
}

std::string Registry(const std::string& key, const std::string& name) {
  std::string v;
  if (VZKREG_GetString(VZKREG_HKEY_LOCAL_MACHINE, key.c_str(), name.c_str(), &v) != 0) return "<missing>";
  return v;
}

long RegistryDword(const std::string& key, const std::string& name) {
  long v = -1;
  if (VZKREG_GetDword(VZKREG_HKEY_LOCAL_MACHINE, key.c_str(), name.c_str(), &v) != 0) return -1;
  return v;
}

// The registration store: each control class's module path.
std::map<std::string, std::string> ControlModules() {
  std::map<std::string, std::string> out;
  std::vector<std::string> ids;
  VZKREG_EnumKeys(VZKREG_HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\CLSID", &ids);
  for (const std::string& id : ids) {
    const std::string key = "SOFTWARE\\Classes\\CLSID\\" + id;
    long kind = 0;
    VZKREG_GetDword(VZKREG_HKEY_LOCAL_MACHINE, key.c_str(), "Kind", &kind);
    if (kind == 1) out[id] = Registry(key, "Module");
  }
  return out;
}

// A private root that dpkg installs into: its own admin database and debconf database, the
// programs run with the host's libraries. The fake ownership of its files is kept in a
// state file of fakeroot, so that owners set by the maintainer scripts can be read back.
class PrivateRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = TempDir();
    ASSERT_FALSE(dir_.empty());
    root_ = dir_ + "/root";
    state_ = dir_ + "/fakeroot.state";
    for (const char* d : {"var/lib/dpkg/updates", "var/lib/dpkg/info", "var/cache/debconf", "etc"})
      fs::create_directories(root_ + "/" + d);
    std::ofstream(root_ + "/var/lib/dpkg/status").close();
    std::ofstream(root_ + "/etc/debconf.conf")
        << "Config: configdb\nTemplates: templatedb\n\n"
           "Name: configdb\nDriver: File\nFilename: /var/cache/debconf/config.dat\n\n"
           "Name: templatedb\nDriver: File\nMode: 644\nFilename: /var/cache/debconf/templates.dat\n";
    std::ofstream(state_).close();
    // fakeroot preloads its library before the sanitizer runtime of a sanitized build.
    env_.push_back(std::make_unique<testkit::ScopedEnv>("ASAN_OPTIONS", "detect_leaks=0:verify_asan_link_order=0"));
    env_.push_back(std::make_unique<testkit::ScopedEnv>("DEBIAN_FRONTEND", "noninteractive"));
    env_.push_back(std::make_unique<testkit::ScopedEnv>("HOME", dir_));
    env_.push_back(std::make_unique<testkit::ScopedEnv>("VZK_REGISTRY_SYSTEM", Hive()));
  }
  void TearDown() override {
    if (server_ > 0) {
      kill(server_, SIGKILL);
      waitpid(server_, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Hive() const { return root_ + "/var/lib/varnosk/registry/registry-system.cfg"; }

  void Answer(bool autostart) {
    testkit::ScopedEnv root("DPKG_ROOT", root_);
    const auto r = Tool({"debconf-set-selections"}, 60000,
                       std::string("varnosk varnosk/agents-autostart boolean ") + (autostart ? "true" : "false") + "\n");
    ASSERT_EQ(r.status, 0) << Describe(r);
  }
  testkit::ProgramResult Dpkg(const std::vector<std::string>& action) {
    std::vector<std::string> args = {"fakeroot", "-i", state_, "-s", state_, "dpkg", "--root=" + root_,
                                     "--force-script-chrootless", "--force-depends", "--log=/dev/null"};
    args.insert(args.end(), action.begin(), action.end());
    return Tool(args);
  }
  void Install(bool autostart) {
    Answer(autostart);
    const auto r = Dpkg({"-i", kPackage});
    ASSERT_EQ(r.status, 0) << Describe(r);
  }
  // The numeric owner of a file as the maintainer scripts left it.
  std::string Owner(const std::string& path) {
    const auto r = Tool({"fakeroot", "-i", state_, "stat", "-c", "%u:%g", path});
    std::string o = r.out;
    while (!o.empty() && o.back() == '\n') o.pop_back();
    return o;
  }
  std::string AccountIds() {
    for (const std::string& l : Lines(ReadAll(root_ + "/etc/passwd"))) {
      std::vector<std::string> f;
      std::stringstream s(l);
      for (std::string x; std::getline(s, x, ':');) f.push_back(x);
      if (f.size() > 3 && f[0] == "varnosk") return f[2] + ":" + f[3];
    }
    return "<no account>";
  }
  std::string Enabled() {
    const auto r = Tool({"systemctl", "--root=" + root_, "is-enabled", kUnit});
    std::string o = r.out;
    while (!o.empty() && o.back() == '\n') o.pop_back();
    return o;
  }
  std::string OdbcDrivers() {
    testkit::ScopedEnv ini("ODBCSYSINI", root_ + "/etc");
    return Tool({"odbcinst", "-q", "-d"}).out;
  }

  std::string dir_, root_, state_;
  pid_t server_ = -1;
  std::vector<std::unique_ptr<testkit::ScopedEnv>> env_;
};

std::vector<std::string> PackageList() { return Lines(ReadAll(kBuild + "/installer/package-files.txt")); }

// The package's entries as dpkg -c lists them, in the lists' form.
std::set<std::string> PackageContents(std::string* owners) {
  std::set<std::string> out;
  const auto r = Tool({"dpkg-deb", "-c", kPackage});
  for (const std::string& l : Lines(r.out)) {
    std::istringstream in(l);
    std::string mode, owner, size, date, time, path;
    in >> mode >> owner >> size >> date >> time;
    std::getline(in, path);
    path = path.substr(path.find_first_not_of(' '));
    if (owner != "root/root") *owners += l + "\n";
    if (path.rfind("./", 0) == 0) path = path.substr(1);
    if (path == "/") continue;
    out.insert(path);
  }
  return out;
}

TEST(Package, HoldsExactlyTheManifestsFilesOwnedByRoot) {
  std::string owners;
  const std::set<std::string> got = PackageContents(&owners);
  const std::set<std::string> want = WithParents(PackageList());
  EXPECT_EQ(got, want) << "in the package only:\n" << Difference(got, want) << "in the manifest only:\n"
                       << Difference(want, got);
  EXPECT_EQ(owners, "");
  EXPECT_TRUE(got.count("/lib/systemd/system/" + kUnit));
  for (const std::string& m : kModules) EXPECT_TRUE(got.count("/usr/lib/varnosk/bin/" + m)) << m;
}

TEST(Package, LintianReportsNoErrorOrWarningAndEveryOverrideHasItsReason) {
  const auto r = Tool({"lintian", "--tag-display-limit", "0", kPackage}, 600000);
  std::string bad;
  for (const std::string& l : Lines(r.out + r.err)) {
    if (l.rfind("E: ", 0) == 0 || l.rfind("W: ", 0) == 0) bad += l + "\n";
  }
  EXPECT_EQ(bad, "");
  EXPECT_EQ(r.status, 0) << Describe(r);
  const std::vector<std::string> overrides = Lines(ReadAll(std::string(VZK_SOURCE_DIR) + "/setup/installer/debian/lintian-overrides"));
  for (size_t i = 0; i < overrides.size(); ++i) {
    if (overrides[i][0] == '#') continue;
    size_t j = i;
    while (j > 0 && overrides[j - 1][0] != '#') --j;
    EXPECT_GT(j, 0u) << "an override without a reason above it: " << overrides[i];
  }
}

TEST(Package, MenuFilesAreValidDesktopEntries) {
  const std::string dir = TempDir();
  ASSERT_EQ(Tool({"dpkg-deb", "-x", kPackage, dir}).status, 0);
  std::vector<std::string> files;
  for (const char* d : {"/usr/share/applications", "/usr/share/desktop-directories"}) {
    for (const auto& e : fs::directory_iterator(dir + d)) files.push_back(e.path().string());
  }
  size_t listed = 0;
  for (const std::string& l : PackageList()) listed += l.ends_with(".desktop") || l.ends_with(".directory");
  EXPECT_EQ(files.size(), listed);
  // Ten entries and the launcher's, which comes with the launcher; four groups.
  EXPECT_EQ(files.size(), VZK_HAS_LAUNCHER ? 15u : 14u);
  if (VZK_HAS_LAUNCHER) {
    const std::string launcher = ReadAll(dir + "/usr/share/applications/varnosk.desktop");
    EXPECT_NE(launcher.find("Exec=/usr/lib/varnosk/bin/varnosk\n"), std::string::npos) << launcher;
    EXPECT_NE(launcher.find("Name=Varnosk\n"), std::string::npos) << launcher;
  }
  for (const std::string& f : files) {
    const auto r = Tool({"desktop-file-validate", f});
    EXPECT_EQ(r.status, 0) << f << "\n" << Describe(r);
    EXPECT_EQ(r.out + r.err, "") << f;
  }
  const std::string menu = ReadAll(dir + "/etc/xdg/menus/applications-merged/varnosk.menu");
  for (const char* g : {"Varnosk", "Varnosk Server Utilities", "Varnosk Client Utilities", "Varnosk Help"})
    EXPECT_NE(menu.find(std::string("<Name>") + g + "</Name>"), std::string::npos) << g;
  const std::string start = ReadAll(dir + "/usr/share/applications/varnosk-start.desktop");
  EXPECT_NE(start.find("Exec=systemctl start " + kUnit + "\n"), std::string::npos) << start;
  EXPECT_NE(ReadAll(dir + "/usr/share/applications/varnosk-console.desktop").find("Terminal=true\n"), std::string::npos);
  EXPECT_NE(ReadAll(dir + "/usr/share/applications/varnosk-help.desktop").find("URL=file:///usr/share/varnosk/docs/vzkmon.md"),
            std::string::npos);
  EXPECT_TRUE(fs::exists(dir + "/usr/share/varnosk/docs/vzkmon.md"));
  fs::remove_all(dir);
}

// Every library an ELF file of the package needs is one of the package's own or belongs to
// a Debian package that Depends names.
TEST(Package, EveryNeededLibraryComesFromADependency) {
  const auto field = Tool({"dpkg-deb", "--field", kPackage, "Depends"});
  std::set<std::string> depends;
  {
    std::string text = field.out;
    std::replace(text.begin(), text.end(), '|', ',');
    std::stringstream s(text);
    for (std::string d; std::getline(s, d, ',');) {
      d = d.substr(d.find_first_not_of(" \n"));
      depends.insert(d.substr(0, d.find_first_of(" (\n")));
    }
  }
  std::map<std::string, std::string> cache;  // soname -> path, from ldconfig
  for (const std::string& l : Lines(Tool({"/sbin/ldconfig", "-p"}).out)) {
    const size_t arrow = l.find(" => ");
    if (arrow == std::string::npos || (l.find("x86-64") == std::string::npos && l.find("(libc6)") == std::string::npos)) continue;
    const std::string name = l.substr(l.find_first_not_of(" \t"), l.find(' ', l.find_first_not_of(" \t")) - l.find_first_not_of(" \t"));
    if (!cache.count(name)) cache[name] = l.substr(arrow + 4);
  }
  const std::string dir = TempDir();
  ASSERT_EQ(Tool({"dpkg-deb", "-x", kPackage, dir}).status, 0);
  const std::string bin = dir + "/usr/lib/varnosk/bin";
  std::set<std::string> own;
  for (const auto& e : fs::directory_iterator(bin)) own.insert(e.path().filename().string());
  std::set<std::string> needed;
  int elves = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file() || e.is_symlink()) continue;
    std::ifstream f(e.path(), std::ios::binary);
    char magic[4] = {};
    f.read(magic, 4);
    if (std::string(magic, 4) != "\x7f" "ELF") continue;
    ++elves;
    for (const std::string& l : Lines(Tool({"readelf", "-d", e.path().string()}).out)) {
      const size_t a = l.find("Shared library: [");
      if (a == std::string::npos) continue;
      const std::string lib = l.substr(a + 17, l.find(']', a) - a - 17);
      if (!own.count(lib)) needed.insert(lib);
    }
  }
  EXPECT_GT(elves, 30);
  ASSERT_FALSE(needed.empty());
  for (const std::string& lib : needed) {
    ASSERT_TRUE(cache.count(lib)) << lib << " is not known to ldconfig";
    std::string path = fs::canonical(cache[lib]).string();
    auto owner = Tool({"dpkg", "-S", cache[lib]});
    if (owner.status != 0) owner = Tool({"dpkg", "-S", path});
    // A merged /usr: the package may name the file under /lib.
    if (owner.status != 0 && path.rfind("/usr/lib/", 0) == 0) owner = Tool({"dpkg", "-S", path.substr(4)});
    ASSERT_EQ(owner.status, 0) << lib << " (" << cache[lib] << ") belongs to no Debian package";
    std::set<std::string> packages;
    const std::string list = owner.out.substr(0, owner.out.find(": "));
    std::stringstream s(list);
    for (std::string p; std::getline(s, p, ',');) {
      p = p.substr(p.find_first_not_of(' '));
      packages.insert(p.substr(0, p.find(':')));
    }
    bool named = false;
    for (const std::string& p : packages) named = named || depends.count(p) > 0;
    EXPECT_TRUE(named) << lib << " comes from " << list << ", which Depends does not name: " << field.out;
  }
  fs::remove_all(dir);
}

// What a private root holds besides the package's files after an install: the databases and
// registry made from the package, the account, the unit's state, the driver's registration,
// dpkg's and debconf's own files.
bool MadeByTheInstall(const std::string& p) {
  for (const char* prefix : {"/var/lib/dpkg/", "/var/cache/", "/var/lib/systemd/", "/etc/systemd/"}) {
    if (p.rfind(prefix, 0) == 0) return true;
  }
  for (const char* exact : {"/var/lib/dpkg/", "/var/lib/systemd/", "/etc/systemd/", "/etc/debconf.conf", "/etc/passwd",
                            "/etc/group", "/etc/shadow", "/etc/gshadow", "/etc/.pwd.lock", "/etc/odbcinst.ini",
                            "/var/lib/varnosk/registry/registry-system.cfg",
                            "/var/lib/varnosk/registry/registry-system.cfg.img"}) {
    if (p == exact) return true;
  }
  return p.rfind("/var/lib/varnosk/cfg/", 0) == 0 && (p.ends_with(".cfg") || p.ends_with(".cfg.img"));
}

TEST_F(PrivateRoot, AnsweredYesItInstallsRegistersEnablesRunsAndIsRemovedWhole) {
  Install(true);
  if (HasFailure()) return;

  // The tree with its links, and nothing else but what the install made.
  std::set<std::string> got = Listing(root_);
  std::set<std::string> want = WithParents(PackageList());
  std::set<std::string> extra;
  for (const std::string& p : got) {
    if (!want.count(p) && !MadeByTheInstall(p)) extra.insert(p);
  }
  EXPECT_EQ(Difference(want, got), "") << "missing from the root";
  EXPECT_TRUE(extra.empty()) << "not the package's:\n" << Difference(extra, {});
  for (const char* db : {"vzkscom", "vzkccom", "vzknuv"})
    EXPECT_TRUE(fs::exists(root_ + "/var/lib/varnosk/cfg/" + db + ".cfg")) << db;

  // The installer's values with the real root; the launcher's first run done.
  EXPECT_EQ(Registry("SOFTWARE\\Orvalen", "KESTRAVON_HOME"), "/usr/lib/varnosk");
  EXPECT_EQ(Registry("SOFTWARE\\Orvalen\\Zelko Varnosk Module\\2.00.08", "Base Directory"), "/usr/lib/varnosk");
  EXPECT_EQ(Registry("SOFTWARE\\Orvalen\\Zelko 2.0\\2.00.08.33", "MAINTENANCE_LEVEL"), "0");
  EXPECT_EQ(RegistryDword("SOFTWARE\\Orvalen\\Zelko 2.0", "NewInstall"), 0);

  // The five display controls, each registered by its installed path.
  std::set<std::string> modules;
  for (const auto& [id, module] : ControlModules()) modules.insert(module);
  std::set<std::string> expected;
  for (const std::string& m : kModules) expected.insert("/usr/lib/varnosk/bin/" + m);
  EXPECT_EQ(modules, expected);
  EXPECT_EQ(ControlModules().size(), 5u);

  // The server's record, the unit enabled and verified, the driver.
  EXPECT_EQ(RegistryDword(kServerKey, "Start"), 2);
  EXPECT_EQ(Registry(kServerKey, "ImagePath"), "/usr/lib/varnosk/bin/vzkqornt");
  EXPECT_EQ(Enabled(), "enabled");
  // Verified in the root, which needs the targets that every service is ordered against.
  for (const char* t : {"sysinit.target", "basic.target", "shutdown.target", "multi-user.target", "sockets.target",
                        "paths.target", "timers.target", "slices.target", "local-fs.target", "swap.target"}) {
    std::error_code ec;
    fs::copy_file(std::string("/lib/systemd/system/") + t, root_ + "/lib/systemd/system/" + t, ec);
  }
  const auto verify = Tool({"systemd-analyze", "verify", "--root=" + root_, "/lib/systemd/system/" + kUnit});
  EXPECT_EQ(verify.status, 0) << Describe(verify);
  const std::string unit = ReadAll(root_ + "/lib/systemd/system/" + kUnit);
  for (const char* line : {"User=varnosk\n", "NoNewPrivileges=yes\n", "ProtectSystem=strict\n", "PrivateTmp=yes\n",
                           "ReadWritePaths=/var/lib/varnosk /var/log/varnosk\n", "WantedBy=multi-user.target\n",
                           "ExecStart=\"/usr/lib/varnosk/bin/vzkqornt\"\n"})
    EXPECT_NE(unit.find(line), std::string::npos) << line << unit;
  EXPECT_NE(OdbcDrivers().find("[TARNODBC]"), std::string::npos);

  // The server's account owns its state; the hive is readable by all and writable by it alone.
  const std::string ids = AccountIds();
  EXPECT_EQ(Owner(Hive()), ids);
  EXPECT_EQ(Owner(root_ + "/var/lib/varnosk"), ids);
  EXPECT_EQ(Owner(root_ + "/var/log/varnosk"), ids);
  EXPECT_EQ(fs::status(Hive()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

  // The installed server, run from the root with the host's libraries, takes a console's login.
  const int port = testkit::FreePortTriple();
  ASSERT_GT(port, 0);
  {
    HCFG h = TSL_CfgOpen((root_ + "/var/lib/varnosk/cfg/vzkscom.cfg").c_str(), TSL_CFG_READWRITE);
    ASSERT_FALSE(TSL_CfgBadHandle(h));
    const std::string conn = "SOCKET,STREAM,SERVER,127.0.0.1," + std::to_string(port);
    const std::string enm = "SOCKET,DGRAM,SERVER,127.0.0.1," + std::to_string(port + 1) + ",CONN01";
    TSL_CfgWrite(h, "LISTENERS/CONN01", "ConnectString", T_STRING, static_cast<long>(conn.size() + 1), conn.c_str());
    TSL_CfgWrite(h, "LISTENERS/ENUM01", "ConnectString", T_STRING, static_cast<long>(enm.size() + 1), enm.c_str());
    TSL_CfgClose(h);
  }
  const std::string bin = root_ + "/usr/lib/varnosk/bin";
  {
    testkit::ScopedEnv pw("VZK_ADMIN_PASSWORD", "Install-Check-7");
    const auto setup = Tool({bin + "/vzkqorsetup", root_ + "/var/lib/varnosk/QorSec"});
    ASSERT_EQ(setup.status, 0) << Describe(setup);
  }
  {
    // The foreground form reads ../cfg of its folder when no service of this hive is recorded.
    testkit::ScopedEnv hive("VZK_REGISTRY_SYSTEM", dir_ + "/server-hive.cfg");
    testkit::ScopedEnv asan("ASAN_OPTIONS", "detect_leaks=0");
    std::ofstream(dir_ + "/server.sh") << "cd '" << bin << "' && exec ./vzkqornt -debug > '" << dir_ << "/server.out' 2>&1\n";
    server_ = fork();
    if (server_ == 0) {
      execl("/bin/sh", "sh", (dir_ + "/server.sh").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ASSERT_TRUE(testkit::Eventually([&] { return !testkit::PortIsFree(SOCK_STREAM, port); }, 60000))
      << ReadAll(dir_ + "/server.out");
  {
    // The port is bound before the server serves logins: the console tries until it is in.
    testkit::ScopedEnv asan("ASAN_OPTIONS", "detect_leaks=0");
    testkit::ProgramResult login;
    EXPECT_TRUE(testkit::Eventually(
        [&] {
          login = Tool({bin + "/console", "-c", "127.0.0.1," + std::to_string(port), "ADMIN", "Install-Check-7"}, 60000,
                       "EXIT\n");
          return login.out.find("Connected to ") != std::string::npos;
        },
        90000, 500))
        << Describe(login) << ReadAll(dir_ + "/server.out");
  }
  kill(server_, SIGINT);
  ASSERT_TRUE(testkit::Eventually([&] { return waitpid(server_, nullptr, WNOHANG) == server_; }, 60000));
  server_ = -1;

  // Removed: no registrations, no driver, no record; purged: nothing of the package at all.
  const auto removed = Dpkg({"-r", "varnosk"});
  ASSERT_EQ(removed.status, 0) << Describe(removed);
  EXPECT_TRUE(ControlModules().empty());
  EXPECT_EQ(VZKREG_KeyExists(VZKREG_HKEY_LOCAL_MACHINE, kServerKey), 0);
  EXPECT_EQ(OdbcDrivers().find("[TARNODBC]"), std::string::npos);
  EXPECT_FALSE(fs::exists(bin));
  const auto purged = Dpkg({"-P", "varnosk"});
  ASSERT_EQ(purged.status, 0) << Describe(purged);
  std::string left;
  for (const std::string& p : Listing(root_)) {
    if (p.find("varnosk") != std::string::npos || p.find("Varnosk") != std::string::npos ||
        p.find("Zelko") != std::string::npos)
      left += "  " + p + "\n";
  }
  EXPECT_EQ(left, "");
  EXPECT_EQ(Enabled().find("enabled"), std::string::npos);
}

TEST_F(PrivateRoot, AnsweredNoTheUnitIsNotEnabledAndTheServerStartsOnDemand) {
  Install(false);
  if (HasFailure()) return;
  EXPECT_EQ(Enabled(), "disabled");
  EXPECT_EQ(RegistryDword(kServerKey, "Start"), 3);
  EXPECT_EQ(ControlModules().size(), 5u);
  EXPECT_EQ(RegistryDword("SOFTWARE\\Orvalen\\Zelko 2.0", "NewInstall"), 0);
  // An upgrade (the same package again) keeps the databases and counts the driver once.
  const std::string db = root_ + "/var/lib/varnosk/cfg/vzkscom.cfg";
  {
    HCFG h = TSL_CfgOpen(db.c_str(), TSL_CFG_READWRITE);
    ASSERT_FALSE(TSL_CfgBadHandle(h));
    TSL_CfgWrite(h, "QOR_INFO", "QorName", T_STRING, 6, "KEPT1");
    TSL_CfgClose(h);
  }
  const auto again = Dpkg({"-i", kPackage});
  ASSERT_EQ(again.status, 0) << Describe(again);
  HCFG h = TSL_CfgOpen(db.c_str(), 0);
  ASSERT_FALSE(TSL_CfgBadHandle(h));
  char name[32] = {};
  long type = 0;
  EXPECT_GT(TSL_CfgRead(h, "QOR_INFO", "QorName", T_STRING, sizeof name, "", name, &type), 0);
  EXPECT_STREQ(name, "KEPT1");
  TSL_CfgClose(h);
  EXPECT_NE(ReadAll(root_ + "/etc/odbcinst.ini").find("UsageCount=1\n"), std::string::npos)
      << ReadAll(root_ + "/etc/odbcinst.ini");
  const auto purged = Dpkg({"-P", "varnosk"});
  ASSERT_EQ(purged.status, 0) << Describe(purged);
  EXPECT_FALSE(fs::exists(root_ + "/var/lib/varnosk"));
  EXPECT_EQ(ReadAll(root_ + "/etc/odbcinst.ini").find("TARNODBC"), std::string::npos);
}

// The install page, run as a user: the package's fields, the per-user tree under ~/.local,
// and the system install into the private root that stands for the machine.
TEST_F(PrivateRoot, TheInstallPageRunsAndThePerUserTreeIsTheManifests) {
  const std::string home = dir_ + "/home";
  fs::create_directories(home);
  fs::create_directory_symlink(kBuild, dir_ + "/build");
  testkit::ScopedEnv h("HOME", home);
  testkit::ScopedEnv hive("VZK_REGISTRY_SYSTEM", dir_ + "/user-hive/registry-system.cfg");
  Answer(true);
  const std::string dpkg = "fakeroot -i " + state_ + " -s " + state_ + " dpkg --root=" + root_ +
                           " --force-script-chrootless --force-depends --log=/dev/null";
  const auto steps = testkit::RunDocPage(
      "docs/install.md", dir_,
      {{"sudo apt install ./build/", dpkg + " -i ./build/"},
       {"sudo dpkg -r", dpkg + " -r"},
       {"sudo dpkg -P", dpkg + " -P"},
       {"systemctl is-enabled", "systemctl --root=" + root_ + " is-enabled"}},
      600000);
  ASSERT_FALSE(steps.empty());
  for (const auto& s : steps) EXPECT_TRUE(s.ok()) << s.report();

  // The tree: the manifest's, with the menu entries under the prefix's share/.
  const std::string prefix = home + "/.local";
  std::set<std::string> want;
  for (const std::string& l : Lines(ReadAll(kBuild + "/installer/tree-files.txt"))) want.insert("/" + l);
  want = WithParents(std::vector<std::string>(want.begin(), want.end()));
  const std::set<std::string> got = Listing(prefix);
  EXPECT_EQ(got, want) << "installed only:\n" << Difference(got, want) << "in the manifest only:\n" << Difference(want, got);
  const std::string tree = prefix + "/Varnosk";
  EXPECT_EQ(Registry("SOFTWARE\\Orvalen", "KESTRAVON_HOME"), tree);
  EXPECT_EQ(Registry("SOFTWARE\\Orvalen\\Zelko Varnosk Module\\2.00.08", "Base Directory"), tree);
  EXPECT_EQ(Registry("SOFTWARE\\Orvalen\\Zelko 2.0\\2.00.08.33", "MAINTENANCE_LEVEL"), "0");
  EXPECT_EQ(RegistryDword("SOFTWARE\\Orvalen\\Zelko 2.0", "NewInstall"), 1);
  const std::string start = ReadAll(prefix + "/share/applications/varnosk-start.desktop");
  EXPECT_NE(start.find("Exec=" + tree + "/bin/vzkqornt -start\n"), std::string::npos) << start;
  for (const auto& e : fs::directory_iterator(prefix + "/share/applications")) {
    const auto r = Tool({"desktop-file-validate", e.path().string()});
    EXPECT_EQ(r.status, 0) << e.path() << "\n" << Describe(r);
  }
  // The installed programs run from the tree and find its configuration.
  const auto cfg = Tool({tree + "/bin/cfgtool", tree + "/cfg/vzkscom.cfg", "-unload=" + dir_ + "/out.txt,overwrite,hex,QOR_INFO"});
  EXPECT_EQ(cfg.status, 0) << Describe(cfg);
}

}  // namespace
