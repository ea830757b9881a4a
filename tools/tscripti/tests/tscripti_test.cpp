// tscripti as a program: verdicts over saved real output that Python computes from the same
// files, expressions that a C compiler computes, and the tool's own edge cases.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testkit/run_program.h"

namespace {

namespace fs = std::filesystem;
using testkit::ProgramResult;
using testkit::RunProgram;

// The tests start the built program as a separate process, found by a path relative to the test
// binaries, so they check its exit status and printed bytes, not its functions.
const std::string kTool = std::string(VZK_TEST_BIN_DIR) + "/../root/bin/tscripti";
// Most checks compare whole output, so the leading newline and the blank line at the end count.
// The Python model writes the same text itself in finish(), and both must change together.
const std::string kBanner = "\nTScript Interpreter 2.00.08 Stand-alone\n\n";

// Owns one temporary directory for the length of a test. Every path that Write returns dies with
// the object, so it must outlive the programs that read those files.
class Folder {
 public:
  Folder() {
    char templ[] = "/tmp/tscripti_XXXXXX";
    // mkdtemp fills in the X's in place, which is why the template is a writable array and not a
    // pointer to a literal.
    path_ = mkdtemp(templ);
  }
  ~Folder() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing, since an exception leaving a
    // destructor would end the whole test program.
    fs::remove_all(path_, ec);
  }
  std::string Write(const std::string& name, const std::string& text) const {
    const std::string p = path_ + "/" + name;
    // The unnamed stream is destroyed at the end of this statement, so the text is flushed and
    // closed before a child process is given the path. An existing file of that name is
    // overwritten, which the loops below use to recycle names.
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

ProgramResult Tscripti(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {kTool};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, 60000);
}

// Captures a command's output once. The output of df and ps changes from moment to moment, so the
// tool and the model have to read the same stored bytes. A failing command is reported but does
// not stop the test.
std::string Saved(const std::vector<std::string>& command) {
  const ProgramResult r = RunProgram(command);
  EXPECT_EQ(r.status, 0) << command[0] << ": " << r.err;
  return r.out;
}

// What the tool prints for a run, as Python models the interpreter over the same file: the
// helpers below stand for GET, SEARCH and 32-bit arithmetic; a case's program calls them
// in the order of its script and ends with finish(how).
constexpr const char* kModel = R"PY(
import sys
data = open(sys.argv[1], "rb").read()[:16384].decode("latin-1")
debug = sys.argv[2] == "1"
pos = 0
out = []
st = {"bSuccess": 1, "lActionID": 0, "lStatus": 0, "szErrorText": "", "szScratchString": "", "lScratchLong": 0}
def i32(v):
    return (v + 2**31) % 2**32 - 2**31
def cdiv(a, b):
    q = abs(a) // abs(b)
    return i32(q if (a < 0) == (b < 0) else -q)
def number(text):
    t = text.lstrip(" \t")
    sign = -1 if t[:1] == "-" else 1
    if t[:1] in "+-":
        t = t[1:]
    digits = ""
    for c in t:
        if not c.isdigit():
            break
        digits += c
    return i32(sign * int(digits or "0"))
def get(chars):
    global pos
    while pos < len(data) and data[pos] in chars:
        pos += 1
    start = pos
    while pos < len(data) and data[pos] not in chars:
        pos += 1
    piece = data[start:pos]
    while pos < len(data) and data[pos] in chars:
        pos += 1
    return piece
def search(text):
    at = data.find(text, pos)
    return 0 if at < 0 else at - pos + 1
def condition(token, value):
    if debug:
        out.append("\n\nTSCRIPT-DEBUG: IF %s returned %d\n\n" % (token, value))
def finish(how):
    text = "\nTScript Interpreter 2.00.08 Stand-alone\n\n" + "".join(out)
    if debug:
        text += "\n" + {"normal": "\nTSCRIPT: The script exited normally.\n",
                        "ended": "\nTSCRIPT: The script has exited.\n"}[how]
        text += ("\nbSuccess        = %d\nlActionID       = %d\nlStatus         = %d\nszErrorText     = %s\n"
                 "szScratchString = %s\nlScratchLong    = %d\n") % (
                    st["bSuccess"], st["lActionID"], st["lStatus"], st["szErrorText"], st["szScratchString"],
                    st["lScratchLong"])
    text += "\nExiting with errorlevel 0.\n"
    sys.stdout.write(text)
)PY";

