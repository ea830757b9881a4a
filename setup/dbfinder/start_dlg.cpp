/*
 * Shows the start window and runs the wizard sheet pass after pass until one ends the run.
 * OnInitDialog creates the wizard data and must come before OnOK, which builds the sheet on it.
 * The sheet is built once and reused for later passes.
 */
#include "dbfinder/start_dlg.h"

#include <QPainter>
#include <QProgressBar>

#include "dbfinder/controls.h"
#include "dbfinder/header_band.h"
#include "dbfinder/messages.h"
#include "dbfinder/page_label.h"
#include "dbfinder/pictures.h"
#include "dbfinder/qor_data_file.h"
#include "dbfinder/transparent_bitmap.h"
#include "dbfinder/wizard_dlg.h"
#include "tsl/threads.h"
#include "vzk/ui/notifier.h"

namespace dbfinder {

namespace {

using vzk::ui::ControlKind;

vzk::ui::DialogDef Table() {
  // Runs while the base class argument is evaluated, so the controls are registered before the
  // dialog is constructed.
  RegisterControls();
  vzk::ui::DialogDef d;
  d.id = kIddStart;
  d.caption = "Zelko Varnosk Database Connection Setup";
  d.cx = 300;
  d.cy = 193;
  d.controls = {
      TransparentBitmap(kIdcStartBitmap, 16, 44, 60, 70),
      PageLabel(kIdcStartText, "This wizard will help you configure Zelko Varnosk to connect to your databases.", 96,
                56, 190, 30),
      {kIdcFinding, ControlKind::kStatic, "Finding Zelko Varnosk servers", 96, 104, 190, 8, vzk::ui::kStyleHidden},
      ProgressBar(kIdcProgress, 96, 116, 190, 10, vzk::ui::kStyleHidden),
      {vzk::ui::kIdOk, ControlKind::kDefPushButton, "Start", 168, 170, 56, 14},
      {vzk::ui::kIdCancel, ControlKind::kPushButton, "Exit", 232, 170, 56, 14},
  };
  return d;
}

}  // namespace

CStartDlg::CStartDlg(std::string commandLine, QWidget* parent)
    : Dialog(Table(), parent), qorDataFile(DefaultQorDataPath()), commandLine_(std::move(commandLine)) {
  // Remembers whether the start succeeded, so that the thread library is ended only if it was
  // started.
  threads_ = TSL_InitThreads() == 0;
  setWindowIcon(LoadIcon(kIconApp));
}

CStartDlg::~CStartDlg() {
  // The sheet was built on *data_, so it goes first. The connection is closed while the thread
  // library is still up.
  sheet_.reset();
  if (data_) CloseConnection(*data_);
  if (threads_) TSL_TermThreads();
}

bool CStartDlg::OnInitDialog() {
  if (auto* b = dynamic_cast<CTransparentBitmap*>(Item(kIdcStartBitmap))) {
    b->SetTransparentColor(kMagenta);
    b->SetBitmap(LoadPicture(kBitmapStart));
  }
  if (auto* l = dynamic_cast<CPageLabel*>(Item(kIdcStartText))) l->SetBold(true);
  if (auto* p = ItemAs<QProgressBar>(kIdcProgress)) p->setRange(0, 100);
  data_ = std::make_unique<CWizardData>();
  InitWizardData(*data_, commandLine_);
  return Dialog::OnInitDialog();
}

int CStartDlg::Progress() const {
  auto* p = ItemAs<QProgressBar>(kIdcProgress);
  return p != nullptr ? p->value() : 0;
}

void CStartDlg::SetProgress(int position) {
  if (auto* p = ItemAs<QProgressBar>(kIdcProgress)) p->setValue(position);
}

void CStartDlg::OnOK() {
  ShowItem(kIdcFinding, true);
  ShowItem(kIdcProgress, true);
  SetProgress(10);
  // Paints at once; an ordinary update would wait for the event loop while the sheet is being
  // built.
  repaint();
  if (!sheet_) {
    sheet_ = std::make_unique<CWizardDlg>(*data_, this);
    sheet_->broadcast.qorDataFile = qorDataFile;
  }
  for (;;) {
    const int r = sheet_->DoModal();
    Log("Pass ended with " + std::to_string(r));
    // An alter or a delete ends after one pass, as do Cancel and a result of 0. Otherwise, as
    // after an insert, the same sheet runs again.
    if (data_->action == kActionAlter || data_->action == kActionDelete || r == vzk::ui::kIdCancel || r == 0) break;
  }
  CloseConnection(*data_);
  if (threads_) TSL_TermThreads();
  // Cleared so that the destructor does not end the library a second time.
  threads_ = false;
  EndDialog(vzk::ui::kIdOk);
}

void CStartDlg::OnCancel() {
  // The connection is left to the destructor here.
  if (threads_) TSL_TermThreads();
  threads_ = false;
  EndDialog(vzk::ui::kIdCancel);
}

void CStartDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintStartBand(this, p);
}

}  // namespace dbfinder
