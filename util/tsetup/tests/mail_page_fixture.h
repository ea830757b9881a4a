#pragma once
// The mail pages as their tests show them: accounts of the host with mail profiles in their
// hives, the stored record written as text, and a page's template shown through its own
// dialog procedure.
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "mail_pages.h"
#include "page_frame.h"
#include "testkit/dialog_driver.h"
#include "testkit/host_accounts.h"
#include "tsetup_fixture.h"
#include "tsl/scrambler.h"

namespace tsetup_test {

inline std::string Mailprof(const std::string& hive, const std::vector<std::string>& args) {
  std::vector<std::string> all = {"env", "VZK_REGISTRY_USER=" + hive, std::string(VZK_TEST_BIN_DIR) + "/../root/bin/mailprof"};
  all.insert(all.end(), args.begin(), args.end());
  const testkit::ProgramResult r = testkit::RunProgram(all);
  return r.status == 0 ? "" : r.out + r.err;
}

// An account of the host whose hive holds the named profiles (made by mailprof, owned by
// the account).
inline std::string AccountWithProfiles(testkit::HostAccounts& accounts, const std::vector<std::string>& profiles,
                                       const std::string& prefix = "vzkm") {
  const std::string user = testkit::HostAccounts::UniqueName(prefix);
  EXPECT_TRUE(accounts.AddUser(user));
  const std::string hive = "/home/" + user + "/.vzk/registry-user.cfg";
  for (const std::string& p : profiles)
    EXPECT_EQ(Mailprof(hive, {"add", p, "-host", "127.0.0.1", "-from", "alerts@example.org"}), "");
  if (!profiles.empty()) {
    EXPECT_EQ(testkit::RunProgram({"chown", "-R", user + ":" + user, "/home/" + user + "/.vzk"}).status, 0);
  }
  return user;
}

inline std::string Scrambled(const std::string& clear) {
  std::vector<char> text(2 * clear.size() + 1);
  EXPECT_GE(TSL_CryptStringAsciz(clear.data(), static_cast<long>(clear.size()), text.data()), 0);
  return text.data();
}

// The record as the load format writes it.
inline std::string MailRecord(int enabled, const std::string& user, const std::string& userPassword,
                              const std::string& profile, const std::string& profilePassword) {
  const std::string k = "Alerter/ActionInfo/Email,";
  return k + "PLATFORM,LONG,1\n" + k + "ENABLED,LONG," + std::to_string(enabled) + "\n" + k + "USERNAME,STRING," +
         user + "\n" + k + "USERPWD,STRING," + Scrambled(userPassword) + "\n" + k + "FROM,STRING," + profile + "\n" +
         k + "PASSWORD,STRING," + Scrambled(profilePassword) + "\n";
}

// A page's template shown through the given dialog procedure, as a caller that shows the
// template itself does.
class ProcPage : public vzk::ui::Dialog {
 public:
  ProcPage(const vzk::ui::DialogDef& def, TSETUP_DLGPROC proc) : Dialog(def, nullptr), proc_(proc) {}

 protected:
  bool OnInitDialog() override {
    proc_(this, TSETUP_WM_INITDIALOG, 0, 0);
    return true;
  }
  bool OnCommandId(uint32_t id) override { return proc_(this, TSETUP_WM_COMMAND, id, 0) != 0 || Dialog::OnCommandId(id); }

 private:
  TSETUP_DLGPROC proc_;
};

// Runs fn in a child process under the account's user and group ids; its result (0 to 254),
// or -1 when the change failed.
inline int AsAccount(const std::string& user, const std::function<int()>& fn) {
  const passwd* pw = getpwnam(user.c_str());
  if (pw == nullptr) return -1;
  const uid_t uid = pw->pw_uid;
  const gid_t gid = pw->pw_gid;
  const pid_t pid = fork();
  if (pid == 0) {
    if (initgroups(user.c_str(), gid) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(255);
    _exit(fn() & 0xFF);
  }
  int st = 0;
  if (pid < 0 || waitpid(pid, &st, 0) != pid || !WIFEXITED(st) || WEXITSTATUS(st) == 255) return -1;
  return WEXITSTATUS(st);
}

}  // namespace tsetup_test