// One case in two languages: script is run by the tool, python by the model. A change to a step in
// one needs the same change in the other, in the same order, because GET moves the read position.
struct Verdict {
  const char* name;
  std::string input;   // the saved output
  std::string script;
  std::string python;  // the same steps over the model
};

TEST(TscriptiVerdicts, OverSavedRealOutputAreWhatPythonComputes) {
  Folder f;
  // SEARCH gives a 1-based distance from the read position, or 0, and does not move it; so in the
  // meminfo case the GET after it still reads the first line. Products wrap to 32 bits before the
  // division: 30000000 * 100 becomes -1294967296, and the quotient is then cut toward zero, as C
  // does, where Python's // would round down.
  const std::vector<Verdict> cases = {
      {"df: a normal end", Saved({"df", "-kP"}),
       "GET ScratchString FOR '\\n';\n"
       "GET ScratchString FOR ' \\n';\n"
       "GET ScratchLong FOR ' \\n';\n"
       "GET ActionID FOR ' \\n';\n"
       "PRINT ScratchString '=' ScratchLong '/' ActionID '\\n';\n"
       "SET Status [SEARCH FOR '%'];\n"
       "PRINT (ActionID * 100 / (ScratchLong + 1)) '|' Status '\\n';\n",
       "get('\\n')\n"
       "st['szScratchString'] = get(' \\n')\n"
       "st['lScratchLong'] = number(get(' \\n'))\n"
       "st['lActionID'] = number(get(' \\n'))\n"
       "out.append('%s=%d/%d\\n' % (st['szScratchString'], st['lScratchLong'], st['lActionID']))\n"
       "st['lStatus'] = search('%')\n"
       "out.append('%d|%d\\n' % (cdiv(i32(st['lActionID'] * 100), i32(st['lScratchLong'] + 1)), st['lStatus']))\n"
       "finish('normal')\n"},
      {"ps: an end with ERROR", Saved({"ps", "-e", "-o", "pid,comm"}),
       "GET ScratchString FOR '\\n';\n"
       "GET ScratchLong FOR ' \\n';\n"
       "GET ScratchString FOR '\\n';\n"
       "PRINT ScratchLong ':' ScratchString ';';\n"
       "SET Status [SEARCH FOR ' ps\\n'];\n"
       "IF (Status > 0 && ScratchLong == 1) { SET ErrorText 'ps is running'; ERROR; }\n"
       "PRINT 'not reached';\n",
       "get('\\n')\n"
       "st['lScratchLong'] = number(get(' \\n'))\n"
       "st['szScratchString'] = get('\\n')\n"
       "out.append('%d:%s;' % (st['lScratchLong'], st['szScratchString']))\n"
       "st['lStatus'] = search(' ps\\n')\n"
       "assert st['lStatus'] > 0 and st['lScratchLong'] == 1\n"
       "condition('(Status > 0 && ScratchLong == 1)', 1)\n"
       "st['szErrorText'] = 'ps is running'\n"
       "st['bSuccess'] = 0\n"
       "finish('ended')\n"},
      {"meminfo: an end with SUCCESS", testkit::RunProgram({"cat", "/proc/meminfo"}).out,
       "SET Status [SEARCH FOR 'MemAvailable:'];\n"
       "GET ScratchString FOR ' \\n';\n"
       "GET ScratchLong FOR ' \\n';\n"
       "PRINT ScratchString ScratchLong ';';\n"
       "GET ScratchString FOR '\\n';\n"
       "GET ScratchString FOR ' \\n';\n"
       "GET ActionID FOR ' \\n';\n"
       "PRINT ScratchString ActionID ';' (ActionID * 100 / ScratchLong) ';' (ScratchLong << 3 >> 2) '\\n';\n"
       "IF (ActionID <= ScratchLong) SUCCESS; ELSE ERROR;\n",
       "st['lStatus'] = search('MemAvailable:')\n"
       "st['szScratchString'] = get(' \\n')\n"
       "st['lScratchLong'] = number(get(' \\n'))\n"
       "out.append('%s%d;' % (st['szScratchString'], st['lScratchLong']))\n"
       "get('\\n')\n"
       "st['szScratchString'] = get(' \\n')\n"
       "st['lActionID'] = number(get(' \\n'))\n"
       "a, t = st['lActionID'], st['lScratchLong']\n"
       "out.append('%s%d;%d;%d\\n' % (st['szScratchString'], a, cdiv(i32(a * 100), t), i32(t << 3) >> 2))\n"
       "assert a <= t\n"
       "condition('(ActionID <= ScratchLong)', 1)\n"
       "finish('ended')\n"},
  };
  for (const Verdict& c : cases) {
    // With empty input the fields would be empty strings and zeros on both sides, and the
    // comparison would prove next to nothing. The ASSERT ends the whole test, not just this case.
    ASSERT_FALSE(c.input.empty()) << c.name;
    const std::string input = f.Write("input.txt", c.input);
    const std::string script = f.Write("script.tsc", c.script);
    // The helpers must come first, as the case's steps call them at top level. With -c, Python
    // sees the input path as argv[1] and the debug flag as argv[2].
    const std::string model = std::string(kModel) + c.python;
    // Both modes run the same script; debug adds the IF traces and the final dump of variables,
    // which is where values that the script sets but does not print become visible.
    for (const bool debug : {false, true}) {
      const ProgramResult expected = RunProgram({"python3", "-c", model, input, debug ? "1" : "0"});
      // The assert lines in the model check what a case takes for granted about this machine, such
      // as process 1 being listed first. If one does not hold, it stops here with Python's message
      // and is not blamed on the tool.
      ASSERT_EQ(expected.status, 0) << c.name << ": " << expected.err;
      std::vector<std::string> args = {input, script};
      if (debug) args.push_back("-debug");
      const ProgramResult r = Tscripti(args);
      // This holds for the script that ends with ERROR too: main turns a result of -1 into 0, so
      // ERROR shows only as bSuccess = 0 in the debug dump.
      EXPECT_EQ(r.status, 0) << c.name;
      EXPECT_EQ(r.out, expected.out) << c.name << (debug ? " with -debug" : "");
    }
  }
}

