// Actions through the real server: the files CREATE, ALTER and DELETE ACTION write, the runs
// of EXECUTE ACTION with their return codes, EXECUTECMD's replies, INSTALL and UNINSTALL,
// and who may send each word (an administrator, a config user, a plain user).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "testkit/host_tools.h"
#include "testkit/install_tree.h"
#include "agent_sessions_fixture.h"
#include "tsl/entity.h"
#include "tsl/sysinfo.h"

namespace {

namespace fs = std::filesystem;
using testkit::Reply;

using NuvActions = nuvtest::NuvAgentSessions;
using nuvtest::Word;

TEST_F(NuvActions, CreateAlterAndDeleteKeepTheFileAsWritten) {
  ASSERT_FALSE(fs::exists(tree_.root() + "/cfg/Actions"));
  Reply r = Status(admin_, "CREATE ACTION backup;ENTITY=QORT.V3;DESCRIPTION Nightly copy;TYPE OS;VERSION 2 TO 5;AS "
                           "/bin/echo one two");
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.text, "Created 'backup' for 'QORT.V3'!");
  EXPECT_EQ(Word(r.data, 0), 90);
  const std::string written = "ACTION backup;\nTYPE OS;\nDescription Nightly copy;\nVERSION 2 TO 5;\nAS\n/bin/echo one two";
  EXPECT_EQ(testkit::ReadWholeFile(ActionFile("backup")), written);
  struct stat st{};
  ASSERT_EQ(::stat(ActionFile("backup").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  r = Status(admin_, "CREATE ACTION backup;ENTITY=QORT.V10;TYPE OS;AS /bin/true");
  EXPECT_EQ(r.rc, -1);
  EXPECT_EQ(r.text, "Error creating 'backup' for 'QORT.V10': Action already exists");
  EXPECT_EQ(testkit::ReadWholeFile(ActionFile("backup")), written);

  r = Status(carol_, "ALTER ACTION backup;ENTITY=QORT.V3;DESC \"Weekly; TYPE SQL\";");
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.text, "Altered 'backup' for 'QORT.V3'!");
  // The description is quoted: it cannot add a section of its own.
  EXPECT_EQ(testkit::ReadWholeFile(ActionFile("backup")),
            "ACTION backup;\nTYPE OS;\nDescription \"Weekly; TYPE SQL\";\nVERSION 2 TO 5;\nAS\n/bin/echo one two");

  // An end version without a start keeps its range.
  r = Status(admin_, "CREATE ACTION upto;ENTITY=QORT.V3;TYPE os;VERSION \"\" TO 2;AS exit 0");
  EXPECT_EQ(r.rc, 0) << r.text;
  EXPECT_EQ(testkit::ReadWholeFile(ActionFile("upto")), "ACTION upto;\nTYPE os;\nVERSION \"\" TO 2;\nAS\nexit 0");
  EXPECT_EQ(Status(admin_, "EXECUTE ACTION upto;ENTITY=QORT.V3").text,
            "Entity QORT.V3 version 3 not in Action 'upto' range '' to '2'.");

  r = Status(admin_, "DELETE ACTION backup;ENTITY=QORT.V3");
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.text, "Deleted Action 'backup' for 'QORT.V3'");
  EXPECT_FALSE(fs::exists(ActionFile("backup")));
  r = Status(admin_, "DELETE ACTION backup;ENTITY=QORT.V3");
  EXPECT_EQ(r.rc, -1);
  EXPECT_EQ(r.text, "Error(2) deleting 'backup' for 'QORT.V3': No such file or directory");
}

