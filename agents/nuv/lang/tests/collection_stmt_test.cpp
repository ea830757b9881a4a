// The collection statement: every section with its repetition rules, the merge part, the
// version checks, the derived-column postfix form, the parser stack and the diagnosis.
#include "nuvlang/collection_stmt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tsl/status.h"

namespace {

struct Parsed {
  int rc = 0;
  TNUV_COLLDEF def;
  long location = 0;
  std::string message;  // the status entry's text when the parse failed
};

Parsed Parse(const std::string& text, const char* entityVersion = "9.0", long entityType = TSL_ENT_NUV) {
  TSL_ResetStatus(0);
  TSL_ENTITY entity{};
  std::snprintf(entity.version, sizeof entity.version, "%s", entityVersion);
  entity.type = entityType;
  Parsed p;
  p.rc = TNUV_ParseCollectionStatement(&p.def, &entity, text.c_str());
  TSL_STATUS s{};
  if (TSL_GetStatusCount() > 0 && TSL_GetLastStatus(&s) == 0) {
    p.location = s.location;
    p.message = s.text;
    EXPECT_EQ(s.rc, -1);
  }
  EXPECT_EQ(TSL_GetStatusCount(), p.rc == 0 ? 0 : 1) << text;
  TSL_ResetStatus(0);
  return p;
}

std::string Nested(int pairs) { return std::string(pairs, '(') + "B" + std::string(pairs, ')'); }

TEST(CollectionStatement, MinimalAndLowerCase) {
  Parsed p = Parse("collection x as @processes");
  ASSERT_EQ(p.rc, 0) << p.message;
  EXPECT_EQ(p.def.command, "@processes");
  EXPECT_EQ(p.def.commandLength, 11);
  EXPECT_FALSE(p.def.merge);
  // The caller's defaults stay where no section speaks.
  EXPECT_EQ(p.def.commandType, 1);
  EXPECT_EQ(p.def.variability, 2);
}

TEST(CollectionStatement, CommandIsKeptAsWritten) {
  const std::string command = "EXEC '/bin/df -k';   /* a comment */ APPNAME df; WHERE LINENO > 1;\n";
  Parsed p = Parse("COLLECTION df // the file's name names it\nTYPE = execscript AS\n\t  " + command);
  ASSERT_EQ(p.rc, 0) << p.message;
  EXPECT_EQ(p.def.command, command);
  EXPECT_EQ(p.def.commandLength, static_cast<int32_t>(command.size() + 1));
  EXPECT_EQ(p.def.commandType, 14);
}

TEST(CollectionStatement, TypeWords) {
  const struct {
    const char* word;
    int32_t type;
  } cases[] = {{"LOGFILE", 10}, {"filegroup", 11}, {"ProcMon", 12}, {"EXECSCRIPT", 14}, {"QUERY", 1}, {"LOGFILES", 1}};
  for (const auto& c : cases) {
    Parsed p = Parse(std::string("COLLECTION x TYPE = ") + c.word + " AS @x");
    ASSERT_EQ(p.rc, 0) << c.word << ": " << p.message;
    EXPECT_EQ(p.def.commandType, c.type) << c.word;
  }
  // A later TYPE replaces an earlier one.
  EXPECT_EQ(Parse("COLLECTION x TYPE = LOGFILE TYPE = PROCMON AS @x").def.commandType, 12);
}

TEST(CollectionStatement, RowIdNamesAccumulate) {
  EXPECT_EQ(Parse("COLLECTION x ROWID = a b AS @x").def.rowId, "a,b");
  EXPECT_EQ(Parse("COLLECTION x ROWID = a, b c ROWID = d AS @x").def.rowId, "a,b,c,d");
  // Names: "#$@_" and quotes begin them, digits and points go on, backslashes are dropped.
  EXPECT_EQ(Parse("COLLECTION x ROWID = #a.1 $b @c _d \"e a\\b AS @x").def.rowId, "#a.1,$b,@c,_d,\"e,ab");
}

TEST(CollectionStatement, Attributes) {
  const struct {
    const char* words;
    int32_t exclusivity, orientation, invert, variability;
  } cases[] = {
      {"SHARED", 1, 1, 0, 2},
      {"EXCLUSIVE, SCALAR", 2, 2, 0, 2},
      {"ROW,FIXED", 1, 1, 0, 1},
      {"LOG , VARIABLE", 1, 3, 0, 2},
      {"semifixed, InverScalarsToRows", 1, 1, 1, 3},
      {"EXCLUSIVE, SHARED", 1, 1, 0, 2},  // the last word of a kind wins
  };
  for (const auto& c : cases) {
    Parsed p = Parse(std::string("COLLECTION x ATTRIBUTES = ") + c.words + " AS @x");
    ASSERT_EQ(p.rc, 0) << c.words << ": " << p.message;
    EXPECT_EQ(p.def.exclusivity, c.exclusivity) << c.words;
    EXPECT_EQ(p.def.orientation, c.orientation) << c.words;
    EXPECT_EQ(p.def.invertScalarsToRows, c.invert) << c.words;
    EXPECT_EQ(p.def.variability, c.variability) << c.words;
  }
  EXPECT_EQ(Parse("COLLECTION x ATTR = SCALAR ATTR = LOG AS @x").def.orientation, 3);
}

TEST(CollectionStatement, BadAttributes) {
  EXPECT_EQ(Parse("COLLECTION x ATTR = INVERTSCALARSTOROWS AS @x").message,
            "Syntax Error(Unexpected name): Near 'INVERTSCALARSTOROWS AS @x'.");
  EXPECT_EQ(Parse("COLLECTION x ATTR = SHARED ROW AS @x").message, "Syntax Error(Unexpected ROW): Near 'ROW AS @x'.");
  EXPECT_EQ(Parse("COLLECTION x ATTR SHARED AS @x").message, "Syntax Error(Missing '='): Near 'SHARED AS @x'.");
}

TEST(CollectionStatement, OverrideTypes) {
  const struct {
    const char* type;
    int32_t code;
  } cases[] = {{"SHORT INTEGER", 1}, {"UNSIGNED SHORT", 2}, {"LONG", 3},  {"INTEGER", 3},     {"UNSIGNED LONG", 4},
               {"FLOAT", 5},         {"REAL", 6},           {"double", 6}, {"CHAR", 7},       {"UNSIGNED CHAR", 8},
               {"TIME", 9},          {"TIME_T", 10},        {"STRING", 11}, {"BLOB", 14},     {"NUMERIC", 97}};
  for (const auto& c : cases) {
    Parsed p = Parse(std::string("COLLECTION x OVERRIDE Col1 = ") + c.type + ", 10, 2, 8 AS @x");
    ASSERT_EQ(p.rc, 0) << c.type << ": " << p.message;
    ASSERT_EQ(p.def.overrides.size(), 1u);
    EXPECT_STREQ(p.def.overrides[0].name, "Col1");
    EXPECT_EQ(p.def.overrides[0].columnType, c.code) << c.type;
    EXPECT_EQ(p.def.overrides[0].precision, 10);
    EXPECT_EQ(p.def.overrides[0].decimalDigits, 2);
    EXPECT_EQ(p.def.overrides[0].length, 8);
  }
  for (const char* bad : {"SHORT  INTEGER", "SHORT\tINTEGER", "UNSIGNED", "LONGER", "TIME T"})
    EXPECT_EQ(Parse(std::string("COLLECTION x OVERRIDE a = ") + bad + ", 1, 2, 3 AS @x").rc, -1) << bad;
  EXPECT_EQ(Parse("COLLECTION x OVERRIDE a = LONG, -1, 2, 3 AS @x").rc, -1);  // no sign
}

TEST(CollectionStatement, OverridesAccumulate) {
  Parsed p = Parse(
      "COLLECTION x OVERRIDES a = LONG,1,2,3 b = STRING,4,5,6 TYPE = LOGFILE OVERRIDE "
      "averyveryveryveryverylongcolumnname1 = BLOB,7,8,99999999999 AS @x");
  ASSERT_EQ(p.rc, 0) << p.message;
  ASSERT_EQ(p.def.overrides.size(), 3u);
  EXPECT_STREQ(p.def.overrides[1].name, "b");
  EXPECT_EQ(p.def.overrides[1].length, 6);
  EXPECT_EQ(p.def.commandType, 10);
  EXPECT_STREQ(p.def.overrides[2].name, "averyveryveryveryverylongcolumn");  // 31 characters
  EXPECT_EQ(p.def.overrides[2].length, INT32_MAX);
}

TEST(CollectionStatement, DerivedColumnsInPostfix) {
  Parsed p = Parse("COLLECTION x ROWID = K DERIVE D = DELTA(B) / 2 E = B * 3.5 + C AS @x");
  ASSERT_EQ(p.rc, 0) << p.message;
  ASSERT_TRUE(p.def.merge);
  EXPECT_EQ(p.def.merge->derive, "D=B,DELTA,2.000000,/,;E=B,,3.500000,*,C,+,");
  const struct {
    const char* expression;
    const char* postfix;
  } cases[] = {
      // An operator always stands between two commas, an operand after ",," unless the
      // text is empty or ends in a comma: the list reads in pairs of operand and operator.
      {"A", "A"},
      {"1.", "1.000000"},
      {".25", "0.250000"},
      {"A - B - C", "A,,B,-,C,-,"},
      {"A - (B - C)", "A,,B,,C,-,,-,"},
      {"A + B * C", "A,,B,,C,*,,+,"},
      {"A ** 2 * B", "A,,2.000000,**,B,*,"},
      {"DELTA(DELTA(A))", "A,DELTA,,DELTA,"},
      {"RATE(A) + INTERVALVALUETOTAL(B)", "A,RATE,B,INTERVALVALUETOTAL,,+,"},
      {"deltastart (A)", "A,DELTASTART,"},
      {"MAXMEM", "MAXMEM"},  // a name that begins with a function's name
      {"SUMCOLUMN(A) / TOTAL(B) - AVERAGEOBSERVED(C) * AVERAGERATEOBSERVED(D) + MAX(E) + INTERVALVALUE(F)",
       "A,SUMCOLUMN,B,TOTAL,,/,C,AVERAGEOBSERVED,D,AVERAGERATEOBSERVED,,*,,-,E,MAX,,+,F,INTERVALVALUE,,+,"},
  };
  for (const auto& c : cases) {
    Parsed q = Parse(std::string("COLLECTION x ROWID = K DERIVE V = ") + c.expression + " AS @x");
    ASSERT_EQ(q.rc, 0) << c.expression << ": " << q.message;
    EXPECT_EQ(q.def.merge->derive, std::string("V=") + c.postfix) << c.expression;
  }
}

TEST(CollectionStatement, DerivedColumnErrors) {
  EXPECT_EQ(Parse("COLLECTION x ROWID = K DERIVE D = -B AS @x").message,
            "Syntax Error(Unexpected '-'): Near '-B AS @x'.");
  EXPECT_EQ(Parse("COLLECTION x ROWID = K DERIVE D = DELTA(B, C) AS @x").message,
            "Syntax Error(Unexpected ','): Near ', C) AS @x'.");
  EXPECT_EQ(Parse("COLLECTION x ROWID = K DERIVE D = DELTA B AS @x").message,
            "Syntax Error(Missing '('): Near 'B AS @x'.");
  // The postfix text of one expression holds 255 characters.
  std::string terms = "C0";
  for (int i = 1; terms.size() < 300; ++i) terms += " + C" + std::to_string(i);
  Parsed p = Parse("COLLECTION x ROWID = K DERIVE Long = " + terms + " AS @x");
  EXPECT_EQ(p.rc, -1);
  EXPECT_EQ(p.message, "Derived column Long: expression longer than 255 characters");
  EXPECT_EQ(p.location, 22330010);
  EXPECT_EQ(Parse("COLLECTION x ROWID = K DERIVE D = 1" + std::string(400, '0') + " AS @x").message,
            "Derived column D: number too large");
}

TEST(CollectionStatement, MergePartAndRowId) {
  Parsed p = Parse("COLLECTION x KEEPDELETED 5 INTERVALS ROWID = a b AS @x");
  ASSERT_EQ(p.rc, 0) << p.message;
  EXPECT_EQ(p.def.merge->keepDeleted, 5);
  EXPECT_EQ(p.def.merge->presorted, 1);
  EXPECT_EQ(p.def.merge->keys, "a,b");
  EXPECT_EQ(p.def.merge->derive, "");

  p = Parse("COLLECTION x ROWID = a SORT DERIVE D = A KEEPDELETED 2 interval KEEPDELETED 3 AS @x");
  ASSERT_EQ(p.rc, 0) << p.message;
  EXPECT_EQ(p.def.merge->presorted, 0);
  EXPECT_EQ(p.def.merge->keepDeleted, 3);
  EXPECT_EQ(p.def.merge->derive, "D=A");

  for (const char* text : {"COLLECTION x KEEPDELETED 1 AS @x", "COLLECTION x DERIVE D = A AS @x",
                           "COLLECTION x SORT AS @x"}) {
    p = Parse(text);
    EXPECT_EQ(p.rc, -1) << text;
    EXPECT_EQ(p.location, 22330020) << text;
    EXPECT_EQ(p.message, "ROWID required for KEEPDELETED and DERIVE statements") << text;
  }
  EXPECT_FALSE(Parse("COLLECTION x ROWID = a AS @x").def.merge);
}

TEST(CollectionStatement, VersionChecks) {
  const struct {
    const char* section;
    const char* entity;
    long type;
    const char* message;  // "" when the parse succeeds
    const char* version;
  } cases[] = {
      {"VERSION 7.0", "9.0", 6, "", "7.0"},
      {"VERSIONS 9.0", "9.0", 6, "", "9.0"},
      {"VERSION 9.1", "9.0", 6, "Collection starting version greater than entity version", ""},
      {"VERSION 7.0 TO 8.1.2", "9.0", 6, "Entity version is greater than collection high version supported", ""},
      {"VERSION 7.0 to 9.0", "9.0", 6, "", "7.0"},
      // The base library's comparison: a leading 4 of type 1 sorts below two-digit majors.
      {"VERSION 10.0", "4.2", 6, "", "10.0"},
      {"VERSION 10.0", "4.2", 1, "Collection starting version greater than entity version", ""},
      {"VERSION 1.2.3.4.5.6.7.8.9.10.11.12.13.14", "9", 6, "", "1.2.3.4.5.6.7.8.9.10.11.12.13.1"},
  };
  for (const auto& c : cases) {
    Parsed p = Parse(std::string("COLLECTION x ") + c.section + " AS @x", c.entity, c.type);
    EXPECT_EQ(p.message, c.message) << c.section;
    EXPECT_EQ(p.rc, *c.message != '\0' ? -1 : 0) << c.section;
    if (p.rc == 0) {
      EXPECT_STREQ(p.def.version, c.version) << c.section;
    }
  }
  EXPECT_EQ(Parse("COLLECTION x VERSION 7.0b AS @x").message, "Syntax Error(Unexpected name): Near 'b AS @x'.");
  EXPECT_EQ(Parse("COLLECTION x VERSION v7 AS @x").message, "Syntax Error(Missing version): Near 'v7 AS @x'.");
  // A later VERSION replaces an earlier one.
  EXPECT_STREQ(Parse("COLLECTION x VERSION 1 VERSION 2 AS @x").def.version, "2");
}

TEST(CollectionStatement, EndsAndCommands) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"COLLECTION x AS", "Syntax Error(Missing command): Incomplete request!"},
      {"COLLECTION x AS   ", "Syntax Error(Missing command): Incomplete request!"},
      {"COLLECTION x", "Syntax Error(Unexpected eof): Incomplete request!"},
      {"COLLECTION x AS 1abc", "Syntax Error(Missing command): Near '1abc'."},
      {"COLLECTIONx AS @x", "Syntax Error(Missing COLLECTION): Near 'COLLECTIONx AS @x'."},
      {"COLLECTION x ASX @x", "Syntax Error(Unexpected name): Near 'ASX @x'."},
      {"COLLECTION AS AS @x", ""},  // AS is a name where a name stands
      {"COLLECTION x /* open", "Syntax Error(Missing '*/'): Incomplete request!"},
      {"COLLECTION x // no line feed", "Syntax Error(Missing line feed): Incomplete request!"},
      {"COLLECTION x // a line feed\nAS @x", ""},
      {"COLLECTION x ? AS @x", "Syntax Error(Unexpected '?'): Near '? AS @x'."},
      {"COLLECTION x \x01 AS @x", "Syntax Error(Unexpected input): Near '\x01 AS @x'."},
      {"COLLECTION x \\ AS @x", "Syntax Error(Unexpected input): Near '\\ AS @x'."},
  };
  for (const auto& c : cases) {
    Parsed p = Parse(c.text);
    EXPECT_EQ(p.message, c.message) << c.text;
    EXPECT_EQ(p.rc, *c.message != '\0' ? -1 : 0) << c.text;
  }
}

