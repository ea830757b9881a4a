// The driver's own answers, called directly through dlopen (the driver manager answers some
// of these itself): SQLGetFunctions, the connection options, the connection slots of an
// environment, null handles and SQLError's hand-out.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "odbc_fixture.h"

namespace {

// Loads the driver library without a driver manager and calls its entry points through looked-up
// function pointers, so each result checked here is the driver's own. The fixture resolves the
// pointers, then allocates one environment and one connection that the tests share with the helper
// that drains pending messages. Reading a message removes it, so a test reads after each call
// whose messages matter, before the next call can add to them. Tests that allocate more handles
// give them back, because the environment can be freed only once its connections are gone.
const std::string kPrefix = "[TARN SYSTEMS][QV ODBC DRIVER]";

// Owns the library handle for one test. The fixture holds it as a member, so the library is
// unloaded only after TearDown has made its last calls into it.
struct Driver {
  void* lib = nullptr;
  template <class F>
  F Get(const char* name) {
    // Looking up through this handle finds the driver's own SQLAllocEnv and the rest, even where
    // the process has another library exporting the same names.
    return reinterpret_cast<F>(dlsym(lib, name));
  }
  // RTLD_NOW makes an unresolved symbol fail here, as a null handle, and not in the middle of a
  // test; RTLD_LOCAL keeps the driver's SQL names from serving other libraries.
  Driver() { lib = dlopen(odbctest::DriverPath().c_str(), RTLD_NOW | RTLD_LOCAL); }
  ~Driver() {
    if (lib != nullptr) dlclose(lib);
  }
};

class Direct : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(d_.lib, nullptr) << dlerror();
    // Each cast takes its type from the member pointer, so a signature is written once, in the
    // declarations below, and has to match the driver's there.
    allocEnv = d_.Get<decltype(allocEnv)>("SQLAllocEnv");
    allocConnect = d_.Get<decltype(allocConnect)>("SQLAllocConnect");
    freeConnect = d_.Get<decltype(freeConnect)>("SQLFreeConnect");
    freeEnv = d_.Get<decltype(freeEnv)>("SQLFreeEnv");
    error = d_.Get<decltype(error)>("SQLError");
    getFunctions = d_.Get<decltype(getFunctions)>("SQLGetFunctions");
    setOption = d_.Get<decltype(setOption)>("SQLSetConnectOption");
    getOption = d_.Get<decltype(getOption)>("SQLGetConnectOption");
    getInfo = d_.Get<decltype(getInfo)>("SQLGetInfo");
    driverConnect = d_.Get<decltype(driverConnect)>("SQLDriverConnect");
    configDsn = d_.Get<decltype(configDsn)>("ConfigDSN");
    ASSERT_EQ(allocEnv(&env_), SQL_SUCCESS);
    ASSERT_EQ(allocConnect(env_, &dbc_), SQL_SUCCESS);
  }
  // The connection goes first: SQLFreeEnv refuses an environment that still has one.
  void TearDown() override {
    freeConnect(dbc_);
    freeEnv(env_);
  }
  // Drains the pending messages of an environment or a connection, the other handle being null, as
  // "state|text" strings. The loop ends at the first result other than SQL_SUCCESS, so a text cut
  // to the 300 bytes would end it too, and five rounds bound it if a driver kept repeating a
  // message.
  std::vector<std::string> Errors(SQLHENV e, SQLHDBC c) {
    std::vector<std::string> out;
    for (int i = 0; i < 5; ++i) {
      SQLCHAR state[6] = {}, text[300] = {};
      // Starts at -1 so that the check for 0 proves the driver wrote it.
      SQLINTEGER native = -1;
      SQLSMALLINT len = 0;
      if (error(e, c, SQL_NULL_HSTMT, state, &native, text, sizeof text, &len) != SQL_SUCCESS) break;
      EXPECT_EQ(native, 0);
      EXPECT_EQ(len, static_cast<SQLSMALLINT>(std::strlen(reinterpret_cast<char*>(text))));
      out.push_back(std::string(reinterpret_cast<char*>(state)) + "|" + reinterpret_cast<char*>(text));
    }
    return out;
  }

  Driver d_;
  SQLRETURN (*allocEnv)(SQLHENV*) = nullptr;
  SQLRETURN (*allocConnect)(SQLHENV, SQLHDBC*) = nullptr;
  SQLRETURN (*freeConnect)(SQLHDBC) = nullptr;
  SQLRETURN (*freeEnv)(SQLHENV) = nullptr;
  SQLRETURN (*error)(SQLHENV, SQLHDBC, SQLHSTMT, SQLCHAR*, SQLINTEGER*, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*) = nullptr;
  SQLRETURN (*getFunctions)(SQLHDBC, SQLUSMALLINT, SQLUSMALLINT*) = nullptr;
  SQLRETURN (*setOption)(SQLHDBC, SQLUSMALLINT, SQLULEN) = nullptr;
  SQLRETURN (*getOption)(SQLHDBC, SQLUSMALLINT, SQLPOINTER) = nullptr;
  SQLRETURN (*getInfo)(SQLHDBC, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*) = nullptr;
  SQLRETURN (*driverConnect)(SQLHDBC, SQLHWND, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*,
                             SQLUSMALLINT) = nullptr;
  int (*configDsn)(void*, unsigned short, const char*, const char*) = nullptr;
  SQLHENV env_ = nullptr;
  SQLHDBC dbc_ = nullptr;
};

