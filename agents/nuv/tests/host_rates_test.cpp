// The shipped DEVIO and GLOBALSTATS collections run against the host under load: the disk
// rates are the /proc/diskstats counts over the interval divided by its length while
// stress-ng writes, and the CPU figure shows the processors that stress-ng keeps busy.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "colldata_fixture.h"
#include "nuv/execution.h"
#include "nuv/sortmerge.h"
#include "testkit/host_tools.h"
#include "tsl/clock.h"

namespace {

// Completed reads and writes per disk.
std::map<std::string, std::pair<double, double>> DiskStats() {
  std::map<std::string, std::pair<double, double>> out;
  for (const std::string& l : testkit::SplitLines(testkit::ReadWholeFile("/proc/diskstats"))) {
    const auto w = testkit::SplitWords(l);
    if (w.size() >= 8) out[w[2]] = {std::stod(w[3]), std::stod(w[7])};
  }
  return out;
}

class HostRates : public nuvtest::CollDataFixture {
 protected:
  std::string Defs() const override {
    return testkit::ReadWholeFile(std::string(VZK_SOURCE_DIR) + "/agents/nuv/cfg/vzknuv.txt");
  }
  // One pass without delivery; the attachment's merged data and block 1.
  void Run(long a, int32_t pass) {
    data_->passTime = pass;
    ASSERT_EQ(TNUV_RunAttachment(data_, nullptr, a), 0) << Texts();
    ASSERT_EQ(At(a).resultBlocks.size(), 2u);
  }
  long Offset(long a, const char* name) {
    TDICT* d = nullptr;
    TSORTMERGE_GetDict(At(a).sortMerge.get(), &d);
    const long i = TSL_GetDictColOffset(d, name);
    EXPECT_GE(i, 0) << name;
    return i < 0 ? 0 : tsl::ColOffset(tsl::DictColumn(d, i));
  }
  // The interval between two results as the agent takes it: the difference of their time
  // stamps, counted in whole milliseconds (seconds since 1970 as a double would round it).
  static double Interval(const std::vector<unsigned char>& from, const std::vector<unsigned char>& to) {
    const auto* a = reinterpret_cast<const TDATABLOCK*>(from.data());
    const auto* b = reinterpret_cast<const TDATABLOCK*>(to.data());
    const int64_t ms = (int64_t{tsl::BlockSeconds(b)} - tsl::BlockSeconds(a)) * 1000 +
                       (int64_t{tsl::BlockMilliseconds(b)} - tsl::BlockMilliseconds(a));
    return static_cast<double>(ms) / 1000.0;
  }
  static double Field(const std::vector<unsigned char>& b, long row, long offset) {
    const auto* h = reinterpret_cast<const TDATABLOCK*>(b.data());
    double v;
    std::memcpy(&v, tsl::BlockRows(h) + row * tsl::BlockRowLength(h) + offset, 8);
    return v;
  }
  static std::string Text(const std::vector<unsigned char>& b, long row, long offset, size_t size) {
    const auto* h = reinterpret_cast<const TDATABLOCK*>(b.data());
    const auto* p = reinterpret_cast<const char*>(tsl::BlockRows(h) + row * tsl::BlockRowLength(h) + offset);
    return std::string(p, strnlen(p, size));
  }
};

TEST_F(HostRates, DiskRatesUnderWritesAreTheDiskstatsCountsOverTheInterval) {
  const long a = Attach(alice_, "QORT.HOST.DEVIO");
  ASSERT_GE(a, 0);
  const auto before1 = DiskStats();
  Run(a, 1000);
  const auto after1 = DiskStats();
  const auto first = At(a).resultBlocks[0];
  const long rows = tsl::BlockRowCount(reinterpret_cast<const TDATABLOCK*>(first.data()));
  ASSERT_GT(rows, 0);

  // Synchronous writes below the test's folder (on the disk that holds it).
  testkit::TempDir work(dir_.path(), "hdd");
  testkit::Child stress({"stress-ng", "--hdd", "1", "--hdd-opts", "dsync", "--hdd-bytes", "8m", "--temp-path",
                         work.path(), "--timeout", "60s", "--quiet"});
  ASSERT_GT(stress.pid(), 0);
  double written = 0;
  ASSERT_TRUE(testkit::WaitFor(
      [&] {
        written = 0;
        for (const auto& [name, rw] : DiskStats())
          if (after1.count(name)) written += rw.second - after1.at(name).second;
        return written >= 200;
      },
      60000))
      << "stress-ng wrote nothing to the disks";
  const auto before2 = DiskStats();
  Run(a, 1030);
  const auto after2 = DiskStats();
  stress.Stop();

  const auto& second = At(a).resultBlocks[0];
  const auto& derived = At(a).resultBlocks[1];
  ASSERT_EQ(tsl::BlockRowCount(reinterpret_cast<const TDATABLOCK*>(second.data())), rows);
  const double elapsed = Interval(first, second);
  ASSERT_GT(elapsed, 0);
  const long reads = Offset(a, "READSPERSEC"), writes = Offset(a, "WRITESPERSEC");
  double writeRates = 0;
  for (long i = 0; i < rows; ++i) {
    const std::string name = Text(second, i, 0, 32);
    SCOPED_TRACE(name);
    ASSERT_EQ(Text(first, i, 0, 32), name);
    ASSERT_TRUE(before1.count(name) && after2.count(name));
    // Each result holds the counts read between the two reads of the file around it.
    for (int k = 0; k < 2; ++k) {
      const double v1 = Field(first, i, 32 + 8 * k), v2 = Field(second, i, 32 + 8 * k);
      const auto pick = [k](const std::pair<double, double>& p) { return k == 0 ? p.first : p.second; };
      EXPECT_GE(v1, pick(before1.at(name)));
      EXPECT_LE(v1, pick(after1.at(name)));
      EXPECT_GE(v2, pick(before2.at(name)));
      EXPECT_LE(v2, pick(after2.at(name)));
      EXPECT_NEAR(Field(derived, i, k == 0 ? reads : writes), (v2 - v1) / elapsed, 1e-9 * (1 + v2));
    }
    writeRates += Field(derived, i, writes);
  }
  EXPECT_GE(writeRates * elapsed, 200 - 1e-6);
}

TEST_F(HostRates, CpuFigureShowsTheProcessorsKeptBusy) {
  const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  ASSERT_GE(cpus, 1);
  const long busy = cpus >= 3 ? 2 : 1;
  const long a = Attach(alice_, "QORT.HOST.GLOBALSTATS");
  ASSERT_GE(a, 0);
  testkit::Child stress({"stress-ng", "--cpu", std::to_string(busy), "--timeout", "60s", "--quiet"});
  ASSERT_GT(stress.pid(), 0);
  // Its workers run once the stress-ng process has as many children.
  ASSERT_TRUE(testkit::WaitFor(
      [&] {
        std::ifstream in("/proc/" + std::to_string(stress.pid()) + "/task/" + std::to_string(stress.pid()) +
                         "/children");
        long n = 0;
        for (std::string pid; in >> pid;) ++n;
        return n >= busy;
      },
      30000));
  Run(a, 1000);
  const double start = static_cast<double>(TSL_ClockNow());
  // A measured interval of at least two seconds (the clock counts whole seconds).
  ASSERT_TRUE(testkit::WaitFor([&] { return static_cast<double>(TSL_ClockNow()) >= start + 3; }, 10000));
  Run(a, 1030);
  stress.Stop();
  const auto& data = At(a).resultBlocks[0];
  const auto& derived = At(a).resultBlocks[1];
  const long value = Offset(a, "CURRENTVALUE");
  double percent = -1, count = 0;
  const long rows = tsl::BlockRowCount(reinterpret_cast<const TDATABLOCK*>(data.data()));
  for (long i = 0; i < rows; ++i) {
    if (Text(data, i, 0, 64) == "CPU %") percent = Field(derived, i, value);
    if (Text(data, i, 0, 64) == "CPUCount") count = Field(derived, i, value);
  }
  EXPECT_EQ(count, static_cast<double>(cpus));
  ASSERT_GE(percent, 0);
  EXPECT_LE(percent, 100);
  // Other work on the machine may keep more processors busy, never fewer.
  EXPECT_GE(percent / 100 * static_cast<double>(cpus), 0.8 * static_cast<double>(busy)) << percent << "% of " << cpus;
}

}  // namespace
