// The front API's checks, results, status entries and trace lines, over the NUV driver and
// over a driver whose entry points fail.
#include <functional>

#include "tdbc_fixture.h"

namespace {

using nuvtest::TdbcFixture;

// A driver whose entry points fail one by one, as the test says.
struct Failing {
  // The flags are static because the replaced entry points are captureless lambdas used as plain
  // function pointers, so nothing else can carry the test's wishes into them. A flag stays set
  // until someone clears it.
  static inline bool connect = false, disconnect = false, ping = false, execute = false, freeResults = false,
                     freeCmd = false, allocCmd = false;
};
// Starts from a copy of the NUV driver and replaces seven entry points. Each forwards to the real
// one while its flag is false, so a test can fail a single step and keep real behaviour around it.
// Entry points not replaced here are the NUV driver's own.
TDBC_DRIVER FailingDriver() {
  TDBC_DRIVER d = *TDBC_NuvDriver();
  // Static so that the lambdas can use it without a capture. It keeps the original entry points
  // that they forward to.
  static const TDBC_DRIVER nuv = *TDBC_NuvDriver();
  d.ConnectEx = [](HCONN c, const char* a, const char* b, const char* p) -> long {
    return Failing::connect ? -1 : nuv.ConnectEx(c, a, b, p);
  };
  d.DisconnectEx = [](HCONN c) -> long { return Failing::disconnect ? -1 : nuv.DisconnectEx(c); };
  d.PingEx = [](HCONN c, TSL_TIME* t) -> long { return Failing::ping ? -1 : nuv.PingEx(c, t); };
  d.ExecuteEx = [](HCMD c) -> long { return Failing::execute ? -1 : nuv.ExecuteEx(c); };
  d.FreeResultsEx = [](HCMD c) -> long { return Failing::freeResults ? -1 : nuv.FreeResultsEx(c); };
  d.FreeCmdHandleEx = [](HCMD c) -> long {
    // The real free runs even when a failure is to be reported, so the driver still lets go of the
    // command. FreeResultsEx above differs: when it fails, the real one is not called.
    const long rc = nuv.FreeCmdHandleEx(c);
    return Failing::freeCmd ? -1 : rc;
  };
  // Returns -5, not the -1 of the others, so that a test can recognise the driver's own code in
  // the status text ("Error -5 returned from ...").
  d.AllocCmdHandleEx = [](HCMD c) -> long { return Failing::allocCmd ? -5 : nuv.AllocCmdHandleEx(c); };
  return d;
}

class TdbcFront : public TdbcFixture {
 protected:
  void TearDown() override {
    // The flags outlive the test object, so one left set would make calls fail in the next test.
    // They are cleared, and the test's driver dropped, before the base class tears down, so that
    // its clean-up meets no staged failure.
    Failing::connect = Failing::disconnect = Failing::ping = Failing::execute = Failing::freeResults =
        Failing::freeCmd = Failing::allocCmd = false;
    TDBC_SetDriver(nullptr);
    TdbcFixture::TearDown();
  }
};

// Runs a table of calls, checking for each the return value, the last status entry and the Out
// line in the trace. The rows share two commands and rely on their state: ps is prepared but never
// executed successfully, and fresh never gets prepared, because each attempt in the table fails.
TEST_F(TdbcFront, EdgeCasesWithTheirLocationsAndOutLines) {
  // Static because the driver is set by address and TearDown runs after this body has returned,
  // when an automatic object would be gone.
  static const TDBC_DRIVER failing = FailingDriver();
  TDBC_SetDriver(&failing);
  HCMD ps = Prepare(1, "@PROCESSES");
  ASSERT_NE(ps, nullptr);
  HCMD fresh = TDBC_AllocCmdHandle(conn);
  ASSERT_NE(fresh, nullptr);
  struct Case {
    const char* what;
    std::function<long()> call;
    long result;
    long location;  // 0: no status entry expected
    const char* text;
    const char* outLine;
  };
  char buf[8];
  // Room for ten descriptors of 128 bytes, the most that a row asks for. @PROCESSES has seven
  // columns, so asking for 1 to 10 fills 7 * 128 = 896 bytes.
  std::vector<unsigned char> cols(128 * 10);
  long type = 1;
  const Case cases[] = {
      {"connect without a handle", [] { return TDBC_Connect(nullptr, "x", "", ""); }, -1, 9030010,
       "Null connect handle passed", "Out TDBC_Connect(), Status = -1"},
      {"connect without a string", [&] { return TDBC_Connect(conn, nullptr, "", ""); }, -1, 9030020,
       "Null entity connect string passed", "Out TDBC_Connect(), Status = -1"},
      {"version cut to 4", [&] { return TDBC_GetDBVersion(conn, buf, 4); }, 4, 0, "", "Out TDBC_GetDBVersion(), Version = "},
      {"version without a buffer", [&] { return TDBC_GetDBVersion(conn, nullptr, 4); }, -1, 9100020,
       "Null return buffer pointer passed in", "Out TDBC_GetDBVersion(), Status = -1"},
      {"columns through more than exist", [&] { return TDBC_GetColDesc(ps, cols.data(), 1, 10); }, 7 * 128, 0, "",
       "Out TDBC_GetColDesc(), Status = 896"},
      {"columns from 0", [&] { return TDBC_GetColDesc(ps, cols.data(), 0, 3); }, -1, 9090050,
       "Invalid start column 0 passed in", "Out TDBC_GetColDesc(), Status = -1"},
      {"columns from beyond the count", [&] { return TDBC_GetColDesc(ps, cols.data(), 8, 9); }, -1, 9090060,
       "Start column 8 greater than available columns 7", "Out TDBC_GetColDesc(), Status = -1"},
      {"columns of an unprepared command", [&] { return TDBC_GetColDesc(fresh, cols.data(), 1, 1); }, -1, 9090030,
       "Columndesc does not exist for command handle", "Out TDBC_GetColDesc(), Status = -1"},
      {"rows before an execution", [&] { return TDBC_GetResultNumRows(ps); }, -1, 9120020,
       "Command has not been successfully executed", "Out TDBC_GetResultNumRows(), Status = -1"},
      {"rows of a command without rows", [&] { return TDBC_GetResultRows(ps, cols.data(), 1, 1); }, 0, 0, "",
       "Out TDBC_GetResultRows(), Return = 0"},
      {"another option", [&] { return TDBC_SetCmdOption(fresh, 201, &type); }, -1, 9180020, "Invalid command option 201",
       "Out TDBC_SetCmdOption(), Status = -1"},
      {"an unknown column", [&] { return TDBC_SetColumnType(ps, "NoSuch", nullptr, 3, -1, -1, -1); }, -1, 0, "",
       "Out TDBC_SetColumnType(), Status = -1"},
      {"a column without a name", [&] { return TDBC_SetColumnType(ps, "", nullptr, 3, -1, -1, -1); }, -1, 9190030,
       "No column name specified", "Out TDBC_SetColumnType(), Status = -1"},
      {"execute unprepared", [&] { return TDBC_Execute(fresh); }, -1, 9050020, "Command has not been prepared",
       "Out TDBC_Execute(), Status = -1"},
      {"prepare an empty text", [&] { return TDBC_Prepare(fresh, "", 0); }, -1, 9170020, "Null command passed in",
       "Out TDBC_Prepare(), Status = -1"},
      {"prepare an unknown table", [&] { return TDBC_Prepare(fresh, "@PROCESSE", 0); }, -1, 9170030,
       "Error in TDBC_PrepareEx", "Out TDBC_Prepare(), Status = -1"},
      {"the command type", [&] { return TDBC_GetCmdType(nullptr); }, -1, 9085010, "Null Command handle passed in",
       "Out TDBC_GetCmdType(), Status = -1"},
      {"operating-system commands", [&] { return TDBC_PrepareExecCmd(fresh, "ls", 3); }, -1, 9172030,
       "Error in TDBC_PrepareExecCmdEx", "Out TDBC_PrepareExecCmd(), Status = -1"},
      {"the result time", [&] { return TDBC_GetResultTime(ps, nullptr); }, -1, 9150020, "Null pointer passed in!",
       "Out TDBC_GetResultTime(), Status = -1"},
      {"a failing execution", [&] { Failing::execute = true; return TDBC_Execute(ps); }, -1, 9050030,
       "TDBC_ExecuteEx failed!", "Out TDBC_Execute(), Status = -1"},
      {"a failing ping", [&] { Failing::ping = true; return TDBC_Ping(conn, nullptr); }, -1, 9160030,
       "TDBC_PingEx Failed", "Out TDBC_Ping(), Status = -1"},
      {"a failing command allocation", [&] { Failing::allocCmd = true; return TDBC_AllocCmdHandle(conn) == nullptr ? -1L : 0L; },
       -1, 9010030, "Error -5 returned from TDBC_AllocCmdHandleEx!", "Out TDBC_AllocCmdHandle(), return HCMD 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The failing rows set their flag inside the call and do not clear it, so it is cleared here
    // before the next row.
    Failing::execute = Failing::ping = Failing::allocCmd = false;
    // Without an empty status stack, an entry of an earlier row could pass for this one's, and the
    // count of 0 below would not hold.
    TSL_ResetStatus(0);
    EXPECT_EQ(c.call(), c.result);
    const TSL_STATUS st = LastStatus();
    if (c.location != 0) {
      EXPECT_EQ(st.location, c.location);
      EXPECT_STREQ(st.text, c.text);
    } else {
      // Also holds for a call that returns -1: the unknown column fails without a status entry.
      EXPECT_EQ(TSL_GetStatusCount(), 0) << st.text;
    }
    EXPECT_NE(LogText().find(c.outLine), std::string::npos) << c.outLine;
  }
  // The size of 4 includes the terminator: the call returned 4 and left three characters and a
  // null in buf.
  EXPECT_EQ(std::string(buf).size(), 3u);
  // In lines carry the arguments.
  EXPECT_NE(LogText().find("In TDBC_Prepare(), HCMD=" + std::to_string(reinterpret_cast<intptr_t>(fresh)) +
                           ",CmdText=@PROCESSE,CmdLen=0"),
            std::string::npos);
  EXPECT_NE(LogText().find("In TDBC_GetColDesc(), HCMD="), std::string::npos);
  EXPECT_NE(LogText().find("In TDBC_SetColumnType(), HCMD=" + std::to_string(reinterpret_cast<intptr_t>(ps)) +
                           ",Name=NoSuch,Head=(null),Type=3,Prec=-1,Dec=-1,Len=-1"),
            std::string::npos);
}

// The states met here are 1 after a successful connect, 2 after a failed one and 0 when neither a
// connection nor a command is given.
TEST_F(TdbcFront, ConnectionStateAfterAFailedConnectStaysWithoutPinging) {
  static const TDBC_DRIVER failing = FailingDriver();
  TDBC_SetDriver(&failing);
  EXPECT_EQ(TDBC_GetConnectionState(conn, nullptr), 1);
  // Connecting a connected handle disconnects it first.
  EXPECT_EQ(TDBC_Connect(conn, "again", "", ""), 0);
  EXPECT_NE(LogText().find("In TDBC_Disconnect()"), std::string::npos);
  Failing::connect = true;
  EXPECT_EQ(TDBC_Connect(conn, "again", "", ""), -1);
  EXPECT_EQ(LastStatus().location, 9030040);
  EXPECT_EQ(conn->state, 2);
  const size_t pings = LogText().find("In TDBC_Ping()");
  EXPECT_EQ(TDBC_GetConnectionState(conn, nullptr), 2);
  EXPECT_EQ(TDBC_GetConnectionState(nullptr, nullptr), 0);
  EXPECT_EQ(LogText().find("In TDBC_Ping()"), pings) << "pinged although the state was 2";
  Failing::connect = false;
  // A failed connect does not spoil the handle: the same one connects again once the driver lets
  // it.
  EXPECT_EQ(TDBC_Connect(conn, "again", "", ""), 0);
  HCMD cmd = TDBC_AllocCmdHandle(conn);
  // With no connection handle, the state is that of the connection the command belongs to.
  EXPECT_EQ(TDBC_GetConnectionState(nullptr, cmd), 1);
}

// Overrides show in the descriptors at once, are refused between an execution and
// TDBC_FreeResults, and decide the row length of the next execution.
TEST_F(TdbcFront, ColumnOverridesAndTheirRefusalWhileAResultIsHeld) {
  HCMD cmd = Prepare(1, "@GLOBALSTATS");
  // The last four arguments are type, precision, decimals and length, and -1 leaves that attribute
  // as it is. The name matches the column Value in spite of its case, and TDBC_NOLABEL keeps the
  // label.
  ASSERT_EQ(TDBC_SetColumnType(cmd, "value", TDBC_NOLABEL, -1, 7, 3, -1), 0);
  ASSERT_EQ(TDBC_SetColumnType(cmd, "MetricName", "Metric", -1, -1, -1, 40), 0);
  std::vector<unsigned char> cols(4 * 128);
  ASSERT_EQ(TDBC_GetColDesc(cmd, cols.data(), 1, 4), 512);
  // Descriptors lie 128 bytes apart, so the fourth column, Value, starts at byte 384 and
  // MetricName at 0.
  const auto* value = reinterpret_cast<const TDICTCOL*>(cols.data() + 3 * 128);
  const auto* name = reinterpret_cast<const TDICTCOL*>(cols.data());
  EXPECT_EQ(tsl::ColType(value), TSL_TYPE_DOUBLE);
  // The precision given above comes back as the column's format, and the decimals as its scale.
  EXPECT_EQ(tsl::ColFormat(value), 7);
  EXPECT_EQ(tsl::ColScale(value), 3);
  EXPECT_EQ(tsl::ColSize(value), 8);
  EXPECT_EQ(tsl::ColLabel(value), "Value");  // kept
  EXPECT_EQ(tsl::ColSize(name), 40);
  EXPECT_EQ(tsl::ColLabel(name), "Metric");
  ASSERT_EQ(TDBC_Execute(cmd), 1);
  EXPECT_EQ(TDBC_SetColumnType(cmd, "Value", nullptr, 3, -1, -1, -1), -1);
  EXPECT_EQ(LastStatus().location, 9190040);
  EXPECT_EQ(TDBC_FreeResults(cmd), 0);
  EXPECT_EQ(TDBC_SetColumnType(cmd, "Value", nullptr, 6, -1, -1, -1), 0);
  // The rows fit the row length that the smaller column gives (the buffer is exactly that).
  ASSERT_EQ(TDBC_Execute(cmd), 1);
  const long rows = TDBC_GetResultNumRows(cmd), len = TDBC_GetResultRowLen(cmd);
  ASSERT_GT(rows, 0);
  // 40 is the overridden length of MetricName and 8 the size of Value; the two columns between
  // take 4 each, 56 bytes in all.
  EXPECT_EQ(len, 40 + 4 + 4 + 8);
  std::vector<unsigned char> buf(static_cast<size_t>(rows * len));
  // The result counts bytes, not rows.
  EXPECT_EQ(TDBC_GetResultRows(cmd, buf.data(), 1, rows), rows * len);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf.data())), "UserCPUTicks");
}

