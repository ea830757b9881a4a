// The action statement: its sections in every order, the form the agent writes, phrases
// with their quotes and escapes, the limits of the fields, and its messages.
#include "nuvlang/action_stmt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tsl/status.h"

namespace {

// The record is held by value, so a test can read it after the parser's own record has been freed.
struct Parsed {
  int rc = -1;
  TNUV_ACTIONDEF a{};
  std::string message;
};

Parsed Parse(const std::string& text) {
  TSL_ResetStatus(0);
  Parsed p;
  // Starts as a non-null dummy, so the check for null after a failure proves that the parser
  // itself cleared the pointer.
  TNUV_ACTIONDEF* a = reinterpret_cast<TNUV_ACTIONDEF*>(1);
  p.rc = TNUV_ParseActionStatement(text.c_str(), &a);
  if (p.rc == 0) {
    EXPECT_NE(a, nullptr);
    p.a = *a;
    TNUV_FreeActionDef(&a);
    EXPECT_EQ(a, nullptr);
    // A successful parse must leave no status behind, which holds because the stack was emptied at
    // the start.
    EXPECT_EQ(TSL_GetStatusCount(), 0);
  } else {
    EXPECT_EQ(a, nullptr) << "no record after a failure";
    TSL_STATUS s{};
    EXPECT_EQ(TSL_GetLastStatus(&s), 0);
    EXPECT_EQ(s.location, 10000010);
    EXPECT_EQ(s.rc, -1);
    p.message = s.text;
  }
  // Clears what a failure pushed, so that one case cannot leak into the next.
  TSL_ResetStatus(0);
  return p;
}

TEST(ActionStatement, OnlyTheName) {
  Parsed p = Parse("ACTION backup;");
  ASSERT_EQ(p.rc, 0) << p.message;
  EXPECT_STREQ(p.a.name, "backup");
  for (const char* f : {p.a.entity, p.a.description, p.a.startVersion, p.a.endVersion, p.a.type, p.a.command})
    EXPECT_STREQ(f, "");
  // At the end of the text the message says that the request is incomplete and gives no excerpt.
  EXPECT_EQ(Parse("ACTION backup").message, "Syntax Error(Missing ';'): Incomplete request!");
  EXPECT_EQ(Parse("ACTION ; TYPE OS;").message, "Syntax Error(Missing phrase): Near '; TYPE OS;'.");
}

TEST(ActionStatement, EmptyText) {
  EXPECT_EQ(Parse("").message, "Empty action statement");
  // The end of the text stands at column 1 of line 2: the excerpt is taken from index 0.
  EXPECT_EQ(Parse("  \n").message, "Syntax Error(Missing ACTION): Near '  \n'.");
  // A missing output pointer is refused even though the text is valid.
  EXPECT_EQ(TNUV_ParseActionStatement("ACTION x;", nullptr), -1);
}

// The form the agent writes into an action file reads back.
TEST(ActionStatement, WrittenFormReadsBack) {
  // AS takes the rest of the text, so the ";" before echo belongs to the command and its quotes
  // stay.
  const std::string file =
      "ACTION nightly backup;\nTYPE OS;\nDescription Copies /data to the tape;\nVERSION 2.1 TO 5;\nAS\n"
      "/usr/bin/tar -cf /dev/st0 \"/data\"; echo done";
  Parsed p = Parse(file);
  ASSERT_EQ(p.rc, 0) << p.message;
  EXPECT_STREQ(p.a.name, "nightly backup");
  EXPECT_STREQ(p.a.type, "OS");
  EXPECT_STREQ(p.a.description, "Copies /data to the tape");
  EXPECT_STREQ(p.a.startVersion, "2.1");
  EXPECT_STREQ(p.a.endVersion, "5");
  EXPECT_STREQ(p.a.command, "/usr/bin/tar -cf /dev/st0 \"/data\"; echo done");

  // Without TO there is just a start version, and the end version stays empty.
  p = Parse("ACTION x;\nTYPE OS;\nVERSION 3;\nAS\nls");
  ASSERT_EQ(p.rc, 0) << p.message;
  EXPECT_STREQ(p.a.startVersion, "3");
  EXPECT_STREQ(p.a.endVersion, "");
  EXPECT_STREQ(p.a.command, "ls");
}

// Every order of the sections gives the same record.
TEST(ActionStatement, SectionsInEveryOrder) {
  // The sections also mix the accepted spellings: with and without "=", a shortened DESCR, and
  // keywords in lower case.
  std::vector<std::string> sections = {"ENTITY = SRV1.HOST;", "DESCR 'two  blanks';", "TYPE = os;",
                                       "version 1 to 2;"};
  // next_permutation stops at the last order in sequence, so it visits all of them only when it
  // starts from the sorted one.
  std::sort(sections.begin(), sections.end());
  int orders = 0;
  do {
    std::string text = "action a1;";
    for (const std::string& s : sections) text += "\n" + s;
    Parsed p = Parse(text + "\nas echo hi");
    ASSERT_EQ(p.rc, 0) << text << ": " << p.message;
    EXPECT_STREQ(p.a.entity, "SRV1.HOST");
    EXPECT_STREQ(p.a.description, "two  blanks");
    EXPECT_STREQ(p.a.type, "os");
    EXPECT_STREQ(p.a.startVersion, "1");
    EXPECT_STREQ(p.a.endVersion, "2");
    EXPECT_STREQ(p.a.command, "echo hi");
    ++orders;
  } while (std::next_permutation(sections.begin(), sections.end()));
  // Four sections have 4 * 3 * 2 * 1 = 24 orders; the count guards against a loop that ends early.
  EXPECT_EQ(orders, 24);
}

TEST(ActionStatement, SectionsRepeatAndTheLastWins) {
  Parsed p = Parse("ACTION a; TYPE SQL; DESC one; TYPE OS; DESCRIPTION two; VERSION 1 TO 4; VERSION 2;");
  ASSERT_EQ(p.rc, 0) << p.message;
  EXPECT_STREQ(p.a.type, "OS");
  EXPECT_STREQ(p.a.description, "two");
  EXPECT_STREQ(p.a.startVersion, "2");
  // The second VERSION has no TO and also clears the end version 4 that the first one set.
  EXPECT_STREQ(p.a.endVersion, "");
}

TEST(ActionStatement, EntityRightAfterTheNameMayEndTheText) {
  Parsed p = Parse("ACTION a; ENTITY QOR1.HOST");
  ASSERT_EQ(p.rc, 0) << p.message;
  EXPECT_STREQ(p.a.entity, "QOR1.HOST");
  // One section between the name and ENTITY is enough to make the ";" required again.
  EXPECT_EQ(Parse("ACTION a; TYPE OS; ENTITY QOR1.HOST").message, "Syntax Error(Missing ';'): Incomplete request!");
  EXPECT_EQ(Parse("ACTION a; DESC x").message, "Syntax Error(Missing ';'): Incomplete request!");
}

// The strings are C++ literals, so each doubled backslash is one in the statement. Blanks between
// items shrink to one, and quotes vanish only when a single quoted string is the whole phrase:
// word'quoted' splits into two items and keeps them.
TEST(ActionStatement, Phrases) {
  const struct {
    const char* desc;
    const char* value;
  } cases[] = {
      {"two   words", "two words"},
      {"'one quoted  string'", "one quoted  string"},
      {"\" leading and trailing \"", " leading and trailing "},
      {"word 'quoted'", "word 'quoted'"},
      {"word'quoted'", "word 'quoted'"},
      {"'a' 'b'", "'a' 'b'"},
      {"'tab\\there'", "tab\there"},
      {"'\\N\\R\\V\\'\\\"'", "\n\r\v'\""},
      {"'keep \\q and \\\\'", "keep \\q and \\\\"},
      {"'it\\'s'", "it's"},
      {"\"a;b\"", "a;b"},
      {"x /* a comment */ y", "x y"},
      {"http://host/path", "http://host/path"},
      {"TYPE OS", "TYPE OS"},  // only ";" ends a phrase
  };
  for (const auto& c : cases) {
    Parsed p = Parse(std::string("ACTION a; DESC ") + c.desc + ";");
    ASSERT_EQ(p.rc, 0) << c.desc << ": " << p.message;
    EXPECT_STREQ(p.a.description, c.value) << c.desc;
  }
  EXPECT_EQ(Parse("ACTION a; DESC 'open;").message, "Syntax Error(Missing closing quote): Incomplete request!");
  // The version phrase ends at TO where TO stands as a word.
  Parsed p = Parse("ACTION a; VERSION = 1.0 TOP TO 'to' ;");
  ASSERT_EQ(p.rc, 0) << p.message;
  // TOP merely begins with TO and stays in the start version. The bare TO splits the phrase, and
  // the quoted 'to' after it is an ordinary value that loses its quotes.
  EXPECT_STREQ(p.a.startVersion, "1.0 TOP");
  EXPECT_STREQ(p.a.endVersion, "to");
}

TEST(ActionStatement, KeywordsStandAlone) {
  // A keyword followed by a letter, "#$@_/\:" is a word.
  EXPECT_EQ(Parse("ACTION a; TYPES OS;").message, "Syntax Error(Unexpected word): Near 'TYPES OS;'.");
  EXPECT_EQ(Parse("ACTION a; AS/bin/ls").message, "Syntax Error(Unexpected word): Near 'AS/bin/ls'.");
  EXPECT_EQ(Parse("ACTION a; TYPE: OS;").message, "Syntax Error(Unexpected word): Near 'TYPE: OS;'.");
  EXPECT_EQ(Parse("ACTIONa;").message, "Syntax Error(Missing ACTION): Near 'ACTIONa;'.");
  // A keyword may be followed directly by "=", and the next section may follow ";" without a
  // blank.
  Parsed p = Parse("Action a;Type=OS;As ls -l");
  ASSERT_EQ(p.rc, 0) << p.message;
  EXPECT_STREQ(p.a.type, "OS");
  EXPECT_STREQ(p.a.command, "ls -l");
}

TEST(ActionStatement, Command) {
  // White space around the command is dropped, but inside it nothing is interpreted: the backslash
  // and t stay two characters and the comment is kept.
  Parsed p = Parse("ACTION a; AS\n\t  /bin/sh -c 'echo \"a;b\" \\t' /* kept */ \n\n");
  ASSERT_EQ(p.rc, 0) << p.message;
  EXPECT_STREQ(p.a.command, "/bin/sh -c 'echo \"a;b\" \\t' /* kept */");
  // AS with nothing after it is accepted and gives an empty command.
  p = Parse("ACTION a; AS");
  ASSERT_EQ(p.rc, 0) << p.message;
  EXPECT_STREQ(p.a.command, "");
}

TEST(ActionStatement, Limits) {
  // A cut name or command would name another action or run another program: refused.
  EXPECT_EQ(Parse("ACTION " + std::string(63, 'n') + ";").rc, 0);
  EXPECT_EQ(Parse("ACTION " + std::string(64, 'n') + ";").message, "Action name longer than 63 characters");
  // 4094 characters is the longest command that passes; one more is refused below.
  Parsed p = Parse("ACTION a; AS " + std::string(4094, 'c'));
  ASSERT_EQ(p.rc, 0) << p.message;
  EXPECT_EQ(std::string(p.a.command).size(), 4094u);
  EXPECT_EQ(Parse("ACTION a; AS " + std::string(4095, 'c')).message, "Action command longer than 4094 characters");
  // The other fields are cut to their width.
  p = Parse("ACTION a; DESC " + std::string(300, 'd') + "; TYPE " + std::string(40, 't') + ";");
  ASSERT_EQ(p.rc, 0) << p.message;
  // 300 characters are cut to 127 for the description and 40 to 31 for the type, without an error.
  EXPECT_EQ(std::string(p.a.description), std::string(127, 'd'));
  EXPECT_EQ(std::string(p.a.type), std::string(31, 't'));
  // A phrase holds 8,191 characters; the command text after AS as well.
  EXPECT_EQ(Parse("ACTION a; DESC " + std::string(8191, 'd') + ";").rc, 0);
  // The phrase limit applies before the field is cut, so 8192 characters fail although the
  // description would keep just 127 of them.
  EXPECT_THAT(Parse("ACTION a; DESC " + std::string(8192, 'd') + ";").message,
              ::testing::StartsWith("Syntax Error(Phrase longer than 8191 characters): Near 'ddd"));
  // This length breaks both limits, and the phrase limit is the one reported, not the 4094 of the
  // command.
  EXPECT_THAT(Parse("ACTION a; AS " + std::string(8192, 'c')).message,
              ::testing::StartsWith("Syntax Error(Phrase longer than 8191 characters)"));
}

TEST(ActionStatement, TokenNames) {
  // Just the start of each message is compared, since these cases are about how the token is named
  // and not about the excerpt. In the last one a, b and c all belong to the name, so the ";" is
  // what is missing.
  const struct {
    const char* text;
    const char* diagnosis;
  } cases[] = {
      {"ACTION a; x;", "Unexpected word"},
      {"ACTION a; 'x';", "Unexpected string"},
      {"ACTION a; ;", "Unexpected ';'"},
      {"ACTION a; = x;", "Unexpected '='"},
      {"ACTION a; TO x;", "Unexpected TO"},
      {"ACTION a; ACTION b;", "Unexpected ACTION"},
      {"ACTION a; TYPE;", "Unexpected ';'"},
      {"ACTION a; VERSION 1 TO;", "Missing phrase"},
      {"ACTION a b c", "Missing ';'"},
  };
  for (const auto& c : cases)
    EXPECT_THAT(Parse(c.text).message, ::testing::StartsWith(std::string("Syntax Error(") + c.diagnosis + ")"))
        << c.text;
}

TEST(ActionStatement, ErrorsOnLaterLines) {
  EXPECT_EQ(Parse("ACTION a;\nTYPE OS;\n  bad;").message, "Syntax Error(Unexpected word): Near 'TION a;\nTYPE OS;\n  bad;'.");
}

}  // namespace
