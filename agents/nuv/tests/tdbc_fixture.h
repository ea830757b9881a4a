/*
 * Gives each test a connected driver with tracing to a log in a temporary folder, and helpers that
 * run a command and read its result cells. SetUp goes from configuration to log to TDBC_Init to
 * connection, as each step uses the one before. A test then calls Prepare for a command handle and
 * passes it to Execute, which copies columns and rows into a Result that Str, Long and Double read
 * by row and byte offset.
 */
#pragma once
// A trace log and the NUV driver behind the front API, for the driver's tests.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "nuv/os_driver.h"
#include "nuv/tdbc.h"
#include "testkit/host_tools.h"
#include "tsl/bytes.h"
#include "tsl/cfg.h"
#include "tsl/result.h"
#include "tsl/status.h"

namespace nuvtest {

class TdbcFixture : public ::testing::Test {
 public:
  void SetUp() override {
    TSL_ResetStatus(1);
    cfg = TSL_CfgOpen((dir.path() + "/vzkscom.cfg").c_str(), TSL_CFG_READWRITE);
    ASSERT_FALSE(TSL_CfgBadHandle(cfg));
    const std::string path = dir.path();
    // The length counts the terminating zero, hence size + 1.
    ASSERT_GE(TSL_CfgWrite(cfg, "LOGFILE/DEFAULT", "PATH", T_STRING, static_cast<long>(path.size() + 1), path.c_str()), 0);
    const int32_t one = 1;
    ASSERT_GE(TSL_CfgWrite(cfg, "LOGFILE/DEFAULT", "LOGGING", T_LONG, 4, &one), 0);
    log = TSL_LogOpen(cfg, "NUV");
    ASSERT_NE(log, nullptr);
    ASSERT_EQ(TSL_LogSetTrace(log, TSL_LOG_TRACE, 1), 0);
    TDBC_SetLog(log);
    ASSERT_EQ(TDBC_Init(), 0);
    conn = TDBC_AllocConnectHandle(7);
    ASSERT_NE(conn, nullptr);
    ASSERT_EQ(TDBC_Connect(conn, "host", "", ""), 0);
  }
  // Runs even when an ASSERT ended SetUp early, so the connection may still be null. The log is
  // taken away from the front API before it is closed; otherwise later calls could write to a
  // closed log.
  void TearDown() override {
    if (conn != nullptr) TDBC_FreeConnectHandle(conn);
    TDBC_SetLog(nullptr);
    TDBCNUV_Close();
    TSL_LogClose(log);
    TSL_CfgClose(cfg);
    TSL_ResetStatus(1);
  }
  std::string LogText() { return testkit::ReadWholeFile(dir.path() + "/NUV.log"); }
  static TSL_STATUS LastStatus() {
    TSL_STATUS st{};
    TSL_GetLastStatus(&st);
    return st;
  }

  // A prepared command of the type on the fixture's connection.
  HCMD Prepare(long type, const std::string& text) {
    HCMD cmd = TDBC_AllocCmdHandle(conn);
    EXPECT_NE(cmd, nullptr);
    if (cmd == nullptr) return nullptr;
    EXPECT_EQ(TDBC_SetCmdOption(cmd, TDBC_OPT_CMDTYPE, &type), 0);
    EXPECT_EQ(TDBC_Prepare(cmd, text.c_str(), 0), 0) << LastStatus().text;
    return cmd;
  }
  struct Result {
    std::vector<unsigned char> columns;  // 128-byte records
    std::vector<unsigned char> rows;
    long rowCount = 0, rowLength = 0;
  };
  // Fetches start at 1, not 0, and must return exactly the bytes asked for: three columns give 3 *
  // 128 = 384. The results are freed only after both copies, so the Result outlives them.
  static Result Execute(HCMD cmd) {
    Result r;
    EXPECT_EQ(TDBC_Execute(cmd), 1) << LastStatus().text;
    const long cols = TDBC_GetResultNumCols(cmd);
    if (cols > 0) {
      r.columns.resize(128 * static_cast<size_t>(cols));
      EXPECT_EQ(TDBC_GetColDesc(cmd, r.columns.data(), 1, cols), 128 * cols);
      r.rowLength = TDBC_GetResultRowLen(cmd);
    }
    r.rowCount = TDBC_GetResultNumRows(cmd);
    if (r.rowCount > 0) {
      r.rows.resize(static_cast<size_t>(r.rowCount * r.rowLength));
      EXPECT_EQ(TDBC_GetResultRows(cmd, r.rows.data(), 1, r.rowCount), r.rowCount * r.rowLength);
    }
    EXPECT_EQ(TDBC_FreeResults(cmd), 0);
    return r;
  }
  // Cells by byte offset.
  static std::string Str(const Result& r, long row, size_t offset) {
    // Reads up to the first zero with no bound of its own, so the field must hold a terminator.
    return std::string(reinterpret_cast<const char*>(r.rows.data() + row * r.rowLength + offset));
  }
  static int32_t Long(const Result& r, long row, size_t offset) {
    return tsl::Load32(r.rows.data() + row * r.rowLength, offset);
  }
  static double Double(const Result& r, long row, size_t offset) {
    double v;
    std::memcpy(&v, r.rows.data() + row * r.rowLength + offset, 8);
    return v;
  }

  testkit::TempDir dir{"vzk_tdbc"};
  HCFG cfg{};
  TSL_LOG* log = nullptr;
  HCONN conn = nullptr;
};

}  // namespace nuvtest