TEST_F(TdbcFront, HandlesAndTheirLists) {
  HCMD a = TDBC_AllocCmdHandle(conn), b = TDBC_AllocCmdHandle(conn), c = TDBC_AllocCmdHandle(conn);
  // The list runs newest first: a new command goes to the front, and freeing one from the middle
  // leaves the order of the others.
  ASSERT_EQ(conn->commands, (std::vector<TDBC_CMD*>{c, b, a}));
  EXPECT_EQ(a->rowLimit, 100000);
  EXPECT_EQ(conn->driverWord1, -1);
  EXPECT_EQ(TDBC_FreeCmdHandle(b), 0);
  EXPECT_EQ(conn->commands, (std::vector<TDBC_CMD*>{c, a}));
  TDBC_CMD* d = TDBC_AllocCmdHandle(conn);
  EXPECT_EQ(conn->commands.front(), d);
  EXPECT_EQ(TDBC_FreeConnectHandle(conn), 0);
  // The handle is gone, so the pointer is cleared before anything later, the fixture's TearDown
  // included, can use it.
  conn = nullptr;
  // A copy taken now, so that the frees of the second half below are not counted.
  const std::string log = LogText();
  size_t frees = 0;
  for (size_t at = log.find("In TDBC_FreeCmdHandle()"); at != std::string::npos; at = log.find("In TDBC_FreeCmdHandle()", at + 1))
    ++frees;
  EXPECT_EQ(frees, 4u);  // b alone, then the three the connection still held
  EXPECT_NE(log.find("TDBC_FreeConnectHandleEx: Free TDBCNUV_CONNAREA"), std::string::npos);

  // Failing frees are reported and the rest still runs.
  static const TDBC_DRIVER failing = FailingDriver();
  TDBC_SetDriver(&failing);
  conn = TDBC_AllocConnectHandle(1);
  TDBC_AllocCmdHandle(conn);
  TDBC_AllocCmdHandle(conn);
  // Both steps of freeing a command fail, yet the status below says 2: it counts command handles,
  // not failed calls.
  Failing::freeResults = true;
  Failing::freeCmd = true;
  TSL_ResetStatus(0);
  EXPECT_EQ(TDBC_FreeConnectHandle(conn), -1);
  // The connection counts as freed in spite of the -1.
  conn = nullptr;
  EXPECT_EQ(LastStatus().location, 9060020);
  EXPECT_STREQ(LastStatus().text, "Error freeing 2 command handles, continuing..");
  EXPECT_EQ(LastStatus().rc, 0);
}

