// Running the selected script: parsed again, its prompts asked, its command started in a
// terminal window through vzkhold, from an argument vector.
#include <cstdio>
#include <cstring>

#include "command_start.h"
#include "dialogs.h"
#include "script_args.h"
#include "session.h"
#include "vzk/ui/notifier.h"

namespace clisc {
namespace {

constexpr const char* kCaption = "Client Scripts";

template <class... Args>
std::string Format(const char* format, Args... args) {
  const int n = std::snprintf(nullptr, 0, format, args...);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  std::snprintf(out.data(), out.size() + 1, format, args...);
  return out;
}

}  // namespace

int RunSelectedScript(vzk::ui::Dialog& d) {
  const int line = SelectedScript(d);
  if (line < 0) return 0;
  Session& s = TheSession();
  if (s.entries.empty() || static_cast<size_t>(line) >= s.entries.size()) {
    vzk::ui::MessageBox(&d, "Client Scripts not available!", kCaption);
    return -1;
  }
  ScriptEntry& e = s.entries[static_cast<size_t>(line)];
  if (!e.valid) {
    vzk::ui::MessageBox(&d, "Invalid Script selected!", "");
    return -1;
  }
  // The file may have changed since the list was made.
  int error = 0;
  const ReadOutcome r = ParseScriptFile(e.path, e.fileName, e, &error);
  if (r == ReadOutcome::kNotOpened) {
    e.valid = false;
    e.display = std::strerror(error);
  } else if (r == ReadOutcome::kNoParse) {
    vzk::ui::MessageBox(&d, "No parse structure returned!", e.path);
  }
  if (e.valid) {
    StartScriptCommand(d, e);
    return 0;
  }
  vzk::ui::MessageBox(&d, "Invalid script: " + e.display, kCaption);
  return -1;
}

int StartScriptCommand(vzk::ui::Dialog& d, const ScriptEntry& e) {
  const std::vector<ArgPiece> pieces = SplitArguments(e.arguments, TheSession().parms.get());
  // A value cut to fit could leave another argument vector: too long is refused whole.
  if (ArgumentsText(pieces, nullptr).size() > kArgsWithContextMax) {
    vzk::ui::MessageBox(&d, "Invalid script: Arguments longer than 255 characters with the context values!", kCaption);
    return -1;
  }
  std::vector<std::string> answers;
  for (const ArgPiece* p : Prompts(pieces)) {
    std::string answer;
    if (!AskScriptArgument(&d, (p->hidden ? "!" : "") + p->text, &answer)) return -1;
    answers.push_back(std::move(answer));
  }
  if (ArgumentsText(pieces, &answers).size() > kArgsResolvedMax) {
    vzk::ui::MessageBox(&d, "Invalid script: Arguments longer than 1023 characters!", kCaption);
    return -1;
  }
  // What the messages show: hidden answers as "*".
  const std::string shown = ShownCommandLine(e.closeWindow, e.command, ArgumentsText(pieces, &answers, true));

  std::string folder = e.workingDir;
  if (!folder.empty()) {
    if (const int err = CheckFolder(folder); err != 0) {
      vzk::ui::MessageBox(&d, Format("Error (%ld): Could not set Directory to %s", static_cast<long>(err), folder.c_str()),
                          kCaption);
      folder.clear();  // the command still runs, in the current folder
    }
  }
  const std::string hold = HoldProgram();
  int err = FindProgram(e.command, folder);
  if (err == 0) err = FindProgram(hold, "");
  if (err == 0)
    err = StartDetached(TerminalVector(TerminalProgram(), ScriptName(e.fileName), hold, e.closeWindow, e.command,
                                       ArgumentWords(pieces, answers)),
                        folder);
  if (err != 0) {
    vzk::ui::MessageBox(&d, Format("Command '%s' did not create (%ld)!", shown.c_str(), static_cast<long>(err)), "");
    return -1;
  }
  return 0;
}

}  // namespace clisc
