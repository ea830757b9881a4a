/*
 * Sends mail through an object interface in the style of MAPI, handing each message to an SMTP
 * server during the submit call itself. A caller initializes the layer, logs on with a profile,
 * opens the store for writing, opens its Outbox, creates a message there, fills in values and
 * recipients, and submits it. All objects of a session share one SessionState with the profile,
 * the password and the folder counts, so a logoff reaches them all. Folders keep counts only, not
 * messages. A failing call returns a code and pushes a status with the reason.
 */
#include "vzk/mapi/mapi.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "tsl/clock.h"
#include "tsl/status.h"
#include "vzk/mapi/mail_text.h"
#include "vzk/mapi/profile.h"
#include "vzk/mapi/smtp.h"
#include "vzk/registry/registry.h"

namespace {

// Puts 46 in the millions, the function in the thousands and the site below that: Loc(2, 30) gives
// 46000000 + 2000 + 30 = 46002030. A site must stay under 1000, or it would run into the numbers
// of the next function.
constexpr long Loc(long function, long site) { return 46 * 1000000L + function * 1000 + site; }

// Entry ids of the one store, its folders and the status objects.
const std::string kStoreId = "vzkmapi:store:default";
// VZKMAPI_GetOneProp hands out the folder ids and VZKMAPI_OpenEntry compares them as whole
// strings, so both must use these constants.
const std::string kOutboxId = "vzkmapi:folder:outbox";
const std::string kSentId = "vzkmapi:folder:sent";
// The rows of the status table carry these two ids. VZKMAPI_OpenEntry accepts them with a session
// as parent, not with a store.
const std::string kSpoolerId = "vzkmapi:status:spooler";
const std::string kTransportId = "vzkmapi:status:smtp";

// Guards gInitCount alone. Session state has no lock here, so calls on objects of one session must
// not overlap.
std::mutex gInitMutex;
long gInitCount = 0;

// Hands the code back after the push, so a failing call can report and return in one statement.
int32_t Fail(long location, int32_t code, const std::string& text) {
  TSL_PushStatus(location, code, 0, "%s", text);
  return code;
}

// Fills l and leaves bytes empty, so the tag should be of a type that is read from l.
VZKMAPI_PROPVALUE Long(uint32_t tag, int32_t v) {
  VZKMAPI_PROPVALUE p;
  p.tag = tag;
  p.l = v;
  return p;
}
// Text and entry ids both travel in bytes.
VZKMAPI_PROPVALUE Bytes(uint32_t tag, const std::string& v) {
  VZKMAPI_PROPVALUE p;
  p.tag = tag;
  p.bytes = v;
  return p;
}
// Keeps the id of the property but changes its type to VZKMAPI_PT_ERROR, with the code in l. A
// caller that reads a projected row must therefore check the type before using the value.
VZKMAPI_PROPVALUE Error(uint32_t tag, int32_t code) {
  VZKMAPI_PROPVALUE p;
  p.tag = VZKMAPI_Tag(VZKMAPI_TagId(tag), VZKMAPI_PT_ERROR);
  p.l = code;
  return p;
}

// Compares the whole tag, id and type together, so the same property under another type is not
// found. The pointer leads into the vector and is good only until that vector changes.
const VZKMAPI_PROPVALUE* Find(const std::vector<VZKMAPI_PROPVALUE>& props, uint32_t tag) {
  for (const auto& p : props)
    if (p.tag == tag) return &p;
  return nullptr;
}

// One instance per logon, held by the session object and by everything opened from it. What one
// object changes here, such as a count, the others see at once.
struct SessionState {
  VZKMAPI_PROFILE profile;
  // Kept for the length of the session, because each submit passes it to the SMTP layer again. It
  // stays empty when the profile names no account.
  std::string password;
  // Can start as true because LogonEx wraps the state in a session object only after all its
  // checks have passed. As tests it for each object that a call works on.
  bool loggedOn = true;
  int32_t outbox = 0;  // messages waiting in the Outbox
  int32_t sent = 0;    // messages in Sent Items
};

}  // namespace

// Carries the two things that As checks, the kind and the session. A session object is this base
// itself with VZKMAPI_OBJ_SESSION; the other kinds derive from it.
struct VZKMAPI_OBJECT {
  explicit VZKMAPI_OBJECT(int32_t t, std::shared_ptr<SessionState> s) : type(t), session(std::move(s)) {}
  // Has to be virtual, because VZKMAPI_Release deletes through a base pointer and the rows of a
  // table or the values of a message must go too.
  virtual ~VZKMAPI_OBJECT() = default;
  const int32_t type;
  // Shared, so that a folder or message still has its state after the session object was released.
  std::shared_ptr<SessionState> session;
};

