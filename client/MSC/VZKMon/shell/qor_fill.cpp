// Filling a QOR list: from the answers to server enumeration, and from the "List QORS"
// command of a logged-in QOR.
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <new>
#include <optional>

#include "result_rows.h"
#include "tmsg/enum.h"
#include "tsl/result.h"
#include "tsl/status.h"
#include "vzkmon/qor.h"

using vzkmon_rows::Column;
using vzkmon_rows::ResultRows;

namespace {

constexpr size_t kCommandMax = 255;

struct Session {
  HTSESS s = TSESS_Allocate();
  ~Session() {
    if (!TIPC_IsBadPointer(s)) TSESS_Free(s);
  }
};

// m is filled in after construction; the destructor then covers each later return of the caller.
struct Message {
  TIPC_MSG* m = nullptr;
  ~Message() {
    if (!TIPC_IsBadPointer(m)) TSESS_FreeMessage(m);
  }
};

// A column that is missing and one that does not hold text fail alike, so callers need a single
// test.
bool TextColumn(const ResultRows& rows, const char* name, Column* c) {
  return rows.Find(name, c) && c->type == TSL_TYPE_STRING;
}

// The rows are read from one data block: every column must lie in it.
bool SameBlock(std::initializer_list<const Column*> columns) {
  for (const Column* c : columns)
    if (c->block != (*columns.begin())->block) return false;
  return true;
}

}  // namespace

// Gives 1 when the enumeration was answered, even by nobody, and 0 on failure. Rows are appended
// to whatever the list already holds, and those added before an unreadable row stay in it although
// the result is 0.
int CTarnCQORList::FillFromEnumeration(const std::string& host, long port, long timeoutMs) {
  try {
    Session session;
    if (TIPC_IsBadPointer(session.s)) return 0;
    char portText[32];
    std::snprintf(portText, sizeof portText, "%ld", port);
    // Host "alpha" and port 3000 give the target "alpha,3000".
    const std::string target = host + "," + portText;
    if (TSESS_SendQorRequest(session.s, TIPC_CLASS_SOCKET, target.c_str()) != 0) return 0;
    TRESULT* result = nullptr;
    TDICT* dict = nullptr;
    const long found = TSESS_EnumQors(session.s, &result, &dict, timeoutMs);
    if (found < 0) return 0;
    // The two results need different releases: TRESULT_destroy for the rows, plain free for the
    // dictionary. Both are owned before the empty case returns, so that return releases them too.
    std::unique_ptr<TRESULT, int (*)(TRESULT*)> resultOwner(result, TRESULT_destroy);
    std::unique_ptr<TDICT, void (*)(void*)> dictOwner(dict, std::free);
    if (found == 0 || result == nullptr || dict == nullptr) return 1;
    const long columns = tsl::DictColumnCount(dict);
    // The reader gets the size of both areas along with their addresses; the dictionary's size is
    // worked out from its column count.
    ResultRows rows(reinterpret_cast<const unsigned char*>(dict), tsl::DictSize(columns),
                    reinterpret_cast<const unsigned char*>(result), TRESULT_getSize(result));
    Column local, name, serial, connect, domain;
    // The types are settled here, before the first row is added: Local is read as a number below
    // and the other four as text.
    if (!rows.Find("Local", &local) || local.type != TSL_TYPE_LONG || !TextColumn(rows, "QorName", &name) ||
        !TextColumn(rows, "Serial#", &serial) || !TextColumn(rows, "ConnectString", &connect) ||
        !TextColumn(rows, "DomainName", &domain))
      return 0;
    if (!SameBlock({&name, &local, &serial, &connect, &domain}) || !rows.SelectBlock(name.block)) return 0;
    for (int32_t r = 0; r < rows.RowCount(); ++r) {
      int32_t l = 0;
      std::string n, s, c, d;
      if (!rows.Long(r, local, &l) || !rows.Text(r, name, &n) || !rows.Text(r, serial, &s) ||
          !rows.Text(r, connect, &c) || !rows.Text(r, domain, &d))
        return 0;
      AddTail(std::make_unique<CTarnCQOR>(n, l, s, c, d));
    }
    return 1;
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(0, -1, 0, "Out of memory filling the QOR list");
    return 0;
  }
}

// Sends the command, then takes the reply that carries the same command id. As in
// FillFromEnumeration, rows are appended and a failure partway keeps the earlier ones.
int CTarnCQORList::FillFromServer(HTSESS session, long timeoutMs, const char* domain) {
  try {
    // The server reads the domain as the word after "=" of "LIST QORS ... = domain"; a ";"
    // straight after QORS would make that word "QORS;Domain=..." and the list unknown.
    std::string command = "List QORS";
    if (domain != nullptr) command += std::string(" Domain=") + domain;
    // A long domain is cut off, not refused: at most 255 characters go out, 256 bytes with the
    // terminating zero.
    if (command.size() > kCommandMax) command.resize(kCommandMax);
    TMSG_CMDID id{0, 0};
    const TMSG_TRIPLE qor{{0, 0, 0}};
    if (TSESS_SendMessage(session, TMSG_TYPE_COMMAND, &id, nullptr, 1, &qor, static_cast<long>(command.size() + 1),
                          command.c_str(), timeoutMs) <= 0)
      return 0;
    Message reply;
    reply.m = TSESS_GetMessage(session, TMSGQ_BY_CMDID, &id, 1, 1, timeoutMs);
    if (TIPC_IsBadPointer(reply.m)) return 0;
    std::optional<ResultRows> listing = vzkmon_rows::ListingRows(reply.m);
    if (!listing) return 0;
    ResultRows& rows = *listing;
    Column name, serial, connect, dom;
    // This listing names the connect column "Connect", where the enumeration's answer has
    // "ConnectString".
    if (!rows.Find("QorName", &name) || !rows.Find("Serial#", &serial) || !rows.Find("Connect", &connect) ||
        !rows.Find("DomainName", &dom))
      return 0;
    if (name.type != TSL_TYPE_STRING || connect.type != TSL_TYPE_STRING || dom.type != TSL_TYPE_STRING) return 0;
    // The serial number may come as text or as a number; the loop below handles both.
    if (serial.type != TSL_TYPE_STRING && serial.type != TSL_TYPE_LONG) return 0;
    if (!SameBlock({&name, &serial, &connect, &dom}) || !rows.SelectBlock(name.block)) return 0;
    for (int32_t r = 0; r < rows.RowCount(); ++r) {
      std::string n, s, c, d;
      bool ok = rows.Text(r, name, &n) && rows.Text(r, connect, &c) && rows.Text(r, dom, &d);
      if (serial.type == TSL_TYPE_LONG) {
        int32_t v = 0;
        ok = ok && rows.Long(r, serial, &v);
        char text[16];
        // The record keeps the serial as text, so 42 becomes "42". The longest value, -2147483648,
        // takes 11 characters and fits the buffer.
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(v));
        s = text;
      } else {
        ok = ok && rows.Text(r, serial, &s);
      }
      if (!ok) return 0;
      // No local flag is read from this listing, so each entry gets 0 and GetLocalQorName passes
      // over it.
      AddTail(std::make_unique<CTarnCQOR>(n, 0, s, c, d));
    }
    return 1;
  } catch (const std::bad_alloc&) {
    // Running out of memory becomes a pushed status and a 0, so this exception does not reach the
    // caller.
    TSL_PushStatus(0, -1, 0, "Out of memory filling the QOR list");
    return 0;
  }
}
