// The parts of user names, domains and their controllers.
#include <cstdlib>

#include "twin_internal.h"

namespace twin {

// Splits account names at their backslashes and asks the network API whether the part in front is
// a domain, which decides where an account is looked up. The helpers in the namespace work on
// UTF-8. The exported W functions that need a look-up test for null, then the platform, then
// convert and call on; those that only cut a name work on the wide text directly. The A functions
// go through WithWideUser to their W twin. Returned texts are malloc'd and belong to the caller.
std::string UserIdPart(const std::string& name) {
  const size_t bs = name.rfind('\\');
  return bs == std::string::npos ? name : name.substr(bs + 1);
}

bool DomainPart(const std::string& name, std::string* domain) {
  const size_t bs = name.find('\\');
  // The first backslash counts here, the last one in UserIdPart. At position 0 the domain would be
  // empty, so \\PC\ann and \ann both have none.
  if (bs == std::string::npos || bs == 0) return false;
  *domain = name.substr(0, bs);
  return true;
}

std::string ComputerPart(const std::string& name) {
  // Dropping the leading pair makes PC\ann and \\PC\ann both give \\PC; a plain ann gives an empty
  // text.
  const std::string s = name.rfind("\\\\", 0) == 0 ? name.substr(2) : name;
  const size_t bs = s.rfind('\\');
  return bs == std::string::npos ? std::string() : "\\\\" + s.substr(0, bs);
}

int IsDomainName(const std::string& name, long location) {
  std::string dc;
  // Only the return code matters here; the controller's name in dc is dropped.
  const long rc = TDLL_netApi().NetGetAnyDCName(nullptr, name.c_str(), &dc);
  if (rc == VZKNET_OK) return 1;
  if (rc != VZKNET_NO_SUCH_DOMAIN)
    TSL_PushStatus(location, -1, 0, "Error getting domain controller name for domain %s.", name);
  return 0;
}

bool IsDomainAccount(const std::string& name, long location) {
  std::string domain;
  // Names without a domain part are answered here, before any network call.
  if (name.rfind("\\\\", 0) == 0 || !DomainPart(name, &domain)) return false;
  return IsDomainName(domain, location) == 1;
}

bool Target(const std::string& name, std::string* target, long location, const char* domainError) {
  // With PC not a domain, PC\ann gets the target \\PC, and a plain ann gets an empty one.
  if (!IsDomainAccount(name, location)) {
    *target = ComputerPart(name);
    return true;
  }
  std::string domain;
  // The result needs no test: IsDomainAccount was true, and that takes a domain part.
  DomainPart(name, &domain);
  if (TDLL_netApi().NetGetDCName(nullptr, domain.c_str(), target) != VZKNET_OK) {
    TSL_PushStatus(location, -1, 0, domainError, name);
    return false;
  }
  return true;
}

std::vector<std::string> AdminGroups() {
  const char* env = std::getenv("VZK_ADMIN_GROUPS");
  // The default applies only when the variable is unset; one that is set but empty yields no
  // groups.
  const std::string text = env != nullptr ? env : "sudo,wheel";
  std::vector<std::string> groups;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find_first_of(", \t", at);
    const std::string g = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // Neighbouring separators leave empty pieces: "sudo, wheel" splits into sudo, an empty piece
    // and wheel.
    if (!g.empty()) groups.push_back(g);
    // Without this exit npos + 1 would wrap to 0 and the loop would start over.
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return groups;
}

}  // namespace twin

using twin::Loc;

int TWIN_isDomainW(const wchar_t* name) {
  if (name == nullptr) {
    TSL_PushStatus(Loc(22, 10), -1, 0, "Name is null.");
    return 0;
  }
  if (!twin::RequireNT(Loc(22, 15))) return 0;
  std::string n;
  if (!twin::ToUtf8(name, &n)) {
    // The name has just failed to convert, so Shown supplies a text with ? for each character
    // outside ASCII.
    TSL_PushStatus(Loc(22, 20), -1, 0, "Could not convert %s from WCS to MBS format.", twin::Shown(name));
    return 0;
  }
  return twin::IsDomainName(n, Loc(22, 30));
}

int TWIN_isDomainUserW(const wchar_t* user) {
  if (user == nullptr) {
    TSL_PushStatus(Loc(30, 10), -1, 0, "Username is null.");
    return 0;
  }
  if (!twin::RequireNT(Loc(30, 15))) return 0;
  std::string n;
  if (!twin::ToUtf8(user, &n)) {
    TSL_PushStatus(Loc(30, 20), -1, 0, "Could not convert WCS to MBS; username = %s", twin::Shown(user));
    return 0;
  }
  return twin::IsDomainAccount(n, Loc(30, 30)) ? 1 : 0;
}

