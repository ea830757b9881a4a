// secprime: gives the security store QorSec of the working folder the default groups and
// the users the server and its agents log in with, all with one initial password.
//
// The password is read from standard input (a prompt without echo, asked twice, on a
// terminal; the first line otherwise), never from the command line, and it is stored only
// as the server's salted hash.
#include <strings.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "qorfiles/admin_setup.h"
#include "qorfiles/security.h"
#include "tsl/locks.h"
#include "tsl/status.h"
#include "tsl/strings.h"

namespace {

constexpr const char* kVersion = "02.00.08";
constexpr const char* kBuild = ":18";
constexpr const char* kStore = "QorSec";
constexpr size_t kPasswordMax = TSEC_NAME_SIZE - 1;

// One line of standard input without its line end: false at the end of the input before
// any character. A line longer than `limit` is read to its end; *tooLong tells.
bool ReadLine(std::string* line, size_t limit, bool* tooLong) {
  line->clear();
  *tooLong = false;
  bool any = false;
  for (;;) {
    const int c = std::fgetc(stdin);
    if (c == EOF) break;
    any = true;
    if (c == '\n') break;
    if (line->size() < limit) line->push_back(static_cast<char>(c));
    else *tooLong = true;
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return any;
}

// Reads one answer from the terminal with its echo off.
bool ReadQuiet(const char* prompt, std::string* line, bool* tooLong) {
  termios saved{};
  const bool tty = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (tty) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::fputs(prompt, stderr);
  std::fflush(stderr);
  const bool got = ReadLine(line, kPasswordMax + 1, tooLong);
  if (tty) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  std::fputs("\n", stderr);
  return got;
}

void Wipe(std::string* s) {
  if (!s->empty()) explicit_bzero(s->data(), s->size());
  s->clear();
}

// The initial password, or false with the reason on standard error.
bool InitialPassword(std::string* password) {
  bool tooLong = false;
  bool got = false;
  const bool terminal = isatty(STDIN_FILENO) != 0;
  if (terminal) {
    got = ReadQuiet("Initial password of ADMIN, ALERTER, ANALYZER and REPOS: ", password, &tooLong);
    if (got && !tooLong && !password->empty()) {
      std::string again;
      bool againLong = false;
      const bool second = ReadQuiet("The same password again: ", &again, &againLong);
      const bool same = second && !againLong && again == *password;
      Wipe(&again);
      if (!same) {
        Wipe(password);
        std::fputs("secprime: the two passwords differ; nothing was done.\n", stderr);
        return false;
      }
    }
  } else {
    got = ReadLine(password, kPasswordMax + 1, &tooLong);
  }
  const char* problem = nullptr;
  if (!got) problem = "no initial password on standard input";
  else if (tooLong || password->size() > kPasswordMax) problem = "the initial password is longer than 31 characters";
  else if (password->empty()) problem = "the initial password is empty";
  if (problem == nullptr) return true;
  Wipe(password);
  std::fprintf(stderr, "secprime: %s; nothing was done.\n", problem);
  return false;
}

void Fill(char* field, const char* text) {
  std::memset(field, 0, TSEC_NAME_SIZE);
  std::memcpy(field, text, strnlen(text, TSEC_NAME_SIZE - 1));
}

// The result of adding a record of the name: 0 added, 1 one of that name is there,
// -1 failure (TSEC_Add says 1 for both of the last two).
int Added(TSEC_CONTEXT* sec, long kind, const void* record, const char* name) {
  const int rc = TSEC_Add(sec, kind, record);
  if (rc != 1) return rc == 0 ? 0 : -1;
  if (kind == TSEC_KIND_USER) {
    TSEC_USER u{};
    Fill(u.name, name);
    return TSEC_Get(sec, kind, &u) == 0 ? 1 : -1;
  }
  TSEC_GROUP g{};
  Fill(g.name, name);
  return TSEC_Get(sec, kind, &g) == 0 ? 1 : -1;
}

int SecPrimeCreateUser(TSEC_CONTEXT* sec, const char* name, const std::string& password) {
  if (name == nullptr || *name == '\0') return -1;
  char upper[TSEC_NAME_SIZE] = {};
  Fill(upper, name);
  TSL_StrUp(upper);
  TSEC_USER user{};
  Fill(user.name, upper);
  int rc = -1;
  if (TSEC_HashPassword(password.c_str(), user.password)) {
    Fill(user.group, "admin");
    user.mask = 1;
    rc = Added(sec, TSEC_KIND_USER, &user, upper);
  }
  explicit_bzero(user.password, sizeof user.password);
  if (rc == 0) std::printf("User %s created\n", upper);
  else if (rc == 1) std::printf("*** User %s already created\n", upper);
  else std::fputs("*** Error in creating user\n", stderr);
  std::fflush(stdout);
  return rc;
}

int SecPrimeCreateGroups(TSEC_CONTEXT* sec) {
  struct {
    const char* name;
    uint32_t mask;
  } const groups[] = {{"admin", 1}, {"config", 2}, {"user", 4}};
  int rc = 0;
  for (const auto& g : groups) {
    TSEC_GROUP record{};
    Fill(record.name, g.name);
    record.mask = g.mask;
    rc = Added(sec, TSEC_KIND_GROUP, &record, g.name);
    if (rc == 0) std::printf("Group %s created\n", g.name);
    else if (rc == 1) std::printf("Group %s already exists\n", g.name);
    else std::fputs("Error in creating group\n", stderr);
    std::fflush(stdout);
  }
  return rc;
}

void PrintStatusStack() {
  if (TSL_GetStatusCount() > 0) TSL_PrintStatus(stderr);
}

}  // namespace

int main(int argc, char** argv) {
  TSL_InitLocks();
  if (argc > 1 && strcasecmp(argv[1], "-v") == 0) {
    std::printf("\nThe version of secprime: %s%s\n", kVersion, kBuild);
    return 0;
  }
  if (argc > 1) {
    std::fputs("Usage:  secprime\n"
               "  Run in the server's folder: reads the initial password of ADMIN, ALERTER,\n"
               "  ANALYZER and REPOS from standard input and adds them and the groups admin,\n"
               "  config and user to the security store QorSec.\n",
               stderr);
    return 1;
  }
  std::string password;
  if (!InitialPassword(&password)) return 1;
  // The hashes cost what the server's own cost (its setting, when its database is there).
  TQOR_UseServerHashIterations("../cfg/vzkscom.cfg");
  TSL_ResetStatus(0);

  TSEC_CONTEXT* sec = TSEC_Begin(kStore);
  if (sec == nullptr) {
    Wipe(&password);
    std::fputs("*** Unable to init for  security operations\n", stderr);
    PrintStatusStack();
    return 1;
  }
  SecPrimeCreateUser(sec, "ADMIN", password);
  SecPrimeCreateGroups(sec);
  for (const char* name : {"ALERTER", "ANALYZER", "REPOS"}) SecPrimeCreateUser(sec, name, password);
  Wipe(&password);
  const int end = TSEC_End(sec);
  PrintStatusStack();
  if (end < 0) {
    std::fputs("*** Error in ending TSEC operations\n", stderr);
    return 1;
  }
  return 0;
}
