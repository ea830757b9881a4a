// vzkqorsetup [store]: gives a fresh installation its administrator. The store defaults to
// "QorSec" in the program's own folder, where the server opens it.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tqor/admin_setup.h"
#include "tsl/locks.h"

int main(int argc, char** argv) {
  TSL_InitLocks();
  std::string store;
  if (argc > 1) {
    store = argv[1];
  } else {
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string("./x");
    dir.resize(dir.rfind('/') == std::string::npos ? 0 : dir.rfind('/'));
    store = (dir.empty() ? std::string(".") : dir) + "/QorSec";
  }
  std::string generated, error;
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
