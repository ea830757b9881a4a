// The query agent's state, its table of query objects and the answer to every statement.
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>

#include "query_internal.h"
#include "tmsg/message.h"
#include "tsl/clock.h"
#include "tsl/result.h"
#include "tsl/status.h"

namespace fs = std::filesystem;
using tquery::QueryObject;

namespace tquery {

// Handles the messages meant for the query agent: TQRY_HandleMessage checks and parses one,
// Dispatch acts on its command code, and replies leave through Answer, AnswerLastStatus and
// SendData. Query objects live in slots of st->objects: LIST and SELECT make one, Execute fills
// its result file and Fetch reads that file back in blocks. ListStatement runs an unprepared
// statement through all these steps and then destroys its object, while a prepared one stays for
// later EXECUTE, FETCH and CLOSE commands. Execute and Fetch push their failures on the status
// stack, which their callers send or clear.
QueryObject* FindObject(VZKQRYSTRUCT* st, int32_t id) {
  for (QueryObject& o : st->objects) {
    if (o.inUse && o.id == id) return &o;
  }
  return nullptr;
}

// Takes the first free slot, or adds ten at the end when all are in use: with 5 slots taken, the
// deque grows to 15 and slot 5 is used. The id comes from a running counter and not from the slot,
// so a client's old id does not find the object that later reuses its slot. The caller still has
// to set the owner.
QueryObject* NewObject(VZKQRYSTRUCT* st) {
  try {
    QueryObject* slot = nullptr;
    for (QueryObject& o : st->objects) {
      if (!o.inUse) {
        slot = &o;
        break;
      }
    }
    if (slot == nullptr) {
      const size_t n = st->objects.size();
      st->objects.resize(n + 10);
      slot = &st->objects[n];
    }
    *slot = QueryObject{};
    slot->inUse = true;
    slot->id = ++st->idsGiven;
    return slot;
  } catch (...) {
    TSL_PushStatus(22050010, -1, 0, "Error increasing Object Array size");
    return nullptr;
  }
}

// Assigning an empty object frees the statement and the SELECT, closes the result file and marks
// the slot free. The slot itself stays in the deque, but its id is gone, so callers copy what they
// need first. An object whose SELECT is running must be marked with closeRequested instead.
void DestroyObject(QueryObject* o) { *o = QueryObject{}; }

}  // namespace tquery

