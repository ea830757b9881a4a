// Bound values in script and log-file collections, attached over the real driver: a value
// reaches the script as one argument of its own, whatever shell syntax it holds, and a value
// in a log-file path must be a plain file name.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "colldata_fixture.h"
#include "nuv/bindvars.h"
#include "nuv/entities.h"
#include "nuv/tdbc.h"

namespace {

// The definitions, the scripts and the log file share one folder, dir_. Tests bind values, run the
// collection's command and compare the field that comes back, then look for a marker file that
// exists only if a shell has executed part of a value.
class BindSafety : public nuvtest::CollDataFixture {
 protected:
  std::string Defs() const override {
    const std::string d = dir_.path();
    const std::string v = "Collections/NUV/";
    std::string s;
    // Two collections that differ only in the script's extension, so both ways of naming a program
    // get the same cases. ARG takes one value, MORE up to 4, and ARG is also used in APPNAME,
    // outside the command line.
    for (const char* name : {"SCRIPT", "SCRIPTEXE"}) {
      const std::string c = v + name + "/Versions/0.0";
      const char* script = std::string(name) == "SCRIPT" ? "/args.sh" : "/args.exe";
      s += c + ",Command,STRING,EXEC " + d + script + " @ARG@ @MORE@; APPNAME @ARG@;" +
           " WHERE LINENO = 1 { SET RESULTSTR1 = LINE; }\n";
      s += c + ",CommandType,LONG,14\n";
      s += c + "/PARMS,Description,STRING,arguments\n";
      s += c + "/PARMS/ARG,SIZE,LONG,128\n";
      s += c + "/PARMS/MORE,SIZE,LONG,64\n";
      s += c + "/PARMS/MORE,VARTYPE,LONG,2\n";
      s += c + "/PARMS/MORE,MAXARRAY,LONG,4\n";
    }
    const std::string l = v + "LOG/Versions/0.0";
    s += l + ",Command,STRING,PATH " + d + "/logs/@FILE@; APPNAME app; FILESTART BEGINNING;" +
         " WHERE LINE LIKE '%' { SET ERRORTEXT = LINE; }\n";
    s += l + ",CommandType,LONG,10\n";
    s += l + "/PARMS,Description,STRING,a log file\n";
    s += l + "/PARMS/FILE,SIZE,LONG,64\n";
    return s;
  }

  void SetUp() override {
    nuvtest::CollDataFixture::SetUp();
    for (const char* name : {"/args.sh", "/args.exe"}) {
      const std::string p = dir_.path() + name;
      // The script prints its argument count and then each argument in brackets: the two arguments
      // a and "b c" give "2:[a][b c]". With none, printf still uses its format once, which gives
      // "0:[]".
      std::ofstream(p) << "#!/bin/sh\nprintf '%s:' \"$#\"; printf '[%s]' \"$@\"; echo\n";
      ::chmod(p.c_str(), 0755);
    }
    std::filesystem::create_directories(dir_.path() + "/logs");
    std::ofstream(dir_.path() + "/logs/app.log") << "line one\n";
  }

  // The rows of one execution of the object's command: column (offset, size) texts.
  std::vector<std::string> Run(long a, size_t offset) {
    // Executes the prepared command, fetches all rows into one buffer and cuts the text at offset
    // out of each row; row i starts at i * len.
    HCMD cmd = Obj(a).commandHandle;
    std::vector<std::string> out;
    EXPECT_EQ(TDBC_Execute(cmd), 1) << Texts();
    const long rows = TDBC_GetResultNumRows(cmd), len = TDBC_GetResultRowLen(cmd);
    if (rows <= 0) return out;
    std::vector<unsigned char> buf(static_cast<size_t>(rows * len));
    EXPECT_EQ(TDBC_GetResultRows(cmd, buf.data(), 1, rows), rows * len);
    for (long i = 0; i < rows; ++i) {
      const char* f = reinterpret_cast<const char*>(buf.data() + static_cast<size_t>(i * len) + offset);
      // Reading stops at a zero byte or after 128 bytes, so a field without a terminator cannot
      // run on through the buffer.
      out.emplace_back(f, strnlen(f, 128));
    }
    TDBC_FreeResults(cmd);
    return out;
  }
  // The file that a "touch" inside a bound value would create.
  std::string Marker() const { return dir_.path() + "/marker"; }
};

TEST_F(BindSafety, ScriptValuesAreArgumentsOfTheirOwn) {
  const std::string m = Marker();
  // Values for ARG and MORE and the line the script must print. Quotes, backquotes, "$(", ";" and
  // "*" have to arrive unchanged, and "a b" must stay one argument; with nothing bound the
  // placeholders add no argument at all.
  struct Case {
    std::vector<std::string> arg, more;
    std::string line;
  } cases[] = {
      {{"x; touch " + m}, {}, "1:[x; touch " + m + "]"},
      {{"$(touch " + m + ")"}, {"`touch " + m + "`", "a b"}, "3:[$(touch " + m + ")][`touch " + m + "`][a b]"},
      {{"x && touch " + m + " || y"}, {"'\"", "*"}, "3:[x && touch " + m + " || y]['\"][*]"},
      {{"plain"}, {}, "1:[plain]"},
      {{}, {}, "0:[]"},
  };
  for (const char* collection : {"QORT.HOST.SCRIPT", "QORT.HOST.SCRIPTEXE"}) {
    const long a = Attach(alice_, collection);
    ASSERT_GE(a, 0);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(collection) + " " + c.line);
      TNUV_OBJECT& o = Obj(a);
      // One object serves all cases, so the counts are set back first; the "+" below would
      // otherwise append to the values of the case before.
      for (TNUV_BINDVAR& v : o.bindVars) v.valueCount = 0;
      for (const std::string& s : c.arg) ASSERT_EQ(TNUV_BindValue(&o.bindVars.at(0), '+', s), 0);
      for (const std::string& s : c.more) ASSERT_EQ(TNUV_BindValue(&o.bindVars.at(1), '+', s), 0);
      // Values enter the command text when it is prepared, so changing bindVars has no effect on
      // Run until this call.
      ASSERT_EQ(TNUV_PrepareObject(data_, &o), 0) << Texts();
      EXPECT_EQ(Run(a, 132), std::vector<std::string>{c.line});
      // Outside the command line a value is the field's text.
      EXPECT_EQ(Run(a, 0), std::vector<std::string>{c.arg.empty() ? "" : c.arg[0].substr(0, 63)});
      EXPECT_FALSE(std::filesystem::exists(m));
    }
    // Drops everything before the second collection is attached.
    TNUV_Detach(data_, nullptr, nullptr, 1);
  }
}

