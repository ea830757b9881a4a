// vzkqorsetup [--reset-admin] [store]: gives a fresh installation its administrator, or sets
// a lost administrator password again. The store defaults to "QorSec" in the program's own
// folder, where the server opens it.
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "qorfiles/admin_setup.h"
#include "tsl/locks.h"

namespace {

void Usage(FILE* out) {
  std::fprintf(out,
               "Usage: vzkqorsetup [--reset-admin] [store]\n"
               "  Adds the administrator ADMIN to the security store (default: QorSec beside this\n"
               "  program) when it is not there, with the password from VZK_ADMIN_PASSWORD or, when\n"
               "  that is not set, a generated one that is printed once. An ADMIN already there is\n"
               "  left as it is.\n"
               "  --reset-admin  sets ADMIN's password again from VZK_ADMIN_PASSWORD (which must be\n"
               "                 set); ADMIN's group and capabilities stay.\n"
               "  -h, --help     shows this text.\n");
}

std::string DefaultStore() {
  char self[4096] = {};
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string("./x");
  dir.resize(dir.rfind('/') == std::string::npos ? 0 : dir.rfind('/'));
  return (dir.empty() ? std::string(".") : dir) + "/QorSec";
}

}  // namespace

int main(int argc, char** argv) {
  TSL_InitLocks();
  bool reset = false;
  std::string store;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "-h") == 0 || std::strcmp(a, "--help") == 0 || std::strcmp(a, "-?") == 0) {
      Usage(stdout);
      return 0;
    }
    if (std::strcmp(a, "--reset-admin") == 0) {
      reset = true;
      continue;
    }
    // Nothing that looks like an option is ever taken for a store name.
    if (a[0] == '-' || !store.empty()) {
      std::fprintf(stderr, "vzkqorsetup: %s %s\n", a[0] == '-' ? "unknown option" : "more than one store named:", a);
      Usage(stderr);
      return 2;
    }
    store = a;
  }
  if (store.empty()) store = DefaultStore();
  std::string generated, error;
  if (reset) {
    const int rc = TQOR_ResetAdminPassword(store.c_str(), &error);
    if (rc < 0) {
      std::fprintf(stderr, "vzkqorsetup: %s\n", error.c_str());
      return 1;
    }
    std::printf(rc == 2 ? "Added ADMIN to %s with the password from VZK_ADMIN_PASSWORD.\n"
                        : "Set the password of ADMIN in %s from VZK_ADMIN_PASSWORD.\n",
                store.c_str());
    return 0;
  }
  const int rc = TQOR_SetupAdmin(store.c_str(), &generated, &error);
  if (rc < 0) {
    std::fprintf(stderr, "vzkqorsetup: %s\n", error.c_str());
    return 1;
  }
  if (rc == 1) {
    std::printf("ADMIN already exists in %s; nothing changed.\n", store.c_str());
  } else if (!generated.empty()) {
    std::printf("Added ADMIN to %s.\nGenerated password for ADMIN (shown only this once): %s\n", store.c_str(),
                generated.c_str());
  } else {
    std::printf("Added ADMIN to %s with the password from VZK_ADMIN_PASSWORD.\n", store.c_str());
  }
  return 0;
}
