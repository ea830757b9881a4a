// Bind-variable assignments and their substitution into command texts.
#include "nuv/bindvars.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tsl/status.h"

namespace {

// Makes a variable with room for maxArray values of size bytes each, zeroed: HOST with 16 and 4
// gets 64 bytes. No value is bound yet.
TNUV_BINDVAR Var(const char* name, int32_t dataType, int32_t size, int32_t maxArray) {
  TNUV_BINDVAR v;
  std::strncpy(v.name, name, sizeof v.name - 1);
  v.dataType = dataType;
  v.size = size;
  v.varType = maxArray > 1 ? 2 : 1;
  v.maxArray = maxArray;
  v.values.assign(static_cast<size_t>(size) * static_cast<size_t>(maxArray), 0);
  return v;
}

// The order matters, as tests reach TOP as vars[0] and HOST as vars[1].
std::vector<TNUV_BINDVAR> Vars() {
  return {Var("TOP", 3, 4, 3), Var("HOST", 11, 16, 4), Var("LIMIT", 6, 8, 1)};
}

std::string Substituted(const std::vector<TNUV_BINDVAR>& vars, const std::string& command) {
  std::string out;
  EXPECT_EQ(TNUV_SubstituteBindVars(command, vars, out), 0);
  return out;
}

// Joins all status texts, since the one looked for need not be the last.
std::string Statuses() {
  std::string all;
  for (const auto& e : tsl::StatusEntries()) all += std::string(e.text) + "; ";
  return all;
}

class BindVars : public ::testing::Test {
 protected:
  // The status list outlives a test, so it is emptied to keep messages out of the next one.
  void TearDown() override { TSL_ResetStatus(0); }
};

TEST_F(BindVars, AssignmentsThenSubstitution) {
  // Assignments are applied in turn to the same variables before the command is filled in:
  // "TOP=1,2,3" and then "TOP-2" gives "1,3". A name that is not defined stays in the text with
  // its "@" signs, while a defined one without values becomes nothing.
  struct Case {
    std::vector<const char*> assignments;
    const char* command;
    const char* want;
  } cases[] = {
      {{"TOP=1,2"}, "select @TOP@ from t", "select 1,2 from t"},
      {{"top = 1 2"}, "@TOP@", "1,2"},
      {{"TOP=1", "TOP+2"}, "@TOP@", "1,2"},
      {{"TOP=1,2,3", "TOP-2"}, "@TOP@", "1,3"},
      {{"TOP=1,2", "TOP=5"}, "@TOP@", "5"},
      {{"TOP=1,2"}, "a@x@TOP@ b@NOPE@ c@", "a@x1,2 b@NOPE@ c@"},
      {{"HOST=\"a, b\",'c;d',/e f/,~g~"}, "@HOST@", "a, b,c;d,e f,g"},
      {{"HOST=plain text, other"}, "@HOST@", "plain text,other"},
      // The operator is the one after the name: a "-" or "+" inside a value belongs to it.
      {{"HOST=sda", "HOST=my-host"}, "[@HOST@]", "[my-host]"},
      {{"HOST=a,dm-0", "HOST - a"}, "[@HOST@]", "[dm-0]"},
      {{"HOST=c++"}, "[@HOST@]", "[c++]"},
      {{"LIMIT=-2.5"}, "@LIMIT@", "-2.500000"},
      {{"LIMIT=2.5"}, "@LIMIT@", "2.500000"},
      {{"UNKNOWN=4", "TOP=7"}, "@TOP@ @UNKNOWN@", "7 @UNKNOWN@"},
      {{}, "@TOP@", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // Fresh variables for each case, so no value carries over.
    auto vars = Vars();
    for (const char* a : c.assignments) EXPECT_EQ(TNUV_ParseBindValues(a, vars), 0) << a << ": " << Statuses();
    EXPECT_EQ(Substituted(vars, c.command), c.want);
  }
}

// Values beyond maxArray are dropped from the end, and the call still returns 0: TOP keeps 1,2,3
// of five.
TEST_F(BindVars, MaxArrayDropsFurtherValuesWithAWarning) {
  auto vars = Vars();
  EXPECT_EQ(TNUV_ParseBindValues("TOP=1,2,3,4,5", vars), 0);
  EXPECT_EQ(vars[0].valueCount, 3);
  EXPECT_EQ(Substituted(vars, "@TOP@"), "1,2,3");
  TSL_STATUS last{};
  TSL_GetLastStatus(&last);
  EXPECT_STREQ(last.text, "Warning: Max values exceeded for bind variable TOP");
  // A return code of 0 in the status marks it as a warning and not a failure.
  EXPECT_EQ(last.rc, 0);
  // LIMIT has room for one value, so the 2 is dropped.
  EXPECT_EQ(TNUV_ParseBindValues("LIMIT=1,2", vars), 0);
  EXPECT_EQ(Substituted(vars, "@LIMIT@"), "1.000000");
}

TEST_F(BindVars, RefusedAssignments) {
  // The last case has 17 characters; HOST's slots are 16 bytes, one of them for the terminator,
  // which leaves 15. An empty status means that the assignment is accepted.
  struct Case {
    const char* text;
    const char* status;
  } cases[] = {
      {"TOP 1", "No bind operator specified"},
      {"HOST=\"open", "String variable missing terminating delimiter - \"open"},
      {"HOST=a-b", ""},  // operator "-": removes nothing, no error
      {"HOST=abcdefghijklmnopq", "Value abcdefghijklmnopq is longer than the 15 characters of bind variable HOST"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TSL_ResetStatus(0);
    auto vars = Vars();
    const int rc = TNUV_ParseBindValues(c.text, vars);
    if (*c.status == 0) {
      EXPECT_EQ(rc, 0);
      continue;
    }
    EXPECT_EQ(rc, -1);
    EXPECT_NE(Statuses().find(c.status), std::string::npos) << Statuses();
    // A refused assignment must leave HOST without values, not with part of them.
    EXPECT_EQ(vars[1].valueCount, 0);
  }
}

}  // namespace
