#include "vzk/ui/common_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <cmath>
#include <vector>

#include "vzk/ui/app_icon.h"
#include "vzk/ui/fonts.h"

namespace vzk::ui {

namespace {

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == sep) {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

class DesktopDialogs : public CommonDialogs {
 public:
  std::optional<std::string> FileName(QWidget* owner, const FileDialogRequest& r) override {
    UseApplicationIcon();
    QFileDialog dlg(owner, QString::fromUtf8(r.title), QString::fromUtf8(r.initialFolder),
                    QString::fromStdString(QtFileFilter(r.filter)));
    dlg.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(r.save ? QFileDialog::AnyFile : (r.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile));
    if (!r.defaultExtension.empty()) dlg.setDefaultSuffix(QString::fromUtf8(r.defaultExtension));
    if (!r.initialName.empty()) dlg.selectFile(QString::fromUtf8(r.initialName));
    if (!r.overwritePrompt) dlg.setOption(QFileDialog::DontConfirmOverwrite);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    return dlg.selectedFiles().first().toStdString();
  }

  DialogOutcome ChooseFont(QWidget* owner, const FontChoice* initial, FontChoice* choice) override {
    UseApplicationIcon();
    QFontDialog dlg(owner);
    if (initial != nullptr) {
      QFont f = MakeFont(initial->faceName, initial->pointSizeTenths > 0 ? initial->pointSizeTenths / 10.0 : 8.0,
                         initial->weight, initial->italic, initial->underline, initial->strikeOut);
      dlg.setCurrentFont(f);
    }
    if (dlg.exec() != QDialog::Accepted) return DialogOutcome::kCancel;
    const QFont f = dlg.selectedFont();
    choice->faceName = f.family().toStdString();
    choice->pointSizeTenths = static_cast<int32_t>(std::lround(f.pointSizeF() * 10));
    choice->height = FontHeightFromTenths(choice->pointSizeTenths);
    choice->weight = FontWeightFromQt(f.weight());
    choice->italic = f.italic();
    choice->underline = f.underline();
    choice->strikeOut = f.strikeOut();
    return DialogOutcome::kOk;
  }

  DialogOutcome PrintSetup(QWidget* owner, QPrinter* printer) override {
    UseApplicationIcon();
    if (printer == nullptr) return DialogOutcome::kFailed;
    QPageSetupDialog dlg(printer, owner);
    return dlg.exec() == QDialog::Accepted ? DialogOutcome::kOk : DialogOutcome::kCancel;
  }

  DialogOutcome Print(QWidget* owner, QPrinter* printer) override {
    UseApplicationIcon();
    if (printer == nullptr) return DialogOutcome::kFailed;
    QPrintDialog dlg(printer, owner);
    return dlg.exec() == QDialog::Accepted ? DialogOutcome::kOk : DialogOutcome::kCancel;
  }

  DialogOutcome PrintPreview(QWidget* owner, QPrinter* printer, const PaintPages& paint) override {
    UseApplicationIcon();
    if (printer == nullptr || !paint) return DialogOutcome::kFailed;
    QPrintPreviewDialog dlg(printer, owner);
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&paint](QPrinter* p) { paint(p); });
    return dlg.exec() == QDialog::Accepted ? DialogOutcome::kOk : DialogOutcome::kCancel;
  }

  std::optional<std::string> ChooseFolder(QWidget* owner, const FolderDialogRequest& r) override {
    UseApplicationIcon();
    // Qt's own dialog: its location line shows the path of each folder the user moves to.
    QFileDialog dlg(owner, QString::fromUtf8(r.title), QString::fromUtf8(r.initialFolder));
    dlg.setFileMode(r.showFiles ? QFileDialog::AnyFile : QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly, !r.showFiles);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    return dlg.selectedFiles().first().toStdString();
  }

  uint32_t PopupMenu(QWidget* owner, const PopupMenuRequest& r) override {
    QMenu menu(owner);
    Fill(&menu, r.items);
    QAction* chosen = menu.exec(r.globalPos);
    return chosen != nullptr ? static_cast<uint32_t>(chosen->data().toULongLong()) : 0;
  }

 private:
  static void Fill(QMenu* menu, const std::vector<PopupMenuItem>& items) {
    for (const PopupMenuItem& i : items) {
      if (i.separator) {
        menu->addSeparator();
      } else if (i.id == 0) {
        QMenu* sub = menu->addMenu(QString::fromUtf8(i.text));
        sub->setEnabled(i.enabled);
        Fill(sub, i.items);
      } else {
        QAction* a = menu->addAction(QString::fromUtf8(i.text));
        a->setData(static_cast<qulonglong>(i.id));
        a->setEnabled(i.enabled);
        a->setCheckable(i.checked);
        a->setChecked(i.checked);
      }
    }
  }
};

CommonDialogs* g_dialogs = nullptr;

}  // namespace

std::optional<std::string> CommonDialogs::ChooseFolder(QWidget*, const FolderDialogRequest&) { return std::nullopt; }

void SetCommonDialogs(CommonDialogs* dialogs) { g_dialogs = dialogs; }

CommonDialogs& GetCommonDialogs() {
  static DesktopDialogs desktop;
  return g_dialogs != nullptr ? *g_dialogs : desktop;
}

std::string QtFileFilter(const std::string& frameworkFilter) {
  std::vector<std::string> parts = Split(frameworkFilter, '|');
  std::string out;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty()) break;  // the closing "||"
    std::string text = parts[i];
    std::string patterns = parts[i + 1];
    for (char& c : patterns)
      if (c == ';') c = ' ';
    if (!out.empty()) out += ";;";
    // Qt takes the patterns from the parentheses of the text.
    if (text.find('(') == std::string::npos)
      out += text + " (" + patterns + ")";
    else
      out += text.substr(0, text.find('(')) + "(" + patterns + ")";
  }
  return out;
}

int32_t FontHeightFromTenths(int32_t tenths) {
  return -static_cast<int32_t>(std::lround(tenths * 96.0 / 720.0));
}

}  // namespace vzk::ui
