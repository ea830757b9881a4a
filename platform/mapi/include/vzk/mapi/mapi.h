#pragma once
// The mail layer: the calls of a messaging interface that the mail sender makes, over mail
// profiles kept in the registry layer (vzk/mapi/profile.h) and delivery by SMTP.
//
// Everything is in-process: one message store (the default), with an Outbox and Sent Items;
// an address book that resolves addresses; a status table whose spooler has nothing queued,
// because a submit delivers at once. A submit that returns VZKMAPI_OK means the SMTP server
// took the message for every recipient.
//
// Objects are opaque handles released with VZKMAPI_Release (a session after VZKMAPI_Logoff).
// Every call returns one of the codes below; a failure also pushes its reason on the status
// stack. Nothing is thrown.
#include <cstdint>
#include <string>
#include <vector>

// Result codes: 0 success, warnings with the high bit clear, errors with it set.
inline constexpr int32_t VZKMAPI_OK = 0;
inline constexpr int32_t VZKMAPI_W_ERRORS_RETURNED = 0x00040380;  // some values came back as errors
inline constexpr int32_t VZKMAPI_E_CALL_FAILED = static_cast<int32_t>(0x8004C001);
inline constexpr int32_t VZKMAPI_E_INVALID_PARAMETER = static_cast<int32_t>(0x8004C002);
inline constexpr int32_t VZKMAPI_E_NOT_ENOUGH_MEMORY = static_cast<int32_t>(0x8004C003);
inline constexpr int32_t VZKMAPI_E_NOT_INITIALIZED = static_cast<int32_t>(0x8004C004);
inline constexpr int32_t VZKMAPI_E_LOGON_FAILED = static_cast<int32_t>(0x8004C005);    // unusable profile
inline constexpr int32_t VZKMAPI_E_PROFILE_NOT_FOUND = static_cast<int32_t>(0x8004C006);
inline constexpr int32_t VZKMAPI_E_NOT_FOUND = static_cast<int32_t>(0x8004C007);       // entry id, property
inline constexpr int32_t VZKMAPI_E_NO_ACCESS = static_cast<int32_t>(0x8004C008);
inline constexpr int32_t VZKMAPI_E_UNRESOLVED = static_cast<int32_t>(0x8004C009);      // no mail address
inline constexpr int32_t VZKMAPI_E_NO_RECIPIENTS = static_cast<int32_t>(0x8004C00A);
inline constexpr int32_t VZKMAPI_E_NETWORK_ERROR = static_cast<int32_t>(0x8004C00B);   // no server, lost
inline constexpr int32_t VZKMAPI_E_TIMEOUT = static_cast<int32_t>(0x8004C00C);         // the server is silent
inline constexpr int32_t VZKMAPI_E_SERVER_REFUSED = static_cast<int32_t>(0x8004C00D);  // a 4xx or 5xx reply
inline constexpr int32_t VZKMAPI_E_TLS_FAILED = static_cast<int32_t>(0x8004C00E);      // no STARTTLS, bad peer
inline constexpr int32_t VZKMAPI_E_AUTH_FAILED = static_cast<int32_t>(0x8004C00F);     // password refused
inline constexpr int32_t VZKMAPI_E_NO_SUPPORT = static_cast<int32_t>(0x8004C010);
inline constexpr int32_t VZKMAPI_E_BAD_VALUE = static_cast<int32_t>(0x8004C011);       // wrong property type
inline constexpr int32_t VZKMAPI_E_INVALID_OBJECT = static_cast<int32_t>(0x8004C012);  // wrong kind of object

// The code's name ("VZKMAPI_E_TIMEOUT"), "unknown" for another value.
const char* VZKMAPI_CodeName(int32_t code);