TEST_F(Direct, GetFunctionsAllAndSingle) {
  SQLUSMALLINT all[100];
  // Asked with a null handle: the full table needs no connection.
  ASSERT_EQ(getFunctions(nullptr, SQL_API_ALL_FUNCTIONS, all), SQL_SUCCESS);
  std::set<int> yes;
  for (int i = 0; i < 100; ++i)
    if (all[i] == SQL_TRUE) yes.insert(i);
  // Together with 40 to 54 this is the whole expected set, compared as a set so that an extra
  // function fails as well as a missing one.
  std::set<int> want = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21, 22, 59, 68, 69, 71, 72};
  for (int i = 40; i <= 54; ++i) want.insert(i);
  EXPECT_EQ(yes, want);
  const struct {
    SQLUSMALLINT f;
    SQLUSMALLINT exists;
  } single[] = {{17, SQL_FALSE}, {21, SQL_TRUE},  {23, SQL_FALSE}, {55, SQL_FALSE}, {58, SQL_FALSE},
                {60, SQL_FALSE}, {70, SQL_FALSE}, {67, SQL_FALSE}, {69, SQL_TRUE},  {68, SQL_TRUE},
                {1, SQL_TRUE},   {22, SQL_TRUE},  {59, SQL_TRUE},  {73, SQL_TRUE},  {999, SQL_TRUE}};
  // The single question does not follow the table everywhere: 73 is unset in the array above but
  // is answered SQL_TRUE here, as is 999, which lies outside the array.
  for (const auto& c : single) {
    // 99 is neither SQL_TRUE nor SQL_FALSE, so an output left unwritten shows.
    SQLUSMALLINT e = 99;
    EXPECT_EQ(getFunctions(dbc_, c.f, &e), SQL_SUCCESS);
    EXPECT_EQ(e, c.exists) << c.f;
  }
}