namespace {

using tquery::DestroyObject;
using tquery::FindObject;
using tquery::NewObject;

constexpr long kFetchBlockBytes = 65504;

// The request a reply answers and the addresses it goes between.
struct Request {
  HTSESS session;
  TIPC_MSG* message;
  TMSG_HEADER header;
  TMSG_TRIPLE own;
};

// Replies about an object carry its id in the third address word; id 0 leaves the agent's own
// address as it is. SameUser compares the first two words only.
TMSG_TRIPLE From(const Request& r, int32_t objectId) {
  TMSG_TRIPLE t = r.own;
  if (objectId != 0) t.w[2] = objectId;
  return t;
}

// Callers ignore the result: a status reply that cannot be sent does not fail the message.
int Answer(const Request& r, long location, long rc, const std::string& text, int32_t objectId = 0) {
  TSL_STATUS e{};
  TSL_FillStatus(&e, location, rc, 0, "%s", text);
  const TMSG_TRIPLE from = From(r, objectId);
  return TSESS_SendStatus(r.session, r.message, &e, &from);
}

// Answers the newest status entry and clears the stack, so that one failure does not leak
// into the next reply.
int AnswerLastStatus(const Request& r, int32_t objectId = 0) {
  TSL_STATUS e{};
  // With no entry to read, a general failure is sent, so that the client still gets a reply.
  if (TSL_GetLastStatus(&e) != 0) TSL_FillStatus(&e, 22130000, -1, 0, "%s", "Command failed");
  TSL_ResetStatus(0);
  const TMSG_TRIPLE from = From(r, objectId);
  return TSESS_SendStatus(r.session, r.message, &e, &from);
}

// Sends to the requester under the command id of its request. TSESS_SendMessage counts as
// successful only above 0, which is turned into the 0 or -1 used here.
int SendData(const Request& r, long type, const std::vector<unsigned char>& data, int32_t objectId) {
  TMSG_CMDID id = r.header.cmdId;
  const TMSG_TRIPLE from = From(r, objectId);
  return TSESS_SendMessage(r.session, type, &id, &from, 1, &r.header.sender, static_cast<long>(data.size()),
                           data.data(), -1) > 0
             ? 0
             : -1;
}

// fmt must hold exactly one conversion, for a long; text beyond 159 characters is cut.
std::string Format(const char* fmt, long value) {
  char buf[160];
  std::snprintf(buf, sizeof buf, fmt, value);
  return buf;
}

// 0; -1 after a push; -2 when a CLOSE or a stop ended a SELECT (nothing to answer).
int Execute(VZKQRYSTRUCT* st, QueryObject* o, const Request& r) {
  // A running SELECT handles waiting messages, so an EXECUTE can arrive in the middle of one. It
  // is refused before anything of the object is touched.
  if (st->busy) {
    TSL_PushStatus(22020005, -1, 0, "Query agent is currently busy, so cannot EXECUTE object %ld.", long(o->id));
    return -1;
  }
  // From here until success the object counts as not executed, so a FETCH after a failed run is
  // refused. Open drops the previous file, and with it the rows of an earlier EXECUTE.
  o->rowCount = 0;
  o->executed = false;
  if (!o->result) o->result = std::make_unique<tquery::ResultFile>();
  if (!o->result->Open(st->privateFolder)) {
    const int err = errno;
    TSL_PushStatus(22020010, -1, err, "List Tables Temp File Open Error %ld, %s", long(err), std::strerror(err));
    return -1;
  }
  const TQRY_STATEMENT& s = *o->statement;
  long rows = 0;
  if (s.commandCode == TQRY_CMD_LIST && s.listKind == TQRY_LIST_TABLES) {
    for (const tquery::StoreEntry& e : tquery::ListStoreFiles(st->dataFolder, s.tableNames[0])) {
      unsigned char row[tquery::kTableRowLength] = {};
      // At most 127 bytes are copied into the zeroed 128-byte row, so the name always ends in a
      // zero byte.
      std::memcpy(row, e.table.data(), std::min(e.table.size(), sizeof row - 1));
      if (!o->result->Write(row, sizeof row)) {
        const int err = errno;
        TSL_PushStatus(22100020, -1, err, "List Tables Temp File Write Error %ld, %s", long(err), std::strerror(err));
        o->result->Close();
        return -1;
      }
      ++rows;
    }
  } else if (s.commandCode == TQRY_CMD_LIST && s.listKind == TQRY_LIST_COLUMNS) {
    for (const tquery::StoreEntry& e : tquery::ListStoreFiles(st->dataFolder, s.tableNames[0])) {
      std::vector<unsigned char> data;
      if (!tquery::ListColumnRows(e, s.selectExpressions[0], data)) {
        o->result->Close();
        return -1;
      }
      if (!o->result->Write(data.data(), data.size())) {
        const int err = errno;
        TSL_PushStatus(22080020, -1, err, "List Columns Temp File Write Error %ld, %s", long(err), std::strerror(err));
        o->result->Close();
        return -1;
      }
      // ListColumnRows gives whole rows of 272 bytes, so 816 bytes count as 3 rows.
      rows += static_cast<long>(data.size() / tquery::kColumnRowLength);
    }
  } else {
    tquery::RequestContext ctx{r.session, r.message, From(r, o->id)};
    rows = tquery::TQRY_ExecuteSelect(st, o, ctx);
    if (rows < 0) {
      // Only the result file is given up here. The object stays, and the caller decides by the
      // code whether to destroy it.
      if (o->result) o->result->Close();
      return rows == -2 ? -2 : -1;
    }
  }
  // Writing left the position at the end of the file; Fetch reads from the current position, so it
  // has to start at 0.
  if (!o->result->Rewind()) {
    const int err = errno;
    TSL_PushStatus(22020010, -1, err, "List Tables Temp File Open Error %ld, %s", long(err), std::strerror(err));
    return -1;
  }
  o->rowCount = static_cast<int32_t>(rows);
  o->executed = true;
  return 0;
}

// The next block of at most n rows (0: as many as fit) into block; 0, -7 at the end, -1.
int Fetch(VZKQRYSTRUCT* st, QueryObject* o, long n, std::vector<unsigned char>& block) {
  block.clear();
  if (st->busy) {
    TSL_PushStatus(22040005, -1, 0, "Query agent is currently busy, so cannot do a FETCH on object %ld.", long(o->id));
    return -1;
  }
  // Also catches a prepared object that was never run and one whose last run failed.
  if (!o->executed || !o->result || !o->result->open()) {
    TSL_PushStatus(22040010, -1, 0, "FETCH called before execute");
    return -1;
  }
  const long len = o->rowLength;
  // Only whole rows go into a block: 511 table rows of 128 bytes, or 240 column rows of 272.
  const long fits = kFetchBlockBytes / len;
  // Capped by the row count first, then by the block. A request for 1000 rows out of 300 column
  // rows becomes 300 and then 240; asked again, it reads the 60 left. With an empty result n
  // becomes 0 and then fits, and the read below finds the end.
  if (n >= o->rowCount) n = o->rowCount;
  if (n == 0 || n > fits) n = fits;
  try {
    // 28 bytes of header, the rows, and 4 zero bytes after them.
    block.assign(static_cast<size_t>(n * len + 32), 0);
  } catch (...) {
    TSL_PushStatus(22040010, -1, 0, "Error Allocating Return Buffer for Fetch Command");
    return -1;
  }
  const long got = o->result->Read(block.data() + 28, static_cast<size_t>(n * len));
  if (got < 0) {
    const int err = errno;
    block.clear();
    TSL_PushStatus(22040020, -1, err, "Fetch Read Error %ld, %s ", long(err), std::strerror(err));
    return -1;
  }
  const long d = got / len;
  if (d == 0) {
    block.clear();
    // The end is pushed as a status, so that the caller's AnswerLastStatus tells the client. The
    // position stays at the end, so further FETCHes give -7 again until the next EXECUTE.
    TSL_PushStatus(22040030, -7, 0, "End of file on result set for Fetch Command");
    return -7;
  }
  // Shrunk to the rows really read; the closing 4 bytes move up to follow the last of them.
  block.resize(static_cast<size_t>(d * len + 32));
  std::memset(block.data() + 28 + d * len, 0, 4);
  TSL_TIME now{};
  TSL_ClockNowTime(&now);
  const time_t secs = static_cast<time_t>(now.seconds);
  struct tm local {};
  localtime_r(&secs, &local);
  unsigned char* b = block.data();
  tsl::Store32(b, 0, 1);
  tsl::Store32(b, 4, static_cast<int32_t>(now.seconds));
  tsl::Store32(b, 8, 0);
  tsl::Store32(b, 12, static_cast<int32_t>(d));
  tsl::Store32(b, 16, static_cast<int32_t>(len));
  tsl::Store32(b, 20, static_cast<int32_t>(now.seconds));
  const int16_t ms = static_cast<int16_t>(now.milliseconds);
  // tm_gmtoff counts seconds east of UTC, hence the sign: 3600 gives -60.
  const int16_t zone = static_cast<int16_t>(-local.tm_gmtoff / 60);  // minutes west of UTC
  std::memcpy(b + 24, &ms, 2);
  std::memcpy(b + 26, &zone, 2);
  return 0;
}

bool SameUser(const TMSG_TRIPLE& a, const TMSG_TRIPLE& b) { return a.w[0] == b.w[0] && a.w[1] == b.w[1]; }

// A session's end (the server's RELEASE notice, or the session's own RELEASE): its
// attachment goes, so that the next client can attach, and so do the objects it made and
// their result files; a SELECT of it that is running ends at its next message check.
void ReleaseSession(VZKQRYSTRUCT* st, const TMSG_TRIPLE& session) {
  // An all-zero address is the mark of no attachment and of an object without an owner yet, so it
  // must not match anything.
  if (session.w[0] == 0 && session.w[1] == 0) return;
  const bool attached = st->attached.w[1] != 0 && SameUser(st->attached, session);
  if (attached) st->attached = TMSG_TRIPLE{};
  long closed = 0;
  for (QueryObject& o : st->objects) {
    if (!o.inUse || !SameUser(o.owner, session)) continue;
    if (o.busy) {
      // The running SELECT still uses this object further up the call stack, so it is only marked;
      // whoever started the run destroys it.
      o.closeRequested = true;
    } else {
      DestroyObject(&o);
    }
    ++closed;
  }
  if (attached || closed > 0)
    TSL_LogWrite(st->places.log, 2, "Session %ld.%ld released:%s %ld query objects closed", long(session.w[0]),
                 long(session.w[1]), attached ? " its attachment ended," : "", closed);
}

// LIST and SELECT: the object with its dictionary, answered, and run to its end unless
// prepared.
int ListStatement(VZKQRYSTRUCT* st, const Request& r, tquery::StatementPtr statement) {
  const bool select = statement->commandCode == TQRY_CMD_SELECT;
  QueryObject* o = nullptr;
  if (select) {
    const int32_t id = tquery::TQRY_PrepareSelect(st, std::move(statement));
    // PrepareSelect gives an id, or -1 with its failure pushed and no object left behind.
    o = id > 0 ? FindObject(st, id) : nullptr;
    if (o == nullptr) {
      AnswerLastStatus(r);
      return 1;
    }
    o->owner = r.header.sender;
  } else {
    const bool tables = statement->listKind == TQRY_LIST_TABLES;
    o = NewObject(st);
    if (o != nullptr) {
      o->dictionary = tables ? tquery::ListTablesDictionary() : tquery::ListColumnsDictionary();
      if (o->dictionary.empty()) {
        DestroyObject(o);
        o = nullptr;
      }
    }
    if (o == nullptr) {
      TSL_PushStatus(tables ? 22090010 : 22070010, -1, 0, "Cannot allocate memory for result message");
      AnswerLastStatus(r);
      return 1;
    }
    o->rowLength = tables ? tquery::kTableRowLength : tquery::kColumnRowLength;
    o->statement = std::move(statement);
    o->owner = r.header.sender;
  }
  const int32_t id = o->id;
  const bool prepare = o->statement->prepareFlag != 0;
  // Sent before the run, so that the client knows the id with which it can CLOSE a long SELECT.
  // The dictionary follows, ahead of the rows it describes.
  Answer(r, select ? 22130090 : 22130080, id, Format("OK! ObjID=%ld", id), id);
  if (SendData(r, TMSG_TYPE_DICT, o->dictionary, id) != 0) {
    TSL_PushStatus(select ? 22130091 : 22130081, -1, 0, "Error sending return message to user");
    if (!prepare) DestroyObject(o);
    return -1;
  }
  if (prepare) return 1;
  if (const int rc = Execute(st, o, r); rc != 0) {
    // The object was closed while it ran, so leftover statuses are dropped and no failure is
    // reported.
    if (rc == -2 || o->closeRequested) {
      TSL_ResetStatus(0);
    } else {
      AnswerLastStatus(r, id);
    }
    DestroyObject(o);
    return 1;
  }
  Answer(r, 22130061, o->rowCount, Format("OK! Rows=%ld", o->rowCount), id);
  std::vector<unsigned char> block;
  // Blocks go out until Fetch returns other than 0. A listing of 600 tables gives blocks of 511
  // and 89 rows, then -7; an empty one gives no block at all.
  while (Fetch(st, o, 0, block) == 0 && !block.empty()) {
    if (SendData(r, TMSG_TYPE_RESULT, block, id) != 0) {
      TSL_PushStatus(22130081, -1, 0, "Error sending return message to user");
      DestroyObject(o);
      return -1;
    }
  }
  // Sends what ended the loop: normally the end-of-file status, otherwise the read failure.
  AnswerLastStatus(r, id);
  DestroyObject(o);
  return 1;
}

int SetOption(VZKQRYSTRUCT* st, const Request& r, const TQRY_STATEMENT& s) {
  if (strcasecmp(s.optionName.c_str(), "STATUSREPORT_INTERVAL") != 0) {
    TSL_PushStatus(22183800, -1, 0, "Invalid option %s.", s.optionName);
    AnswerLastStatus(r);
    return 1;
  }
  // Base 10, reading as far as the digits go; a value that does not start with a number gives 0.
  st->reportInterval = static_cast<int32_t>(std::strtol(s.optionValue.c_str(), nullptr, 10));
  char text[160];
  std::snprintf(text, sizeof text, "OK. Option %s set to %s.", s.optionName.c_str(), s.optionValue.c_str());
  Answer(r, 22130100, 0, text);
  return 1;
}

int Dispatch(VZKQRYSTRUCT* st, const Request& r, tquery::StatementPtr s) {
  const int32_t id = s->objectNumber;
  switch (s->commandCode) {
    case TQRY_CMD_ATTACH:
      // One session holds the attachment at a time; attaching again from the same session
      // succeeds.
      if (st->attached.w[1] == 0 || SameUser(st->attached, r.header.sender)) {
        st->attached = r.header.sender;
        Answer(r, 22130030, 0, "OK");
      } else {
        Answer(r, 22130031, -1, "Attach Failed!  Agent Already In Use");
      }
      return 1;
    case TQRY_CMD_DETACH:
      // A session that does not hold the attachment gets OK too, and the holder keeps it.
      if (SameUser(st->attached, r.header.sender)) st->attached = TMSG_TRIPLE{};
      Answer(r, 22130050, 0, "OK");
      return 1;
    case TQRY_CMD_RELEASE:
      // Answered by nothing, as before.
      ReleaseSession(st, r.header.sender);
      return 1;
    case TQRY_CMD_SET:
      return SetOption(st, r, *s);
    case TQRY_CMD_CLOSE: {
      QueryObject* o = FindObject(st, id);
      if (o == nullptr) {
        Answer(r, 22130040, -1, Format("Close Object Failed!  Object %ld does not exist", id));
        return 1;
      }
      if (o->busy) {
        // The client gets its OK at once, while the SELECT ends later and its starter destroys the
        // object.
        o->closeRequested = true;
      } else {
        DestroyObject(o);
      }
      Answer(r, 22130040, 0, Format("OK!, ObjID %ld Closed", id), id);
      return 1;
    }
    case TQRY_CMD_EXECUTE: {
      QueryObject* o = FindObject(st, id);
      if (o == nullptr) {
        Answer(r, 22130060, -1, Format("Execute Command Failed!  Object %ld does not exist", id));
        return 1;
      }
      if (const int rc = Execute(st, o, r); rc == 0) {
        Answer(r, 22130061, o->rowCount, Format("OK! Rows=%ld", o->rowCount), id);
      } else if (rc == -2 || o->closeRequested) {
        // After a plain failure the object is kept and may be executed again; only one closed
        // during its run goes here.
        DestroyObject(o);
        TSL_ResetStatus(0);
      } else {
        AnswerLastStatus(r, id);
      }
      return 1;
    }
    case TQRY_CMD_FETCH: {
      QueryObject* o = FindObject(st, id);
      if (o == nullptr) {
        Answer(r, 22130070, -1, Format("Fetch Command Failed!  Object %ld does not exist", id));
        return 1;
      }
      std::vector<unsigned char> block;
      if (Fetch(st, o, s->fetchRowCount, block) != 0) {
        AnswerLastStatus(r, id);
      } else if (!block.empty() && SendData(r, TMSG_TYPE_RESULT, block, id) != 0) {
        TSL_PushStatus(22130081, -1, 0, "Error sending return message to user");
        return -1;
      }
      return 1;
    }
    case TQRY_CMD_LIST:
    case TQRY_CMD_SELECT:
      // The object takes over the statement; in the other cases it is freed when Dispatch returns.
      return ListStatement(st, r, std::move(s));
    default:
      return 0;
  }
}

// Stops at the first zero byte or at length, whichever comes first, then strips white space at
// both ends: "  ab " has its first character at 2 and its last at 3, so 2 characters are kept.
std::string Trimmed(const unsigned char* data, long length) {
  if (data == nullptr || length <= 0) return {};
  std::string s(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size_t(length)));
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

}  // namespace

