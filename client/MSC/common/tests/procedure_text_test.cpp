// The texts procedures run with: an EXTERNAL text split into its arguments, placeholders
// filled from a row inside one argument or braced inside a parameter list (and refused where
// braces cannot hold them), a row's own text of a procedure, and programs started detached
// and reaped.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <map>

#include "tarnctl/external_program.h"
#include "tarnctl/procedure_text.h"
#include "testkit/argv_record.h"
#include "tsl/parms.h"

namespace {

using tarnctl::FillArguments;
using tarnctl::FillParameterText;
using tarnctl::SplitCommandLine;

TEST(CommandLine, BlanksSeparateAndDoubleQuotesGroup) {
  const struct {
    const char* text;
    std::vector<std::string> argv;  // empty: refused
  } cases[] = {
      {"prog", {"prog"}},
      {"  prog   a\tb  ", {"prog", "a", "b"}},
      {"/opt/x/run \"two words\" x\"y z\"w", {"/opt/x/run", "two words", "xy zw"}},
      {"prog \"\" \"\"", {"prog", "", ""}},
      {"C:\\tools\\ping.exe -n 1", {"C:\\tools\\ping.exe", "-n", "1"}},  // a backslash is a character
      {"prog 'single quotes' ; rm -rf x | y", {"prog", "'single", "quotes'", ";", "rm", "-rf", "x", "|", "y"}},
      {"prog \"unclosed", {}},
      {"", {}},
      {"   ", {}},
      {"\"\" arg", {}},  // no program
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> argv = {"kept"};
    EXPECT_EQ(SplitCommandLine(c.text, &argv), !c.argv.empty());
    EXPECT_EQ(argv, c.argv.empty() ? std::vector<std::string>{"kept"} : c.argv);
  }
}

// A row's values as placeholders see them.
bool Row(const std::string& name, std::string* value) {
  static const std::map<std::string, std::string> row = {
      {"ROW", "DB1:SRV"}, {"HOST", "alpha"}, {"SPACED", "two words"}, {"SEMI", "a;CMD=evil"},
      {"BRACED", "{x}"},  {"OPEN", "x}"},    {"QUOTE", "say \"hi"},   {"EMPTY", ""}};
  const auto it = row.find(name);
  if (it == row.end()) return false;
  *value = it->second;
  return true;
}

TEST(Placeholders, InArgumentsAValueStaysOneArgument) {
  std::vector<std::string> argv;
  ASSERT_TRUE(SplitCommandLine("run @SPACED@ --host=@HOST@ @SEMI@ @EMPTY@ @NOSUCH@ mail@HOST@.org", &argv));
  FillArguments(&argv, Row);
  EXPECT_EQ(argv, (std::vector<std::string>{"run", "two words", "--host=alpha", "a;CMD=evil", "", "@NOSUCH@",
                                            "mail" "alpha" ".org"}));
}

TEST(Placeholders, InParameterTextsValuesAreBracedOrRefused) {
  const struct {
    const char* text;
    const char* filled;  // nullptr: refused
  } cases[] = {
      {"CFGWND_ID_WINDOW=CPU;ROW=@ROW@;", "CFGWND_ID_WINDOW=CPU;ROW=DB1:SRV;"},
      {"HOST=@HOST@;NAME=@SPACED@;", "HOST=alpha;NAME=two words;"},
      // What would add or change a parameter goes in braces, and reads back as the value.
      {"FILTER=@SEMI@;", "FILTER={a;CMD=evil};"},
      {"FILTER=@BRACED@;", "FILTER={{x}};"},
      // Inside braces the value keeps them balanced as it is.
      {"CMD={kill @SEMI@};", "CMD={kill a;CMD=evil};"},
      {"CMD={kill @OPEN@};", nullptr},
      {"CMD=@QUOTE@;", nullptr},
      {"A=@NOSUCH@;B=a@b;C=@@;", "A=@NOSUCH@;B=a@b;C=@@;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out = "kept", why;
    EXPECT_EQ(FillParameterText(c.text, Row, &out, &why), c.filled != nullptr);
    if (c.filled == nullptr) {
      EXPECT_EQ(out, "kept");
      EXPECT_NE(why.find("cannot be put into the parameters"), std::string::npos) << why;
      continue;
    }
    EXPECT_EQ(out, c.filled);
    // The filled list holds the parameters the text names and no others.
    std::unique_ptr<TPARMLIST, decltype(&TSL_ParmFree)> a(TSL_ParmAlloc(c.text), TSL_ParmFree),
        b(TSL_ParmAlloc(out.c_str()), TSL_ParmFree);
    EXPECT_EQ(TSL_ParmGetParmCount(a.get()), TSL_ParmGetParmCount(b.get()));
  }
  std::string out;
  ASSERT_TRUE(FillParameterText("F=@SEMI@;", Row, &out, nullptr));
  std::unique_ptr<TPARMLIST, decltype(&TSL_ParmFree)> l(TSL_ParmAlloc(out.c_str()), TSL_ParmFree);
  char v[64] = {};
  ASSERT_GT(TSL_ParmGetWholeVal(l.get(), "F", v, sizeof v), 0);
  EXPECT_STREQ(v, "a;CMD=evil");
  EXPECT_EQ(TSL_ParmFindParmIdx(l.get(), "CMD"), -1);
}

TEST(Placeholders, ARowChoosesItsTextOfTheProcedure) {
  CTarnCProcedureDef p;
  p.SetParms("CFGWND_ID_WINDOW=ALL;");
  EXPECT_EQ(tarnctl::ChooseProcedureText(p, "DB1"), "CFGWND_ID_WINDOW=ALL;");
}

// Programs started detached: their own session, standard input on /dev/null, their arguments
// as given; each is reaped when it ends.
TEST(ExternalProgram, StartedDetachedAndReaped) {
  const std::string dir = std::filesystem::temp_directory_path() / ("tarnctl_ext_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string record = dir + "/argv.txt";
  setenv("VZK_RECORD_FILE", record.c_str(), 1);
  ASSERT_EQ(tarnctl::StartDetached({ARGV_RECORDER, "a b", "", "@X@"}), 0);
  EXPECT_EQ(tarnctl::UnreapedPrograms(), 1u);
  testkit::ArgvRecord r;
  ASSERT_TRUE(QTest::qWaitFor([&] { return testkit::ReadArgvRecord(record, &r); }, 30000));
  ASSERT_TRUE(QTest::qWaitFor([] { return tarnctl::UnreapedPrograms() == 0; }, 30000));
  EXPECT_NE(kill(r.pid, 0), 0);  // reaped: no zombie left
  EXPECT_EQ(r.argv, (std::vector<std::string>{ARGV_RECORDER, "a b", "", "@X@"}));
  EXPECT_TRUE(r.sessionLeader);
  EXPECT_TRUE(r.stdinNull);
  EXPECT_EQ(tarnctl::StartDetached({"/nonexistent/program"}), ENOENT);
  EXPECT_EQ(tarnctl::UnreapedPrograms(), 0u);
  unsetenv("VZK_RECORD_FILE");
  std::filesystem::remove_all(dir);
}

}  // namespace