// Flags, each with the value the caller passes.
inline constexpr uint32_t VZKMAPI_MULTITHREAD_NOTIFICATIONS = 0x1;  // VZKMAPI_Initialize
inline constexpr uint32_t VZKMAPI_LOGON_NEW_SESSION = 0x2;          // VZKMAPI_LogonEx
inline constexpr uint32_t VZKMAPI_LOGON_EXPLICIT_PROFILE = 0x10;
inline constexpr uint32_t VZKMAPI_LOGON_EXTENDED = 0x20;
inline constexpr uint32_t VZKMAPI_LOGON_FORCE_DOWNLOAD = 0x1000;
inline constexpr uint32_t VZKMAPI_LOGON_SHORT_TIMEOUT = 0x100000;
inline constexpr uint32_t VZKMAPI_STORE_NO_DIALOG = 0x1;  // VZKMAPI_OpenMsgStore
inline constexpr uint32_t VZKMAPI_STORE_WRITE = 0x4;
inline constexpr uint32_t VZKMAPI_MODIFY = 0x1;           // VZKMAPI_OpenEntry of a folder
inline constexpr uint32_t VZKMAPI_BEST_ACCESS = 0x10;
inline constexpr uint32_t VZKMAPI_AB_NO_DIALOG = 0x1;     // VZKMAPI_OpenAddressBook
inline constexpr uint32_t VZKMAPI_MODRECIP_ADD = 0x2;     // VZKMAPI_ModifyRecipients; 0 replaces all
inline constexpr uint32_t VZKMAPI_LOGOFF_ORDERLY = 0x2;   // VZKMAPI_StoreLogoff
inline constexpr uint32_t VZKMAPI_LOGOFF_PURGE = 0x4;
inline constexpr uint32_t VZKMAPI_FLUSH_UPLOAD = 0x2;     // VZKMAPI_FlushQueues
inline constexpr uint32_t VZKMAPI_FLUSH_DOWNLOAD = 0x4;
inline constexpr uint32_t VZKMAPI_FLUSH_NO_UI = 0x10;

// Message flags and recipient types.
inline constexpr int32_t VZKMAPI_MSGFLAG_READ = 0x1;
inline constexpr int32_t VZKMAPI_MSGFLAG_UNMODIFIED = 0x2;
inline constexpr int32_t VZKMAPI_MSGFLAG_UNSENT = 0x8;
inline constexpr int32_t VZKMAPI_TO = 1;
inline constexpr int32_t VZKMAPI_CC = 2;
inline constexpr int32_t VZKMAPI_BCC = 3;

// Object types (VZKMAPI_GetObjectType, VZKMAPI_OpenEntry).
inline constexpr int32_t VZKMAPI_OBJ_STORE = 1;
inline constexpr int32_t VZKMAPI_OBJ_ADDRBOOK = 2;
inline constexpr int32_t VZKMAPI_OBJ_FOLDER = 3;
inline constexpr int32_t VZKMAPI_OBJ_MESSAGE = 5;
inline constexpr int32_t VZKMAPI_OBJ_STATUS = 10;
inline constexpr int32_t VZKMAPI_OBJ_SESSION = 11;
inline constexpr int32_t VZKMAPI_OBJ_TABLE = 12;

// The interface VZKMAPI_OpenEntry is asked for.
inline constexpr int32_t VZKMAPI_IID_ANY = 0;
inline constexpr int32_t VZKMAPI_IID_FOLDER = 1;
inline constexpr int32_t VZKMAPI_IID_STATUS = 2;

// Resource flags and types of the message-store and status tables.
inline constexpr int32_t VZKMAPI_STATUS_DEFAULT_STORE = 0x2;
inline constexpr int32_t VZKMAPI_RESOURCE_TRANSPORT = 36;
inline constexpr int32_t VZKMAPI_RESOURCE_SPOOLER = 37;

// Property tags: the identifier in the upper 16 bits, the type in the lower.
inline constexpr uint32_t VZKMAPI_PT_LONG = 1;
inline constexpr uint32_t VZKMAPI_PT_STRING = 2;  // UTF-8 text
inline constexpr uint32_t VZKMAPI_PT_BINARY = 3;
inline constexpr uint32_t VZKMAPI_PT_ERROR = 4;   // a value that could not be given; l holds the code
constexpr uint32_t VZKMAPI_Tag(uint32_t id, uint32_t type) { return (id << 16) | type; }
constexpr uint32_t VZKMAPI_TagType(uint32_t tag) { return tag & 0xFFFF; }
constexpr uint32_t VZKMAPI_TagId(uint32_t tag) { return tag >> 16; }

