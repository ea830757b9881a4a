// Version records and the version list of the console and its modules, over databases built
// from load texts.
#include <gtest/gtest.h>

#include <cstring>

#include "shell_fixture.h"
#include "vzkmon/version_info.h"

namespace {

using vzkmon_test::TempFolder;

std::string Describe(const CTarnCVersionInfo* v) {
  if (v == nullptr) return "-";
  return v->GetProduct() + "|" + v->GetVersion() + "|" + v->GetCompany() + "|" + v->GetDescription();
}

std::vector<std::string> Describe(const CTarnCVersionInfoArray& a) {
  std::vector<std::string> out;
  for (int i = 0; i < a.GetCount(); ++i) out.push_back(Describe(a.GetAt(i)));
  return out;
}

class ConsoleVersionInfo : public TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    oracle_ = BuildCfg("vzkora.cfg",
                       "Version_Info,Product,STRING,Oracle Module\n"
                       "\t,Version,STRING,2.00.08\n"
                       "\t,Company,STRING,Zelko\n"
                       "\t,Description,STRING,Oracle windows\n");
    nuv_ = BuildCfg("vzknuv.cfg",
                    "Version_Info,Product,STRING,NUV Module\n"
                    "\t,Version,STRING,2.00.07\n");
  }
  // The console's database with the module lines given.
  std::string Console(const std::string& modules) {
    return BuildCfg("vzkccom.cfg",
                    "Version_Info,Product,STRING,Console Configuration\n"
                    "\t,Version,STRING,2.00.08\n"
                    "\t,Company,STRING,Zelko\n" +
                        modules);
  }
  std::string oracle_, nuv_;
};

TEST_F(ConsoleVersionInfo, RecordEntries) {
  CTarnCVersionInfo v;
  ASSERT_EQ(v.Load(oracle_), 1);
  EXPECT_EQ(Describe(&v), "Oracle Module|2.00.08|Zelko|Oracle windows");
  // Company and Description may be missing.
  ASSERT_EQ(v.Load(nuv_), 1);
  EXPECT_EQ(Describe(&v), "NUV Module|2.00.07||");

  const struct {
    const char* text;
    int result;
  } cases[] = {
      {"Version_Info,Version,STRING,1\n", 0},                         // no Product
      {"Version_Info,Product,STRING,P\n", 0},                         // no Version
      {"Version_Info,Product,STRING,P\n\t,Version,LONG,1\n", 0},      // Version of another type
      {"Version_Info,Product,STRING,P\n\t,Version,STRING,1\n\t,Company,LONG,3\n", 0},  // a failed optional entry
      {"Version_Info,Product,STRING,P\n\t,Version,STRING,1\n", 1},
  };
  for (const auto& c : cases) {
    const std::string db = BuildCfg("case.cfg", c.text);
    CTarnCVersionInfo r;
    r.SetProduct("old");
    EXPECT_EQ(r.Load(db), c.result) << c.text;
    EXPECT_EQ(r.GetProduct(), c.result == 1 ? "P" : "old") << c.text;
    std::filesystem::remove(db);
  }
  EXPECT_EQ(v.Load(Path("no/such/folder/x.cfg")), 0);

  // A text longer than 255 characters is read as its first 255, whatever the stored bytes.
  HCFG h = TSL_CfgOpen(nuv_.c_str(), TSL_CFG_READWRITE);
  const std::string longText(300, 'p');
  TSL_CfgWrite(h, "Version_Info", "Product", T_STRING, 300, longText.data());  // no terminator
  TSL_CfgClose(h);
  ASSERT_EQ(v.Load(nuv_), 1);
  EXPECT_EQ(v.GetProduct(), std::string(255, 'p'));

  vzk::ui::Archive out;
  v.SetProduct("P");
  v.Serialize(out);
  EXPECT_EQ(out.bytes(), (std::vector<uint8_t>{1, 'P', 7, '2', '.', '0', '0', '.', '0', '7', 0, 0}));
}

TEST_F(ConsoleVersionInfo, ListOfProgramConsoleAndModules) {
  const std::string console = Console("Modules/ORACLE,ConfigurationFile,STRING," + oracle_ +
                                      "\nModules/ALERTER,ConfigurationFile,STRING," + Path("none/alerter.cfg") +
                                      "\nModules/nuv,ConfigurationFile,STRING," + nuv_ + "\n");
  CTarnCVersionInfoArray a;
  // Three names below Modules, ALERTER among them: it gives no record.
  ASSERT_EQ(a.Load(console, "VZKMON", "2.00.08", "Zelko", "The console"), 3);
  // The modules come in the database's order of the names.
  std::vector<std::string> expected = {"VZKMON|2.00.08|Zelko|The console", "-",
                                       "Console Configuration|2.00.08|Zelko|"};
  HCFG h = TSL_CfgOpen(console.c_str(), 0);
  char names[256] = {};
  ASSERT_GT(TSL_CfgBldNameList(h, "Modules", T_KEY, sizeof names, names), 0);
  TSL_CfgClose(h);
  for (const char* n = names; *n != 0; n += std::strlen(n) + 1) {
    if (std::string(n) == "NUV") expected.push_back("NUV Module|2.00.07||");
    if (std::string(n) == "ORACLE") expected.push_back("Oracle Module|2.00.08|Zelko|Oracle windows");
  }
  EXPECT_EQ(Describe(a), expected);
  // Without a product the empty entry comes first; the program's missing texts stay empty.
  ASSERT_EQ(a.Load(console), 3);
  EXPECT_EQ(Describe(a)[0], "-");
  EXPECT_EQ(Describe(a)[1], "Console Configuration|2.00.08|Zelko|");
  ASSERT_EQ(a.Load(console, "VZKMON"), 3);
  EXPECT_EQ(Describe(a)[0], "VZKMON|||");
}

TEST_F(ConsoleVersionInfo, ListFailures) {
  CTarnCVersionInfoArray a;
  // No modules: 0, although the program's and the console's records are there.
  EXPECT_EQ(a.Load(Console(""), "VZKMON"), 0);
  EXPECT_EQ(Describe(a), (std::vector<std::string>{"VZKMON|||", "-", "Console Configuration|2.00.08|Zelko|"}));
  // A module whose database cannot be opened, one without ConfigurationFile, one whose
  // record lacks its Product: each fails the whole list.
  for (const std::string& modules :
       {"Modules/ORACLE,ConfigurationFile,STRING," + Path("none/x.cfg") + "\n",
        "Modules/ORACLE,ConfigurationFile,STRING," + oracle_ + "\nModules/SYBASE,Other,STRING,x\n",
        "Modules/ORACLE,ConfigurationFile,STRING," + BuildCfg("bad.cfg", "Version_Info,Version,STRING,1\n") + "\n"}) {
    std::filesystem::remove(Path("vzkccom.cfg"));
    EXPECT_EQ(a.Load(Console(modules)), 0) << modules;
  }
  EXPECT_EQ(a.Load(Path("none/vzkccom.cfg"), "VZKMON"), 0);
}

}  // namespace
