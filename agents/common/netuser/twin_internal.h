#pragma once
// Helpers of the user helpers: status locations, text conversions, user-name parts.
#include <string>
#include <vector>

#include "twin/netapi_binding.h"
#include "tsl/status.h"
#include "twin/twin.h"

namespace twin {

constexpr long Loc(long function, long site) { return 26 * 1000000L + function * 1000 + site; }

// UTF-8 and wide texts; false for a text that is not valid in the other form.
bool ToUtf8(const wchar_t* text, std::string* out);
bool ToWide(const char* text, std::wstring* out);
// A wide text as UTF-8 for a report ("?" for what does not convert).
std::string Shown(const wchar_t* text);
// New allocations for the caller (free()); NULL when memory runs out.
wchar_t* NewWide(const std::wstring& text);
char* NewText(const std::string& text);

// Pushes "This function can only be executed under Windows NT." when the platform lacks
// what the call needs; true when it has it.
bool RequireNT(long location);

// The parts of a user name.
std::string UserIdPart(const std::string& name);
bool DomainPart(const std::string& name, std::string* domain);  // false: none
std::string ComputerPart(const std::string& name);              // "" or "\\COMPUTER"

// 1 when the name is a domain; 0 silently when there is no such domain, 0 with a status
// (at location) when the look-up failed.
int IsDomainName(const std::string& name, long location);
// DOMAIN\user (not \\COMPUTER\user) whose domain is a domain.
bool IsDomainAccount(const std::string& name, long location);
// Where an account is looked up: the controller of its domain, or its computer ("" for
// this one). False after the domain's controller could not be found.
bool Target(const std::string& name, std::string* target, long location, const char* domainError);

// The groups whose members are administrators ($VZK_ADMIN_GROUPS, else sudo and wheel).
std::vector<std::string> AdminGroups();

// Runs a wide function on a multibyte user name: nameless and unconvertible names are
// reported and answered with failure.
template <class F, class R>
R WithWideUser(const char* user, long location, R failure, F f) {
  if (user == nullptr) {
    TSL_PushStatus(Loc(location, 10), -1, 0, "Username is null.");
    return failure;
  }
  std::wstring w;
  if (!ToWide(user, &w)) {
    TSL_PushStatus(Loc(location, 20), -1, 0, "Could not convert MBS to WCS; username = %s", user);
    return failure;
  }
  return f(w.c_str());
}

}  // namespace twin
