// mailprof: makes, lists and removes the mail profiles of the registry layer's user hive (the
// hive of the account that runs it; VZK_REGISTRY_USER names another), which the mail sender
// logs on with.
//
//   mailprof add <name> -host <host> -from <address> [-port <port>] [-account <account>]
//                [-timeout <seconds>] [-cafile <file>] [-default]
//   mailprof list
//   mailprof remove <name>
//
// Exit codes: 0 done; 1 wrong usage or a bad value; 2 no such profile; 3 the hive cannot be
// written or read.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tsl/locks.h"
#include "vzk/mapi/profile.h"
#include "vzk/registry/registry.h"

namespace {

// VZKMAPI_LogonEx reads the same hive, so a profile written under any other one would not be found
// at logon.
constexpr long kHive = VZKREG_HKEY_CURRENT_USER;

// Returns the exit code for wrong usage, so a command can print the text and leave with one return
// statement.
int Usage() {
  std::fputs(
      "usage: mailprof add <name> -host <host> -from <address> [-port <port>] [-account <account>]\n"
      "                    [-timeout <seconds>] [-cafile <file>] [-default]\n"
      "       mailprof list\n"
      "       mailprof remove <name>\n",
      stderr);
  return 1;
}

// Accepts digits alone: a sign, a space or a decimal point fails, and *out is then left as it was.
bool Number(const char* text, long* out) {
  // Nine digits at most keep the value at or below 999999999, which fits even a 32-bit long, so
  // atol cannot overflow.
  if (text == nullptr || *text == '\0' || std::strlen(text) > 9) return false;
  for (const char* p = text; *p != '\0'; ++p)
    if (*p < '0' || *p > '9') return false;
  *out = std::atol(text);
  return true;
}

int Add(int argc, char** argv) {
  // A name that starts with a dash is refused, so that an option typed where the name belongs does
  // not become a profile name.
  if (argc < 3 || argv[2][0] == '-') return Usage();
  VZKMAPI_PROFILE p;
  p.name = argv[2];
  bool makeDefault = false, haveHost = false, haveFrom = false;
  for (int i = 3; i < argc; ++i) {
    const std::string o = argv[i];
    if (o == "-default") {
      makeDefault = true;
      continue;
    }
    // Every option except -default takes a value, so one that stands last has nothing to read.
    if (i + 1 >= argc) return Usage();
    const char* v = argv[++i];
    if (o == "-host") {
      p.host = v;
      haveHost = true;
    } else if (o == "-from") {
      p.sender = v;
      haveFrom = true;
    } else if (o == "-account") {
      p.account = v;
    } else if (o == "-cafile") {
      p.caFile = v;
    } else if (o == "-port" || o == "-timeout") {
      long n = 0;
      if (!Number(v, &n)) {
        std::fprintf(stderr, "mailprof: %s needs a whole number, not \"%s\"\n", o.c_str(), v);
        return 1;
      }
      (o == "-port" ? p.port : p.timeoutSeconds) = n;
    } else {
      return Usage();
    }
  }
  // Host and sender have no fallback here; port, timeout, account and CA file keep what
  // VZKMAPI_PROFILE starts with.
  if (!haveHost || !haveFrom) return Usage();
  std::string why;
  if (VZKMAPI_WriteProfile(kHive, p, &why) != 0) {
    std::fprintf(stderr, "mailprof: %s\n", why.c_str());
    // The exit code hangs on the wording of the message: only one that begins with "could not
    // write" gives 3, any other gives 1. Rewording that message in VZKMAPI_WriteProfile changes
    // the exit code.
    return why.rfind("could not write", 0) == 0 ? 3 : 1;
  }
  // The profile is already stored at this point, so a failure here returns 3 but leaves the new
  // profile in place.
  if (makeDefault && VZKMAPI_SetDefaultProfile(kHive, p.name.c_str()) != 0) {
    std::fprintf(stderr, "mailprof: could not make %s the default profile in %s\n", p.name.c_str(),
                 VZKREG_HivePath(kHive).c_str());
    return 3;
  }
  std::printf("Mail profile %s written to %s\n", p.name.c_str(), VZKREG_HivePath(kHive).c_str());
  return 0;
}

int List() {
  std::vector<std::string> names;
  if (VZKMAPI_ListProfiles(kHive, &names) != 0) {
    std::fprintf(stderr, "mailprof: could not read %s\n", VZKREG_HivePath(kHive).c_str());
    return 3;
  }
  std::string def;
  // The result is not checked, because a hive without a default profile can still be listed.
  VZKMAPI_GetDefaultProfile(kHive, &def);
  for (const auto& n : names) {
    // Case is ignored, so a default stored as "Office" marks the profile "office".
    const bool isDefault = strcasecmp(n.c_str(), def.c_str()) == 0;
    VZKMAPI_PROFILE p;
    std::string why;
    // One unreadable profile gets its own line with the reason, and the listing goes on and still
    // ends with 0.
    if (VZKMAPI_ReadProfile(kHive, n.c_str(), &p, &why) != 0) {
      std::printf("%s%s: unusable: %s\n", n.c_str(), isDefault ? " (default)" : "", why.c_str());
      continue;
    }
    std::printf("%s%s: host=%s port=%ld from=%s account=%s timeout=%ld cafile=%s\n", n.c_str(),
                isDefault ? " (default)" : "", p.host.c_str(), p.port, p.sender.c_str(),
                p.account.empty() ? "-" : p.account.c_str(), p.timeoutSeconds,
                p.caFile.empty() ? "-" : p.caFile.c_str());
  }
  return 0;
}

int Remove(int argc, char** argv) {
  if (argc != 3) return Usage();
  const int rc = VZKMAPI_DeleteProfile(kHive, argv[2]);
  // Only -2 means that the profile does not exist; other nonzero results count as a failure of the
  // hive.
  if (rc == -2) {
    std::fprintf(stderr, "mailprof: there is no mail profile %s in %s\n", argv[2], VZKREG_HivePath(kHive).c_str());
    return 2;
  }
  if (rc != 0) {
    std::fprintf(stderr, "mailprof: could not remove mail profile %s from %s\n", argv[2],
                 VZKREG_HivePath(kHive).c_str());
    return 3;
  }
  std::printf("Mail profile %s removed from %s\n", argv[2], VZKREG_HivePath(kHive).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  TSL_InitLocks();
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "add") return Add(argc, argv);
  // Extra words after list fall through to the usage text; Add and Remove check their own argument
  // counts.
  if (command == "list" && argc == 2) return List();
  if (command == "remove") return Remove(argc, argv);
  return Usage();
}