// The same rule when values come as option text, which is parsed for quotes and commas first.
// ALTER sets MORE alone and ARG keeps its value, so the second run shows three arguments: one from
// ARG and two from MORE.
TEST_F(BindSafety, AttachOptionsReachTheScriptAsOneArgument) {
  const std::string m = Marker();
  const long a = Attach(alice_, "QORT.HOST.SCRIPT", ("ARG=\"$(touch " + m + ")\"").c_str());
  ASSERT_GE(a, 0);
  EXPECT_EQ(Run(a, 132), std::vector<std::string>{"1:[$(touch " + m + ")]"});
  const int32_t from[3] = {0, 0, Obj(a).objectId};
  ASSERT_EQ(TNUV_AlterObject(data_, alice_, from, nullptr, ("MORE=`touch " + m + "`,'x y'").c_str()), 0) << Texts();
  EXPECT_EQ(Run(a, 132), std::vector<std::string>{"3:[$(touch " + m + ")][`touch " + m + "`][x y]"});
  EXPECT_FALSE(std::filesystem::exists(m));
}

TEST_F(BindSafety, LogFilePathValuesMustBePlainFileNames) {
  const long u = TNUV_AttachUser(data_, alice_, "");
  // A value with a slash, "..", an empty text and no value at all are refused; only a bare name is
  // accepted.
  struct Case {
    const char* options;
    const char* refusal;  // empty: accepted
  } cases[] = {
      {"FILE=\"../../etc/passwd\"", "Value '../../etc/passwd' of bind variable FILE is no plain file name"},
      {"FILE=..", "Value '..' of bind variable FILE is no plain file name"},
      {"FILE=\"sub/app.log\"", "Value 'sub/app.log' of bind variable FILE is no plain file name"},
      {"FILE=\"\"", "Value '' of bind variable FILE is no plain file name"},
      {"", "Bind variable FILE has no value for the path"},
      {"FILE=app.log", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    TSL_ResetStatus(0);
    // Calls the two steps of an attach itself, because the refusal must come from the first one,
    // before any attachment is made.
    const long o = TNUV_AttachCollection(data_, "QORT.HOST.LOG", u, alice_, c.options, nullptr, nullptr);
    if (*c.refusal != 0) {
      EXPECT_LT(o, 0);
      EXPECT_NE(Texts().find(c.refusal), std::string::npos) << Texts();
      continue;
    }
    ASSERT_GE(o, 0) << Texts();
    const TMSG_CMDID id{alice_[1], 5};
    const long a = TNUV_AddAttachment(data_, o, u, alice_, &id, c.options, 1);
    ASSERT_GE(a, 0) << Texts();
    // The collection's rule copies LINE to ERRORTEXT, so the single line of app.log comes back as
    // one row.
    EXPECT_EQ(Run(a, 484), std::vector<std::string>{"line one"});
    // ALTER cannot lead an attached object out of its folder either: the command is left
    // unprepared and reads nothing.
    const int32_t from[3] = {0, 0, Obj(a).objectId};
    EXPECT_EQ(TNUV_AlterObject(data_, alice_, from, nullptr, "FILE=\"../app.log\""), -1);
    EXPECT_NE(Texts().find("Value '../app.log' of bind variable FILE is no plain file name"), std::string::npos)
        << Texts();
    EXPECT_EQ(TDBC_Execute(Obj(a).commandHandle), -1);
  }
}

}  // namespace