// The token names of the diagnosis ("Missing %s", "Unexpected %s").
TEST(CollectionStatement, TokenNames) {
  const struct {
    const char* text;
    const char* diagnosis;
  } cases[] = {
      {"COLLECTION x TYPE LOGFILE AS @x", "Missing '='"},
      {"COLLECTION x TYPE = = AS @x", "Missing name"},
      {"COLLECTION x KEEPDELETED x AS @x", "Missing integer"},
      {"COLLECTION x OVERRIDE a = LONG 1 AS @x", "Missing ','"},
      {"COLLECTION x ROWID = K DERIVE D = (A AS @x", "Unexpected AS"},
      {"COLLECTION x ROWID = K DERIVE D = A) AS @x", "Unexpected ')'"},
      {"COLLECTION x 12 AS @x", "Unexpected number"},
      {"COLLECTION x TO AS @x", "Unexpected TO"},
      {"COLLECTION x = AS @x", "Unexpected '='"},
      {"COLLECTION x ** AS @x", "Unexpected '**'"},
      {"COLLECTION x SHARED AS @x", "Unexpected SHARED"},
      {"COLLECTION x SHORT INTEGER AS @x", "Unexpected SHORT INTEGER"},
      {"COLLECTION x DELTA AS @x", "Unexpected DELTA"},
      {"COLLECTION x name AS @x", "Unexpected name"},
      {"", "Missing COLLECTION"},
  };
  for (const auto& c : cases) {
    const std::string m = Parse(c.text).message;
    EXPECT_THAT(m, ::testing::StartsWith(std::string("Syntax Error(") + c.diagnosis + ")")) << c.text;
  }
}