TEST_F(Direct, ConnectionOptions) {
  const std::string notSupported = "S1C00|" + kPrefix + "Connect Option Not Supported";
  // An error need not come with a message: the value 2 for SQL_ASYNC_ENABLE fails silently. Of the
  // plain numbers, 101, 104 and 112 are known but refused with S1C00, while 100 and 113 are
  // unknown and get S1009.
  const struct {
    SQLUSMALLINT option;
    SQLULEN value;
    SQLRETURN rc;
    std::vector<std::string> errors;
  } options[] = {
      {SQL_ASYNC_ENABLE, 1, SQL_SUCCESS, {}},
      {SQL_ASYNC_ENABLE, 0, SQL_SUCCESS, {}},
      {SQL_ASYNC_ENABLE, 2, SQL_ERROR, {}},
      {SQL_AUTOCOMMIT, 0, SQL_SUCCESS, {}},
      {SQL_LOGIN_TIMEOUT, 3, SQL_SUCCESS, {}},
      {101, 0, SQL_ERROR, {notSupported}},
      {104, 0, SQL_ERROR, {notSupported}},
      {112, 512, SQL_ERROR, {notSupported}},
      {113, 0, SQL_ERROR, {"S1009|" + kPrefix + "Unknown Connect Option Specified"}},
      {100, 0, SQL_ERROR, {"S1009|" + kPrefix + "Unknown Connect Option Specified"}},
  };
  for (const auto& o : options) {
    EXPECT_EQ(setOption(dbc_, o.option, o.value), o.rc) << o.option;
    // Reading the messages also empties the slot for the next row.
    EXPECT_EQ(Errors(nullptr, dbc_), o.errors) << o.option;
  }
  SQLUINTEGER mode = 0;
  // The access mode is answered even without a connection handle.
  EXPECT_EQ(getOption(nullptr, SQL_ACCESS_MODE, &mode), SQL_SUCCESS);
  EXPECT_EQ(mode, static_cast<SQLUINTEGER>(SQL_MODE_READ_ONLY));
  // Filled beforehand, so that the single blank expected below must have been written and
  // terminated by the driver.
  char qualifier[4] = "xx";
  EXPECT_EQ(getOption(dbc_, SQL_CURRENT_QUALIFIER, qualifier), SQL_SUCCESS);
  EXPECT_EQ(std::string(qualifier), " ");
  // Autocommit can be set but not read back, and the refusal posts no message.
  EXPECT_EQ(getOption(dbc_, SQL_AUTOCOMMIT, &mode), SQL_ERROR);
  EXPECT_TRUE(Errors(nullptr, dbc_).empty());
}

TEST_F(Direct, SixteenConnectionsPerEnvironment) {
  // With the fixture's own connection these fifteen make sixteen, the most that one environment
  // takes.
  SQLHDBC more[15];
  for (SQLHDBC& d : more) ASSERT_EQ(allocConnect(env_, &d), SQL_SUCCESS);
  // A non-null start value proves that the refused call sets the handle to null.
  SQLHDBC extra = reinterpret_cast<SQLHDBC>(1);
  EXPECT_EQ(allocConnect(env_, &extra), SQL_ERROR);
  EXPECT_EQ(extra, nullptr);
  EXPECT_EQ(Errors(env_, nullptr), std::vector<std::string>{"S1001|" + kPrefix + "Max HDBCs already allocated for this Env!"});
  // The refusal leaves the environment alive, so the next line can still read its message.
  EXPECT_EQ(freeEnv(env_), SQL_ERROR);
  EXPECT_EQ(Errors(env_, nullptr), std::vector<std::string>{"S1010|" + kPrefix + "HDBC's still Allocated for this HENV!"});
  // The sixteen stay usable.
  for (SQLHDBC d : more) EXPECT_EQ(setOption(d, SQL_LOGIN_TIMEOUT, 2), SQL_SUCCESS);
  for (SQLHDBC d : more) EXPECT_EQ(freeConnect(d), SQL_SUCCESS);
  // The freed slots can be used again. Only the fixture's connection is left for TearDown
  // afterwards.
  EXPECT_EQ(allocConnect(env_, &extra), SQL_SUCCESS);
  EXPECT_EQ(freeConnect(extra), SQL_SUCCESS);
}

