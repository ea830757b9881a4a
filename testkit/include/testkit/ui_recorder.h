#pragma once
// A notifier and common-dialog provider for tests: every message box, beep, help request and
// dialog is recorded, and the answers come from queues the test fills (a message box with no
// queued answer gets its default button). Installed for the life of the object.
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
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
    boxes.push_back({text, caption, flags, answer});
    return answer;
  }
  void Beep(uint32_t sound) override { beeps.push_back(sound); }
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
  vzk::ui::DialogOutcome PrintSetup(QWidget*, QPrinter*) override {
    ++printSetups;
    return printOutcome;
  }
  vzk::ui::DialogOutcome Print(QWidget*, QPrinter*) override {
    ++prints;
    return printOutcome;
  }

  // What was shown.
  std::vector<RecordedBox> boxes;
  std::vector<uint32_t> beeps;
  std::vector<vzk::ui::HelpRequest> help;
  std::vector<vzk::ui::FileDialogRequest> fileRequests;
  std::vector<std::optional<vzk::ui::FontChoice>> fontInitial;
  int printSetups = 0;
  int prints = 0;

  // What to answer.
  std::deque<int> answers;
  std::deque<std::optional<std::string>> fileAnswers;
  std::optional<vzk::ui::FontChoice> fontAnswer;
  vzk::ui::DialogOutcome printOutcome = vzk::ui::DialogOutcome::kCancel;
};

}  // namespace testkit
