// LOGFILE collections over real files: where scans start, lines added between scans,
// truncated, replaced and rotated files, and the bound on the bytes of one scan.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "tdbc_fixture.h"

namespace {

using nuvtest::TdbcFixture;

class LogFileScan : public TdbcFixture {
 public:
  std::string path() { return dir.path() + "/app.log"; }
  void Append(const std::string& text, const std::string& file = "") {
    std::ofstream(file.empty() ? path() : file, std::ios::app | std::ios::binary) << text;
  }
  HCMD Collect(const char* start = "END", const std::string& where = "LINE LIKE '%ERR%'") {
    return Prepare(10, "PATH " + path() + "; APPNAME app; FILESTART " + start + "; WHERE " + where +
                           " { SET ERRORTEXT = LINE; SET ERRORCODE = 'E1'; }");
  }
  std::vector<std::string> Texts(HCMD cmd) {
    const Result r = Execute(cmd);
    std::vector<std::string> out;
    for (long i = 0; i < r.rowCount; ++i) {
      EXPECT_EQ(Long(r, i, 32), i + 1);
      EXPECT_EQ(Str(r, i, 36), "app");
      EXPECT_EQ(Str(r, i, 100), path().substr(0, 127));
      EXPECT_EQ(Str(r, i, 228), "E1");
      EXPECT_EQ(Str(r, i, 0).size(), 24u);
      out.push_back(Str(r, i, 484));
    }
    return out;
  }
  using V = std::vector<std::string>;
};

TEST_F(LogFileScan, StartsAppendsTruncationAndReplacement) {
  Append("ERR old 1\nok\nERR old 2\n");
  HCMD fromEnd = Collect("END");
  HCMD fromStart = Collect("'beginning'");
  EXPECT_EQ(Texts(fromEnd), V{});
  EXPECT_EQ(Texts(fromStart), (V{"ERR old 1", "ERR old 2"}));
  EXPECT_EQ(Texts(fromStart), V{});  // unchanged

  // CR LF lines and a line still being written.
  Append("ERR new 1\r\nERR half");
  EXPECT_EQ(Texts(fromEnd), (V{"ERR new 1"}));
  Append(" done\n");
  EXPECT_EQ(Texts(fromEnd), (V{"ERR half done"}));

  // Truncated: read again from the beginning.
  { std::ofstream(path(), std::ios::trunc) << "ERR after truncate\n"; }
  EXPECT_EQ(Texts(fromEnd), (V{"ERR after truncate"}));

  // Truncated and written past the old position before the next scan (copytruncate under a
  // busy writer): the same file, longer than the position, still read from its beginning.
  { std::ofstream(path(), std::ios::trunc) << "ERR rewritten 1\nERR rewritten 2\n"; }
  EXPECT_EQ(Texts(fromEnd), (V{"ERR rewritten 1", "ERR rewritten 2"}));

  // Replaced by a longer file: from its beginning although it is longer than the position.
  const std::string other = dir.path() + "/new.log";
  Append("ERR replaced 1\nERR replaced 2\nERR replaced 3\nERR replaced 4\n", other);
  std::filesystem::rename(other, path());
  EXPECT_EQ(Texts(fromEnd), (V{"ERR replaced 1", "ERR replaced 2", "ERR replaced 3", "ERR replaced 4"}));

  // A long line comes in pieces of 4,094.
  Append("ERR" + std::string(5000, 'x') + "\n");
  const V pieces = Texts(fromEnd);
  ASSERT_EQ(pieces.size(), 1u);  // the second piece does not hold ERR
  EXPECT_EQ(pieces[0].size(), 127u);
}

TEST_F(LogFileScan, AMissingFileIsReadFromItsBeginningOnceItExists) {
  HCMD cmd = Collect("END");
  EXPECT_EQ(Texts(cmd), V{});
  Append("ERR first\nERR second\n");
  EXPECT_EQ(Texts(cmd), (V{"ERR first", "ERR second"}));
}

TEST_F(LogFileScan, OneScanReadsOnlyTheBytesItIsAllowed) {
  TDBCNUV_SETTINGS s = TDBCNUV_Settings();
  const TDBCNUV_SETTINGS saved = s;
  s.maxLogfileReadSize = 4000000;
  TDBCNUV_Configure(s);
  Append("");
  HCMD cmd = Collect("END", "LINE LIKE 'ERR%'");
  std::string text;
  const int lines = 10 * 1024 * 1024 / 63;
  for (int i = 0; i < lines; ++i) {
    char line[65];
    std::snprintf(line, sizeof line, "ERR %010d %-47s\n", i, "padding");
    text += line;
  }
  Append(text);
  const V got = Texts(cmd);
  const long size = static_cast<long>(text.size());
  // The first line that begins inside the last 4,000,000 bytes, through the last.
  const long lineLength = size / lines;
  const long firstLine = (size - 4000000 + lineLength - 1) / lineLength;
  ASSERT_EQ(static_cast<long>(got.size()), lines - firstLine);
  EXPECT_EQ(got.front().substr(0, 14), "ERR " + std::string(10 - std::to_string(firstLine).size(), '0') + std::to_string(firstLine));
  TDBCNUV_Configure(saved);
}

// The real logrotate, in both modes, while a writer keeps appending numbered lines: every
// line read is whole, none twice, in order, and every line written once the last rotation
// had ended is read. (With copytruncate the lines written between logrotate's copy and its
// truncation are in the old file only, so fewer may be read before that.)
void RotateWhileWriting(LogFileScan& t, const std::string& mode) {
  const std::string conf = t.dir.path() + "/rotate.conf", state = t.dir.path() + "/rotate.state";
  std::ofstream(conf) << t.path() << " {\n  rotate 3\n  " << mode << "\n  missingok\n}\n";
  t.Append("");
  HCMD cmd = t.Collect("BOF", "LINE LIKE 'ERR%'");
  std::atomic<bool> stop{false};
  std::atomic<int> written{0};
  std::thread writer([&] {
    for (int i = 0; !stop; ++i) {
      const int fd = ::open(t.path().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
      if (fd >= 0) {
        const std::string line = "ERR " + std::to_string(i) + "\n";
        if (::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size())) written = i + 1;
        ::close(fd);
      }
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });
  std::vector<std::string> all;
  int rotated = 0;  // the lines written when the last rotation had ended
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(testkit::WaitFor([&] { return written > (round + 1) * 200; }, 30000));
    for (const auto& s : t.Texts(cmd)) all.push_back(s);
    const auto rot = testkit::RunTool({"logrotate", "-f", "-s", state, conf});
    ASSERT_EQ(rot.exitCode, 0) << rot.out;
    rotated = written;
  }
  ASSERT_TRUE(testkit::WaitFor([&] { return written > rotated + 100; }, 30000));
  stop = true;
  writer.join();
  for (const auto& s : t.Texts(cmd)) all.push_back(s);
  int last = -1, sinceRotation = 0;
  for (const auto& s : all) {
    ASSERT_EQ(s.rfind("ERR ", 0), 0u) << s;
    const int n = std::stoi(s.substr(4));
    ASSERT_EQ(s, "ERR " + std::to_string(n)) << "a piece of a line";
    EXPECT_GT(n, last) << "read twice or out of order";
    last = n;
    if (n >= rotated) ++sinceRotation;
  }
  EXPECT_EQ(sinceRotation, written - rotated) << "lines written after the last rotation were not read";
  EXPECT_EQ(last, written - 1);
}

TEST_F(LogFileScan, RotatedByLogrotateCreate) { RotateWhileWriting(*this, "create"); }
TEST_F(LogFileScan, RotatedByLogrotateCopytruncate) { RotateWhileWriting(*this, "copytruncate"); }

}  // namespace