namespace {

struct Table : VZKMAPI_OBJECT {
  explicit Table(std::shared_ptr<SessionState> s) : VZKMAPI_OBJECT(VZKMAPI_OBJ_TABLE, std::move(s)) {}
  // Filled once when the table is opened; restrictions and columns only change what
  // VZKMAPI_QueryRows returns.
  std::vector<VZKMAPI_ROW> rows;
  std::vector<uint32_t> columns;  // empty: every value of a row
  bool restricted = false;
  VZKMAPI_RESTRICTION restriction;
  // Index of the next row to look at, counted over all rows and not just over those that pass the
  // restriction.
  size_t position = 0;
};

struct Store : VZKMAPI_OBJECT {
  explicit Store(std::shared_ptr<SessionState> s) : VZKMAPI_OBJECT(VZKMAPI_OBJ_STORE, std::move(s)) {}
  // Limits the folders opened from this store: without it none of them is modifiable.
  bool writable = false;
  bool loggedOff = false;
};

struct Folder : VZKMAPI_OBJECT {
  Folder(std::shared_ptr<SessionState> s, bool out, bool modify)
      : VZKMAPI_OBJECT(VZKMAPI_OBJ_FOLDER, std::move(s)), outbox(out), modifiable(modify) {}
  // False stands for Sent Items, the only other folder.
  const bool outbox;
  const bool modifiable;
};

struct Message : VZKMAPI_OBJECT {
  explicit Message(std::shared_ptr<SessionState> s) : VZKMAPI_OBJECT(VZKMAPI_OBJ_MESSAGE, std::move(s)) {}
  // Holds at most one value per tag, since VZKMAPI_SetProps replaces an old value instead of
  // adding a second.
  std::vector<VZKMAPI_PROPVALUE> props;
  // VZKMAPI_ModifyRecipients lets in only rows with a display name and a valid recipient type, and
  // VZKMAPI_SubmitMessage relies on that when it reads the type.
  std::vector<VZKMAPI_ROW> recipients;
  // Set only after the server took the message, so a failed submit can be tried again on the same
  // object.
  bool submitted = false;
};

// Needs no data of its own: names are resolved by parsing them as addresses, not by a lookup.
struct AddressBook : VZKMAPI_OBJECT {
  explicit AddressBook(std::shared_ptr<SessionState> s) : VZKMAPI_OBJECT(VZKMAPI_OBJ_ADDRBOOK, std::move(s)) {}
};

struct Status : VZKMAPI_OBJECT {
  explicit Status(std::shared_ptr<SessionState> s) : VZKMAPI_OBJECT(VZKMAPI_OBJ_STATUS, std::move(s)) {}
};

// The object as the kind a call needs, with a live session; NULL after a status push.
template <class T>
T* As(VZKMAPI_OBJECT* o, int32_t type, long location, int32_t* rc) {
  // The kind must be tested before the cast below, since static_cast checks nothing at run time.
  // Each constructor fixes the type, so a matching type means a matching class.
  if (o == nullptr || o->type != type) {
    *rc = Fail(location, VZKMAPI_E_INVALID_OBJECT, "The object passed is not of the kind this call needs.");
    return nullptr;
  }
  // This is how a logoff reaches objects that are still open: they exist, but calls that go
  // through As now fail.
  if (!o->session || !o->session->loggedOn) {
    *rc = Fail(location, VZKMAPI_E_CALL_FAILED, "The mail session of this object has logged off.");
    return nullptr;
  }
  return static_cast<T*>(o);
}

// Creates an object of class T from the remaining arguments and passes ownership to the caller
// through *out, which is left alone if memory runs out.
template <class T, class... A>
int32_t Make(VZKMAPI_OBJECT** out, long location, A&&... a) {
  T* t = new (std::nothrow) T(std::forward<A>(a)...);
  if (t == nullptr) return Fail(location, VZKMAPI_E_NOT_ENOUGH_MEMORY, "No memory for a mail object.");
  *out = t;
  return VZKMAPI_OK;
}

// A row without the tested property never matches.
bool Matches(const VZKMAPI_ROW& row, const VZKMAPI_RESTRICTION& r) {
  const VZKMAPI_PROPVALUE* p = Find(row.props, r.tag);
  if (p == nullptr) return false;
  // One common bit is enough: a value of 6 passes a mask of 4, because 6 & 4 is 4, but fails a
  // mask of 1.
  if (r.kind == VZKMAPI_RES_BITMASK) return (p->l & r.value) != 0;
  return p->l == r.value;
}

}  // namespace

// Returns string literals, so the caller must not free them. Codes not listed give "unknown".
const char* VZKMAPI_CodeName(int32_t code) {
  switch (code) {
    case VZKMAPI_OK: return "VZKMAPI_OK";
    case VZKMAPI_W_ERRORS_RETURNED: return "VZKMAPI_W_ERRORS_RETURNED";
    case VZKMAPI_E_CALL_FAILED: return "VZKMAPI_E_CALL_FAILED";
    case VZKMAPI_E_INVALID_PARAMETER: return "VZKMAPI_E_INVALID_PARAMETER";
    case VZKMAPI_E_NOT_ENOUGH_MEMORY: return "VZKMAPI_E_NOT_ENOUGH_MEMORY";
    case VZKMAPI_E_NOT_INITIALIZED: return "VZKMAPI_E_NOT_INITIALIZED";
    case VZKMAPI_E_LOGON_FAILED: return "VZKMAPI_E_LOGON_FAILED";
    case VZKMAPI_E_PROFILE_NOT_FOUND: return "VZKMAPI_E_PROFILE_NOT_FOUND";
    case VZKMAPI_E_NOT_FOUND: return "VZKMAPI_E_NOT_FOUND";
    case VZKMAPI_E_NO_ACCESS: return "VZKMAPI_E_NO_ACCESS";
    case VZKMAPI_E_UNRESOLVED: return "VZKMAPI_E_UNRESOLVED";
    case VZKMAPI_E_NO_RECIPIENTS: return "VZKMAPI_E_NO_RECIPIENTS";
    case VZKMAPI_E_NETWORK_ERROR: return "VZKMAPI_E_NETWORK_ERROR";
    case VZKMAPI_E_TIMEOUT: return "VZKMAPI_E_TIMEOUT";
    case VZKMAPI_E_SERVER_REFUSED: return "VZKMAPI_E_SERVER_REFUSED";
    case VZKMAPI_E_TLS_FAILED: return "VZKMAPI_E_TLS_FAILED";
    case VZKMAPI_E_AUTH_FAILED: return "VZKMAPI_E_AUTH_FAILED";
    case VZKMAPI_E_NO_SUPPORT: return "VZKMAPI_E_NO_SUPPORT";
    case VZKMAPI_E_BAD_VALUE: return "VZKMAPI_E_BAD_VALUE";
    case VZKMAPI_E_INVALID_OBJECT: return "VZKMAPI_E_INVALID_OBJECT";
    default: return "unknown";
  }
}

// Calls are counted, so each successful one needs its own VZKMAPI_Uninitialize.
int32_t VZKMAPI_Initialize(uint32_t version, uint32_t flags) {
  if (version != 0 || (flags & ~VZKMAPI_MULTITHREAD_NOTIFICATIONS) != 0)
    return Fail(Loc(1, 10), VZKMAPI_E_INVALID_PARAMETER, "Unknown version or flags for the mail layer.");
  std::lock_guard<std::mutex> g(gInitMutex);
  ++gInitCount;
  return VZKMAPI_OK;
}

// Only lowers the count. Sessions already open go on working, because just the logon looks at it.
void VZKMAPI_Uninitialize() {
  std::lock_guard<std::mutex> g(gInitMutex);
  // An extra call at zero does nothing, so the count cannot go negative and spoil a later
  // initialize.
  if (gInitCount > 0) --gInitCount;
}

