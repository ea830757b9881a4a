#pragma once
// The security store: users, groups, capabilities and the pair and triple records of
// the capability checks, kept in one shared keyed file ("QorSec" for the server) that the
// server and the security tools may have open at the same time.
//
// Every call takes the kind of record as its second argument and a caller's record of
// that kind. Names are kept in lower case. A user's password is stored as given: a salted
// slow hash (TSEC_HashPassword), or in stores written before hashes, the scrambled form
// (TSEC_ScramblePassword), which the first successful check replaces by a hash.
#include <cstdint>

struct TSEC_CONTEXT;

inline constexpr long TSEC_KIND_USER = 0;
inline constexpr long TSEC_KIND_GROUP = 1;
inline constexpr long TSEC_KIND_CAP = 2;
inline constexpr long TSEC_KIND_CAPBIT = 3;  // a capability looked up by its bit
inline constexpr long TSEC_KIND_PAIR = 4;
inline constexpr long TSEC_KIND_TRIPLE = 5;

inline constexpr int TSEC_NAME_SIZE = 32;
inline constexpr int TSEC_TRIPLE_NAME_SIZE = 34;
inline constexpr int TSEC_KEY_SIZE = 242;

// The reserved capabilities of every store.
inline constexpr int32_t TSEC_CAP_ADMIN = 0;
inline constexpr int32_t TSEC_CAP_CONFIG = 1;
inline constexpr int32_t TSEC_CAP_USER = 2;

struct TSEC_USER {
  char name[TSEC_NAME_SIZE];
  char password[TSEC_NAME_SIZE];  // hashed (or, in an old store, scrambled)
  char group[TSEC_NAME_SIZE];
  uint32_t mask;  // bit b set for each capability of bit b
};

struct TSEC_GROUP {
  char name[TSEC_NAME_SIZE];
  uint32_t mask;
};

struct TSEC_CAP {  // kinds 2 and 3
  char name[TSEC_NAME_SIZE];
  int32_t bit;
};

struct TSEC_PAIR {  // stored under "first~second"
  char first[TSEC_NAME_SIZE];
  char second[TSEC_NAME_SIZE];
  int32_t value;
};

struct TSEC_TRIPLE {  // stored under "number~name~text"
  char text[TSEC_KEY_SIZE];
  char name[TSEC_TRIPLE_NAME_SIZE];
  int32_t number;
  int32_t value1;
  int32_t value2;
};

// Opens the store, or creates it (mode 0600); the reserved capabilities are added when
// missing. NULL on any failure.
TSEC_CONTEXT* TSEC_Begin(const char* storeName);
// 0; -1 when the close failed (the context is then kept).
int TSEC_End(TSEC_CONTEXT* context);
// Kinds 0, 1, 2, 4, 5. 0 added; 1 not added (the key exists, or the add failed); -1 kind.
int TSEC_Add(TSEC_CONTEXT* context, long kind, const void* record);
// Kinds 0 to 5, with the key fields filled (kind 0 lowers the name in place). 0 found and
// the other fields filled; 1 not found; -1 read failure or kind.
int TSEC_Get(TSEC_CONTEXT* context, long kind, void* record);
// Kinds 0, 1, 2, 4, 5: the record found by its key gets the other fields. 0 changed;
// 1 not found; -1 failure or kind.
int TSEC_Update(TSEC_CONTEXT* context, long kind, void* record);
// Kinds 0, 1, 2: key is a name; kinds 4, 5: the record. 0 deleted; 1 not found; -1.
int TSEC_Delete(TSEC_CONTEXT* context, long kind, const void* key);
// One line per record of index 1 to 6 into *text (malloc'd; the caller frees it) and the
// line count: 0 listed; 1 "None found\n"; -1 "Unrecognized index\n" or a read failure.
int TSEC_List(TSEC_CONTEXT* context, long index, long* count, char** text);

// The stored form of a password: its text in a zeroed field of TSEC_NAME_SIZE bytes (cut
// at TSEC_NAME_SIZE - 1 characters), scrambled with key 0 and then key 1.
void TSEC_ScramblePassword(const char* plain, char out[TSEC_NAME_SIZE]);

// The scrambled form undone: the password as typed (the inverse of TSEC_ScramblePassword
// for a form without a zero byte, which is what a form that traveled as text is).
void TSEC_UnscramblePassword(const char scrambled[TSEC_NAME_SIZE], char plain[TSEC_NAME_SIZE]);

// The stored form of a password: PBKDF2-HMAC-SHA256 with a fresh salt, as 31 characters of
// the field ("$", the iterations in thousands, the salt, the hash; no zero byte, so the
// store's layout stays). The iterations are a process-wide setting (default 20,000; the
// server reads PasswordHashIterations), rounded up to thousands, 1,000 to 4,095,000.
// False when no random salt could be drawn (out is then zeroed).
bool TSEC_HashPassword(const char* plain, char out[TSEC_NAME_SIZE]);
void TSEC_SetHashIterations(long iterations);
long TSEC_GetHashIterations();
// Whether a stored form is a hash of TSEC_HashPassword.
bool TSEC_IsHashedPassword(const char stored[TSEC_NAME_SIZE]);
// 1 when plain is the password of the stored form (a hash, or an old scrambled form), 0
// otherwise. *rehash (may be NULL) is set when the form is an old one that should be
// replaced by TSEC_HashPassword's.
int TSEC_CheckPassword(const char* plain, const char stored[TSEC_NAME_SIZE], int* rehash);
