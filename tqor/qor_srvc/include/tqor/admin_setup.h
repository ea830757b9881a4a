#pragma once
// The set-up step of a fresh installation: the administrator ADMIN in the security store.
#include <string>

// Adds ADMIN with every reserved capability when the store does not hold it. The password
// is $VZK_ADMIN_PASSWORD, or when that is not set one generated from getrandom(2), which
// *generated then holds (empty otherwise). 0 added, 1 ADMIN was already there (nothing
// changed), -1 failure with *error set.
int TQOR_SetupAdmin(const char* storePath, std::string* generated, std::string* error);
