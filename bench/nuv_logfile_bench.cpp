// A LOGFILE scan through the front API of 200 MB of new lines of a service log with two
// condition blocks,
//   WHERE LINE LIKE '%ERROR%' { SET ERRORTEXT = LINE; SET ERRORCODE = 'E1'; }
//   WHERE LINE LIKE '%timeout%' { SET ERRORTEXT = LINE; SET ERRORCODE = 'E2'; }
// (a command prepared to read the file from its beginning, executed, its row count taken),
// against GNU grep counting the lines of the same two patterns over the same file,
//   LC_ALL=C grep -c -F -e ERROR -e timeout FILE
// started as a process and waited for. The file is read once before, so both sides read it
// from the page cache; about one line in a hundred matches each pattern, no line both, so
// the two counts must agree. The sides take turns A B B A (bench_util.h), wall time.
//   nuv_logfile_bench [--quick] [--megabytes N]
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_util.h"
#include "nuv/os_driver.h"
#include "nuv/tdbc.h"
#include "vzk/os/process.h"

namespace {

// Writes about `bytes` of log lines; the number of lines that match.
long WriteLog(const std::string& path, long bytes) {
  static const char* kLevels[] = {"INFO", "DEBUG", "WARN", "INFO", "NOTICE"};
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string chunk;
  char line[256];
  uint32_t x = 12345;
  long written = 0, matching = 0;
  for (long i = 0; written < bytes; ++i) {
    x = x * 1103515245u + 12345u;
    const unsigned r = (x >> 8) % 1000;
    const char* level = r < 10 ? "ERROR" : kLevels[r % 5];
    const char* what = r >= 10 && r < 20 ? "timeout waiting for" : "request";
    matching += r < 20 ? 1 : 0;
    const int n = std::snprintf(line, sizeof line, "2024-06-%02u %02u:%02u:%02u dbhost01 monitor[%u]: %s %s %ld took %u ms\n",
                                1 + r % 28, r % 24, r % 60, (r * 7) % 60, 1000 + r, level, what, i, r * 3);
    chunk.append(line, static_cast<size_t>(n));
    written += n;
    if (chunk.size() > (1 << 20)) {
      out << chunk;
      chunk.clear();
    }
  }
  out << chunk;
  return matching;
}

// The matched rows of one scan of the whole file, or -1.
long OurScan(HCONN conn, const std::string& statement) {
  HCMD cmd = TDBC_AllocCmdHandle(conn);
  const long type = TDBCNUV_LOGFILE;
  long rows = -1;
  if (cmd != nullptr && TDBC_SetCmdOption(cmd, TDBC_OPT_CMDTYPE, &type) == 0 &&
      TDBC_Prepare(cmd, statement.c_str(), 0) == 0 && TDBC_Execute(cmd) == 1)
    rows = TDBC_GetResultNumRows(cmd);
  if (cmd != nullptr) TDBC_FreeCmdHandle(cmd);
  return rows;
}

// grep's count over the file, or -1.
long GrepCount(const std::string& path, const std::string& output) {
  vzk::os::SpawnSpec spec;
  spec.argv = {"grep", "-c", "-F", "-e", "ERROR", "-e", "timeout", path};
  spec.env = {"LC_ALL=C"};
  spec.stdinPath = "/dev/null";
  spec.stdoutPath = output;
  vzk::os::Process p;
  int status = 0;
  if (vzk::os::Spawn(spec, p) != 0 || p.Wait(-1, &status) != 0 || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
    return -1;
  std::ifstream in(output);
  long n = -1;
  in >> n;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Args args;
  args.numbers = {{"--megabytes", -1}};
  args.Parse(argc, argv);
  const long mb = args.Number("--megabytes") > 0 ? args.Number("--megabytes") : (args.quick ? 20 : 200);
  const int rounds = args.quick ? 1 : 3;

  char templ[] = "/tmp/nuv_logfile_bench_XXXXXX";
  if (mkdtemp(templ) == nullptr) return 1;
  const std::string dir = templ, path = dir + "/service.log", output = dir + "/grep.out";
  const long matching = WriteLog(path, mb << 20);

  TDBCNUV_SETTINGS settings;
  settings.maxLogfileReadSize = 0;  // the whole file in one scan
  TDBCNUV_Configure(settings);
  HCONN conn = nullptr;
  int rc = 1;
  if (TDBC_Init() == 0 && (conn = TDBC_AllocConnectHandle(1)) != nullptr && TDBC_Connect(conn, "host", "", "") == 0) {
    const std::string statement = "PATH " + path + "; APPNAME service; FILESTART 'beginning';" +
                                  " WHERE LINE LIKE '%ERROR%' { SET ERRORTEXT = LINE; SET ERRORCODE = 'E1'; }" +
                                  " WHERE LINE LIKE '%timeout%' { SET ERRORTEXT = LINE; SET ERRORCODE = 'E2'; }";
    const long ours = OurScan(conn, statement);  // also warms the page cache
    const long theirs = GrepCount(path, output);
    std::printf("file: %ld MB, matching lines: %ld, our rows: %ld, grep's count: %ld\n", mb, matching, ours, theirs);
    if (ours != matching || theirs != matching) {
      std::fprintf(stderr, "the counts differ\n");
    } else {
      const double bytes = static_cast<double>(mb << 20);
      bench::Paired p(2);
      bool ok = true;
      bench::AbbaRounds(p, 0, 1, rounds,
                        [&] { return bench::Rate([&] { ok = OurScan(conn, statement) == matching && ok; return bytes; }); },
                        [&] { return bench::Rate([&] { ok = GrepCount(path, output) == matching && ok; return bytes; }); });
      if (ok) {
        std::printf("figure: logfile_scan %.1f MB/s\n", p.Rate(0) / (1 << 20));
        std::printf("figure: grep_count %.1f MB/s\n", p.Rate(1) / (1 << 20));
        std::printf("ratio: logfile_scan_vs_grep %.3f\n", p.Ratio(0, 1));
        std::printf("spread of the rounds' ratios: %.2f\n", p.Spread(0, 1));
        rc = 0;
      } else {
        std::fprintf(stderr, "a scan went wrong\n");
      }
    }
  } else {
    std::fprintf(stderr, "cannot open the driver\n");
  }
  if (conn != nullptr) TDBC_FreeConnectHandle(conn);
  TDBCNUV_Close();
  std::remove(path.c_str());
  std::remove(output.c_str());
  rmdir(dir.c_str());
  return rc;
}
