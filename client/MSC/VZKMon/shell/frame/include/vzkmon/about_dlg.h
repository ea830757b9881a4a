#pragma once
// The About dialog: the product line, two further product texts and a list of the versions
// of the console, its configuration and each module listed in it (one line per part, the list
// with a tab stop every 140 dialog units). A version list that cannot be built leaves the
// list empty.
#include <string>
#include <vector>

#include "vzk/ui/dialog.h"

inline constexpr int kAboutDialogId = 100;

class CTarnAboutDlg : public vzk::ui::Dialog {
 public:
  static constexpr int kIdcProduct = 1019;
  static constexpr int kIdcProductText = 1020;
  static constexpr int kIdcCopyright = 1027;
  static constexpr int kIdcVersions = 1045;
  // The list box's tab stop, in dialog units.
  static constexpr int kTabStopUnits = 140;

  explicit CTarnAboutDlg(QWidget* parent = nullptr);

  // The console's configuration database whose versions are listed.
  void SetConfigFile(const std::string& path) { configFile_ = path; }
  // The text of the product line (1019).
  void SetProductLine(const std::string& text) { product_ = text; }

  // The lines listed, in order (after initialisation).
  std::vector<std::string> Lines() const;
  // The list's tab stop in pixels (after initialisation).
  qreal TabStopPixels() const { return tabStop_; }

 protected:
  bool OnInitDialog() override;

 private:
  std::string configFile_;
  std::string product_;
  qreal tabStop_ = 0;
};
