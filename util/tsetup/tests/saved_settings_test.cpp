// The saved settings of monitor windows carried over between console databases that the
// real configuration tool made and reads back: which window versions are copied, values
// longer than the old read buffers and BLOBs whole, the temporary files made new for the
// caller alone (never through a link or into another's file) and removed, and the failures.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tsetup_fixture.h"
#include "tsl/cfg.h"

namespace {

using namespace tsetup_test;

std::string Map(const std::string& type, const std::string& window, const std::string& version) {
  return "WINDOWS/" + type + "/" + window + "/VERSIONS/" + version + "/SAVEDSETTINGS/MAPTOSAVEDSETTINGS";
}

std::string Version(const std::string& type, const std::string& window, const std::string& version) {
  return "WINDOWS/" + type + "/" + window + "/VERSIONS/" + version + ",NAME,STRING," + window + "\n";
}

std::string Files(const std::string& folder) {
  std::string names;
  for (const auto& e : fs::directory_iterator(folder)) names += e.path().filename().string() + " ";
  return names;
}

class TsetupSavedSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    long_ = std::string(5000, 'w');
    source_ = MakeDb(dir_, "old.cfg",
                     // A type without windows comes first and stops nothing.
                     ",WINDOWS,KEY,\nWINDOWS,AAA,KEY,\n" +
                         // Not an entity type.
                         Map("ICONS", "I1", "1") + ",A,STRING,icon\n" +
                         // Copied, with a subtree and a value longer than any old buffer.
                         Version("NUV", "CPU", "1.0") + Map("NUV", "CPU", "1.0") + ",GRID1,STRING,cols=3;\n" +
                         Map("NUV", "CPU", "1.0") + "/GRAPH1,SCALE,LONG,5\n" + Map("NUV", "CPU", "1.0") +
                         ",LONGTEXT,STRING," + long_ + "\n" +
                         // The target has no version 2.0.
                         Version("NUV", "CPU", "2.0") + Map("NUV", "CPU", "2.0") + ",GRID1,STRING,v2\n" +
                         // The target's definition keeps no settings.
                         Version("NUV", "MEM", "1.0") + Map("NUV", "MEM", "1.0") + ",G,STRING,m\n" +
                         // The target's definition keeps them (SaveSettings 1).
                         Version("NUV", "DISK", "1.0") + Map("NUV", "DISK", "1.0") + ",G,STRING,d\n" +
                         // Nothing saved for this one.
                         Version("NUV", "NET", "1.0") + "WINDOWS/NUV/NET/VERSIONS/1.0/SAVEDSETTINGS,SAVESETTINGS,LONG,1\n");
    // A BLOB among the settings of another type.
    HCFG h = TSL_CfgOpen(source_.c_str(), TSL_CFG_READWRITE);
    const unsigned char blob[] = {0x00, 0xFF, '\n', ',', 0x80};
    TSL_CfgWrite(h, Map("ORACLE", "SESS", "8").c_str(), "STATE", T_BLOB, sizeof blob, blob);
    TSL_CfgWrite(h, "WINDOWS/ORACLE/SESS/VERSIONS/8", "NAME", T_STRING, 5, "SESS");
    TSL_CfgClose(h);

    targetText_ = "TOOLBARS/BITMAPS,B1,STRING,one.bmp\n" + Version("NUV", "CPU", "1.0") + Version("NUV", "MEM", "1.0") +
                  "WINDOWS/NUV/MEM/VERSIONS/1.0/SAVEDSETTINGS,SAVESETTINGS,LONG,0\n" + Version("NUV", "DISK", "1.0") +
                  "WINDOWS/NUV/DISK/VERSIONS/1.0/SAVEDSETTINGS,SAVESETTINGS,LONG,1\n" + Version("NUV", "NET", "1.0") +
                  Version("ORACLE", "SESS", "8") + Version("ICONS", "I1", "1");
    folder_ = dir_ / "tmp";
    fs::create_directory(folder_);
  }

  std::string Target(const std::string& name) { return MakeDb(dir_, name, targetText_); }

  TempDir dir_;
  testkit::UiRecorder ui_;
  std::string long_, source_, targetText_, folder_;
};