long VZKMAPI_InitializeCount() {
  std::lock_guard<std::mutex> g(gInitMutex);
  return gInitCount;
}

// Always 0: a submit sends within the call, so there is no spooler with a window.
int VZKMAPI_SpoolerWindowExists() { return 0; }

namespace {

// Built afresh for each connection from the session's profile and password. The result holds its
// own copy of the password.
vzk::mapi::SmtpServer Server(const SessionState& s) {
  vzk::mapi::SmtpServer server;
  server.host = s.profile.host;
  server.port = s.profile.port;
  // Profiles count in seconds, the SMTP layer in milliseconds: 30 becomes 30000.
  server.timeoutMs = s.profile.timeoutSeconds * 1000;
  server.account = s.profile.account;
  server.password = s.password;
  server.caFile = s.profile.caFile;
  return server;
}

}  // namespace

// Finds and reads the profile, proves the password if the profile has an account, and only then
// creates the session object. After the first check *session is null on each failure, so a caller
// never sees a half-made session.
int32_t VZKMAPI_LogonEx(const char* profile, const char* password, uint32_t flags, VZKMAPI_OBJECT** session) {
  // These flags are accepted but change nothing below; a bit outside the set is refused.
  constexpr uint32_t kKnown = VZKMAPI_LOGON_NEW_SESSION | VZKMAPI_LOGON_EXPLICIT_PROFILE | VZKMAPI_LOGON_EXTENDED |
                              VZKMAPI_LOGON_FORCE_DOWNLOAD | VZKMAPI_LOGON_SHORT_TIMEOUT;
  if (session == nullptr || (flags & ~kKnown) != 0)
    return Fail(Loc(2, 10), VZKMAPI_E_INVALID_PARAMETER, "No place for the session, or unknown logon flags.");
  *session = nullptr;
  if (VZKMAPI_InitializeCount() == 0)
    return Fail(Loc(2, 20), VZKMAPI_E_NOT_INITIALIZED, "The mail layer is not initialized.");
  const long hive = VZKREG_HKEY_CURRENT_USER;
  std::string name = profile != nullptr ? profile : "";
  // A null and an empty name both mean the default profile; only then is the default looked up.
  if (name.empty() && VZKMAPI_GetDefaultProfile(hive, &name) != 0)
    return Fail(Loc(2, 30), VZKMAPI_E_PROFILE_NOT_FOUND,
                "No mail profile named and no default profile set in " + VZKREG_HivePath(hive) + ".");
  auto state = std::shared_ptr<SessionState>(new (std::nothrow) SessionState);
  if (!state) return Fail(Loc(2, 40), VZKMAPI_E_NOT_ENOUGH_MEMORY, "No memory for a mail session.");
  std::string why;
  const int read = VZKMAPI_ReadProfile(hive, name.c_str(), &state->profile, &why);
  // -2 tells a missing profile apart from one that exists but cannot be used, whose reason is in
  // why.
  if (read == -2) return Fail(Loc(2, 50), VZKMAPI_E_PROFILE_NOT_FOUND, "Mail profile " + name + " does not exist in " + VZKREG_HivePath(hive) + ".");
  if (read != 0) return Fail(Loc(2, 60), VZKMAPI_E_LOGON_FAILED, "Mail profile " + name + " cannot be used: " + why);
  // Without an account the password argument is ignored and no connection is tried here.
  if (!state->profile.account.empty()) {
    if (password == nullptr || *password == '\0')
      return Fail(Loc(2, 70), VZKMAPI_E_LOGON_FAILED,
                  "Mail profile " + name + " names SMTP account " + state->profile.account + " and no password was given.");
    state->password = password;
    // The password is proved now, so that a wrong one fails the logon and not a later send.
    const int32_t rc = vzk::mapi::SmtpCheckLogon(Server(*state), &why);
    if (rc != VZKMAPI_OK) {
      // The state is dropped on return, so the password is overwritten first and does not linger
      // in freed memory.
      explicit_bzero(state->password.data(), state->password.size());
      return Fail(Loc(2, 80), rc, why);
    }
  }
  return Make<VZKMAPI_OBJECT>(session, Loc(2, 90), VZKMAPI_OBJ_SESSION, state);
}

// Ends the session for every object that shares it but frees none of them; each still needs
// VZKMAPI_Release. A second logoff fails in As.
int32_t VZKMAPI_Logoff(VZKMAPI_OBJECT* session, uint32_t /*flags*/) {
  int32_t rc = VZKMAPI_OK;
  VZKMAPI_OBJECT* s = As<VZKMAPI_OBJECT>(session, VZKMAPI_OBJ_SESSION, Loc(3, 10), &rc);
  if (s == nullptr) return rc;
  // Overwriting comes before clear, because clear only sets the length to zero and leaves the
  // characters in the buffer.
  explicit_bzero(s->session->password.data(), s->session->password.size());
  s->session->password.clear();
  s->session->loggedOn = false;
  return VZKMAPI_OK;
}

// Skips As on purpose, since objects must still be released after a logoff. Releasing a session
// object does not log it off.
int32_t VZKMAPI_Release(VZKMAPI_OBJECT* object) {
  if (object == nullptr) return Fail(Loc(4, 10), VZKMAPI_E_INVALID_PARAMETER, "No object to release.");
  delete object;
  return VZKMAPI_OK;
}

// Gives 0 for null and works after a logoff too, as it does not look at the session.
int32_t VZKMAPI_GetObjectType(const VZKMAPI_OBJECT* object) { return object == nullptr ? 0 : object->type; }

// The table has a single row, flagged as the default store, so a caller can find it with a bit
// test on VZKMAPI_PR_RESOURCE_FLAGS.
int32_t VZKMAPI_GetMsgStoresTable(VZKMAPI_OBJECT* session, VZKMAPI_OBJECT** table) {
  int32_t rc = VZKMAPI_OK;
  VZKMAPI_OBJECT* s = As<VZKMAPI_OBJECT>(session, VZKMAPI_OBJ_SESSION, Loc(5, 10), &rc);
  if (s == nullptr) return rc;
  if (table == nullptr) return Fail(Loc(5, 20), VZKMAPI_E_INVALID_PARAMETER, "No place for the table.");
  try {
    // The unique_ptr frees the table if adding the row throws; the caller owns it only after
    // release.
    auto t = std::make_unique<Table>(s->session);
    t->rows.push_back({{Bytes(VZKMAPI_PR_ENTRYID, kStoreId), Bytes(VZKMAPI_PR_DISPLAY_NAME, "Mail store"),
                        Long(VZKMAPI_PR_RESOURCE_FLAGS, VZKMAPI_STATUS_DEFAULT_STORE)}});
    *table = t.release();
  } catch (const std::bad_alloc&) {
    return Fail(Loc(5, 30), VZKMAPI_E_NOT_ENOUGH_MEMORY, "No memory for the message-store table.");
  }
  return VZKMAPI_OK;
}

