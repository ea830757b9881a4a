#pragma once
// The set-up step of a fresh installation: the administrator ADMIN in the security store.
#include <string>

// Adds ADMIN with every reserved capability when the store does not hold it. The password
// is $VZK_ADMIN_PASSWORD, or when that is not set one generated from getrandom(2), which
// *generated then holds (empty otherwise). 0 added, 1 ADMIN was already there (nothing
// changed), -1 failure with *error set.
int TQOR_SetupAdmin(const char* storePath, std::string* generated, std::string* error);

// Sets ADMIN's password again from $VZK_ADMIN_PASSWORD, which must be set (an administrator
// who lost the password). ADMIN's group and capabilities stay; a store without ADMIN gets
// it as TQOR_SetupAdmin adds it. 0 password set, 2 ADMIN added, -1 failure with *error set.
int TQOR_ResetAdminPassword(const char* storePath, std::string* error);

// Takes the server's PasswordHashIterations (QOR_INFO) from the configuration database at
// cfgPath for the hashes this process stores, as the server does at its start. A database
// that does not exist or cannot be read leaves the setting as it is (nothing is created).
// 1 when the setting was read, 0 otherwise.
int TQOR_UseServerHashIterations(const char* cfgPath);