// A random expression of 32-bit operands and C's operators whose value C defines: divisors
// and shift counts are literals (no division by zero, no count of 32 or more).
std::string Expression(std::mt19937& rng, int depth) {
  std::uniform_int_distribution<int> pick(0, 99);
  // Depth 0 forces an operand, which bounds the recursion; the 25 in 100 chance of stopping sooner
  // gives lopsided trees as well as full ones.
  if (depth == 0 || pick(rng) < 25) {
    const uint32_t v = rng();
    const int kind = pick(rng) % 3;
    if (kind == 0) return std::to_string(v % 100);
    // The remainder is at most 2147483647, so the C compiler types the literal as int. A larger
    // one would become a wider type and the C side would no longer compute in 32 bits.
    if (kind == 1) return std::to_string(v % 2147483648u);
    // Negative operands are written as a subtraction, so the script needs no unary minus.
    return "(0 - " + std::to_string(v % 2147483648u) + ")";
  }
  static const char* const kOps[] = {"*", "+", "-", "<", "<=", ">", ">=", "==", "!=", "&", "|", "&&", "||"};
  // Values 0 to 12 index kOps; 13, 14 and 15 stand for division, remainder and shift, whose right
  // side must be a literal. Adding an operator to kOps means moving these numbers too.
  const int which = pick(rng) % 16;
  const std::string left = Expression(rng, depth - 1);
  // The divisor lies between 2 and 1001, which rules out -1 as well as 0, so the smallest int
  // divided by -1, which overflows, cannot arise.
  if (which == 13) return "(" + left + " / " + std::to_string(2 + rng() % 1000) + ")";
  if (which == 14) return "(" + left + " % " + std::to_string(2 + rng() % 1000) + ")";
  if (which == 15) return "(" + left + (rng() % 2 ? " << " : " >> ") + std::to_string(rng() % 32) + ")";
  // Each compound is wrapped in parentheses, so these expressions do not test precedence; the
  // ungrouped sums in the verdict scripts above do.
  return "(" + left + " " + kOps[which] + " " + Expression(rng, depth - 1) + ")";
}

