#pragma once
// The crash reporter's windows: "Unrecoverable Error !" (147) and the stack list (146) with
// Print, Export and To Clipboard.
#include <QPrinter>

#include "vzk/ui/dialog.h"
#include "vzkmon/crash_report.h"

class CTarnUnrecoverableErrorDlg : public vzk::ui::Dialog {
 public:
  explicit CTarnUnrecoverableErrorDlg(const CrashFrameList* frames, QWidget* parent = nullptr);

 protected:
  void OnCancel() override;  // "Display Info", Escape and the close box: the stack list

 private:
  const CrashFrameList* frames_;
};

class CTarnStackListDlg : public vzk::ui::Dialog {
 public:
  static constexpr int kList = 1048;
  static constexpr int kPrint = 3;
  static constexpr int kExport = 4;
  static constexpr int kToClipboard = 5;

  explicit CTarnStackListDlg(const CrashFrameList* frames, QWidget* parent = nullptr);
  // The printer that Print asks for and prints on.
  QPrinter& Printer() { return printer_; }

 protected:
  bool OnInitDialog() override;
  bool OnCommandId(uint32_t id) override;

 private:
  void Print();
  void Export();

  const CrashFrameList* frames_;
  QPrinter printer_{QPrinter::HighResolution};
};

// Prints the stack list's header, separator and record lines, pages as many as needed.
bool PrintStackList(QPrinter* printer, const CrashFrameList& frames);

// When the program was started as "<program> --crash-report <dump>": reads and removes the
// dump, resolves it, writes the report in the current folder, beeps and shows the dialogs;
// the exit code. -1 for any other command line.
int RunCrashReporter(int argc, char** argv);
