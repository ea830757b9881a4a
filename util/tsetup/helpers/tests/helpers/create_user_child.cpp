// Creates the account named by its argument with the password in $VZK_TEST_PASSWORD, through
// TWIN_createUserA, so that a test can trace which programs that starts and with what.
#include <cstdio>
#include <cstdlib>

#include "setup_helpers.h"

int main(int argc, char** argv) {
  const char* password = std::getenv("VZK_TEST_PASSWORD");
  if (argc != 2 || password == nullptr) return 2;
  return TWIN_createUserA(argv[1], password) == 0 ? 0 : 1;
}
