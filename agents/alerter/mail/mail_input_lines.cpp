// Lines of the mail sender's input that a filled-in value would turn into header lines or
// into the end of the message.
#include "alerter/mail_input_lines.h"

#include <cstring>

namespace {

// As the mail sender reads a line: without its trailing blanks and line end.
std::string Trimmed(const std::string& line) {
  size_t end = line.size();
  while (end > 0 && line[end - 1] != '\0' && std::strchr(" \t\r\n\v\f", line[end - 1]) != nullptr) --end;
  return line.substr(0, end);
}

bool ReadAsControl(const std::string& line) {
  const std::string t = Trimmed(line);
  if (t == ".") return true;
  for (const char* header : {"Subject: ", "To: ", "Cc: ", "Bcc: ", "From: ", "X-ActionID: "})
    if (t.rfind(header, 0) == 0) return true;
  return false;
}

}  // namespace

void TALERTER_KeepMailLinesBody(std::string* text, std::vector<bool>* inserted) {
  if (text == nullptr || inserted == nullptr) return;
  inserted->resize(text->size(), false);
  size_t start = 0;
  while (start <= text->size()) {
    size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    const bool byValue = start < text->size() && (*inserted)[start];
    if (byValue && ReadAsControl(text->substr(start, end - start))) {
      text->insert(start, 1, ' ');
      inserted->insert(inserted->begin() + static_cast<long>(start), true);
      ++end;
    }
    start = end + 1;
  }
}