// Lists the transport and the spooler. A caller picks one with an equality restriction on
// VZKMAPI_PR_RESOURCE_TYPE and opens it by its entry id.
int32_t VZKMAPI_GetStatusTable(VZKMAPI_OBJECT* session, VZKMAPI_OBJECT** table) {
  int32_t rc = VZKMAPI_OK;
  VZKMAPI_OBJECT* s = As<VZKMAPI_OBJECT>(session, VZKMAPI_OBJ_SESSION, Loc(6, 10), &rc);
  if (s == nullptr) return rc;
  if (table == nullptr) return Fail(Loc(6, 20), VZKMAPI_E_INVALID_PARAMETER, "No place for the table.");
  try {
    auto t = std::make_unique<Table>(s->session);
    t->rows.push_back({{Bytes(VZKMAPI_PR_ENTRYID, kTransportId), Bytes(VZKMAPI_PR_DISPLAY_NAME, "SMTP transport"),
                        Long(VZKMAPI_PR_RESOURCE_TYPE, VZKMAPI_RESOURCE_TRANSPORT), Long(VZKMAPI_PR_RESOURCE_FLAGS, 0)}});
    t->rows.push_back({{Bytes(VZKMAPI_PR_ENTRYID, kSpoolerId), Bytes(VZKMAPI_PR_DISPLAY_NAME, "Spooler"),
                        Long(VZKMAPI_PR_RESOURCE_TYPE, VZKMAPI_RESOURCE_SPOOLER), Long(VZKMAPI_PR_RESOURCE_FLAGS, 0)}});
    *table = t.release();
  } catch (const std::bad_alloc&) {
    return Fail(Loc(6, 30), VZKMAPI_E_NOT_ENOUGH_MEMORY, "No memory for the status table.");
  }
  return VZKMAPI_OK;
}

// Replaces the earlier column set and does not move the read position.
int32_t VZKMAPI_SetColumns(VZKMAPI_OBJECT* table, const uint32_t* tags, uint32_t count) {
  int32_t rc = VZKMAPI_OK;
  Table* t = As<Table>(table, VZKMAPI_OBJ_TABLE, Loc(7, 10), &rc);
  if (t == nullptr) return rc;
  // An empty set is refused because empty columns mean every value to VZKMAPI_QueryRows.
  if (count == 0 || tags == nullptr) return Fail(Loc(7, 20), VZKMAPI_E_INVALID_PARAMETER, "No columns given.");
  try {
    t->columns.assign(tags, tags + count);
  } catch (const std::bad_alloc&) {
    return Fail(Loc(7, 30), VZKMAPI_E_NOT_ENOUGH_MEMORY, "No memory for the columns.");
  }
  return VZKMAPI_OK;
}

// A null restriction lifts the current one.
int32_t VZKMAPI_Restrict(VZKMAPI_OBJECT* table, const VZKMAPI_RESTRICTION* restriction) {
  int32_t rc = VZKMAPI_OK;
  Table* t = As<Table>(table, VZKMAPI_OBJ_TABLE, Loc(8, 10), &rc);
  if (t == nullptr) return rc;
  // Matches compares only l, so a tag of another type is refused here instead of being compared
  // wrongly later.
  if (restriction != nullptr &&
      ((restriction->kind != VZKMAPI_RES_BITMASK && restriction->kind != VZKMAPI_RES_EQUAL) ||
       VZKMAPI_TagType(restriction->tag) != VZKMAPI_PT_LONG))
    return Fail(Loc(8, 20), VZKMAPI_E_INVALID_PARAMETER, "A restriction tests a LONG property by bits or equality.");
  t->restricted = restriction != nullptr;
  if (restriction != nullptr) t->restriction = *restriction;
  // Reading starts over, since rows already passed may match the new restriction.
  t->position = 0;
  return VZKMAPI_OK;
}

// Returns up to max rows and goes on from there at the next call. At the end of the table it still
// succeeds, with an empty row set; the caller frees the set with VZKMAPI_FreeRows.
int32_t VZKMAPI_QueryRows(VZKMAPI_OBJECT* table, uint32_t max, VZKMAPI_ROWSET** rows) {
  int32_t rc = VZKMAPI_OK;
  Table* t = As<Table>(table, VZKMAPI_OBJ_TABLE, Loc(9, 10), &rc);
  if (t == nullptr) return rc;
  if (rows == nullptr) return Fail(Loc(9, 20), VZKMAPI_E_INVALID_PARAMETER, "No place for the rows.");
  try {
    auto out = std::make_unique<VZKMAPI_ROWSET>();
    while (t->position < t->rows.size() && out->rows.size() < max) {
      // The position moves before the restriction is tested, so skipped rows are used up too. With
      // the two status rows, a restriction to the spooler and max 1, the call passes row 0,
      // returns row 1 and leaves the position at 2; the next call returns no rows.
      const VZKMAPI_ROW& row = t->rows[t->position++];
      if (t->restricted && !Matches(row, t->restriction)) continue;
      if (t->columns.empty()) {
        out->rows.push_back(row);
        continue;
      }
      VZKMAPI_ROW projected;
      for (uint32_t tag : t->columns) {
        const VZKMAPI_PROPVALUE* p = Find(row.props, tag);
        // A missing property still takes its place as an error value, so column n of the request
        // is always value n of the row.
        projected.props.push_back(p != nullptr ? *p : Error(tag, VZKMAPI_E_NOT_FOUND));
      }
      out->rows.push_back(std::move(projected));
    }
    *rows = out.release();
  } catch (const std::bad_alloc&) {
    return Fail(Loc(9, 30), VZKMAPI_E_NOT_ENOUGH_MEMORY, "No memory for the rows.");
  }
  return VZKMAPI_OK;
}