TEST_F(Direct, NullHandlesAndTheErrorSlot) {
  SQLUSMALLINT v = 0;
  EXPECT_EQ(getInfo(nullptr, 6, &v, 2, nullptr), SQL_INVALID_HANDLE);
  EXPECT_EQ(setOption(nullptr, SQL_AUTOCOMMIT, 0), SQL_INVALID_HANDLE);
  EXPECT_EQ(freeConnect(nullptr), SQL_INVALID_HANDLE);
  EXPECT_EQ(freeEnv(nullptr), SQL_INVALID_HANDLE);
  EXPECT_EQ(driverConnect(nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, 0), SQL_INVALID_HANDLE);
  // A small buffer gets what fits, and the message is handed out once.
  EXPECT_EQ(driverConnect(dbc_, nullptr, (SQLCHAR*)"DSN=QV", SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_PROMPT), SQL_ERROR);
  SQLCHAR state[6], text[10];
  SQLINTEGER native;
  SQLSMALLINT len = 0;
  // Ten bytes hold nine characters and the terminator, giving "[TARN SYS". The length still
  // reports the whole message: the prefix alone is 30 characters, so it must be more than 30.
  EXPECT_EQ(error(nullptr, dbc_, nullptr, state, &native, text, sizeof text, &len), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text)), "[TARN SYS");
  EXPECT_GT(len, 30);
  // The shortened hand-out already used the message up; the rest of it cannot be fetched.
  EXPECT_EQ(error(nullptr, dbc_, nullptr, state, &native, text, sizeof text, &len), SQL_NO_DATA_FOUND);
  // Without a window the driver never prompts, and NOPROMPT without a string prompts.
  EXPECT_EQ(driverConnect(dbc_, nullptr, nullptr, 0, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT), SQL_ERROR);
  EXPECT_EQ(Errors(nullptr, dbc_), std::vector<std::string>{"IM008|" + kPrefix + "No window to prompt for CONNECT, UID, PWD"});
  // A window where no Qt application runs: the same refusal, naming the cause.
  int notAWidget = 0;
  // Any non-null pointer counts as a window up to the point where the prompt is tried. UID is
  // given, so the message lists only CONNECT and PWD.
  EXPECT_EQ(driverConnect(dbc_, &notAWidget, (SQLCHAR*)"UID=a", SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_PROMPT),
            SQL_ERROR);
  const std::vector<std::string> e = Errors(nullptr, dbc_);
  ASSERT_EQ(e.size(), 1u);
  // rfind from position 0 tests for a prefix; the cause after the colon is left open.
  EXPECT_EQ(e[0].rfind("IM008|" + kPrefix + "Cannot prompt for CONNECT, PWD: ", 0), 0u) << e[0];
}

TEST_F(Direct, SqlGetInfoBeforeAConnection) {
  char text[32];
  SQLSMALLINT len = -1;
  EXPECT_EQ(getInfo(dbc_, SQL_DATA_SOURCE_NAME, text, sizeof text, &len), SQL_SUCCESS);
  // No data source is connected yet, so the name is empty but the call succeeds.
  EXPECT_EQ(len, 0);
  const struct {
    SQLUSMALLINT type;
    SQLRETURN rc;
    const char* state;
  } rows[] = {{3, SQL_ERROR, "S1C00"}, {10, SQL_ERROR, "S1C00"}, {76, SQL_ERROR, "S1C00"}, {22, SQL_SUCCESS, "S1C00"}, {115, SQL_ERROR, "S1096"},
              {65535, SQL_ERROR, "S1096"}};
  for (const auto& r : rows) {
    // Type 22 succeeds and still leaves a message, so the return code alone does not tell that a
    // type is unsupported. 115 and 65535 get S1096 instead of S1C00.
    EXPECT_EQ(getInfo(dbc_, r.type, text, sizeof text, &len), r.rc) << r.type;
    EXPECT_EQ(Errors(nullptr, dbc_),
              std::vector<std::string>{std::string(r.state) + "|" + kPrefix + "Unsupported info Type " + std::to_string(r.type)});
  }
}