TEST_F(NuvActions, RefusedStatementsTouchNoFile) {
  struct Case {
    const char* text;
    const char* reply;
  } cases[] = {
      {"CREATE ACTION ../x;ENTITY=QORT.V3;TYPE OS;AS /bin/true",
       "Invalid action name: 1 to 63 letters, digits, '_' and '-' are allowed"},
      {"CREATE ACTION \"a/b\";ENTITY=QORT.V3;TYPE OS;AS /bin/true",
       "Invalid action name: 1 to 63 letters, digits, '_' and '-' are allowed"},
      {"CREATE ACTION abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcd;ENTITY=QORT.V3;TYPE OS;AS x",
       "Action name longer than 63 characters"},
      {"CREATE ACTION a;TYPE OS;AS /bin/true", "Entity must be provided for Action Create/Alter/Delete!"},
      {"CREATE ACTION a;ENTITY=QORT.NONE;TYPE OS;AS /bin/true", "Error getting entity info for QORT.NONE"},
      {"CREATE ACTION a;ENTITY=QORT.V3;TYPE OS;", "Error creating 'a' for 'QORT.V3': No Action command specified!"},
      {"CREATE ACTION a;ENTITY=QORT.V3;AS /bin/true", "Error creating 'a' for 'QORT.V3': No Action type specified!"},
      {"ALTER ACTION a;ENTITY=QORT.V3;TYPE OS;", "Error reading 'a' for 'QORT.V3': No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Reply r = Status(admin_, c.text);
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(r.text.rfind(c.reply, 0), 0u) << r.text;
  }
  EXPECT_FALSE(fs::exists(tree_.root() + "/cfg/Actions"));
  EXPECT_FALSE(fs::exists(tree_.root() + "/x.act"));
  EXPECT_FALSE(fs::exists(tree_.root() + "/cfg/x.act"));
}

TEST_F(NuvActions, ExecuteActionAnswersWhetherTheCommandRan) {
  const std::string script = tree_.root() + "/exit3.sh";
  std::ofstream(script) << "#!/bin/sh\necho \"$0 ran\" >> " << tree_.root() << "/ran.txt\nexit 3\n";
  fs::permissions(script, fs::perms::owner_all);
  ASSERT_EQ(Status(admin_, "CREATE ACTION three;ENTITY=QORT.V3;TYPE os;VERSION 2 TO 5;AS " + script).rc, 0);
  ASSERT_EQ(Status(admin_, "CREATE ACTION sql;ENTITY=QORT.V3;TYPE SQL;AS select 1").rc, 0);
  ASSERT_EQ(Status(admin_, "CREATE ACTION missing;ENTITY=QORT.V3;TYPE OS;AS /no/such/tool.exe").rc, 0);
  ASSERT_EQ(Status(admin_, "CREATE ACTION slow;ENTITY=QORT.V3;TYPE OS;AS sleep 61.37").rc, 0);
  std::ofstream(ActionFile("empty")) << "ACTION empty;TYPE OS;AS";
  std::ofstream(ActionFile("broken")) << "ACTION broken TYPE";
  struct Case {
    const char* text;
    long rc;
    const char* reply;
  } cases[] = {
      {"EXECUTE ACTION three;ENTITY=QORT.V3", 0, "Execute Action 'three' on 'QORT.V3' returned 3."},
      {"EXECUTE ACTION three;ENTITY=QORT.NOVER", 0, "Execute Action 'three' on 'QORT.NOVER' returned 3."},
      {"EXECUTE ACTION three;ENTITY=QORT.V10", -1, "Entity QORT.V10 version 10 not in Action 'three' range '2' to '5'."},
      {"EXECUTE ACTION sql;ENTITY=QORT.V3", -1, "Invalid command type 'SQL' in action def for sql. Expected 'OS'."},
      {"EXECUTE ACTION empty;ENTITY=QORT.V3", -1, "Null Action in Action Def empty."},
      {"EXECUTE ACTION nothing;ENTITY=QORT.V3", -1, "Action nothing not found for QORT.V3"},
      {"EXECUTE ACTION ../../bin/x;ENTITY=QORT.V3", -1, "Action ../../bin/x not found for QORT.V3"},
      {"EXECUTE ACTION three;ENTITY=QORT.NONE", -1, "Error getting entity info for QORT.NONE"},
      {"EXECUTE ACTION missing;ENTITY=QORT.V3", -1, "Execute Action 'missing' on 'QORT.V3' could not start the command."},
      {"EXECUTE ACTION slow;ENTITY=QORT.V3", -1, "Execute Action 'slow' on 'QORT.V3' timed out after 3 seconds."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Reply r = Status(admin_, c.text);
    EXPECT_EQ(r.rc, c.rc);
    EXPECT_EQ(r.text.rfind(c.reply, 0), 0u) << r.text;
  }
  // The script ran twice: once on each entity in range.
  EXPECT_EQ(testkit::ReadWholeFile(tree_.root() + "/ran.txt"), script + " ran\n" + script + " ran\n");
  // The timed-out command's group was ended.
  EXPECT_TRUE(testkit::Eventually([] { return testkit::RunTool({"pgrep", "-x", "-f", "sleep 61.37"}).out.empty(); }));
  // A file that does not parse is an error reply.
  const Reply r = admin_.Command("EXECUTE ACTION broken;ENTITY=QORT.V3", &agent_);
  ASSERT_EQ(r.type, TMSG_TYPE_STATUSARRAY) << r.data;
  EXPECT_NE(r.data.find("Parse Error for action broken"), std::string::npos);
}

TEST_F(NuvActions, EachWordNeedsItsCapability) {
  ASSERT_EQ(Status(admin_, "CREATE ACTION ok;ENTITY=QORT.V3;TYPE OS;AS exit 0").rc, 0);
  struct Case {
    const char* text;
    bool configMay;  // else the administrator only
  } cases[] = {
      {"CREATE ACTION c;ENTITY=QORT.V3;TYPE OS;AS exit 0", true},
      {"ALTER ACTION c;ENTITY=QORT.V3;DESC altered;", true},
      {"DELETE ACTION c;ENTITY=QORT.V3", true},
      {"INSTALL objects ;QORT.V3", true},
      {"UNINSTALL objects ;QORT.V3", true},
      {"EXECUTE ACTION ok;ENTITY=QORT.V3", false},
      {"EXECUTECMD QORT.V3 USER=u;PASSWORD=p;CMD=ls", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Reply r = bob_.Command(c.text, &agent_);
    ASSERT_EQ(r.type, TMSG_TYPE_STATUSARRAY) << tree_.Log("NUV");
    EXPECT_NE(r.data.find(c.configMay ? "lacks the config capability" : "lacks the admin capability"),
              std::string::npos)
        << r.data;
    r = carol_.Command(c.text, &agent_);
    if (c.configMay) {
      ASSERT_EQ(r.type, TMSG_TYPE_STATUS) << r.data;
      EXPECT_EQ(r.rc, 0) << r.text;
    } else {
      ASSERT_EQ(r.type, TMSG_TYPE_STATUSARRAY);
      EXPECT_NE(r.data.find("lacks the admin capability"), std::string::npos) << r.data;
    }
  }
  EXPECT_FALSE(fs::exists(ActionFile("c")));
  EXPECT_EQ(Status(admin_, "EXECUTE ACTION ok;ENTITY=QORT.V3").text, "Execute Action 'ok' on 'QORT.V3' returned 0.");
}

TEST_F(NuvActions, ExecuteCmdReplies) {
  struct Case {
    const char* text;
    long type;
    const char* reply;
  } cases[] = {
      {"EXECUTECMD QORT.V3 PASSWORD=p;CMD=ls", TMSG_TYPE_STATUS, "ExecuteCmd:'USER' parameter not found!"},
      {"EXECUTECMD QORT.V3 USER=u;PASSWORD=p", TMSG_TYPE_STATUS, "ExecuteCmd:'CMD' parameter not found!"},
      {"EXECUTECMD QORT.V3 USER=u;CMD=ls", TMSG_TYPE_STATUS, "ExecuteCmd: Could not connect to Entity 'QORT.V3'!"},
      {"EXECUTECMD QORT.NONE USER=u;PASSWORD=p;CMD=ls", TMSG_TYPE_STATUS, "ExecuteCmd: Entity 'QORT.NONE' not found!"},
      {"EXECUTECMD", TMSG_TYPE_STATUSARRAY, "ExecuteCmd: No entity name provided!"},
      {"EXECUTECMD QORT.V3 USER= u ;PASSWORD=p;CMD= \" ls -l \" ", TMSG_TYPE_STATUSARRAY,
       "Prepare HCMD returned error for 'ls -l'"},
      {"EXECUTECMD QORT.V3 USER=u;PASSWORD=p;CMD=ls", TMSG_TYPE_STATUSARRAY, "ExecuteCmd(-1): No Result message returned!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Reply r = admin_.Command(c.text, &agent_);
    ASSERT_EQ(r.type, c.type) << r.data << tree_.Log("NUV");
    if (c.type == TMSG_TYPE_STATUS) {
      EXPECT_EQ(r.rc, -1);
      EXPECT_EQ(r.text, c.reply);
    } else {
      EXPECT_NE(r.data.find(c.reply), std::string::npos) << r.data;
    }
  }
  EXPECT_EQ(tree_.Log("NUV").find("PASSWORD=p"), std::string::npos);
  // The private connections went again: the entity shows none.
  const TMSG_CMDID id = admin_.SendCommand("LIST ENTITIES", &agent_);
  ASSERT_EQ(admin_.Wait(id).type, TMSG_TYPE_DICT);
  const Reply rows = admin_.Wait(id);
  ASSERT_EQ(rows.type, TMSG_TYPE_RESULT);
  const int32_t count = Word(rows.data, 12), length = Word(rows.data, 16);
  ASSERT_EQ(length, 828);
  for (int32_t i = 0; i < count; ++i) EXPECT_EQ(Word(rows.data, 28 + 828 * static_cast<size_t>(i) + 304), 0);
}

TEST_F(NuvActions, InstallWritesAChangedVersionBack) {
  for (const char* word : {"install", "uninstall"}) {
    SCOPED_TRACE(word);
    const Reply r = Status(admin_, std::string(word) + " objects ;QORT.V3");
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.text, std::string(word) == "install" ? "Objects successfully installed" : "Objects successfully deinstalled");
    EXPECT_EQ(Word(r.data, 0), 10020081);
  }
  // The version the connection reports is the host's, now in the server's database.
  EXPECT_TRUE(tree_.WaitForLog("NUV", "Version of entity QORT.V3 updated")) << tree_.Log("NUV");
  HCFG db = TSL_CfgOpen(tree_.cfgPath().c_str(), 0);
  TSL_ENTITY e{};
  ASSERT_EQ(TSL_GetEntityInfo(db, "QORT.V3", &e), 0);
  TSL_CfgClose(db);
  char os[32] = {};
  TSL_GetSystemOSVer(os, sizeof os);
  EXPECT_STREQ(e.version, os);
  // The connection made for the commands went again.
  const TMSG_CMDID id = admin_.SendCommand("LIST ENTITIES", &agent_);
  ASSERT_EQ(admin_.Wait(id).type, TMSG_TYPE_DICT);
  const Reply rows = admin_.Wait(id);
  bool listed = false;
  for (int32_t i = 0; i < Word(rows.data, 12); ++i) {
    const size_t at = 28 + 828 * static_cast<size_t>(i);
    if (rows.data.compare(at + 36, 3, std::string("V3\0", 3)) != 0) continue;
    listed = true;
    EXPECT_EQ(Word(rows.data, at + 300), -1);
    EXPECT_EQ(Word(rows.data, at + 304), 0);
  }
  EXPECT_TRUE(listed);
  const Reply bad = admin_.Command("INSTALL objects ;QORT.NONE", &agent_);
  ASSERT_EQ(bad.type, TMSG_TYPE_STATUSARRAY);
  EXPECT_NE(bad.data.find("Error getting entity info"), std::string::npos) << bad.data;
}

}  // namespace
