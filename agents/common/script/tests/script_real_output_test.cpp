// Scripts over the real output of df and ps: what their GET statements take is what Python
// reads from the same text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testkit/run_program.h"
#include "tscript/script.h"

namespace {

// Runs the script over the input and returns what it printed.
std::string Printed(const std::string& script, const std::string& input) {
  TSCRIPT_STATE st{};
  testing::internal::CaptureStdout();
  const int rc = TSCRIPT_run(&st, input.c_str(), script.c_str());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(rc, 0) << out;
  return out;
}

// Python's reading of the same text, given as a program over sys.stdin.
std::string Python(const std::string& program, const std::string& input) {
  const auto r = testkit::RunProgram({"python3", "-c", program}, 60000, input);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

TEST(ScriptOverRealOutput, DfFieldsAreThoseThatPythonSplits) {
  const auto df = testkit::RunProgram({"df", "-k", "-P"});
  ASSERT_EQ(df.status, 0) << df.err;
  const size_t lines = static_cast<size_t>(std::count(df.out.begin(), df.out.end(), '\n'));
  ASSERT_GE(lines, 2u);
  const size_t rows = std::min<size_t>(lines - 1, 6);
  // Skip the heading, then per row: the file system, four numbers (the numeric ones read
  // into ScratchLong, the percentage as it stands) and the mount point.
  std::string script = "GET ScratchString FOR '\n';";
  for (size_t i = 0; i < rows; ++i) {
    script += "GET ScratchString FOR ' \n'; PRINT ScratchString '|';";
    for (int f = 0; f < 3; ++f) script += "GET ScratchLong FOR ' \n'; PRINT ScratchLong '|';";
    script += "GET ScratchString FOR ' \n'; PRINT ScratchString '|';";
    script += "GET ScratchString FOR '\n'; PRINT ScratchString '\n';";
  }
  const std::string python =
      "import sys\n"
      "rows = sys.stdin.read().split('\\n')[1:" + std::to_string(rows + 1) + "]\n"
      "def i32(v):\n"
      "    return (int(v) + 2**31) % 2**32 - 2**31\n"
      "for r in rows:\n"
      "    f = r.split(None, 5)\n"
      "    print('|'.join([f[0], str(i32(f[1])), str(i32(f[2])), str(i32(f[3])), f[4], f[5]]))\n";
  EXPECT_EQ(Printed(script, df.out), Python(python, df.out));
}

TEST(ScriptOverRealOutput, ProcessIdsAndNamesAreThoseThatPythonSplits) {
  const auto ps = testkit::RunProgram({"ps", "-e", "-o", "pid,comm"});
  ASSERT_EQ(ps.status, 0) << ps.err;
  const size_t rows = std::min<size_t>(static_cast<size_t>(std::count(ps.out.begin(), ps.out.end(), '\n')) - 1, 12);
  std::string script = "GET ScratchString FOR '\n';";
  for (size_t i = 0; i < rows; ++i)
    script += "GET ScratchLong FOR ' \n'; GET ScratchString FOR '\n'; PRINT ScratchLong '=' ScratchString ';';";
  // A SEARCH looks only at what is left: the heading was taken.
  script += "PRINT [SEARCH FOR 'COMMAND'];";
  const std::string python =
      "import sys\n"
      "rows = sys.stdin.read().split('\\n')[1:" + std::to_string(rows + 1) + "]\n"
      "sys.stdout.write(''.join('%d=%s;' % (int(p), c) for p, c in (r.split(None, 1) for r in rows)) + '0')\n";
  const std::string ours = Printed(script, ps.out);
  EXPECT_EQ(ours, Python(python, ps.out));
  EXPECT_NE(ours.find("1="), std::string::npos);
}

}  // namespace