// The entry id comes from the row of the message-store table. Opening without VZKMAPI_STORE_WRITE
// succeeds, but no message can then be created.
int32_t VZKMAPI_OpenMsgStore(VZKMAPI_OBJECT* session, const std::string& entryId, uint32_t flags,
                             VZKMAPI_OBJECT** store) {
  int32_t rc = VZKMAPI_OK;
  VZKMAPI_OBJECT* s = As<VZKMAPI_OBJECT>(session, VZKMAPI_OBJ_SESSION, Loc(10, 10), &rc);
  if (s == nullptr) return rc;
  if (store == nullptr || (flags & ~(VZKMAPI_STORE_NO_DIALOG | VZKMAPI_STORE_WRITE)) != 0)
    return Fail(Loc(10, 20), VZKMAPI_E_INVALID_PARAMETER, "No place for the store, or unknown flags.");
  if (entryId != kStoreId) return Fail(Loc(10, 30), VZKMAPI_E_NOT_FOUND, "No message store has this entry id.");
  VZKMAPI_OBJECT* o = nullptr;
  if (int32_t r = Make<Store>(&o, Loc(10, 40), s->session); r != VZKMAPI_OK) return r;
  // Set before the store is handed out, so the caller never holds one with the wrong access.
  static_cast<Store*>(o)->writable = (flags & VZKMAPI_STORE_WRITE) != 0;
  *store = o;
  return VZKMAPI_OK;
}

// The kind of the parent decides what can be opened: a store gives folders, a session gives status
// objects, and any other parent fails in As.
int32_t VZKMAPI_OpenEntry(VZKMAPI_OBJECT* parent, const std::string& entryId, int32_t iid, uint32_t flags,
                          int32_t* objectType, VZKMAPI_OBJECT** out) {
  if (parent == nullptr || out == nullptr || (flags & ~(VZKMAPI_MODIFY | VZKMAPI_BEST_ACCESS)) != 0)
    return Fail(Loc(11, 10), VZKMAPI_E_INVALID_PARAMETER, "No parent or no place for the entry, or unknown flags.");
  int32_t rc = VZKMAPI_OK;
  if (parent->type == VZKMAPI_OBJ_STORE) {
    Store* st = As<Store>(parent, VZKMAPI_OBJ_STORE, Loc(11, 20), &rc);
    if (st == nullptr) return rc;
    if (entryId != kOutboxId && entryId != kSentId)
      return Fail(Loc(11, 30), VZKMAPI_E_NOT_FOUND, "The store has no folder of this entry id.");
    if (iid != VZKMAPI_IID_ANY && iid != VZKMAPI_IID_FOLDER)
      return Fail(Loc(11, 40), VZKMAPI_E_NO_SUPPORT, "A folder has no such interface.");
    // Asking for changes on a store opened without write access is no error here. The folder opens
    // read-only, and VZKMAPI_CreateMessage refuses it later.
    const bool modify = (flags & (VZKMAPI_MODIFY | VZKMAPI_BEST_ACCESS)) != 0 && st->writable;
    if (int32_t r = Make<Folder>(out, Loc(11, 50), st->session, entryId == kOutboxId, modify); r != VZKMAPI_OK) return r;
    if (objectType != nullptr) *objectType = VZKMAPI_OBJ_FOLDER;
    return VZKMAPI_OK;
  }
  VZKMAPI_OBJECT* s = As<VZKMAPI_OBJECT>(parent, VZKMAPI_OBJ_SESSION, Loc(11, 60), &rc);
  if (s == nullptr) return rc;
  // Both ids lead to the same kind of object, which does not record which one was asked for.
  if (entryId != kSpoolerId && entryId != kTransportId)
    return Fail(Loc(11, 70), VZKMAPI_E_NOT_FOUND, "The session has no status object of this entry id.");
  if (iid != VZKMAPI_IID_ANY && iid != VZKMAPI_IID_STATUS)
    return Fail(Loc(11, 80), VZKMAPI_E_NO_SUPPORT, "A status object has no such interface.");
  if (int32_t r = Make<Status>(out, Loc(11, 90), s->session); r != VZKMAPI_OK) return r;
  if (objectType != nullptr) *objectType = VZKMAPI_OBJ_STATUS;
  return VZKMAPI_OK;
}

// Builds the full property list of the object for each call, then picks the tag from it. The
// counts are therefore current, and *out gets a copy that outlives the list.
int32_t VZKMAPI_GetOneProp(VZKMAPI_OBJECT* object, uint32_t tag, VZKMAPI_PROPVALUE* out) {
  if (object == nullptr || out == nullptr)
    return Fail(Loc(12, 10), VZKMAPI_E_INVALID_PARAMETER, "No object or no place for the value.");
  int32_t rc = VZKMAPI_OK;
  // The object's own type is passed in, so the kind always fits and only the live session is
  // really tested.
  if (As<VZKMAPI_OBJECT>(object, object->type, Loc(12, 20), &rc) == nullptr) return rc;
  const SessionState& s = *object->session;
  std::vector<VZKMAPI_PROPVALUE> props;
  try {
    props.push_back(Long(VZKMAPI_PR_OBJECT_TYPE, object->type));
    if (object->type == VZKMAPI_OBJ_STORE) {
      props.push_back(Bytes(VZKMAPI_PR_ENTRYID, kStoreId));
      props.push_back(Bytes(VZKMAPI_PR_DISPLAY_NAME, "Mail store"));
      props.push_back(Bytes(VZKMAPI_PR_IPM_OUTBOX_ENTRYID, kOutboxId));
      props.push_back(Bytes(VZKMAPI_PR_IPM_SENTMAIL_ENTRYID, kSentId));
    } else if (object->type == VZKMAPI_OBJ_FOLDER) {
      const bool outbox = static_cast<Folder*>(object)->outbox;
      props.push_back(Bytes(VZKMAPI_PR_ENTRYID, outbox ? kOutboxId : kSentId));
      props.push_back(Bytes(VZKMAPI_PR_DISPLAY_NAME, outbox ? "Outbox" : "Sent Items"));
      // Counts belong to the session, so two objects opened on the same folder report the same
      // number.
      props.push_back(Long(VZKMAPI_PR_CONTENT_COUNT, outbox ? s.outbox : s.sent));
    } else if (object->type == VZKMAPI_OBJ_MESSAGE) {
      const auto& m = static_cast<Message*>(object)->props;
      props.insert(props.end(), m.begin(), m.end());
    }
  } catch (const std::bad_alloc&) {
    return Fail(Loc(12, 30), VZKMAPI_E_NOT_ENOUGH_MEMORY, "No memory for a property.");
  }
  // The type in the tag must fit as well; asking for a known property under another type ends in
  // VZKMAPI_E_NOT_FOUND.
  const VZKMAPI_PROPVALUE* p = Find(props, tag);
  if (p == nullptr) return Fail(Loc(12, 40), VZKMAPI_E_NOT_FOUND, "The object has no property " + std::to_string(tag) + ".");
  try {
    *out = *p;
  } catch (const std::bad_alloc&) {
    return Fail(Loc(12, 50), VZKMAPI_E_NOT_ENOUGH_MEMORY, "No memory for a property.");
  }
  return VZKMAPI_OK;
}