inline constexpr uint32_t VZKMAPI_PR_ENTRYID = VZKMAPI_Tag(0x0001, VZKMAPI_PT_BINARY);
inline constexpr uint32_t VZKMAPI_PR_RESOURCE_FLAGS = VZKMAPI_Tag(0x0002, VZKMAPI_PT_LONG);
inline constexpr uint32_t VZKMAPI_PR_RESOURCE_TYPE = VZKMAPI_Tag(0x0003, VZKMAPI_PT_LONG);
inline constexpr uint32_t VZKMAPI_PR_DISPLAY_NAME = VZKMAPI_Tag(0x0004, VZKMAPI_PT_STRING);
inline constexpr uint32_t VZKMAPI_PR_OBJECT_TYPE = VZKMAPI_Tag(0x0005, VZKMAPI_PT_LONG);
inline constexpr uint32_t VZKMAPI_PR_CONTENT_COUNT = VZKMAPI_Tag(0x0006, VZKMAPI_PT_LONG);  // of a folder
inline constexpr uint32_t VZKMAPI_PR_IPM_OUTBOX_ENTRYID = VZKMAPI_Tag(0x0010, VZKMAPI_PT_BINARY);   // of the store
inline constexpr uint32_t VZKMAPI_PR_IPM_SENTMAIL_ENTRYID = VZKMAPI_Tag(0x0011, VZKMAPI_PT_BINARY);  // of the store
inline constexpr uint32_t VZKMAPI_PR_SENTMAIL_ENTRYID = VZKMAPI_Tag(0x0020, VZKMAPI_PT_BINARY);  // where the sent copy goes
inline constexpr uint32_t VZKMAPI_PR_BODY = VZKMAPI_Tag(0x0021, VZKMAPI_PT_STRING);
inline constexpr uint32_t VZKMAPI_PR_SUBJECT = VZKMAPI_Tag(0x0022, VZKMAPI_PT_STRING);
inline constexpr uint32_t VZKMAPI_PR_CONVERSATION_TOPIC = VZKMAPI_Tag(0x0023, VZKMAPI_PT_STRING);
inline constexpr uint32_t VZKMAPI_PR_MESSAGE_FLAGS = VZKMAPI_Tag(0x0024, VZKMAPI_PT_LONG);
inline constexpr uint32_t VZKMAPI_PR_MESSAGE_CLASS = VZKMAPI_Tag(0x0025, VZKMAPI_PT_STRING);
inline constexpr uint32_t VZKMAPI_PR_RECIPIENT_TYPE = VZKMAPI_Tag(0x0030, VZKMAPI_PT_LONG);
inline constexpr uint32_t VZKMAPI_PR_EMAIL_ADDRESS = VZKMAPI_Tag(0x0031, VZKMAPI_PT_STRING);

struct VZKMAPI_PROPVALUE {
  uint32_t tag = 0;
  int32_t l = 0;       // a LONG, or the code of an ERROR value
  std::string bytes;   // a STRING or BINARY
};
// A table row, and an entry of an address list (no values: an empty entry).
struct VZKMAPI_ROW {
  std::vector<VZKMAPI_PROPVALUE> props;
};
struct VZKMAPI_ROWSET {
  std::vector<VZKMAPI_ROW> rows;
};
struct VZKMAPI_ADRLIST {
  std::vector<VZKMAPI_ROW> entries;
};
// One property that VZKMAPI_SetProps could not set.
struct VZKMAPI_PROBLEM {
  uint32_t index = 0;
  uint32_t tag = 0;
  int32_t code = 0;
};
// A row restriction: the LONG property `tag` with `value` bits set (BITMASK), or equal to it.
inline constexpr int32_t VZKMAPI_RES_BITMASK = 1;
inline constexpr int32_t VZKMAPI_RES_EQUAL = 2;
struct VZKMAPI_RESTRICTION {
  int32_t kind = 0;
  uint32_t tag = 0;
  int32_t value = 0;
};

struct VZKMAPI_OBJECT;

// Counted: only the first call starts the layer, only the matching last uninitialise stops
// it. version 0; flags VZKMAPI_MULTITHREAD_NOTIFICATIONS or 0.
int32_t VZKMAPI_Initialize(uint32_t version, uint32_t flags);
void VZKMAPI_Uninitialize();
long VZKMAPI_InitializeCount();

// Logs on with a profile of the current user's hive (NULL or empty: the default profile).
// A profile that names an SMTP account is checked at once: STARTTLS, then the account's
// password (the one given here) with AUTH. The password is kept for the submits only.
int32_t VZKMAPI_LogonEx(const char* profile, const char* password, uint32_t flags, VZKMAPI_OBJECT** session);
// Forgets the password; the objects of the session fail from then on.
int32_t VZKMAPI_Logoff(VZKMAPI_OBJECT* session, uint32_t flags);
int32_t VZKMAPI_Release(VZKMAPI_OBJECT* object);
int32_t VZKMAPI_GetObjectType(const VZKMAPI_OBJECT* object);
// Whether the spooler's window exists: never, a submit delivers at once.
int VZKMAPI_SpoolerWindowExists();

