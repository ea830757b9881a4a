// ConfigDSN: the installer's entry that adds, changes and removes this driver's data
// sources, silently or through the set-up dialog when a window is given.
#include <sql.h>
#include <odbcinst.h>
#include <strings.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dialogs.h"
#include "profile.h"
#include "qor_list.h"

namespace tarnodbc {

// Carries out requests to add, change or remove a data source. ConfigDSN parses the attribute list
// into a SetupRecord, then removes the source, writes it directly, or passes the record to the
// set-up dialog. Both ways of adding or changing end in WriteDataSource; the dialog gets there
// through a callback that first copies its fields back into the record. The record keeps the name
// the caller gave apart from the current one, which is how a rename is noticed.
constexpr BOOL kTrue = 1, kFalse = 0;
namespace {

// kSlots is the number of slots and sizes the array in SetupRecord, so new slots belong before it.
enum Slot { kDsn, kDesc, kOption1, kOption2, kTranslateName, kTranslateOption, kTranslateDll, kConnect,
            kLoginTimeout, kSlots };

// given separates an attribute passed with an empty value from one not passed at all. In a silent
// change "Description=" writes an empty description, while leaving it out keeps the stored one.
struct Attribute {
  bool given = false;
  std::string value;
};

// givenDsn stays as the caller passed it, while the kDsn slot may take a new name from the dialog.
struct SetupRecord {
  void* window = nullptr;
  std::string driver;
  std::array<Attribute, kSlots> attr;
  std::string givenDsn;
  bool add = false;
  bool isDefault = false;
};

// Keys match regardless of case, and DESC and Description share a slot. Unknown keys give -1,
// which the parser skips.
int SlotOf(const std::string& key) {
  static const struct {
    const char* key;
    int slot;
  } kTable[] = {{"DSN", kDsn},
                {"DESC", kDesc},
                {"Description", kDesc},
                {"Option1", kOption1},
                {"Option2", kOption2},
                {"TranslateName", kTranslateName},
                {"TranslateDLL", kTranslateDll},
                {"TranslateOption", kTranslateOption},
                {"Connect", kConnect},
                {"LoginTimeout", kLoginTimeout}};
  for (const auto& e : kTable)
    if (strcasecmp(e.key, key.c_str()) == 0) return e.slot;
  return -1;
}

// "key=value\0key=value\0\0"; a pair without "=" ends the list.
void ParseAttributes(const char* list, SetupRecord& r) {
  // Steps over each pair and its terminator; the empty string after the last pair ends the loop. A
  // null list yields nothing.
  for (const char* p = list; p != nullptr && *p != '\0'; p += std::strlen(p) + 1) {
    const char* eq = std::strchr(p, '=');
    if (eq == nullptr) return;
    const std::string key(p, static_cast<size_t>(eq - p));
    // The longest known key, TranslateOption, has exactly 15 characters, so no known key is lost
    // here. A longer one added to the table would need a higher limit.
    if (key.size() > 15) continue;
    const int slot = SlotOf(key);
    if (slot < 0) continue;
    r.attr[static_cast<size_t>(slot)].given = true;
    // Values are cut to 255 characters. When a key occurs twice, the later value replaces the
    // earlier.
    r.attr[static_cast<size_t>(slot)].value = std::string(eq + 1).substr(0, 255);
  }
}

// Every entry of a data source's section, in order.
std::vector<std::pair<std::string, std::string>> Entries(const std::string& dsn) {
  std::vector<std::pair<std::string, std::string>> out;
  std::vector<char> keys(8192, '\0');
  // A null entry name asks for the names of all keys in the section, each ended by a zero byte.
  // One byte less than the buffer is offered, so the final byte stays zero and strlen stops inside
  // it.
  const int n = SQLGetPrivateProfileString(dsn.c_str(), nullptr, "", keys.data(), static_cast<int>(keys.size()) - 1, kOdbcIni);
  for (const char* k = keys.data(); n > 0 && k < keys.data() + n && *k != '\0'; k += std::strlen(k) + 1)
    out.emplace_back(k, ReadProfile(dsn, k, "", 256));
  return out;
}

BOOL WriteDataSource(bool window, SetupRecord& r) {
  const std::string& name = r.attr[kDsn].value;
  if (r.add && name.empty()) return kFalse;
  // unixODBC's SQLWriteDSNToIni starts the section afresh: the entries this call does not
  // write are carried over, so a change never loses what it did not name.
  const std::vector<std::pair<std::string, std::string>> kept = Entries(name);
  if (!SQLWriteDSNToIni(name.c_str(), r.driver.c_str())) return kFalse;
  // Driver is left out because SQLWriteDSNToIni has just written the current one, and the
  // carried-over value would undo that.
  for (const auto& [key, value] : kept)
    if (strcasecmp(key.c_str(), "Driver") != 0) WriteProfile(name, key.c_str(), value.c_str());
  const auto write = [&](const char* key, Slot s) {
    // After the dialog every slot is written, even an empty one, since its fields show the full
    // state. Silently, only the attributes given are.
    if (window || r.attr[s].given) WriteProfile(name, key, r.attr[s].value.c_str());
  };
  write("Description", kDesc);
  write("Connect", kConnect);
  write("LoginTimeout", kLoginTimeout);
  // The three translation entries are handled as a group, and the name decides: an empty name
  // removes all three.
  if (window || r.attr[kTranslateName].given) {
    const bool none = r.attr[kTranslateName].value.empty();
    const char* k[] = {"TranslationName", "TranslationDLL", "TranslationOption"};
    const Slot s[] = {kTranslateName, kTranslateDll, kTranslateOption};
    for (int i = 0; i < 3; ++i) {
      // A null value deletes the key instead of storing an empty one.
      if (none) SQLWritePrivateProfileString(name.c_str(), k[i], nullptr, kOdbcIni);
      else WriteProfile(name, k[i], r.attr[s[i]].value.c_str());
    }
  }
  // A rename removes the old section last, once the new one has been written. Names that differ
  // only in case count as the same source and are left alone.
  if (!r.givenDsn.empty() && strcasecmp(r.givenDsn.c_str(), name.c_str()) != 0) SQLRemoveDSNFromIni(r.givenDsn.c_str());
  return kTrue;
}

// Cuts the text to the field if need be, and always ends it with a zero byte.
void Copy(char* to, size_t size, const std::string& from) { std::snprintf(to, size, "%s", from.c_str()); }

BOOL RunSetupDialog(SetupRecord& r) {
  std::string why;
  const TARNODBCUI_ENTRY* ui = DialogModule(&why);
  if (ui == nullptr) {
    std::fprintf(stderr, "tarnodbc: %s\n", why.c_str());
    return kFalse;
  }
  // Slots not given come from the data source as it stands.
  const std::string dsn = r.attr[kDsn].value;
  const auto fill = [&](Slot s, const char* key) {
    // An attribute given empty stays empty; only one not given is read from the data source.
    if (!r.attr[s].given) r.attr[s].value = ReadProfile(dsn, key, "", 256);
  };
  fill(kDesc, "Description");
  fill(kConnect, "Connect");
  fill(kLoginTimeout, "LoginTimeout");
  fill(kTranslateDll, "TranslationDLL");
  fill(kTranslateOption, "TranslationOption");
  fill(kTranslateName, "TranslationName");
  TARNODBCUI_SETUP v{};
  Copy(v.dsn, sizeof v.dsn, dsn);
  Copy(v.description, sizeof v.description, r.attr[kDesc].value);
  Copy(v.connect, sizeof v.connect, r.attr[kConnect].value);
  Copy(v.loginTimeout, sizeof v.loginTimeout, r.attr[kLoginTimeout].value);
  Copy(v.translateName, sizeof v.translateName, r.attr[kTranslateName].value);
  Copy(v.translateDll, sizeof v.translateDll, r.attr[kTranslateDll].value);
  Copy(v.translateOption, sizeof v.translateOption, r.attr[kTranslateOption].value);
  v.isDefault = r.isDefault ? 1 : 0;
  // Lives on this stack frame, so writeFn may be called only while configDsn runs.
  std::pair<SetupRecord*, TARNODBCUI_SETUP*> bridge{&r, &v};
  v.context = &bridge;
  // The dialog takes a plain function pointer, so the lambda captures nothing and reaches record
  // and fields through context.
  v.writeFn = [](void* context) -> int {
    auto* b = static_cast<std::pair<SetupRecord*, TARNODBCUI_SETUP*>*>(context);
    SetupRecord& rec = *b->first;
    const TARNODBCUI_SETUP& s = *b->second;
    // The default data source keeps its name, whatever the dialog's name field holds.
    if (!rec.isDefault) rec.attr[kDsn].value = s.dsn;
    rec.attr[kDesc].value = s.description;
    rec.attr[kConnect].value = s.connect;
    rec.attr[kLoginTimeout].value = s.loginTimeout;
    rec.attr[kTranslateName].value = s.translateName;
    rec.attr[kTranslateDll].value = s.translateDll;
    rec.attr[kTranslateOption].value = s.translateOption;
    return WriteDataSource(true, rec) ? 1 : 0;
  };
  const int rc = ui->configDsn(r.window, &v, &LoadQorListForDialog, &FreeQorListForDialog);
  if (rc < 0) std::fprintf(stderr, "tarnodbc: the set-up dialog could not be shown%s\n",
                           rc == -2 ? ": no Qt application runs in this process" : "");
  // Only 1 counts as done; every other code, negative or not, reports failure to the installer.
  return rc == 1 ? kTrue : kFalse;
}

}  // namespace
}  // namespace tarnodbc

