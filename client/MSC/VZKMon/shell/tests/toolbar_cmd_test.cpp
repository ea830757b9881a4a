// Toolbar command definitions: the attribute match, the version choice by text order, the
// definitions kept for an entity, and the failures of a load, over a database built from a
// load text.
#include <gtest/gtest.h>

#include "shell_fixture.h"
#include "vzkmon/toolbar_cmd.h"

namespace {

using vzkmon_test::TempFolder;

CTarnCEntity Entity(const std::string& type, const std::string& version, const std::string& attributes = "") {
  return CTarnCEntity("QORA", "NUV1", "SRV", "ENT", type, version, "", "", attributes);
}

// The load lines of one definition; extra holds "entry,TYPE,value" lines of its own.
std::string Definition(const std::string& type, const std::string& version, const std::string& name,
                       const std::string& cmdType, const std::string& extra) {
  const std::string path = "Toolbars/" + type + "/Versions/" + version + "/" + name + ",";
  std::string out = path + "Cmd_Type,STRING," + cmdType + "\n" + path + "Bitmap,STRING," + name + ".BMP\n" + path +
                    "Tooltip_Text,STRING,Tip of " + name + "\n";
  for (size_t at = 0; at < extra.size();) {
    const size_t end = extra.find('\n', at);
    out += path + extra.substr(at, end - at) + "\n";
    at = end + 1;
  }
  return out;
}

class ConsoleToolbarCmds : public TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    db_ = BuildCfg("vzkora.cfg",
                   Definition("ORACLE", "2.0", "CPU", "Window", "Window,STRING,cpu_use\n") +
                       Definition("ORACLE", "2.0", "KILL", "command",
                                  "Command,STRING,kill session\nAttributes,STRING,MODE=admin;\n") +
                       Definition("ORACLE", "2.0", "PAR", "WINDOW", "Window,STRING,px\nAttributes,STRING,PARALLEL;\n") +
                       Definition("ORACLE", "3.0", "NEW", "WINDOW", "Window,STRING,new\n") +
                       Definition("SYBASE", "9.0", "NINE", "WINDOW", "Window,STRING,w9\n") +
                       Definition("SYBASE", "10.0", "TEN", "WINDOW", "Window,STRING,w10\n") +
                       Definition("MPEIX", "1.0", "ODD", "MENU", "") +
                       Definition("VUV", "1.0", "NOWIN", "WINDOW", "") +
                       "Toolbars/NUV/Versions/1.0/NOBMP,Cmd_Type,STRING,WINDOW\n"
                       "Toolbars/NUV/Versions/1.0/NOBMP,Tooltip_Text,STRING,t\n"
                       "Toolbars/NUV/Versions/1.0/NOBMP,Window,STRING,w\n");
  }
  std::string db_;
};