// Tables: the session's message stores (one row, the default store, with its entry id,
// display name and resource flags) and its status objects (the spooler and the SMTP
// transport, with entry id, display name, resource type and flags).
int32_t VZKMAPI_GetMsgStoresTable(VZKMAPI_OBJECT* session, VZKMAPI_OBJECT** table);
int32_t VZKMAPI_GetStatusTable(VZKMAPI_OBJECT* session, VZKMAPI_OBJECT** table);
int32_t VZKMAPI_SetColumns(VZKMAPI_OBJECT* table, const uint32_t* tags, uint32_t count);
int32_t VZKMAPI_Restrict(VZKMAPI_OBJECT* table, const VZKMAPI_RESTRICTION* restriction);  // NULL: none
// Up to max rows from the table's position on; a column a row lacks is an ERROR value.
int32_t VZKMAPI_QueryRows(VZKMAPI_OBJECT* table, uint32_t max, VZKMAPI_ROWSET** rows);

int32_t VZKMAPI_OpenMsgStore(VZKMAPI_OBJECT* session, const std::string& entryId, uint32_t flags,
                             VZKMAPI_OBJECT** store);
// A store's folder by entry id, or (on a session) a status object by its entry id.
int32_t VZKMAPI_OpenEntry(VZKMAPI_OBJECT* parent, const std::string& entryId, int32_t iid, uint32_t flags,
                          int32_t* objectType, VZKMAPI_OBJECT** out);
// One property of a store, folder or message; VZKMAPI_E_NOT_FOUND when it has none.
int32_t VZKMAPI_GetOneProp(VZKMAPI_OBJECT* object, uint32_t tag, VZKMAPI_PROPVALUE* out);
int32_t VZKMAPI_StoreLogoff(VZKMAPI_OBJECT* store, uint32_t* flags);

// A new message in a folder opened with VZKMAPI_MODIFY (the Outbox).
int32_t VZKMAPI_CreateMessage(VZKMAPI_OBJECT* folder, uint32_t flags, VZKMAPI_OBJECT** message);
// Sets what it can; each value it cannot set is a problem, and the call still returns OK.
int32_t VZKMAPI_SetProps(VZKMAPI_OBJECT* message, const VZKMAPI_PROPVALUE* props, uint32_t count,
                         std::vector<VZKMAPI_PROBLEM>* problems);
// Entries need a display name and a recipient type; empty entries are passed over.
int32_t VZKMAPI_ModifyRecipients(VZKMAPI_OBJECT* message, uint32_t flags, const VZKMAPI_ADRLIST* list);
// Delivers the message by SMTP to all its recipients at once; on success the message is in
// Sent Items. Any refusal (of one recipient too, before DATA) fails the whole submit.
int32_t VZKMAPI_SubmitMessage(VZKMAPI_OBJECT* message, uint32_t flags);

int32_t VZKMAPI_OpenAddressBook(VZKMAPI_OBJECT* session, uint32_t flags, VZKMAPI_OBJECT** book);
// Each entry's display name must be an address or "Name <address>"; it gets the address,
// the name and an entry id. Anything else fails the call (VZKMAPI_E_UNRESOLVED) and leaves
// the list unchanged. Empty entries are passed over.
int32_t VZKMAPI_ResolveName(VZKMAPI_OBJECT* book, uint32_t flags, VZKMAPI_ADRLIST* list);

// The spooler has nothing queued: a flush finds nothing to do.
int32_t VZKMAPI_FlushQueues(VZKMAPI_OBJECT* status, uint32_t flags);

// Buffers: zeroed memory freed with VZKMAPI_FreeBuffer; address lists of `count` empty
// entries; `count` empty values for one entry; row sets of VZKMAPI_QueryRows.
int32_t VZKMAPI_AllocateBuffer(uint32_t size, void** out);
void VZKMAPI_FreeBuffer(void* buffer);
int32_t VZKMAPI_AllocateAdrList(uint32_t count, VZKMAPI_ADRLIST** out);
int32_t VZKMAPI_AllocateProps(VZKMAPI_ROW* entry, uint32_t count);
void VZKMAPI_FreeAdrList(VZKMAPI_ADRLIST* list);
void VZKMAPI_FreeRows(VZKMAPI_ROWSET* rows);