TEST(TscriptiVerdicts, PrintedExpressionsAreWhatTheCCompilerComputes) {
  Folder f;
  // A fixed seed lets a failing script be produced again by the same build.
  std::mt19937 rng(4807);
  const std::string empty = f.Write("empty.txt", "");
  // Four scripts, each as long as a script file may be.
  for (int run = 0; run < 4; ++run) {
    std::string script, program = "#include <stdio.h>\nint main(void) {\n";
    for (int i = 0;; ++i) {
      // The depth cycles through 1 to 5, so short and deep expressions are mixed in each script.
      const std::string e = Expression(rng, 1 + i % 5);
      const std::string statement = "PRINT " + e + " '\\n';\n";
      // The check comes before either append, so script and program keep one PRINT for one printf.
      // The limit is the tool's own: one byte more and the script would be refused.
      if (script.size() + statement.size() > 16384) break;
      script += statement;
      program += "  printf(\"%d\\n\", (int)(" + e + "));\n";
    }
    program += "  return 0;\n}\n";
    const std::string c = f.Write("expr.c", program);
    const std::string exe = f.path() + "/expr";
    // -fwrapv makes signed overflow wrap in two's complement; without it, overflowing sums and
    // products would be undefined in C and no standard to compare with.
    const ProgramResult cc = RunProgram({"cc", "-fwrapv", "-w", "-o", exe, c});
    ASSERT_EQ(cc.status, 0) << cc.err;
    const ProgramResult expected = RunProgram({exe});
    ASSERT_EQ(expected.status, 0);
    const ProgramResult r = Tscripti({empty, f.Write("expr.tsc", script)});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kBanner + expected.out + "\nExiting with errorlevel 0.\n") << script;
  }
}

TEST(TscriptiCommandLine, ArgumentsEndsAndTheDebugSwitch) {
  Folder f;
  const std::string input = f.Write("in.txt", "alpha beta\n");
  const std::string normal = f.Write("normal.tsc", "GET ScratchString FOR ' '; PRINT ScratchString;");
  const std::string own = f.Write("own.tsc", "SET Status 7; SUCCESS; PRINT 'not reached';");
  const std::string fault = f.Write("fault.tsc", "SET ScratchLong (1 / 0);");
  const std::string syntax = "Syntax:  TSCRIPTI <input filename> <script filename> [-debug]\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // The shell-visible status is the low 8 bits of what main returns: -1 is seen as 255 and -2 as
    // 254, while the errorlevel line still prints -2.
    int status;
    std::vector<std::string> holds;
    // Texts that must not appear. "Exiting" is listed for the syntax cases because End prints that
    // line only after a script has run.
    std::vector<std::string> lacks;
  } const cases[] = {
      {"no argument", {}, 255, {kBanner + syntax}, {"Exiting"}},
      {"one argument", {input}, 255, {kBanner + syntax}, {"Exiting"}},
      {"version", {"-V", "x"}, 0, {"\nThe version of tscripti: 02.00.08:18\n"}, {"TScript Interpreter"}},
      {"normal end", {input, normal}, 0, {kBanner + "alpha\nExiting with errorlevel 0.\n"}, {"TSCRIPT:"}},
      {"own end", {input, own}, 0, {kBanner + "\nExiting with errorlevel 0.\n"}, {"not reached"}},
      {"exception", {input, fault}, 254, {"Division by zero", "\nExiting with errorlevel -2.\n"}, {}},
      {"-debug", {input, normal, "-debug"}, 0, {"TSCRIPT: The script exited normally.", "szScratchString = alpha\n"}, {}},
      {"/Debug", {input, own, "/Debug"}, 0, {"TSCRIPT: The script has exited.", "lStatus         = 7\n"}, {}},
      {"-DEBUG on an exception", {input, fault, "-DEBUG"}, 254, {"TSCRIPT: An exception occurred in the script."}, {}},
      {"another third argument", {input, normal, "-verbose"}, 0, {kBanner + "alpha\nExiting"}, {"TSCRIPT:"}},
  };
  for (const Case& c : cases) {
    const ProgramResult r = Tscripti(c.args);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.out;
    for (const std::string& h : c.holds) EXPECT_NE(r.out.find(h), std::string::npos) << c.name << ": " << r.out;
    for (const std::string& l : c.lacks) EXPECT_EQ(r.out.find(l), std::string::npos) << c.name << ": " << r.out;
    // The tool reports its errors on standard output too, so anything on standard error is
    // unexpected.
    EXPECT_EQ(r.err, "") << c.name;
  }
}

