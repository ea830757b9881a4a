#pragma once
// A table dialog driven by a dialog procedure: its initialisation, its buttons, the notices
// of its list boxes (selection, double click, focus) and the commands sent or posted to it
// (message.h) reach the procedure as the messages of vzkclisc.h.
#include <cstdint>

#include "vzk/ui/dialog.h"

namespace clisc {

using DialogProc = intptr_t (*)(QWidget* dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);

inline uintptr_t CommandWParam(uint32_t id, uint32_t code) { return (code << 16) | (id & 0xFFFFu); }

class ProcDialog : public vzk::ui::Dialog {
 public:
  ProcDialog(const vzk::ui::DialogDef& def, QWidget* parent, DialogProc proc, intptr_t initParam);
  ~ProcDialog() override;

 protected:
  bool OnInitDialog() override;
  bool OnCommandId(uint32_t id) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  intptr_t Command(uint32_t id, uint32_t code, intptr_t lParam = 0);

  DialogProc proc_;
  intptr_t initParam_;
};

}  // namespace clisc
