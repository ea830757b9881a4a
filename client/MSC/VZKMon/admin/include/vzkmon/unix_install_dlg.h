#pragma once
// The "Admin" dialog of a QOR (template 912): the user, password and home directory on the
// remote host, and "Install", which runs the archive dialog (913) and then the progress
// dialog (914) with the QOR's values. After an installation that ended with OK its Cancel
// reads "Close" and it reports itself installed.
#include <cstdint>
#include <string>

#include "tmsg/session.h"
#include "vzk/ui/dialog.h"

inline constexpr int kTarnUnixInstallTemplate = 912;
enum : int {
  kIdcUnixInstallInstall = 9118,
  kIdcUnixInstallStart = 9119,
  kIdcUnixInstallStop = 9120,
  kIdcUnixInstallUserLabel = 9121,
  kIdcUnixInstallPasswordLabel = 9122,
  kIdcUnixInstallHomeLabel = 9123,
  kIdcUnixInstallUser = 9124,
  kIdcUnixInstallPassword = 9125,
  kIdcUnixInstallHome = 9126,
};
inline constexpr const char* kTarnHomeDirectoryLabel = "Zelko Home Directory:";
inline constexpr const char* kTarnDefaultUnixHome = "/usr/local/kestravon";
inline constexpr const char* kTarnArchiveHp10 = "..\\install\\vzkhp10.taz";
inline constexpr const char* kTarnArchiveHp11 = "..\\install\\vzkhp11.taz";
inline constexpr const char* kTarnTypeHp10 = "HPUX (PA 1.0)";
inline constexpr const char* kTarnTypeHp11 = "HPUX (PA 1.1)";

class CTarnUnixInstallDlg : public vzk::ui::Dialog {
 public:
  explicit CTarnUnixInstallDlg(QWidget* parent = nullptr);
  ~CTarnUnixInstallDlg() override;

  int SetSession(HTSESS session);
  int SetSessionWord(int32_t word);
  int SetTimeout(int32_t ms);
  int SetQorName(const std::string& text);  // upper-cased
  int SetDomain(const std::string& text);   // upper-cased
  int SetSerial(const std::string& text);   // an empty text or "0" becomes "1"
  int SetAddress(const std::string& text);
  int SetPort(const std::string& text);
  int SetPlatformType(const std::string& text);
  int IsInstalled() const { return installed_; }

  // The archive that an installation for a platform type offers ("" for other types).
  static std::string ArchiveFor(const std::string& platformType);

  // Set by the opener before DoModal.
  std::string user, password, homeDirectory;

 protected:
  void DoDataExchange(vzk::ui::DataExchange& dx) override;
  bool OnInitDialog() override;

 private:
  void OnInstall();

  int installed_ = 0;
  HTSESS session_ = nullptr;
  int32_t sessionWord_ = 0;
  int32_t timeout_ = 5000;
  std::string qorName_, domain_, serial_, address_, port_, platformType_;
  std::string label_ = kTarnHomeDirectoryLabel;
};
