#pragma once
// A notifier and common-dialog provider for tests: every message box, beep, tone, help
// request, dialog, context menu and print preview is recorded, and the answers come from
// queues the test fills (a message box with no queued answer gets its default button, a menu
// none is chosen from). Installed for the life of the object. A dialog driver
// (dialog_driver.h) answers the message boxes as steps of its script instead.
#include <QPageLayout>
#include <QPrinter>
#include <QTemporaryDir>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "vzk/ui/common_dialogs.h"
#include "vzk/ui/notifier.h"

namespace testkit {

struct RecordedBox {
  std::string text;
  std::string caption;
  uint32_t flags = 0;
  int answer = 0;
  uint32_t buttons() const { return flags & vzk::ui::kMbButtonsMask; }
  uint32_t icon() const { return flags & vzk::ui::kMbIconMask; }
};

// What answers message boxes in place of the recorder's queue (the dialog driver).
class BoxScript {
 public:
  virtual ~BoxScript() = default;
  virtual int AnswerBox(const RecordedBox& box) = 0;
};

// A print preview as the recorder painted it: the page layout of the PDF printer that the
// paint function drew on (the caller's), and the PDF, kept while the recorder lives.
struct RecordedPreview {
  QPageLayout layout;
  int resolution = 0;
  std::string pdfPath;
};

class UiRecorder : public vzk::ui::Notifier, public vzk::ui::CommonDialogs {
 public:
  UiRecorder() {
    vzk::ui::SetNotifier(this);
    vzk::ui::SetCommonDialogs(this);
  }
  ~UiRecorder() override {
    vzk::ui::SetNotifier(nullptr);
    vzk::ui::SetCommonDialogs(nullptr);
  }
  UiRecorder(const UiRecorder&) = delete;
  UiRecorder& operator=(const UiRecorder&) = delete;

  int MessageBox(QWidget*, const std::string& text, const std::string& caption, uint32_t flags) override {
    int answer = vzk::ui::DefaultAnswer(flags);
    if (script != nullptr) {
      answer = script->AnswerBox({text, caption, flags, answer});
    } else if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
    boxes.push_back({text, caption, flags, answer});
    return answer;
  }
  void Beep(uint32_t sound) override { beeps.push_back(sound); }
  void Tone(uint32_t hz, uint32_t ms) override { tones.emplace_back(hz, ms); }
  bool Help(QWidget*, const vzk::ui::HelpRequest& r) override {
    help.push_back(r);
    return true;
  }

  std::optional<std::string> FileName(QWidget*, const vzk::ui::FileDialogRequest& r) override {
    fileRequests.push_back(r);
    if (fileAnswers.empty()) return std::nullopt;
    auto a = fileAnswers.front();
    fileAnswers.pop_front();
    return a;
  }
  vzk::ui::DialogOutcome ChooseFont(QWidget*, const vzk::ui::FontChoice* initial,
                                    vzk::ui::FontChoice* choice) override {
    fontInitial.push_back(initial != nullptr ? std::optional<vzk::ui::FontChoice>(*initial) : std::nullopt);
    if (!fontAnswer) return vzk::ui::DialogOutcome::kCancel;
    *choice = *fontAnswer;
    return vzk::ui::DialogOutcome::kOk;
  }
  vzk::ui::DialogOutcome PrintSetup(QWidget*, QPrinter* printer) override {
    ++printSetups;
    lastPrinter = printer;
    return printOutcome;
  }
  vzk::ui::DialogOutcome Print(QWidget*, QPrinter* printer) override {
    ++prints;
    lastPrinter = printer;
    return printOutcome;
  }
  // Paints once on a PDF printer that takes the caller's page layout and resolution.
  vzk::ui::DialogOutcome PrintPreview(QWidget*, QPrinter* printer, const vzk::ui::PaintPages& paint) override {
    if (printer == nullptr || !paint) return vzk::ui::DialogOutcome::kFailed;
    RecordedPreview r;
    if (!pdfDir_) pdfDir_.emplace();
    r.pdfPath = pdfDir_->filePath(QStringLiteral("preview%1.pdf").arg(previews.size())).toStdString();
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(QString::fromStdString(r.pdfPath));
    pdf.setResolution(printer->resolution());
    pdf.setPageLayout(printer->pageLayout());
    paint(&pdf);
    r.layout = pdf.pageLayout();
    r.resolution = pdf.resolution();
    previews.push_back(r);
    return previewOutcome;
  }
  uint32_t PopupMenu(QWidget*, const vzk::ui::PopupMenuRequest& request) override {
    menus.push_back(request);
    if (menuAnswers.empty()) return 0;
    const uint32_t id = menuAnswers.front();
    menuAnswers.pop_front();
    return id;
  }

  std::optional<std::string> ChooseFolder(QWidget*, const vzk::ui::FolderDialogRequest& r) override {
    folderRequests.push_back(r);
    if (folderAnswers.empty()) return std::nullopt;
    auto a = folderAnswers.front();
    folderAnswers.pop_front();
    return a;
  }

  // What was shown.
  std::vector<RecordedBox> boxes;
  std::vector<uint32_t> beeps;
  std::vector<std::pair<uint32_t, uint32_t>> tones;  // hz, ms
  std::vector<vzk::ui::HelpRequest> help;
  std::vector<vzk::ui::FileDialogRequest> fileRequests;
  std::vector<std::optional<vzk::ui::FontChoice>> fontInitial;
  int printSetups = 0;
  int prints = 0;
  QPrinter* lastPrinter = nullptr;  // the printer the last print or print set-up dialog was given
  std::vector<RecordedPreview> previews;
  std::vector<vzk::ui::PopupMenuRequest> menus;
  std::vector<vzk::ui::FolderDialogRequest> folderRequests;

  // What to answer.
  std::deque<int> answers;
  std::deque<std::optional<std::string>> fileAnswers;
  std::optional<vzk::ui::FontChoice> fontAnswer;
  vzk::ui::DialogOutcome printOutcome = vzk::ui::DialogOutcome::kCancel;
  vzk::ui::DialogOutcome previewOutcome = vzk::ui::DialogOutcome::kCancel;
  std::deque<uint32_t> menuAnswers;  // 0: dismissed
  std::deque<std::optional<std::string>> folderAnswers;  // nothing: cancelled
  BoxScript* script = nullptr;

 private:
  std::optional<QTemporaryDir> pdfDir_;
};

}  // namespace testkit