TEST_F(ConsoleToolbarCmds, VersionsCompareAsTexts) {
  const struct {
    const char* type;
    const char* version;
    const char* chosen;
  } cases[] = {
      {"ORACLE", "2.5", "2.0"},  {"ORACLE", "2.0", "2.0"}, {"ORACLE", "3.1", "3.0"}, {"ORACLE", "1.0", ""},
      // "10.0" is below "9.0" as a text: a 9.5 entity takes 9.0, a 10.5 one takes 10.0.
      {"SYBASE", "9.5", "9.0"},  {"SYBASE", "10.5", "10.0"}, {"SYBASE", "8.0", "10.0"},
      {"MSSQLSERVER", "7.0", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CTarnCCmdArray::PickToolbarVersion(db_, Entity(c.type, c.version)), c.chosen) << c.type << " " << c.version;
  EXPECT_EQ(CTarnCCmdArray::PickToolbarVersion(Path("none/x.cfg"), Entity("ORACLE", "2.5")), "");
}

TEST_F(ConsoleToolbarCmds, DefinitionsKeptForTheEntitysAttributes) {
  CTarnCCmdArray a;
  // No attributes: only the definition without attributes fits.
  ASSERT_EQ(a.Load(db_, Entity("ORACLE", "2.5")), 1);
  EXPECT_EQ(a.GetCount(), 3);  // room for every definition read, the rest empty
  ASSERT_NE(a.GetAt(0), nullptr);
  EXPECT_EQ(a.GetAt(1), nullptr);
  EXPECT_EQ(a.GetAt(2), nullptr);
  auto* cpu = DynamicDowncast<CTarnCCmdWindow>(a.GetAt(0));
  ASSERT_NE(cpu, nullptr);
  EXPECT_EQ(cpu->GetType(), "WINDOW");
  EXPECT_EQ(cpu->IsWindow(), 1);
  EXPECT_EQ(cpu->IsCommand(), 0);
  EXPECT_EQ(cpu->GetWindow(), "CPU_USE");
  EXPECT_EQ(cpu->GetBitmap(), "CPU.BMP");
  EXPECT_EQ(cpu->GetTooltip(), "Tip of CPU");
  EXPECT_EQ(cpu->GetImageIndex(), -1);
  EXPECT_EQ(cpu->GetAttributes(), "");

  // Both attributes present (the value compared without regard to case; an attribute
  // without a value asks only for the name).
  ASSERT_EQ(a.Load(db_, Entity("ORACLE", "2.0", "mode=ADMIN;PARALLEL=4;")), 3);
  auto* kill = DynamicDowncast<CTarnCCmdCommand>(a.GetAt(1));
  ASSERT_NE(kill, nullptr);
  EXPECT_EQ(kill->GetCommand(), "KILL SESSION");
  EXPECT_EQ(kill->IsCommand(), 1);
  EXPECT_EQ(kill->GetAttributes(), "MODE=admin;");
  ASSERT_EQ(a.Load(db_, Entity("ORACLE", "2.9", "MODE=user;PARALLEL=4;")), 2);
  EXPECT_EQ(DynamicDowncast<CTarnCCmdWindow>(a.GetAt(1))->GetWindow(), "PX");
  EXPECT_EQ(a.GetAt(2), nullptr);
  ASSERT_EQ(a.Load(db_, Entity("ORACLE", "3.0")), 1);
  EXPECT_EQ(DynamicDowncast<CTarnCCmdWindow>(a.GetAt(0))->GetWindow(), "NEW");
}

TEST_F(ConsoleToolbarCmds, LoadFailures) {
  CTarnCCmdArray a;
  const struct {
    const char* type;
    const char* why;
  } cases[] = {
      {"MPEIX", "an unknown Cmd_Type"},
      {"VUV", "a WINDOW without its window"},
      {"NUV", "a definition without its bitmap"},
  };
  for (const auto& c : cases) EXPECT_EQ(a.Load(db_, Entity(c.type, "1.0")), 0) << c.why;
  EXPECT_EQ(a.Load(db_, Entity("ORACLE", "1.0")), 0);  // no version fits
  EXPECT_EQ(a.Load(Path("none/x.cfg"), Entity("ORACLE", "2.0")), 0);
}

TEST(ConsoleToolbarCmd, AttributeMatch) {
  const struct {
    const char* command;
    const char* entity;
    int applicable;
  } cases[] = {
      {"", "", 1},
      {"", "A=1;", 1},
      {"A=1;", "", 0},
      {"A=1;", "a=1;B=2;", 1},
      {"A=x;", "A=X;", 1},
      {"A=x;", "A=y;", 0},
      {"A;", "A=anything;", 1},
      {"A=1;B=2;", "A=1;", 0},
  };
  for (const auto& c : cases) {
    CTarnCCmd cmd;
    ASSERT_EQ(cmd.SetAttributes(c.command), 1);
    const CTarnCEntity e = Entity("NUV", "1", c.entity);
    EXPECT_EQ(cmd.IsApplicable(e.GetParms()), c.applicable) << c.command << " / " << c.entity;
  }
  CTarnCCmd any;
  EXPECT_EQ(any.IsApplicable(nullptr), 1);
}

TEST(ConsoleToolbarCmd, ArchiveForm) {
  CTarnCCmdWindow w;
  w.SetType("window");
  w.SetBitmap("B.BMP");
  w.SetTooltip("t");
  w.SetImageIndex(2);
  w.SetAttributes("A=1;");
  w.SetWindow("cpu");
  vzk::ui::Archive out;
  w.Serialize(out);
  const std::vector<uint8_t> expected = {6, 'W', 'I', 'N', 'D', 'O', 'W', 5,   'B', '.', 'B', 'M', 'P', 1,  't',
                                         2, 0,   0,   0,   4,   'A', '=', '1', ';', 3,   'C', 'P', 'U'};
  EXPECT_EQ(out.bytes(), expected);
  CTarnCCmdWindow back;
  vzk::ui::Archive in(expected);
  back.Serialize(in);
  ASSERT_TRUE(in.ok());
  EXPECT_EQ(back.GetWindow(), "CPU");
  EXPECT_EQ(back.GetImageIndex(), 2);
  EXPECT_EQ(back.GetAttributes(), "A=1;");
  EXPECT_EQ(TSL_ParmGetParmCount(back.GetParms()), 0);  // not parsed again
  // A record whose own last text is cut leaves the base's fields too.
  CTarnCCmdCommand cut;
  cut.SetType("command");
  vzk::ui::Archive part(std::vector<uint8_t>(expected.begin(), expected.end() - 1));
  cut.Serialize(part);
  EXPECT_FALSE(part.ok());
  EXPECT_EQ(cut.GetType(), "COMMAND");
  EXPECT_EQ(cut.GetImageIndex(), -1);
}

}  // namespace
