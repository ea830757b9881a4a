// A second process on a security store: tqor_sec_tool STORE COMMAND ARGS...
//   add-user NAME PASSWORD GROUP MASK | get-user NAME | delete-user NAME | list INDEX
// Prints "rc=N" and then what the call gave.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qorfiles/security.h"

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  TSEC_CONTEXT* c = TSEC_Begin(argv[1]);
  if (c == nullptr) {
    std::printf("no store\n");
    return 1;
  }
  const std::string cmd = argv[2];
  int rc = -99;
  if (cmd == "add-user" && argc == 7) {
    TSEC_USER u{};
    std::snprintf(u.name, sizeof u.name, "%s", argv[3]);
    TSEC_ScramblePassword(argv[4], u.password);
    std::snprintf(u.group, sizeof u.group, "%s", argv[5]);
    u.mask = static_cast<uint32_t>(std::strtoul(argv[6], nullptr, 0));
    rc = TSEC_Add(c, TSEC_KIND_USER, &u);
    std::printf("rc=%d\n", rc);
  } else if (cmd == "get-user") {
    TSEC_USER u{};
    std::snprintf(u.name, sizeof u.name, "%s", argv[3]);
    rc = TSEC_Get(c, TSEC_KIND_USER, &u);
    std::printf("rc=%d\n", rc);
    if (rc == 0) std::printf("%s %s 0x%lx\n", u.name, u.group, static_cast<unsigned long>(u.mask));
  } else if (cmd == "delete-user") {
    rc = TSEC_Delete(c, TSEC_KIND_USER, argv[3]);
    std::printf("rc=%d\n", rc);
  } else if (cmd == "list") {
    long count = 0;
    char* text = nullptr;
    rc = TSEC_List(c, std::strtol(argv[3], nullptr, 10), &count, &text);
    std::printf("rc=%d\ncount=%ld\n%s", rc, count, text != nullptr ? text : "");
    std::free(text);
  }
  if (TSEC_End(c) != 0) return 1;
  return rc == -99 ? 2 : 0;
}