extern "C" BOOL INSTAPI ConfigDSN(HWND hwndParent, WORD fRequest, LPCSTR lpszDriver, LPCSTR lpszAttributes) {
  tarnodbc::SetupRecord r;
  if (lpszAttributes != nullptr) tarnodbc::ParseAttributes(lpszAttributes, r);
  // Saved before the dialog can change the slot, for the rename check in WriteDataSource.
  r.givenDsn = r.attr[tarnodbc::kDsn].value;
  // Removal needs nothing but the name and never opens the dialog, even with a window.
  if (fRequest == ODBC_REMOVE_DSN) {
    if (r.givenDsn.empty()) return tarnodbc::kFalse;
    return SQLRemoveDSNFromIni(r.givenDsn.c_str());
  }
  r.driver = lpszDriver != nullptr ? lpszDriver : "";
  r.window = hwndParent;
  r.add = fRequest == ODBC_ADD_DSN;
  r.isDefault = strcasecmp(r.givenDsn.c_str(), "Default") == 0;
  if (hwndParent != nullptr) return tarnodbc::RunSetupDialog(r);
  // Without a window nobody can supply a name, so both adding and changing require one.
  if (r.givenDsn.empty()) return tarnodbc::kFalse;
  return tarnodbc::WriteDataSource(false, r);
}

// The connect dialog's procedure and the set-up dialog's are in the dialog module; these
// entries stay for callers that look them up by name and answer that no message was handled.
extern "C" long ConfigDlgProc(void*, unsigned int, unsigned long, long) { return 0; }
extern "C" long FDriverConnectProc(void*, unsigned int, unsigned long, long) { return 0; }