// The calls that the driver manager does not pass on for this driver (SQLGetFunctions
// reports them missing) still write their outputs, and the parameter calls refuse, so a
// statement with "?" never runs without its value.
TEST_F(Direct, CallsWithOutputsWriteThemAndParametersAreRefused) {
  auto allocStmt = d_.Get<SQLRETURN (*)(SQLHDBC, SQLHSTMT*)>("SQLAllocStmt");
  auto freeStmt = d_.Get<SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT)>("SQLFreeStmt");
  auto numParams = d_.Get<SQLRETURN (*)(SQLHSTMT, SQLSMALLINT*)>("SQLNumParams");
  auto cursorName = d_.Get<SQLRETURN (*)(SQLHSTMT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*)>("SQLGetCursorName");
  auto nativeSql = d_.Get<SQLRETURN (*)(SQLHDBC, SQLCHAR*, SQLINTEGER, SQLCHAR*, SQLINTEGER, SQLINTEGER*)>("SQLNativeSql");
  auto bindParameter = d_.Get<SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLULEN,
                                            SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*)>("SQLBindParameter");
  auto paramData = d_.Get<SQLRETURN (*)(SQLHSTMT, SQLPOINTER*)>("SQLParamData");
  auto putData = d_.Get<SQLRETURN (*)(SQLHSTMT, SQLPOINTER, SQLLEN)>("SQLPutData");
  SQLHSTMT st = nullptr;
  ASSERT_EQ(allocStmt(dbc_, &st), SQL_SUCCESS);
  // Same form as Errors, but for the statement handle, which takes its messages separately from
  // the connection.
  auto stmtErrors = [&] {
    std::vector<std::string> out;
    SQLCHAR state[6] = {}, text[300] = {};
    SQLINTEGER native = -1;
    SQLSMALLINT len = 0;
    while (error(nullptr, nullptr, st, state, &native, text, sizeof text, &len) == SQL_SUCCESS)
      out.push_back(std::string(reinterpret_cast<char*>(state)) + "|" + reinterpret_cast<char*>(text));
    return out;
  };
  SQLSMALLINT params = -1;
  EXPECT_EQ(numParams(st, &params), SQL_SUCCESS);
  EXPECT_EQ(params, 0);
  // Filled with x so that the empty name must come from a terminator written by the driver.
  SQLCHAR name[8] = "xxxxxxx";
  SQLSMALLINT nameLength = -1;
  EXPECT_EQ(cursorName(st, name, sizeof name, &nameLength), SQL_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(name), "");
  EXPECT_EQ(nameLength, 0);
  SQLCHAR sql[] = "SELECT L FROM admin.T";
  SQLCHAR out[32] = {};
  SQLINTEGER outLength = -1;
  EXPECT_EQ(nativeSql(dbc_, sql, SQL_NTS, out, sizeof out, &outLength), SQL_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(out), "SELECT L FROM admin.T");
  EXPECT_EQ(outLength, 21);
  // Only 8 characters are passed in, "SELECT L". The 5-byte buffer takes "SELE" and the
  // terminator, and the length reports the full 8.
  EXPECT_EQ(nativeSql(dbc_, sql, 8, out, 5, &outLength), SQL_SUCCESS_WITH_INFO);
  EXPECT_STREQ(reinterpret_cast<char*>(out), "SELE");
  EXPECT_EQ(outLength, 8);
  EXPECT_EQ(Errors(nullptr, dbc_), std::vector<std::string>{"01004|" + kPrefix + "Result truncated"});
  const std::vector<std::string> notCapable = {"S1C00|" + kPrefix + "Driver not capable"};
  SQLINTEGER value = 1;
  SQLLEN ind = 0;
  // The three parameter calls must fail with the same message, each read before the next call.
  EXPECT_EQ(bindParameter(st, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &value, 0, &ind), SQL_ERROR);
  EXPECT_EQ(stmtErrors(), notCapable);
  SQLPOINTER token = nullptr;
  EXPECT_EQ(paramData(st, &token), SQL_ERROR);
  EXPECT_EQ(stmtErrors(), notCapable);
  EXPECT_EQ(putData(st, &value, sizeof value), SQL_ERROR);
  EXPECT_EQ(stmtErrors(), notCapable);
  EXPECT_EQ(freeStmt(st, SQL_DROP), SQL_SUCCESS);
}

}  // namespace