TEST(TscriptiCommandLine, InputIsCutAt16384BytesAndALongerScriptIsRefused) {
  Folder f;
  std::string data(20000, '.');
  // Replaces as many bytes as the marker holds, so the length stays 20000 and the later offsets
  // remain true.
  auto put = [&](size_t at, const std::string& marker) { data.replace(at, marker.size(), marker); };
  put(9000, "MARK-IN");
  // Bytes 16380 to 16383 keep only "MARK", so a search for the full marker must fail.
  put(16380, "MARK-ACROSS");  // begins inside the first 16,384 bytes and ends past them
  put(17000, "MARK-PAST");
  const std::string input = f.Write("big.txt", data);
  const std::string script =
      f.Write("search.tsc", "PRINT [SEARCH FOR 'MARK-IN'] ',' [SEARCH FOR 'MARK-ACROSS'] ',' [SEARCH FOR 'MARK-PAST'] "
                            "',' [SEARCH FOR '....'];");
  const ProgramResult py = RunProgram(
      {"python3", "-c",
       "import sys\nd = open(sys.argv[1], 'rb').read()[:16384]\n"
       "print(','.join(str(d.find(m) + 1) for m in (b'MARK-IN', b'MARK-ACROSS', b'MARK-PAST', b'....')), end='')",
       input});
  ASSERT_EQ(py.status, 0) << py.err;
  // Pins the numbers by hand, so that the tool and the Python line cannot agree on a wrong cut.
  // Offset 9000 is reported as 9001, and a text not found as 0.
  EXPECT_EQ(py.out, "9001,0,0,1");
  ProgramResult r = Tscripti({input, script});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + py.out + "\nExiting with errorlevel 0.\n");

  // GET without delimiters takes all that was read: 16,384 bytes of it.
  r = Tscripti({input, f.Write("len.tsc", "GET ScratchString; SET ScratchLong [SEARCH FOR '.']; PRINT ScratchLong;")});
  // The 0 shows that nothing is left after the GET; dots remaining would give a positive position.
  EXPECT_EQ(r.out, kBanner + "0\nExiting with errorlevel 0.\n");

  // A script of 16,384 bytes runs; one byte more is refused whole.
  const std::string head = "PRINT 'ran';";
  // The statement takes 12 bytes, so 16372 spaces follow it.
  const std::string exact = head + std::string(16384 - head.size(), ' ');
  r = Tscripti({input, f.Write("exact.tsc", exact)});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + "ran\nExiting with errorlevel 0.\n");
  // The extra byte is only a space, so the refusal can come from the length alone.
  const std::string longer = f.Write("longer.tsc", exact + " ");
  r = Tscripti({input, longer});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, kBanner + "Script file " + longer + " is longer than 16384 bytes; it is not run.\n");
}

TEST(TscriptiCommandLine, AFileThatCannotBeReadStopsTheToolBeforeTheNextIsOpened) {
  Folder f;
  const std::string missing = f.path() + "/missing.txt";
  // A reader of this FIFO would wait for a writer for ever: the tool must not open it.
  const std::string fifo = f.path() + "/script.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The system's wording is fetched through Python, not typed in, so the test does not depend on
  // how the platform phrases the error.
  const ProgramResult text = RunProgram({"python3", "-c", "import os, errno; print(os.strerror(errno.ENOENT), end='')"});
  ProgramResult r = Tscripti({missing, fifo});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, kBanner + "Error opening file; filename=" + missing + "; msg=" + text.out + "\n");
  // Now the input is readable and the script is not; the same message must name the second file.
  r = Tscripti({f.Write("in.txt", "x"), missing});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, kBanner + "Error opening file; filename=" + missing + "; msg=" + text.out + "\n");
}

TEST(TscriptiCommandLine, TheStatusStackShowsLoggedTextsAsTheyStand) {
  Folder f;
  // The percent signs come from the input, and those in the LOG literal from the script. Both must
  // print unchanged, which would fail if either text were used as a printf format.
  const std::string input = f.Write("in.txt", "%d%x|rest");
  const std::string script = f.Write("log.tsc", "GET ScratchString FOR '|'; LOG 'A %s and %n: ' ScratchString; LOG 'second';");
  const ProgramResult r = Tscripti({input, script});
  EXPECT_EQ(r.status, 0);
  // The last text logged is listed first. The stack stands between the newline that main prints
  // after the run and the errorlevel line.
  EXPECT_EQ(r.out, kBanner +
                       "\nStatusCnt = 2\nLoc=0,Rc=-1,No=0,second\nLoc=0,Rc=-1,No=0,A %s and %n: %d%x\n"
                       "Exiting with errorlevel 0.\n");
}

}  // namespace
