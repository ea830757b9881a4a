// The command language as a plain user sends it: every statement that the parser would run
// was classified, and a text holding a statement beyond the user's rights runs nothing. The
// security store itself is the witness: after any text only the user's own password may
// have changed.
#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "qorfiles/command_language.h"
#include "qorfiles/security.h"
#include "tsl/locks.h"
#include "tsl/status.h"

namespace {

TSEC_CONTEXT* gSec = nullptr;
const TQOR_CALLER kCaller{"ops1", 1u << TSEC_CAP_USER};

void AddUser(const char* name, const char* password, uint32_t mask) {
  TSEC_USER u{};
  std::strncpy(u.name, name, sizeof u.name - 1);
  std::strncpy(u.password, password, sizeof u.password - 1);
  u.mask = mask;
  TSEC_Add(gSec, TSEC_KIND_USER, &u);
}

void Setup() {
  TSL_InitLocks();
  char dir[] = "/tmp/cmdlang_fuzz_XXXXXX";
  if (mkdtemp(dir) == nullptr) __builtin_trap();
  gSec = TSEC_Begin((std::string(dir) + "/QorSec").c_str());
  if (gSec == nullptr) __builtin_trap();
  AddUser("admin", "admin-hash", 7);
  AddUser("ops1", "ops1-hash", 1u << TSEC_CAP_USER);
  AddUser("ops2", "ops2-hash", 1u << TSEC_CAP_USER);
  TSEC_GROUP g{};
  std::strcpy(g.name, "team");
  g.mask = 4;
  TSEC_Add(gSec, TSEC_KIND_GROUP, &g);
  TSEC_CAP c{};
  std::strcpy(c.name, "ops");
  c.bit = 5;
  TSEC_Add(gSec, TSEC_KIND_CAP, &c);
}

std::string List(long index) {
  char* text = nullptr;
  long count = 0;
  TSEC_List(gSec, index, &count, &text);
  std::string out = text != nullptr ? text : "";
  std::free(text);
  return out;
}

// Everything of the store that a text could change, except ops1's password.
std::string Snapshot() {
  std::string out = List(1) + List(2) + List(3) + List(4);
  for (const char* name : {"admin", "ops2"}) {
    TSEC_USER u{};
    std::strcpy(u.name, name);
    TSEC_Get(gSec, TSEC_KIND_USER, &u);
    out.append(u.password, sizeof u.password);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gSec == nullptr) Setup();
  if (size > 2 * TQOR_COMMAND_MAX) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);

  std::vector<TQOR_STATEMENT> plan;
  TQOR_PlanCommandText(text.c_str(), &plan);
  const bool allowed = TQOR_CheckStatements(plan, kCaller) == 0;
  if (allowed) {
    for (const TQOR_STATEMENT& st : plan) {
      if (!st.runs) __builtin_trap();
      const bool own = st.need == TQOR_NEED::OwnPassword && strcasecmp(st.subject.c_str(), "ops1") == 0;
      if (st.need != TQOR_NEED::User && !own) __builtin_trap();
    }
  }

  const std::string before = Snapshot();
  TQOR_ANSWER answer;
  const int rc = TQOR_ParseCommandAs(gSec, text.c_str(), &kCaller, &answer);
  if (!allowed && !text.empty() && text[0] != '\0' && rc != TQOR_PARSE_REFUSED) __builtin_trap();
  if (Snapshot() != before) __builtin_trap();
  TSL_ResetStatus(1);
  return 0;
}