int32_t VZKMAPI_StoreLogoff(VZKMAPI_OBJECT* store, uint32_t* flags) {
  int32_t rc = VZKMAPI_OK;
  Store* st = As<Store>(store, VZKMAPI_OBJ_STORE, Loc(13, 10), &rc);
  if (st == nullptr) return rc;
  // The flags come in by pointer but are only read; a null pointer is refused.
  if (flags == nullptr || (*flags != VZKMAPI_LOGOFF_ORDERLY && *flags != VZKMAPI_LOGOFF_PURGE))
    return Fail(Loc(13, 20), VZKMAPI_E_INVALID_PARAMETER, "A store logs off orderly or with a purge.");
  // Nothing waits to be purged: every submit was delivered at once.
  st->loggedOff = true;
  return VZKMAPI_OK;
}

int32_t VZKMAPI_CreateMessage(VZKMAPI_OBJECT* folder, uint32_t flags, VZKMAPI_OBJECT** message) {
  int32_t rc = VZKMAPI_OK;
  Folder* f = As<Folder>(folder, VZKMAPI_OBJ_FOLDER, Loc(14, 10), &rc);
  if (f == nullptr) return rc;
  if (message == nullptr || flags != 0)
    return Fail(Loc(14, 20), VZKMAPI_E_INVALID_PARAMETER, "No place for the message, or unknown flags.");
  // Needs both the Outbox and write access, which in turn needs a store opened with
  // VZKMAPI_STORE_WRITE.
  if (!f->outbox || !f->modifiable)
    return Fail(Loc(14, 30), VZKMAPI_E_NO_ACCESS, "Messages are made in the Outbox, opened for changes.");
  if (int32_t r = Make<Message>(message, Loc(14, 40), f->session); r != VZKMAPI_OK) return r;
  // Counted only once the message exists; a successful submit takes it off again.
  ++f->session->outbox;
  return VZKMAPI_OK;
}

// Handles each value by itself: one that is refused goes into problems and the others are still
// stored. The call returns VZKMAPI_OK even then, so a caller who wants to know must pass problems
// and look at it.
int32_t VZKMAPI_SetProps(VZKMAPI_OBJECT* message, const VZKMAPI_PROPVALUE* props, uint32_t count,
                         std::vector<VZKMAPI_PROBLEM>* problems) {
  int32_t rc = VZKMAPI_OK;
  Message* m = As<Message>(message, VZKMAPI_OBJ_MESSAGE, Loc(15, 10), &rc);
  if (m == nullptr) return rc;
  if (props == nullptr && count > 0) return Fail(Loc(15, 20), VZKMAPI_E_INVALID_PARAMETER, "No values given.");
  static const uint32_t kSettable[] = {VZKMAPI_PR_SENTMAIL_ENTRYID, VZKMAPI_PR_BODY,          VZKMAPI_PR_SUBJECT,
                                       VZKMAPI_PR_CONVERSATION_TOPIC, VZKMAPI_PR_MESSAGE_FLAGS, VZKMAPI_PR_MESSAGE_CLASS};
  try {
    if (problems != nullptr) problems->clear();
    for (uint32_t i = 0; i < count; ++i) {
      const VZKMAPI_PROPVALUE& p = props[i];
      // Starts as unsupported and stays so if the id matches no settable tag.
      int32_t problem = VZKMAPI_E_NO_SUPPORT;
      for (uint32_t t : kSettable) {
        if (VZKMAPI_TagId(t) != VZKMAPI_TagId(p.tag)) continue;
        // A known id with the wrong type, such as the subject under a LONG tag, is a bad value and
        // not an unknown property.
        problem = t == p.tag ? VZKMAPI_OK : VZKMAPI_E_BAD_VALUE;
      }
      // The sent copy can only go to this store's Sent Items.
      if (problem == VZKMAPI_OK && p.tag == VZKMAPI_PR_SENTMAIL_ENTRYID && p.bytes != kSentId) problem = VZKMAPI_E_NOT_FOUND;
      if (problem != VZKMAPI_OK) {
        // Records the index in the caller's array, so the refused value can be found even if a tag
        // occurs twice.
        if (problems != nullptr) problems->push_back({i, p.tag, problem});
        continue;
      }
      bool replaced = false;
      for (auto& old : m->props) {
        if (old.tag == p.tag) {
          old = p;
          replaced = true;
        }
      }
      // Within one call the last of several values with the same tag wins.
      if (!replaced) m->props.push_back(p);
    }
  } catch (const std::bad_alloc&) {
    return Fail(Loc(15, 30), VZKMAPI_E_NOT_ENOUGH_MEMORY, "No memory for the message's values.");
  }
  return VZKMAPI_OK;
}

