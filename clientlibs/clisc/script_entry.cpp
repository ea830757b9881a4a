#include "script_entry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "script_parser.h"

namespace clisc {
namespace {

std::string Cut(const std::string& s) { return s.substr(0, kEntryTextMax); }

// The first 2048 characters of the file as a text-mode read on the original platform gives
// them: CR LF as LF. Only regular files are read: a FIFO or device of that name is no script.
bool ReadText(const std::string& path, std::string* text, int* error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    *error = errno;
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    close(fd);
    return false;
  }
  // Each CR LF pair shrinks to one character: twice the text's bytes always suffice.
  constexpr size_t kRaw = 2 * (kScriptTextMax + 1);
  std::string raw(kRaw, '\0');
  size_t have = 0;
  while (have < kRaw) {
    const ssize_t n = read(fd, raw.data() + have, kRaw - have);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += static_cast<size_t>(n);
  }
  close(fd);
  raw.resize(have);
  text->clear();
  for (size_t i = 0; i < raw.size() && text->size() <= kScriptTextMax; ++i)
    if (raw[i] != '\r' || i + 1 >= raw.size() || raw[i + 1] != '\n') *text += raw[i];
  return true;
}

}  // namespace

ReadOutcome ParseScriptFile(const std::string& path, const std::string& fileName, ScriptEntry& entry, int* error) {
  std::string text;
  int err = 0;
  if (!ReadText(path, &text, &err)) {
    if (error != nullptr) *error = err;
    return ReadOutcome::kNotOpened;
  }
  // Built apart: path and fileName may be the entry's own.
  ScriptEntry made;
  made.path = path;
  made.fileName = fileName;
  const std::unique_ptr<ScriptParse> r = ParseScript(text);
  if (r == nullptr) {
    made.display = "No parse structure returned!";
    entry = std::move(made);
    return ReadOutcome::kNoParse;
  }
  if (!r->tag) {
    made.display = "Not an application script!";
  } else if (r->error) {
    made.display = Cut(r->errorText);
  } else if (r->command.empty()) {
    made.display = "No Command found in script!";
  } else if (r->command.size() > kEntryTextMax || r->arguments.size() > kEntryTextMax ||
             r->workingDir.size() > kEntryTextMax) {
    // Cut, any of them could name another program, argument or folder.
    made.display = r->command.size() > kEntryTextMax     ? "COMMAND is longer than 255 characters!"
                    : r->arguments.size() > kEntryTextMax ? "ARGS is longer than 255 characters!"
                                                          : "WORKINGDIR is longer than 255 characters!";
  } else {
    made.valid = true;
    made.closeWindow = r->closeWindow;
    made.display = Cut(r->description.empty() ? r->command : r->description);
    made.command = r->command;
    made.arguments = r->arguments;
    made.workingDir = r->workingDir;
  }
  entry = std::move(made);
  return ReadOutcome::kRead;
}

std::string ScriptName(const std::string& fileName) {
  const size_t dot = fileName.rfind('.');
  return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

}  // namespace clisc