VZKQRYSTRUCT* TQRY_Init(const char* agentName, HCFG config, const TQRY_PLACES& places) {
  try {
    auto st = std::make_unique<VZKQRYSTRUCT>();
    st->settingsPath = std::string("Agents/") + (agentName != nullptr ? agentName : "");
    const int32_t def = 5;
    int32_t size = def;
    if (TSL_CfgRead(config, st->settingsPath.c_str(), "ObjectArraySize", T_LONG, 4, &def, &size, nullptr) < 0) {
      TSL_PushStatus(22060020, -1, 0, "Error retreiving ObjectArraySize");
      return nullptr;
    }
    // A configured size of zero or less falls back to 5. This is only the starting size, as
    // NewObject adds slots.
    st->objects.resize(static_cast<size_t>(size > 0 ? size : def));
    char qor[33] = {};
    if (TSL_CfgRead(config, "QOR_INFO", "QorName", T_STRING, 32, nullptr, qor, nullptr) > 0) st->qorName = qor;
    st->dataFolder = places.dataFolder;
    st->places = places;
    // Result files live in a folder of this agent alone; what a killed run left there goes.
    st->privateFolder = places.tempFolder + "/" + (agentName != nullptr ? agentName : "query");
    std::error_code ec;
    fs::create_directories(st->privateFolder, ec);
    // chmod also covers a folder that already existed, whose mode create_directories leaves alone.
    if (ec || ::chmod(st->privateFolder.c_str(), 0700) != 0) {
      TSL_PushStatus(22060030, -1, 0, "Cannot make the folder %s for result files", st->privateFolder);
      return nullptr;
    }
    for (fs::directory_iterator d(st->privateFolder, ec), end; !ec && d != end; d.increment(ec)) {
      std::error_code ec2;
      // Each removal has its own error code, so an entry that cannot be removed does not stop the
      // loop.
      fs::remove_all(d->path(), ec2);
    }
    return st.release();
  } catch (...) {
    TSL_PushStatus(22060010, -1, 0, "Could not allocate memory for VZKQRYSTRUCT");
    return nullptr;
  }
}

