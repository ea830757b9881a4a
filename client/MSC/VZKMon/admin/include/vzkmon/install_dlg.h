#pragma once
// The progress dialog of a remote installation (template 914 "Install"). It logs in to the
// QOR with a session of its own, made from the console session's login, sends the
// installation request (700) and keeps the installation id of the answer (701). A 100 ms
// timer then reads what the installation reports on that session: each status (120) is
// listed, and one with return code 0 ends the installation and enables OK. Cancel, once the
// request was accepted, asks the QOR to cancel (702). The session ends with the dialog.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "tmsg/session.h"
#include "vzk/ui/dialog.h"

inline constexpr int kTarnInstallTemplate = 914;
enum : int {
  kIdcInstallStatusLabel = 9127,
  kIdcInstallStatus = 9128,
};
inline constexpr int32_t kTarnInstallRequestBytes = 504;
inline constexpr int32_t kTarnInstallIdBytes = 16;
inline constexpr int kTarnInstallPeriodMs = 100;

class CTarnInstallDlg : public vzk::ui::Dialog {
 public:
  explicit CTarnInstallDlg(QWidget* parent = nullptr);
  ~CTarnInstallDlg() override;

  int SetConsoleSession(HTSESS session);
  int SetSessionWord(int32_t word);
  int SetTimeout(int32_t ms);
  int SetQorName(const std::string& text);  // upper-cased
  int SetDomain(const std::string& text);   // upper-cased
  int SetSerial(const std::string& text);
  int SetAddress(const std::string& text);
  int SetPort(const std::string& text);
  int SetPlatformType(const std::string& text);
  int SetUser(const std::string& text);
  int SetPassword(const std::string& text);
  int SetHomeDirectory(const std::string& text);
  int SetArchiveFile(const std::string& text);
  int SetResponseTimeout(const std::string& text);
  int SetStartServer(const std::string& text);  // "Yes" or "No"

  int IsSucceeded() const { return succeeded_; }
  int IsLoggedIn() const { return loggedIn_; }
  int IsRunning() const { return running_; }
  const std::string& GetInstallationId() const { return installationId_; }

  // The request's 504 bytes as the texts give them: each field a zero-ended text padded with
  // zeros, cut to its field.
  std::array<unsigned char, kTarnInstallRequestBytes> BuildRequest() const;

  // How the timer is started (tests make ids fail): SetTimer of the layer.
  using TimerStarter = std::function<uint32_t(QObject* window, uint32_t id, int periodMs)>;
  void SetTimerStarter(TimerStarter starter) { setTimer_ = std::move(starter); }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  void Start();
  void OnTimerTick(uint32_t id);
  void ReadReports();
  void EndSession();

  int loggedIn_ = 0;
  int running_ = 0;
  int succeeded_ = 0;
  HTSESS console_ = nullptr;
  int32_t sessionWord_ = 0;
  int32_t timeout_ = 5000;
  HTSESS install_ = nullptr;
  std::string qorName_, domain_, serial_, address_, port_, platformType_, user_, password_, homeDirectory_,
      archiveFile_, responseTimeout_, startServer_;
  uint32_t timerId_ = 0;
  std::string installationId_;
  TimerStarter setTimer_;
  bool inTick_ = false;  // a tick's message box is open
};