// Flags of 0 replace the whole list, VZKMAPI_MODRECIP_ADD appends. With two recipients present and
// a list of three entries, one of them empty, adding gives four and replacing gives two.
int32_t VZKMAPI_ModifyRecipients(VZKMAPI_OBJECT* message, uint32_t flags, const VZKMAPI_ADRLIST* list) {
  int32_t rc = VZKMAPI_OK;
  Message* m = As<Message>(message, VZKMAPI_OBJ_MESSAGE, Loc(16, 10), &rc);
  if (m == nullptr) return rc;
  if (list == nullptr || (flags != 0 && flags != VZKMAPI_MODRECIP_ADD))
    return Fail(Loc(16, 20), VZKMAPI_E_INVALID_PARAMETER, "No recipient list, or unknown flags.");
  // All entries are checked before any is stored, so a bad one leaves the message as it was.
  for (const auto& e : list->entries) {
    // VZKMAPI_AllocateAdrList makes entries without values; those the caller never filled are
    // passed over.
    if (e.props.empty()) continue;
    const VZKMAPI_PROPVALUE* name = Find(e.props, VZKMAPI_PR_DISPLAY_NAME);
    const VZKMAPI_PROPVALUE* type = Find(e.props, VZKMAPI_PR_RECIPIENT_TYPE);
    if (name == nullptr || type == nullptr || type->l < VZKMAPI_TO || type->l > VZKMAPI_BCC)
      return Fail(Loc(16, 30), VZKMAPI_E_INVALID_PARAMETER, "A recipient needs a display name and a recipient type.");
  }
  try {
    // The new list is built aside and swapped in last, so running out of memory keeps the old
    // recipients.
    std::vector<VZKMAPI_ROW> next = flags == 0 ? std::vector<VZKMAPI_ROW>() : m->recipients;
    for (const auto& e : list->entries)
      if (!e.props.empty()) next.push_back(e);
    m->recipients.swap(next);
  } catch (const std::bad_alloc&) {
    return Fail(Loc(16, 40), VZKMAPI_E_NOT_ENOUGH_MEMORY, "No memory for the recipients.");
  }
  return VZKMAPI_OK;
}

// Turns the message into mail text and an envelope and sends it before returning. On failure
// nothing is marked or counted, so the message stays in the Outbox count and may be submitted
// again.
int32_t VZKMAPI_SubmitMessage(VZKMAPI_OBJECT* message, uint32_t flags) {
  int32_t rc = VZKMAPI_OK;
  Message* m = As<Message>(message, VZKMAPI_OBJ_MESSAGE, Loc(17, 10), &rc);
  if (m == nullptr) return rc;
  if (flags != 0) return Fail(Loc(17, 20), VZKMAPI_E_INVALID_PARAMETER, "Unknown submit flags.");
  if (m->submitted) return Fail(Loc(17, 30), VZKMAPI_E_CALL_FAILED, "The message was submitted already.");
  SessionState& s = *m->session;
  try {
    vzk::mapi::MailText text;
    std::string why;
    if (!vzk::mapi::ParseAddress(s.profile.sender, &text.from, &why))
      return Fail(Loc(17, 40), VZKMAPI_E_LOGON_FAILED, "The profile's sender is no mail address: " + why);
    std::vector<std::string> envelope;
    for (const auto& r : m->recipients) {
      const VZKMAPI_PROPVALUE* address = Find(r.props, VZKMAPI_PR_EMAIL_ADDRESS);
      const VZKMAPI_PROPVALUE* name = Find(r.props, VZKMAPI_PR_DISPLAY_NAME);
      const VZKMAPI_PROPVALUE* type = Find(r.props, VZKMAPI_PR_RECIPIENT_TYPE);
      // The address is put there by VZKMAPI_ResolveName, so recipients must be resolved before
      // they are added to the message. One unresolved recipient stops the whole send.
      if (address == nullptr)
        return Fail(Loc(17, 50), VZKMAPI_E_UNRESOLVED,
                    "Recipient " + (name != nullptr ? name->bytes : std::string("?")) + " was not resolved.");
      vzk::mapi::MailAddress a;
      if (!vzk::mapi::ParseAddress(address->bytes, &a, &why))
        return Fail(Loc(17, 60), VZKMAPI_E_UNRESOLVED, "Recipient " + address->bytes + " is no mail address: " + why);
      // A display name equal to the address adds nothing, so it is not carried over as a name.
      if (name != nullptr && name->bytes != a.address) a.name = vzk::mapi::OneLine(name->bytes);
      // Every recipient goes into the envelope, but only To and Cc reach the text. One of each
      // kind gives three envelope addresses, one To and one Cc; the Bcc address is not passed to
      // ComposeMessage.
      envelope.push_back(a.address);
      if (type->l == VZKMAPI_TO) text.to.push_back(a);
      else if (type->l == VZKMAPI_CC) text.cc.push_back(a);
    }
    if (envelope.empty()) return Fail(Loc(17, 70), VZKMAPI_E_NO_RECIPIENTS, "The message has no recipients.");
    if (const VZKMAPI_PROPVALUE* p = Find(m->props, VZKMAPI_PR_SUBJECT)) text.subject = p->bytes;
    if (const VZKMAPI_PROPVALUE* p = Find(m->props, VZKMAPI_PR_BODY)) text.body = p->bytes;
    // Taken at submit, so the message is dated when it is sent and not when it was created.
    text.date = TSL_ClockNow();
    const std::string data = vzk::mapi::ComposeMessage(text);
    rc = vzk::mapi::SmtpSend(Server(s), text.from.address, envelope, data, &why);
    if (rc != VZKMAPI_OK) return Fail(Loc(17, 80), rc, why);
  } catch (const std::bad_alloc&) {
    return Fail(Loc(17, 90), VZKMAPI_E_NOT_ENOUGH_MEMORY, "No memory for the message.");
  }
  // From here on the server has accepted the message, so nothing below may fail.
  m->submitted = true;
  if (s.outbox > 0) --s.outbox;
  // Only the count changes, and only if the caller named Sent Items as the place for the copy; the
  // text itself is not kept.
  if (Find(m->props, VZKMAPI_PR_SENTMAIL_ENTRYID) != nullptr) ++s.sent;
  return VZKMAPI_OK;
}

int32_t VZKMAPI_OpenAddressBook(VZKMAPI_OBJECT* session, uint32_t flags, VZKMAPI_OBJECT** book) {
  int32_t rc = VZKMAPI_OK;
  VZKMAPI_OBJECT* s = As<VZKMAPI_OBJECT>(session, VZKMAPI_OBJ_SESSION, Loc(18, 10), &rc);
  if (s == nullptr) return rc;
  if (book == nullptr || (flags & ~VZKMAPI_AB_NO_DIALOG) != 0)
    return Fail(Loc(18, 20), VZKMAPI_E_INVALID_PARAMETER, "No place for the address book, or unknown flags.");
  return Make<AddressBook>(book, Loc(18, 30), s->session);
}

