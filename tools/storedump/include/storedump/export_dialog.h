#pragma once
// The exporter's dialog: the parameters of an export typed by hand, checked on OK in the
// order of the fields; a failed check shows its text in an "Error" box and the dialog
// stays open.
#include <string>

#include "storedump/storedump.h"
#include "vzk/ui/dialog.h"

namespace storedump {

// The dialog's template, and its control ids.
inline constexpr int kExportDialogId = 101;
inline constexpr int kIdServer = 1001, kIdEntity = 1003, kIdStore = 1005, kIdStartDate = 1007, kIdStartTime = 1008,
                     kIdEndDate = 1010, kIdEndTime = 1011, kIdConfig = 1013, kIdLog = 1015, kIdOutput = 1017,
                     kIdSeparator = 1019;

vzk::ui::DialogDef ExportDialogTemplate();

class ExportDialog : public vzk::ui::Dialog {
 public:
  explicit ExportDialog(QWidget* parent = nullptr);
  // The parameters the dialog closed with (OK).
  const Parameters& Chosen() const { return chosen_; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  Parameters chosen_;
};

// Whether Qt has a display to show windows on (creating the application without one
// would abort the program).
bool DisplayAvailable();

// Runs the dialog modally (an application object must exist): 0 with *p filled after OK;
// -1 after Cancel, or when the dialog could not be made (after its box). storePath, when
// not empty, is the store the export opens.
int RunDialog(Parameters* p, const std::string& storePath);

}  // namespace storedump