TEST_F(TdbcFront, OneShotCommandsAreNotImplemented) {
  // Neither pointer is ever followed. They only start as something other than null, so that the
  // null checks below prove that a failing call clears both outputs.
  void* dict = reinterpret_cast<void*>(1);
  void* data = reinterpret_cast<void*>(1);
  // Leaves an entry on the status stack, so that the call has something to dump into the log
  // before it goes on.
  TSL_PushStatus(1, -1, 0, "an earlier failure");
  EXPECT_EQ(TDBC_ExecuteCmd(conn, "ls -l", &dict, &data), -1);
  EXPECT_EQ(dict, nullptr);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(LastStatus().location, 17055060);
  EXPECT_STREQ(LastStatus().text, "Prepare HCMD returned error for 'ls -l'");
  EXPECT_NE(LogText().find("TDBC_ExecuteCmd is dumping the status stack before continuing..."), std::string::npos);
  EXPECT_NE(LogText().find("an earlier failure"), std::string::npos);
  EXPECT_EQ(conn->commands.size(), 1u);  // goes with the connection
  EXPECT_EQ(TDBC_ExecuteCmd(conn, "ls", nullptr, &data), -1);
  EXPECT_EQ(LastStatus().location, 9055003);
}

TEST_F(TdbcFront, EntityTypeAndLastError) {
  EXPECT_EQ(TDBC_GetAgentEntityType(), 6);
  // A copy of the current settings: a change takes effect only once it is passed to
  // TDBCNUV_Configure.
  TDBCNUV_SETTINGS s = TDBCNUV_Settings();
  s.agentName = "vuv";
  TDBCNUV_Configure(s);
  EXPECT_EQ(TDBC_GetAgentEntityType(), 7);
  // The settings are not part of the fixture object, so the name is put back for whatever runs
  // next.
  s.agentName = "NUV";
  TDBCNUV_Configure(s);
  // Starts with a code and a text that are not empty, to show that the call overwrites both when
  // there is no error.
  long err = 5;
  char text[8] = "x";
  EXPECT_EQ(TDBC_GetLastError(conn, &err, text, sizeof text), 0);
  EXPECT_EQ(err, 0);
  EXPECT_STREQ(text, "");
  char version[32] = {};
  EXPECT_GT(TDBC_GetDBVersion(conn, version, sizeof version), 1);
  EXPECT_EQ(TDBC_Disconnect(conn), 0);
  // The count includes the terminator, so 1 means an empty version: a disconnected handle gives no
  // error here, while the ping below fails.
  EXPECT_EQ(TDBC_GetDBVersion(conn, version, sizeof version), 1);
  EXPECT_EQ(TDBC_Ping(conn, nullptr), -1);
  // Not the 9160030 of a ping that fails in the driver: a connection that is not up has a location
  // of its own.
  EXPECT_EQ(LastStatus().location, 9160020);
}

// Looks for the In line of a call made after the switch. The fixture allocates no command itself,
// so no earlier line can match.
TEST_F(TdbcFront, NoTraceLinesWithTracingOff) {
  ASSERT_EQ(TSL_LogSetTrace(log, TSL_LOG_TRACE, 0), 0);
  HCMD cmd = TDBC_AllocCmdHandle(conn);
  ASSERT_NE(cmd, nullptr);
  EXPECT_EQ(LogText().find("In TDBC_AllocCmdHandle()"), std::string::npos);
}

}  // namespace
