// The command line of the wizard, as a table of cases on its parsing.
#include <gtest/gtest.h>

#include "dbfinder/wizard_data.h"

namespace {

using namespace dbfinder;

struct Case {
  const char* line;
  int32_t type, action;
  const char* entity;
  const char* address;
  bool hasAddress;
  const char* connection;
};

TEST(DbfinderCommandLine, SwitchesAndValuesAsTheWizardReadsThem) {
  const Case cases[] = {
      {"", kTypeNone, kActionNone, "", "", false, ""},
      // Switches and values in any case.
      {"/ip 10.1.2.3,12203 /acttype insert /dbtype sybase", kTypeSybase, kActionInsert, "", "10.1.2.3,12203", true, ""},
      {"/DBTYPE mssql7", kTypeMssql, kActionNone, "", "", false, ""},
      {"/DBTYPE MSSQLSERVER /ACTTYPE Alter", kTypeMssql, kActionAlter, "", "", false, ""},
      {"/DBTYPE Informix /ACTTYPE remove", kTypeNone, kActionNone, "", "", false, ""},
      {"/DBTYPE ORACLE8 /ACTTYPE DELETE", kTypeNone, kActionDelete, "", "", false, ""},
      // A word that is no switch is skipped with its value left to be scanned.
      {"/ENT abc /XYZ q /IP 1.2.3.4,12203", kTypeNone, kActionNone, "ABC", "1.2.3.4,12203", true, ""},
      // The address as it stands, with or without a port.
      {"/IP dbhost", kTypeNone, kActionNone, "", "dbhost", true, ""},
      // Connection names: upper case unless the type is SYBASE, wherever /DBTYPE stands.
      {"/CONNSTR orcl.world /DBTYPE oracle", kTypeOracle, kActionNone, "", "", false, "ORCL.WORLD"},
      {"/CONNSTR sql1 /DBTYPE sybase", kTypeSybase, kActionNone, "", "", false, "sql1"},
      // A value holding "/" is scanned again from there; its remainder names no switch.
      {"/DBTYPE SYBASE /CONNSTR sql1/ms1 /ENT e1", kTypeSybase, kActionNone, "E1", "", false, "sql1/ms1"},
      // ... unless the remainder is a switch.
      {"/CONNSTR x/ENT y", kTypeNone, kActionNone, "Y", "", false, "X/ENT"},
      // The console's alter names the entity with /DBNAME; /ENT wins over it.
      {"/DBTYPE ORACLE /ACTTYPE alter /IP 1.2.3.4,12203 /DBNAME ora1", kTypeOracle, kActionAlter, "ORA1",
       "1.2.3.4,12203", true, ""},
      {"/DBNAME ora1 /ENT ora2", kTypeNone, kActionNone, "ORA2", "", false, ""},
      // A switch at the end has an empty value.
      {"/ENT", kTypeNone, kActionNone, "", "", false, ""},
      {"/IP", kTypeNone, kActionNone, "", "", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const CommandLine p = ParseCommandLine(c.line);
    EXPECT_EQ(p.type, c.type);
    EXPECT_EQ(p.action, c.action);
    EXPECT_EQ(p.entity, c.entity);
    EXPECT_EQ(p.address, c.address);
    EXPECT_EQ(p.hasAddress, c.hasAddress);
    EXPECT_EQ(p.connection, c.connection);
  }
}

TEST(DbfinderCommandLine, ArgumentsAreJoinedByBlanks) {
  const char* argv[] = {"dbfinder", "/DBTYPE", "ORACLE", "/IP", "127.0.0.1,12203"};
  EXPECT_EQ(JoinArguments(5, argv), "/DBTYPE ORACLE /IP 127.0.0.1,12203");
  EXPECT_EQ(JoinArguments(1, argv), "");
}

TEST(DbfinderCommandLine, FixedFieldsAreCutToTheirWidth) {
  CWizardData d;
  SetField(d.qorName, std::string(40, 'Q'));
  EXPECT_EQ(Field(d.qorName), std::string(31, 'Q'));
  SetField(d.qorName, "AB");
  EXPECT_EQ(Field(d.qorName), "AB");
  EXPECT_EQ(d.qorName[2], '\0');
}

}  // namespace
