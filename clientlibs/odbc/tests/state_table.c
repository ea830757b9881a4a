/* The statement states of the driver as one table of calls through unixODBC's driver
 * manager, each with the return code and SQLSTATE it must give; a plain C client, as the
 * applications that load the driver are.
 *
 *   odbc_state_table DSN UID PWD [refused-close]
 *
 * The second table, against an agent that refuses the first CLOSE, shows that the close
 * still resets the statement. It prints a line per step ("ok" or "FAIL" with what came) and ends with 0 when every step
 * gave what the table says, 1 when one did not, 2 when it could not connect. The commands
 * that reach the query agent are read from the agent's log by the test that runs it. */
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <string.h>

enum Op { ALLOC, ALLOC_MANY, PREPARE, EXECUTE, EXEC_DIRECT, ROW_COUNT, FETCH_ALL, CLOSE, DROP, DISCONNECT };

struct Step {
  const char* what;
  enum Op op;
  int stmt;         /* index into the statement handles */
  const char* sql;  /* the statement text, or for ALLOC_MANY nothing */
  SQLRETURN want;
  const char* state; /* the SQLSTATE of the one message, "" for none */
  long value;        /* ROW_COUNT: the count; FETCH_ALL: the rows; ALLOC_MANY: how many */
};

#define MAX_STMTS 40

static const char kFirst[] = "SELECT L, STR FROM admin.QOR1.TEST.T WHERE L < 3";
static const char kSecond[] = "SELECT L FROM ADMIN.QOR1.TEST.T WHERE L < 2";
static const char kQuoted[] = "SELECT STR FROM Admin.QOR1.TEST.T WHERE STR <> 'admin.x'";

/* A refused SQLPrepare puts the driver manager's own state back to allocated, as ODBC's
 * state tables say, while the driver's statement stays prepared or executed: what follows
 * each refusal is a SQL_CLOSE, which both take. */
static const struct Step kSteps[] = {
    {"allocate statement 0", ALLOC, 0, NULL, SQL_SUCCESS, "", 0},
    {"execute before any prepare", EXECUTE, 0, NULL, SQL_ERROR, "S1010", 0},
    {"prepare with an owner qualifier", PREPARE, 0, kFirst, SQL_SUCCESS, "", 0},
    {"prepare again while prepared", PREPARE, 0, kFirst, SQL_ERROR, "24000", 0},
    {"SQL_CLOSE of the prepared statement", CLOSE, 0, NULL, SQL_SUCCESS, "", 0},
    {"prepare after SQL_CLOSE", PREPARE, 0, kFirst, SQL_SUCCESS, "", 0},
    {"execute: the interval command, then EXECUTE", EXECUTE, 0, NULL, SQL_SUCCESS, "", 0},
    {"row count of the executed statement", ROW_COUNT, 0, NULL, SQL_SUCCESS, "", 3},
    {"fetch every row, then the end", FETCH_ALL, 0, NULL, SQL_NO_DATA_FOUND, "", 3},
    {"execute in state 5", EXECUTE, 0, NULL, SQL_ERROR, "S1010", 0},
    {"prepare again while executed", PREPARE, 0, kFirst, SQL_ERROR, "24000", 0},
    {"SQL_CLOSE of the executed statement", CLOSE, 0, NULL, SQL_SUCCESS, "", 0},
    {"prepare after SQL_CLOSE", PREPARE, 0, kSecond, SQL_SUCCESS, "", 0},
    {"execute it", EXECUTE, 0, NULL, SQL_SUCCESS, "", 0},
    {"SQL_DROP of the executed statement", DROP, 0, NULL, SQL_SUCCESS, "", 0},
    {"allocate 32 statements", ALLOC_MANY, 1, NULL, SQL_SUCCESS, "", 32},
    {"allocate the 33rd", ALLOC, 33, NULL, SQL_ERROR, "S1001", 0},
    {"prepare statement 1, quoted text kept", PREPARE, 1, kQuoted, SQL_SUCCESS, "", 0},
    {"execute statement 2 directly", EXEC_DIRECT, 2, kSecond, SQL_SUCCESS, "", 0},
    {"disconnect: CLOSE for statements 1 and 2", DISCONNECT, 0, NULL, SQL_SUCCESS, "", 0},
};

/* The agent refuses the first CLOSE. */
static const struct Step kRefusedClose[] = {
    {"allocate statement 0", ALLOC, 0, NULL, SQL_SUCCESS, "", 0},
    {"prepare", PREPARE, 0, kFirst, SQL_SUCCESS, "", 0},
    {"execute", EXECUTE, 0, NULL, SQL_SUCCESS, "", 0},
    {"SQL_CLOSE that the agent refuses", CLOSE, 0, NULL, SQL_SUCCESS_WITH_INFO, "08001", 0},
    {"prepare after it: the statement was reset", PREPARE, 0, kSecond, SQL_SUCCESS, "", 0},
    {"execute", EXECUTE, 0, NULL, SQL_SUCCESS, "", 0},
    {"SQL_DROP", DROP, 0, NULL, SQL_SUCCESS, "", 0},
    {"disconnect", DISCONNECT, 0, NULL, SQL_SUCCESS, "", 0},
};