TEST(CollectionStatement, ErrorsOnLaterLines) {
  // The column counts within the line (tab stops 1, 9, 17 ...), the excerpt is taken from
  // the start of the whole text.
  const std::string text = "COLLECTION x\nROWID = a\n\tATTR = BAD AS @x";
  // BAD stands at column 16 of line 3.
  EXPECT_EQ(Parse(text).message, "Syntax Error(Unexpected name): Near 'WID = a\n\tATTR = BAD AS @x'.");
}

TEST(CollectionStatement, ParserStack) {
  testing::internal::CaptureStderr();
  Parsed ok = Parse("COLLECTION x ROWID = K DERIVE D = " + Nested(10) + " AS @x");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(ok.rc, 0) << ok.message;
  EXPECT_EQ(ok.def.merge->derive, "D=B");

  testing::internal::CaptureStderr();
  Parsed deep = Parse("COLLECTION x ROWID = K\nDERIVE D = " + Nested(40) + " AS @x");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(deep.rc, -1);
  EXPECT_THAT(err, ::testing::MatchesRegex("\nParser stack overflow, line 2, column [0-9]+\n"));
  EXPECT_EQ(deep.location, 22330010);
  EXPECT_THAT(deep.message, ::testing::StartsWith("Parser stack overflow, line 2, column "));
}

TEST(CollectionStatement, NoTextOrDefinition) {
  TSL_ResetStatus(0);
  TNUV_COLLDEF def;
  EXPECT_EQ(TNUV_ParseCollectionStatement(&def, nullptr, nullptr), -1);
  EXPECT_EQ(TNUV_ParseCollectionStatement(nullptr, nullptr, "COLLECTION x AS @x"), -1);
  // Without an entity no VERSION section can hold: every version is above an empty one.
  EXPECT_EQ(TNUV_ParseCollectionStatement(&def, nullptr, "COLLECTION x VERSION 1 AS @x"), -1);
  EXPECT_EQ(TNUV_ParseCollectionStatement(&def, nullptr, "COLLECTION x AS @x"), 0);
  TSL_ResetStatus(0);
}

}  // namespace