TEST_F(TsetupSavedSettings, TheSettingsOfVersionsTheTargetKeepsAreCopiedWhole) {
  const std::string target = Target("new.cfg");
  const std::string before = Unload(target, "WINDOWS");
  ASSERT_EQ(T_CopySavedSettings(source_.c_str(), target.c_str(), folder_.c_str()), 0);
  const std::string windows = Unload(target, "WINDOWS");
  // Exactly the three settings trees, each as the source holds it.
  std::string copied;
  for (const char* w : {"CPU", "DISK"}) copied += Unload(source_, Map("NUV", w, "1.0"));
  copied += Unload(source_, Map("ORACLE", "SESS", "8"));
  EXPECT_TRUE(Has(copied, "LONGTEXT,STRING," + long_ + "\n"));
  EXPECT_TRUE(Has(copied, "-BLOBDATA FORMAT=HEX SIZE=5"));
  EXPECT_EQ(Unload(target, Map("NUV", "CPU", "1.0")) + Unload(target, Map("NUV", "DISK", "1.0")) +
                Unload(target, Map("ORACLE", "SESS", "8")),
            copied);
  for (const std::string& absent : {Map("NUV", "CPU", "2.0"), Map("NUV", "MEM", "1.0"), Map("ICONS", "I1", "1"),
                                    Map("NUV", "NET", "1.0")})
    EXPECT_EQ(Unload(target, absent), "") << absent;
  // Nothing else of the target changed.
  EXPECT_EQ(windows.size(), before.size() + copied.size()) << windows;
  EXPECT_TRUE(Has(Unload(target, "TOOLBARS"), "TOOLBARS/BITMAPS,B1,STRING,one.bmp\n"));
  // The temporary files are gone.
  EXPECT_EQ(Files(folder_), "");
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(TsetupSavedSettings, TemporaryFilesAreMadeNewAndNamesTakenByOthersAreSkipped) {
  const std::string target = Target("new.cfg");
  // css00.ins: a link to a file of the installer's; css01.ins: a folder; css02.ins: a file
  // of another user (when the test may make one); css03.ins: a file left by this user.
  const std::string victim = dir_ / "victim.txt";
  std::ofstream(victim) << "keep me\n";
  fs::create_symlink(victim, folder_ + "/css00.ins");
  fs::create_directory(folder_ + "/css01.ins");
  std::ofstream(folder_ + "/css02.ins") << "theirs\n";
  const bool otherUser = geteuid() == 0 && chown((folder_ + "/css02.ins").c_str(), 65534, 65534) == 0;
  std::ofstream(folder_ + "/css03.ins") << "left over\n";
  if (!otherUser) fs::remove(folder_ + "/css02.ins");

  ASSERT_EQ(T_CopySavedSettings(source_.c_str(), target.c_str(), folder_.c_str()), 0);
  EXPECT_EQ(ReadText(victim), "keep me\n");
  EXPECT_TRUE(fs::is_symlink(folder_ + "/css00.ins"));
  EXPECT_TRUE(fs::is_directory(folder_ + "/css01.ins"));
  if (otherUser) EXPECT_EQ(ReadText(folder_ + "/css02.ins"), "theirs\n");
  // The leftover was replaced, and every file the copy made was removed.
  EXPECT_FALSE(fs::exists(folder_ + "/css03.ins"));
  EXPECT_EQ(Files(folder_).find("css04"), std::string::npos) << Files(folder_);
  EXPECT_TRUE(Has(Unload(target, Map("NUV", "DISK", "1.0")), ",G,STRING,d\n"));
}

TEST_F(TsetupSavedSettings, EmptyArgumentsUnopenableDatabasesAndFailedCopiesGiveMinusOne) {
  const std::string target = Target("new.cfg");
  const std::string nowhere = dir_ / "no/such/folder/x.cfg";
  const std::string s = source_, t = target, f = folder_;
  struct Case {
    const char* source;
    const char* target;
    const char* folder;
  };
  const Case cases[] = {
      {nullptr, t.c_str(), f.c_str()}, {s.c_str(), "", f.c_str()},      {s.c_str(), t.c_str(), ""},
      {nowhere.c_str(), t.c_str(), f.c_str()}, {s.c_str(), nowhere.c_str(), f.c_str()},
  };
  for (const Case& c : cases) EXPECT_EQ(T_CopySavedSettings(c.source, c.target, c.folder), -1);
  // No folder for the temporary files: the first copy fails.
  const std::string missing = dir_ / "gone";
  EXPECT_EQ(T_CopySavedSettings(s.c_str(), t.c_str(), missing.c_str()), -1);
  EXPECT_EQ(Unload(target, Map("NUV", "CPU", "1.0")), "");
  EXPECT_TRUE(ui_.boxes.empty());
}

}  // namespace
