#pragma once
// The mail user that the alerter runs tmail under for its EMAIL actions, and the mail
// settings that name it. The user is a host account that is an administrator by a group of
// its own, which VZK_ADMIN_GROUPS names (set in this process, so set before the alerter
// starts for a server's alerter to see it); its mail profile, made by mailprof, lies in its
// own registry hive and sends to an SMTP server on a loopback port. The settings are the
// entries of the key Alerter/ActionInfo/Email, their passwords scrambled as the setup pages
// store them.
//
//   testkit::HostAccounts accounts;            // declared before the user: it outlives it
//   testkit::MailUser user;
//   ASSERT_TRUE(user.Make(accounts, "ALERTS", sink.port(), "Alerts <alerts@example.org>")) << user.error();
//   testkit::PutMailSettings(tree, {.user = user.name(), .profile = "ALERTS", .profilePassword = "pw"});
#include <stdlib.h>

#include <string>
#include <vector>

#include "testkit/host_accounts.h"
#include "testkit/install_tree.h"
#include "testkit/run_program.h"
#include "tsl/cfg.h"
#include "tsl/scrambler.h"

namespace testkit {

inline constexpr const char* kMailSettingsKey = "Alerter/ActionInfo/Email";

// A password in the scrambler's text form (under its mail key when key is given).
inline std::string Scrambled(const std::string& clear, const char* key = nullptr) {
  std::vector<char> text(2 * clear.size() + 1, '\0');
  const long n = key == nullptr
                     ? TSL_CryptStringAsciz(clear.data(), static_cast<long>(clear.size()), text.data())
                     : TSL_CryptStringAscizEx(clear.data(), static_cast<long>(clear.size()), text.data(), key);
  return n < 0 ? std::string() : std::string(text.data());
}

// A profile in the hive file, sending from sender to 127.0.0.1:port; "" when made, else
// what mailprof printed.
inline std::string AddMailProfile(const std::string& hive, const std::string& name, int port,
                                  const std::string& sender) {
  const ProgramResult r = RunProgram({"env", "VZK_REGISTRY_USER=" + hive, RootProgram("mailprof"), "add", name,
                                      "-host", "127.0.0.1", "-port", std::to_string(port), "-from", sender});
  return r.status == 0 ? std::string() : "mailprof: " + r.out + r.err;
}

class MailUser {
 public:
  MailUser() = default;
  MailUser(const MailUser&) = delete;
  MailUser& operator=(const MailUser&) = delete;
  ~MailUser() {
    if (!group_.empty()) unsetenv("VZK_ADMIN_GROUPS");
  }

  bool Make(HostAccounts& accounts, const std::string& profile, int port, const std::string& sender) {
    name_ = HostAccounts::UniqueName("vzkm");
    const std::string group = HostAccounts::UniqueName("vzka");
    if (!accounts.AddGroup(group) || !accounts.AddUser(name_) || !accounts.AddToGroup(name_, group)) {
      error_ = "could not make the account " + name_ + " in the group " + group;
      return false;
    }
    group_ = group;
    setenv("VZK_ADMIN_GROUPS", group_.c_str(), 1);
    const std::string home = "/home/" + name_;
    error_ = AddMailProfile(home + "/.vzk/registry-user.cfg", profile, port, sender);
    if (!error_.empty()) return false;
    const ProgramResult r = RunProgram({"chown", "-R", name_ + ":" + name_, home + "/.vzk"});
    if (r.status != 0) error_ = "chown: " + r.err;
    return r.status == 0;
  }
  const std::string& name() const { return name_; }
  const std::string& error() const { return error_; }

 private:
  std::string name_, group_, error_;
};

struct MailSettings {
  int32_t platform = 1;
  int32_t enabled = 1;
  std::string user;
  std::string userPassword = "account-secret";
  std::string profile;
  std::string profilePassword;
};

// Writes the settings into an open database (a test's own alerter state), or into a tree's.
inline void PutMailSettings(HCFG cfg, const MailSettings& m) {
  auto text = [&](const char* name, const std::string& v) {
    TSL_CfgWrite(cfg, kMailSettingsKey, name, T_STRING, static_cast<long>(v.size() + 1), v.c_str());
  };
  auto number = [&](const char* name, int32_t v) { TSL_CfgWrite(cfg, kMailSettingsKey, name, T_LONG, 4, &v); };
  number("PLATFORM", m.platform);
  number("ENABLED", m.enabled);
  text("USERNAME", m.user);
  text("USERPWD", Scrambled(m.userPassword));
  text("FROM", m.profile);
  text("PASSWORD", Scrambled(m.profilePassword));
}
inline void PutMailSettings(const InstallTree& tree, const MailSettings& m) {
  HCFG cfg = TSL_CfgOpen(tree.cfgPath().c_str(), TSL_CFG_READWRITE);
  PutMailSettings(cfg, m);
  TSL_CfgClose(cfg);
}

}  // namespace testkit
