#pragma once
// An action's data as the console shows it: the value of every key whose name ends in PW or
// PASSWORD (the pager's password, a mail password) replaced by "*", braces and all.
#include <string>

std::string TarnMaskActionData(const std::string& data);
// Whether a key of the action data holds a secret.
bool TarnIsSecretActionKey(const std::string& key);