static SQLHENV env = SQL_NULL_HENV;
static SQLHDBC dbc = SQL_NULL_HDBC;
static SQLHSTMT stmts[MAX_STMTS];

/* The SQLSTATE of the first pending message ("" when none) into state; every message is
 * read, so none is left for the next step. */
static int Diagnostics(SQLHSTMT st, char state[6], char* text, size_t textSize) {
  int count = 0;
  state[0] = '\0';
  text[0] = '\0';
  for (;;) {
    SQLCHAR s[6] = {0};
    SQLINTEGER native = 0;
    SQLCHAR t[512] = {0};
    SQLSMALLINT length = 0;
    if (SQLError(env, dbc, st, s, &native, t, sizeof t, &length) != SQL_SUCCESS) break;
    if (count++ == 0) {
      memcpy(state, s, 6);
      snprintf(text, textSize, "%s", (const char*)t);
    }
  }
  return count;
}

static SQLRETURN Run(const struct Step* step, long* value, SQLHSTMT* errorsOn) {
  SQLHSTMT st = stmts[step->stmt];
  *errorsOn = st;
  switch (step->op) {
    case ALLOC: {
      SQLHSTMT h = SQL_NULL_HSTMT;
      SQLRETURN r = SQLAllocStmt(dbc, &h);
      *errorsOn = SQL_NULL_HSTMT; /* a refused allocation is reported on the connection */
      if (r == SQL_SUCCESS) stmts[step->stmt] = h;
      return r;
    }
    case ALLOC_MANY: {
      long i;
      *errorsOn = SQL_NULL_HSTMT;
      for (i = 0; i < step->value; ++i) {
        SQLRETURN r = SQLAllocStmt(dbc, &stmts[step->stmt + i]);
        if (r != SQL_SUCCESS) return r;
      }
      return SQL_SUCCESS;
    }
    case PREPARE:
      return SQLPrepare(st, (SQLCHAR*)step->sql, SQL_NTS);
    case EXECUTE:
      return SQLExecute(st);
    case EXEC_DIRECT:
      return SQLExecDirect(st, (SQLCHAR*)step->sql, SQL_NTS);
    case ROW_COUNT: {
      SQLLEN n = -1;
      SQLRETURN r = SQLRowCount(st, &n);
      *value = (long)n;
      return r;
    }
    case FETCH_ALL: {
      SQLRETURN r;
      *value = 0;
      while ((r = SQLFetch(st)) == SQL_SUCCESS) ++*value;
      return r;
    }
    case CLOSE:
      return SQLFreeStmt(st, SQL_CLOSE);
    case DROP: {
      SQLRETURN r = SQLFreeStmt(st, SQL_DROP);
      stmts[step->stmt] = SQL_NULL_HSTMT;
      *errorsOn = SQL_NULL_HSTMT;
      return r;
    }
    case DISCONNECT:
      *errorsOn = SQL_NULL_HSTMT;
      return SQLDisconnect(dbc);
  }
  return SQL_ERROR;
}

int main(int argc, char** argv) {
  size_t i, count = sizeof kSteps / sizeof kSteps[0];
  const struct Step* steps = kSteps;
  int failed = 0;
  char state[6], text[512];
  if (argc == 5 && strcmp(argv[4], "refused-close") == 0) {
    steps = kRefusedClose;
    count = sizeof kRefusedClose / sizeof kRefusedClose[0];
  } else if (argc != 4) {
    fprintf(stderr, "usage: %s DSN UID PWD [refused-close]\n", argv[0]);
    return 2;
  }
  if (SQLAllocEnv(&env) != SQL_SUCCESS || SQLAllocConnect(env, &dbc) != SQL_SUCCESS) return 2;
  if (!SQL_SUCCEEDED(SQLConnect(dbc, (SQLCHAR*)argv[1], SQL_NTS, (SQLCHAR*)argv[2], SQL_NTS, (SQLCHAR*)argv[3],
                                SQL_NTS))) {
    Diagnostics(SQL_NULL_HSTMT, state, text, sizeof text);
    printf("connect failed: %s %s\n", state, text);
    return 2;
  }
  for (i = 0; i < count; ++i) {
    const struct Step* step = &steps[i];
    long value = step->value;
    SQLHSTMT errorsOn = SQL_NULL_HSTMT;
    const SQLRETURN r = Run(step, &value, &errorsOn);
    const int messages = Diagnostics(errorsOn, state, text, sizeof text);
    const int stateOk = step->state[0] == '\0' ? messages == 0 : messages == 1 && strcmp(state, step->state) == 0;
    const int ok = r == step->want && stateOk && value == step->value;
    printf("%s %-45s rc=%d state=%s value=%ld%s%s\n", ok ? "ok  " : "FAIL", step->what, (int)r,
           state[0] != '\0' ? state : "-", value, text[0] != '\0' ? " " : "", text);
    if (!ok) {
      printf("     wanted rc=%d state=%s value=%ld\n", (int)step->want, step->state[0] != '\0' ? step->state : "-",
             step->value);
      ++failed;
    }
  }
  SQLFreeConnect(dbc);
  SQLFreeEnv(env);
  printf("%d of %d steps failed\n", failed, (int)count);
  return failed == 0 ? 0 : 1;
}
