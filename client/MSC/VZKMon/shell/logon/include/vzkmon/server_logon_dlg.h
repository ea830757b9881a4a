#pragma once
// The "Server Logon" dialog through which the console logs in to a QOR. It lists the QORs
// that answer server enumeration, proposes a local QOR, the default server or the last
// server used, fills in cached logins and logs in; only a successful login ends it with OK,
// and then the caller takes the session (GetSession) and the filled QOR object. It keeps the
// default server and the last non-local server in the console's configuration database
// (QORS/...), and saved logins in the user's own login cache (CTarnLoginCache).
#include <functional>
#include <memory>
#include <string>

#include "tmsg/session.h"
#include "vzk/ui/dialog.h"
#include "vzkmon/login_cache.h"
#include "vzkmon/name_edit.h"
#include "vzkmon/qor.h"

inline constexpr int kServerLogonDialogId = 901;
inline constexpr int kIdcLogonIcon = 9000;
inline constexpr int kIdcLogonTitle = 9001;
inline constexpr int kIdcLogonSecondLine = 9002;
inline constexpr int kIdcLogonServerLabel = 9007;
inline constexpr int kIdcLogonServer = 9008;
inline constexpr int kIdcLogonUserLabel = 9009;
inline constexpr int kIdcLogonUser = 9010;
inline constexpr int kIdcLogonPasswordLabel = 9011;
inline constexpr int kIdcLogonPassword = 9012;
inline constexpr int kIdcLogonStatus = 9013;
inline constexpr int kIdcLogonHelp = 9014;
inline constexpr int kIdcLogonSavePassword = 10086;
inline constexpr int kIdcLogonRefreshServers = 10077;
inline constexpr int kIdcLogonChangeDefault = 8015;

// The texts the dialog shows.
inline constexpr const char* kTextServerNotFound = "Server not found!";
inline constexpr const char* kTextAllocateFailed = "TSESS_Allocate Failed!";
inline constexpr const char* kTextLogonNoIcon = "Server Logon dialog unable to create icon!";            // 93
inline constexpr const char* kTextDefaultServerFailed = "Change Default Server dialog unable to be created!";  // 94

class CTarnServerLogonDlg : public vzk::ui::Dialog {
 public:
  explicit CTarnServerLogonDlg(QWidget* parent = nullptr);
  ~CTarnServerLogonDlg() override;

  // Set before the dialog is shown.
  void SetIconId(int id) { iconId_ = id; }
  void SetConfigFile(const std::string& path) { configFile_ = path; }
  void SetQor(CTarnCQOR* qor) { qor_ = qor; }
  void SetTitle(const std::string& text) { title_ = text; }
  void SetSecondLine(const std::string& text) { secondLine_ = text; }
  void SetPort(long port) { port_ = port; }
  void SetEnumTimeout(long ms) { enumTimeout_ = ms; }
  void SetMsgTimeout(long ms) { msgTimeout_ = ms; }
  // An automatic login (the command line): the server, user and password to log in with,
  // each cut to 31 characters, and the OK that the dialog posts itself.
  void SetAutomatic(bool on) { automatic_ = on; }
  void SetServer(const std::string& name) { server_ = Cut(name); }
  void SetUser(const std::string& name) { user_ = Cut(name); }
  void SetPassword(const std::string& text);
  // Where saved logins are kept (tests); the user's own cache by default.
  void SetLoginCache(const CTarnLoginCache& cache) { cache_ = cache; }

  // After OK: the logged-in session, now the caller's (null after Cancel).
  HTSESS GetSession();
  CTarnCQOR* GetQor() const { return qor_; }
  const std::string& GetStatus() const { return status_; }
  const std::string& GetServer() const { return server_; }
  const std::string& GetUser() const { return user_; }
  long GetPort() const { return port_; }
  const std::string& GetDefaultServer() const { return defaultServer_; }
  const std::string& GetLastNonLocal() const { return lastNonLocal_; }
  CTarnCQORList* GetServerList() const { return servers_.get(); }
  // What Change Default Server did to the port: the main frame's communications port
  // follows it (null: nobody is told).
  void SetPortChanged(std::function<void(long port)> f) { portChanged_ = std::move(f); }

  // The buttons' handlers.
  void OnRefreshServers();
  void OnChangeDefaultServer();

  // The saved login of server: algorithm of the cache, nothing without a configuration
  // file. 1 with *user and *password set.
  int GetCachedLogin(const std::string& server, std::string* user, std::string* password) const;
  int SaveCachedLogin(const std::string& server, const std::string& user, const std::string& password) const;

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(vzk::ui::DataExchange& dx) override;
  void OnOK() override;
  void OnCancel() override;

 private:
  static std::string Cut(const std::string& s) { return s.substr(0, 31); }
  void ReadDefaults();
  void Enumerate();
  void ShowStatus(const std::string& text);
  void SelectInCombo(const std::string& name, bool byPrefix);
  void FreeSession();
  void Wipe();

  int iconId_ = 0;
  std::string configFile_;
  CTarnCQOR* qor_ = nullptr;
  std::string title_ = "Zelko Varnosk (x.xx.xx)";
  std::string secondLine_;
  std::string server_, user_, password_, status_;
  int savePassword_ = 0;
  long port_ = 12203;
  HTSESS session_ = nullptr;
  std::unique_ptr<CTarnCQORList> servers_;
  long enumTimeout_ = 1000;
  long msgTimeout_ = 5000;
  bool automatic_ = false;
  std::string defaultServer_, defaultAddress_, defaultPortText_;
  std::string lastNonLocal_;
  CTarnNameEdit nameEdit_;
  CTarnLoginCache cache_;
  std::function<void(long)> portChanged_;
};
