// Prints the wizard state that a command line gives (its arguments are that command line),
// with every message box it would show; for tests that run it in a namespace of their own.
#include <cstdio>

#include <cstring>
#include <vector>

#include "dbfinder/wizard_data.h"
#include "qelif.h"
#include "vzk/ui/notifier.h"

namespace {

class PrintingNotifier : public vzk::ui::Notifier {
 public:
  int MessageBox(QWidget*, const std::string& text, const std::string& caption, uint32_t flags) override {
    std::printf("box=%s|%s|%u\n", caption.c_str(), text.c_str(), flags);
    return vzk::ui::kIdOk;
  }
  void Beep(uint32_t) override {}
  bool Help(QWidget*, const vzk::ui::HelpRequest&) override { return false; }
};

}  // namespace

int main(int argc, char** argv) {
  PrintingNotifier notifier;
  vzk::ui::SetNotifier(&notifier);
  dbfinder::CWizardData d;
  dbfinder::InitWizardData(d, dbfinder::JoinArguments(argc, argv));
  std::printf("qorName=%s\nqorAddress=%s\nentity=%s\ntype=%d\naction=%d\nnoAddress=%d\n",
              dbfinder::Field(d.qorName).c_str(), dbfinder::Field(d.qorAddress).c_str(),
              dbfinder::Field(d.entityName).c_str(), d.type, d.action, d.noAddress);
  // What the QORs asked at the address answered, for a failure's report.
  if (d.qorAddress[0] != '\0') {
    std::vector<char> buffer(16384, '\0');
    char errorText[400] = {};
    const int32_t n = TQEL_EnumActiveQor(buffer.data(), 16384, dbfinder::Field(d.qorAddress).c_str(), errorText);
    std::printf("answers=%d %s\n", n, errorText);
    for (const char* p = buffer.data(); n > 0 && *p != '\0'; p += std::strlen(p) + 1) std::printf("answer=%s\n", p);
  }
  vzk::ui::SetNotifier(nullptr);
  return 0;
}
