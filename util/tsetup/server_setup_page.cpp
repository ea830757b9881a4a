// The server identity page: the server's name, serial number, domain and listener port,
// with the host's values as defaults.
#include "server_setup_page.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <string>

#include "bounded_text.h"
#include "domain_name.h"
#include "module_state.h"
#include "page_frame.h"
#include "templates.h"
#include "tsl/strings.h"
#include "vzk/os/host.h"

namespace tsetup {
namespace {

constexpr const char* kDefaultPort = "12203";
constexpr int32_t kLowestPort = 2000;
constexpr int32_t kHighestPort = 32767;

// A new server's serial number: the time now, so that every new server gets its own.
int32_t T_ReturnServerID() { return static_cast<int32_t>(std::time(nullptr)); }

// This computer's name: the host's name up to its first dot, when it fits the field's
// 32 bytes; otherwise none.
std::string ComputerName() {
  std::string host;
  if (vzk::os::HostName(host) != 0) return {};
  host = host.substr(0, host.find('.'));
  return host.size() < TSETUP_QORINFO_SIZE ? host : std::string();
}

const char* SkipBlanks(const char* s) {
  while (*s == ' ' || *s == '\t') ++s;
  return s;
}

// The character at s as the user typed it: a UTF-8 sequence is shown whole.
std::string CharacterAt(const char* s) {
  size_t n = 1;
  const auto lead = static_cast<unsigned char>(*s);
  if (lead >= 0xC0) {
    const size_t want = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    while (n < want && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) ++n;
  }
  return std::string(s, n);
}

// Refuses a name or domain that holds a character other than letters, digits, "-" and "_".
bool CheckChars(vzk::ui::Dialog& page, int field, const char* text, const char* what) {
  const int v = VerifyQorNameChars(text);
  if (v == 1) return true;
  RefuseField(page, field, "Illegal character '" + CharacterAt(text - v) + "' in " + what + "!");
  return false;
}

void InitPage(vzk::ui::Dialog& page) {
  ModuleState& s = State();
  for (char* b : {s.qorName, s.qorSerial, s.qorDomain, s.qorPort}) TSL_TrimSpaces(b);
  page.SetItemText(kFieldName, s.qorName[0] != '\0' ? std::string(s.qorName) : ComputerName());
  if (s.qorSerial[0] == '\0')
    std::snprintf(s.qorSerial, sizeof s.qorSerial, "%ld", static_cast<long>(T_ReturnServerID()));
  page.SetItemText(kFieldSerial, s.qorSerial);
  if (s.qorDomain[0] == '\0') {
    if (T_GetDomainName(s.qorDomain, sizeof s.qorDomain) == -1) {
      CopyBounded(s.qorDomain, sizeof s.qorDomain, "World");
    } else {
      // A DNS-style domain becomes one word.
      for (char* c = s.qorDomain; *c != '\0'; ++c)
        if (*c == '.' || *c == ' ') *c = '_';
    }
  }
  page.SetItemText(kFieldDomain, s.qorDomain);
  page.SetItemText(kFieldPort, s.qorPort[0] != '\0' ? s.qorPort : kDefaultPort);
  CenterPage(page);
  page.FocusItem(kFieldName);
}

// Next: the fields are checked in order and the first that fails keeps the page open.
void Next(vzk::ui::Dialog& page) {
  ModuleState& s = State();
  s.qorName[0] = s.qorSerial[0] = s.qorPort[0] = '\0';
  CopyBounded(s.qorName, sizeof s.qorName, FieldText(page, kFieldName, TSETUP_QORINFO_SIZE).c_str());
  const char* name = SkipBlanks(s.qorName);
  if (*name == '\0') return RefuseField(page, kFieldName, "Server Name cannot be blank!");
  if (!CheckChars(page, kFieldName, name, "Server Name")) return;

  CopyBounded(s.qorSerial, sizeof s.qorSerial, FieldText(page, kFieldSerial, TSETUP_QORINFO_SIZE).c_str());
  if (DecimalValue(s.qorSerial) <= 0) return RefuseField(page, kFieldSerial, "Serial Number must be numeric!");

  CopyBounded(s.qorDomain, sizeof s.qorDomain, FieldText(page, kFieldDomain, TSETUP_QORINFO_SIZE).c_str());
  const char* domain = SkipBlanks(s.qorDomain);
  if (*domain == '\0') {
    page.SetItemText(kFieldDomain, "WORLD");
    return RefuseField(page, kFieldDomain, "Domain Name cannot be blank!");
  }
  if (!CheckChars(page, kFieldDomain, domain, "Domain")) return;

  CopyBounded(s.qorPort, sizeof s.qorPort, FieldText(page, kFieldPort, TSETUP_QORINFO_SIZE).c_str());
  const int32_t port = DecimalValue(s.qorPort);
  if (port == 0) return RefuseField(page, kFieldPort, "Listener Port must be numeric!");
  if (port < kLowestPort || port > kHighestPort)
    return RefuseField(page, kFieldPort, "Listener Port must be in range 2000-32767 !");
  std::snprintf(s.qorPort, sizeof s.qorPort, "%ld", static_cast<long>(port));
  EndPage(page, TSETUP_PAGE_NEXT);
}

}  // namespace

int VerifyQorNameChars(const char* text) {
  for (int i = 0; text[i] != '\0'; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '-' && c != '_') return -i;
  }
  return 1;
}

}  // namespace tsetup

extern "C" {

intptr_t GetServerSetupDlgProc(void* window, uint32_t message, uintptr_t wParam, intptr_t) {
  vzk::ui::Dialog* page = tsetup::PageOf(window);
  if (page == nullptr) return 0;
  if (message == TSETUP_WM_INITDIALOG) {
    tsetup::InitPage(*page);
    return 1;
  }
  if (message != TSETUP_WM_COMMAND) return 0;
  if (tsetup::BackOrCancel(*page, wParam)) return 1;
  if (wParam != static_cast<uintptr_t>(tsetup::kCmdNext)) return 0;
  tsetup::Next(*page);
  return 1;
}

int32_t T_GetQorInfo(void* owner, const char* cfg, char* name, char* serial, char* domain, char* port, int32_t load) {
  if (cfg == nullptr || *cfg == '\0' || name == nullptr || serial == nullptr || domain == nullptr || port == nullptr)
    return -1;
  tsetup::RememberPath(cfg);
  tsetup::ModuleState& s = tsetup::State();
  if (load != 0) T_CfgGetQorInfo(cfg, s.qorName, s.qorSerial, s.qorDomain, s.qorPort);
  const int32_t result = tsetup::RunPage(tsetup::kServerSetupTemplate, GetServerSetupDlgProc, owner);
  if (result == TSETUP_PAGE_NEXT) {
    tsetup::CopyBounded(name, TSETUP_QORINFO_SIZE, s.qorName);
    tsetup::CopyBounded(serial, TSETUP_QORINFO_SIZE, s.qorSerial);
    tsetup::CopyBounded(domain, TSETUP_DOMAIN_SIZE, s.qorDomain);
    tsetup::CopyBounded(port, TSETUP_QORINFO_SIZE, s.qorPort);
  }
  return result;
}

}  // extern "C"