int TWIN_isDomainUserA(const char* user) {
  // WithWideUser answers null and invalid UTF-8 itself, so the lambda gets a valid pointer.
  return twin::WithWideUser(user, 31, 0, [](const wchar_t* w) { return TWIN_isDomainUserW(w); });
}

wchar_t* TWIN_getUserIdPortionOfUserNameW(const wchar_t* user) {
  if (user == nullptr) {
    TSL_PushStatus(Loc(24, 10), -1, 0, "Username is null.");
    return nullptr;
  }
  std::wstring w(user);
  const size_t bs = w.rfind(L'\\');
  return twin::NewWide(bs == std::wstring::npos ? w : w.substr(bs + 1));
}

char* TWIN_getUserIdPortionOfUserNameA(const char* user) {
  // The cast sets the template's result type to char*; a bare nullptr would make it
  // std::nullptr_t.
  return twin::WithWideUser(user, 25, static_cast<char*>(nullptr), [](const wchar_t* w) -> char* {
    wchar_t* id = TWIN_getUserIdPortionOfUserNameW(w);
    if (id == nullptr) return nullptr;
    char* out = TUNI_wcstombs(id);
    if (out == nullptr) TSL_PushStatus(Loc(25, 30), -1, 0, "Could not convert WCS to MBS; userid = %s", twin::Shown(id));
    // Freed only now because the status above still prints id.
    std::free(id);
    return out;
  });
}

wchar_t* TWIN_getDomainPortionOfUserNameW(const wchar_t* user) {
  if (user == nullptr) {
    TSL_PushStatus(Loc(26, 10), -1, 0, "Username is null.");
    return nullptr;
  }
  std::wstring w(user);
  const size_t bs = w.find(L'\\');
  if (bs == std::wstring::npos || bs == 0) {
    TSL_PushStatus(Loc(26, 20), -1, 0,
                   "Could not get domain portion of username %s, because no domain portion present.",
                   twin::Shown(user));
    return nullptr;
  }
  return twin::NewWide(w.substr(0, bs));
}

char* TWIN_getDomainPortionOfUserNameA(const char* user) {
  return twin::WithWideUser(user, 27, static_cast<char*>(nullptr), [](const wchar_t* w) -> char* {
    wchar_t* d = TWIN_getDomainPortionOfUserNameW(w);
    if (d == nullptr) return nullptr;
    char* out = TUNI_wcstombs(d);
    if (out == nullptr) TSL_PushStatus(Loc(27, 30), -1, 0, "Could not convert WCS to MBS; domain = %s", twin::Shown(d));
    std::free(d);
    return out;
  });
}

// A name without a computer is no error: ann gives an allocated empty text, and null is left for a
// null name or failed allocation.
wchar_t* TWIN_getComputerPortionOfUserNameW(const wchar_t* user) {
  if (user == nullptr) {
    TSL_PushStatus(Loc(28, 10), -1, 0, "Username is null.");
    return nullptr;
  }
  std::wstring w(user);
  if (w.rfind(L"\\\\", 0) == 0) w = w.substr(2);
  const size_t bs = w.rfind(L'\\');
  return twin::NewWide(bs == std::wstring::npos ? std::wstring() : L"\\\\" + w.substr(0, bs));
}

wchar_t* TWIN_getDomainControllerNameW(const wchar_t* /*server*/, const wchar_t* domain) {
  if (domain == nullptr) {
    TSL_PushStatus(Loc(13, 10), -1, 0, "Domain name is null.");
    return nullptr;
  }
  if (!twin::RequireNT(Loc(13, 15))) return nullptr;
  std::string d, dc;
  if (!twin::ToUtf8(domain, &d)) {
    TSL_PushStatus(Loc(13, 20), -1, 0, "Could not convert %s from WCS to MBS format.", twin::Shown(domain));
    return nullptr;
  }
  const long rc = TDLL_netApi().NetGetDCName(nullptr, d.c_str(), &dc);
  // Unlike IsDomainName, this reports an unknown domain too, at its own location, which keeps it
  // apart from a failed look-up.
  if (rc == VZKNET_NO_SUCH_DOMAIN) {
    TSL_PushStatus(Loc(13, 30), -1, 0, "Domain %s does not exist.", d);
    return nullptr;
  }
  if (rc != VZKNET_OK) {
    TSL_PushStatus(Loc(13, 40), -1, 0, "Error getting domain controller name for domain %s.", d);
    return nullptr;
  }
  std::wstring w;
  twin::ToWide(dc.c_str(), &w);
  return twin::NewWide(w);
}