// Reads the address out of each display name and writes it back as separate values. An address
// already in the entry is not used but replaced.
int32_t VZKMAPI_ResolveName(VZKMAPI_OBJECT* book, uint32_t flags, VZKMAPI_ADRLIST* list) {
  int32_t rc = VZKMAPI_OK;
  AddressBook* b = As<AddressBook>(book, VZKMAPI_OBJ_ADDRBOOK, Loc(19, 10), &rc);
  if (b == nullptr) return rc;
  if (list == nullptr || flags != 0)
    return Fail(Loc(19, 20), VZKMAPI_E_INVALID_PARAMETER, "No address list, or unknown flags.");
  try {
    // Works on a copy that is swapped in at the end, so one bad name leaves the caller's list
    // unchanged.
    std::vector<VZKMAPI_ROW> resolved = list->entries;
    for (auto& e : resolved) {
      if (e.props.empty()) continue;
      const VZKMAPI_PROPVALUE* name = Find(e.props, VZKMAPI_PR_DISPLAY_NAME);
      if (name == nullptr) return Fail(Loc(19, 30), VZKMAPI_E_INVALID_PARAMETER, "A recipient has no display name.");
      vzk::mapi::MailAddress a;
      std::string why;
      if (!vzk::mapi::ParseAddress(name->bytes, &a, &why))
        return Fail(Loc(19, 40), VZKMAPI_E_UNRESOLVED,
                    "Recipient " + vzk::mapi::OneLine(name->bytes) + " is no mail address: " + why + ".");
      std::vector<VZKMAPI_PROPVALUE> props;
      // The three values set below are dropped first, so none occurs twice; others, such as the
      // recipient type, are kept.
      for (const auto& p : e.props)
        if (p.tag != VZKMAPI_PR_DISPLAY_NAME && p.tag != VZKMAPI_PR_EMAIL_ADDRESS && p.tag != VZKMAPI_PR_ENTRYID)
          props.push_back(p);
      // A bare address serves as its own display name, which VZKMAPI_SubmitMessage recognizes and
      // leaves out as a name.
      props.push_back(Bytes(VZKMAPI_PR_DISPLAY_NAME, a.name.empty() ? a.address : a.name));
      props.push_back(Bytes(VZKMAPI_PR_EMAIL_ADDRESS, a.address));
      props.push_back(Bytes(VZKMAPI_PR_ENTRYID, "SMTP:" + a.address));
      e.props.swap(props);
    }
    list->entries.swap(resolved);
  } catch (const std::bad_alloc&) {
    return Fail(Loc(19, 50), VZKMAPI_E_NOT_ENOUGH_MEMORY, "No memory for the resolved names.");
  }
  return VZKMAPI_OK;
}

// Checks the object and the flags and has nothing to send, since each submit has already delivered
// its message.
int32_t VZKMAPI_FlushQueues(VZKMAPI_OBJECT* status, uint32_t flags) {
  int32_t rc = VZKMAPI_OK;
  if (As<Status>(status, VZKMAPI_OBJ_STATUS, Loc(20, 10), &rc) == nullptr) return rc;
  if ((flags & ~(VZKMAPI_FLUSH_UPLOAD | VZKMAPI_FLUSH_DOWNLOAD | VZKMAPI_FLUSH_NO_UI)) != 0)
    return Fail(Loc(20, 20), VZKMAPI_E_INVALID_PARAMETER, "Unknown flush flags.");
  return VZKMAPI_OK;
}

// The buffer is filled with zeros. A size of 0 still gets one byte, because calloc may return null
// for nothing and that would look like a lack of memory.
int32_t VZKMAPI_AllocateBuffer(uint32_t size, void** out) {
  if (out == nullptr) return Fail(Loc(21, 10), VZKMAPI_E_INVALID_PARAMETER, "No place for the buffer.");
  *out = std::calloc(1, size == 0 ? 1 : size);
  if (*out == nullptr) return Fail(Loc(21, 20), VZKMAPI_E_NOT_ENOUGH_MEMORY, "No memory for a buffer.");
  return VZKMAPI_OK;
}

// For buffers from VZKMAPI_AllocateBuffer only; lists and row sets are C++ objects with their own
// free calls. Null does nothing.
void VZKMAPI_FreeBuffer(void* buffer) { std::free(buffer); }

// The entries start without values; the caller gives each one room with VZKMAPI_AllocateProps and
// frees the list with VZKMAPI_FreeAdrList.
int32_t VZKMAPI_AllocateAdrList(uint32_t count, VZKMAPI_ADRLIST** out) {
  if (out == nullptr) return Fail(Loc(22, 10), VZKMAPI_E_INVALID_PARAMETER, "No place for the list.");
  *out = nullptr;
  try {
    auto list = std::make_unique<VZKMAPI_ADRLIST>();
    list->entries.resize(count);
    *out = list.release();
  } catch (const std::bad_alloc&) {
    return Fail(Loc(22, 20), VZKMAPI_E_NOT_ENOUGH_MEMORY, "No memory for an address list.");
  } catch (const std::length_error&) {
    // A count beyond what a vector can ever hold throws length_error instead of bad_alloc; the
    // caller gets the same code for both.
    return Fail(Loc(22, 20), VZKMAPI_E_NOT_ENOUGH_MEMORY, "No memory for an address list.");
  }
  return VZKMAPI_OK;
}

// Discards what the entry held before and gives it count fresh values, whose tags and contents the
// caller then sets.
int32_t VZKMAPI_AllocateProps(VZKMAPI_ROW* entry, uint32_t count) {
  if (entry == nullptr) return Fail(Loc(23, 10), VZKMAPI_E_INVALID_PARAMETER, "No entry for the values.");
  try {
    entry->props.assign(count, VZKMAPI_PROPVALUE());
  } catch (const std::bad_alloc&) {
    return Fail(Loc(23, 20), VZKMAPI_E_NOT_ENOUGH_MEMORY, "No memory for the values.");
  }
  return VZKMAPI_OK;
}

// Frees the entries and their values along with the list; null is allowed, as delete ignores it.
void VZKMAPI_FreeAdrList(VZKMAPI_ADRLIST* list) { delete list; }
void VZKMAPI_FreeRows(VZKMAPI_ROWSET* rows) { delete rows; }