void TQRY_Free(VZKQRYSTRUCT* state) { delete state; }

int32_t TQRY_GetReportInterval(const VZKQRYSTRUCT* state) { return state != nullptr ? state->reportInterval : 0; }

long TQRY_GetStoreReads(const VZKQRYSTRUCT* state) { return state != nullptr ? state->storeReads : 0; }

int TQRY_HandleMessage(VZKQRYSTRUCT* st, HTSESS session, TIPC_MSG* message) {
  if (st == nullptr) return -1;
  try {
    // Every message comes by (the server's pings too): stores idle for long are let go.
    st->stores.Expire(TSL_ClockNow());
    Request r{session, message, {}, {}};
    TMSG* m = TMSG_GetHeader(message);
    // Returning 0 leaves the message to the common answer, as for the types not taken below.
    if (TIPC_IsBadPointer(m) || TMSG_ReadHeader(m, &r.header) != 0) return 0;
    const long type = r.header.type;
    if (type != TMSG_TYPE_ATTACH && type != TMSG_TYPE_RESOLVE && type != TMSG_TYPE_DETACH && type != TMSG_TYPE_COMMAND)
      return 0;
    TSESS_CopyOwnAddress(session, &r.own);
    TMSG_TRIPLE to{};
    // Only the first two words must name this agent's session; the third may differ.
    if (TMSG_GetDestination(m, 0, &to) != 0 || to.w[0] != r.own.w[0] || to.w[1] != r.own.w[1]) {
      TSL_PushStatus(22130001, -1, 0, "Invalid message delivery, bad objpathTo");
      return -1;
    }
    const std::string text = Trimmed(TMSG_GetDataPtr(m), r.header.dataLength);
    if (type == TMSG_TYPE_COMMAND && text.empty()) return 0;  // the common answer reports it
    tquery::StatementPtr s(TQRY_NewStatement(text.c_str()));
    if (!s) return -1;
    if (type == TMSG_TYPE_COMMAND) {
      if (TQRY_ParseStatement(s.get()) != 0) {
        (void)s.release();  // the parser freed it
        const TMSG_TRIPLE from = r.own;
        TSESS_SendStatusStack(session, message, &from, 0);
        TSL_ResetStatus(0);
        return 1;
      }
    } else {
      // These types carry their command in the message type, so the text is not parsed; RESOLVE is
      // handled as an attach.
      s->commandCode = type == TMSG_TYPE_DETACH ? TQRY_CMD_DETACH : TQRY_CMD_ATTACH;
    }
    return Dispatch(st, r, std::move(s));
  } catch (...) {
    TSL_PushStatus(22130002, -1, 0, "Out of memory answering a query statement");
    return -1;
  }
}
