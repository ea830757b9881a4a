// "ClientScriptsDlg": the scripts folder, its scripts with their descriptions or the reason
// they cannot run, the context variables, and the buttons that choose a folder, refresh and
// run a script.
#include <unistd.h>

#include <QListWidget>
#include <climits>

#include "dialogs.h"
#include "proc_dialog.h"
#include "session.h"
#include "tab_stop_delegate.h"
#include "tsl/paths.h"
#include "vzk/ui/common_dialogs.h"
#include "vzk/ui/message.h"
#include "vzk/ui/notifier.h"
#include "vzkclisc/vzkclisc.h"

namespace clisc {
namespace {

using vzk::ui::ControlKind;

QListWidget* ScriptList(vzk::ui::Dialog& d) { return d.ItemAs<QListWidget>(kIdScripts); }

TabStopDelegate* Lines(vzk::ui::Dialog& d) {
  QListWidget* list = ScriptList(d);
  return list != nullptr ? dynamic_cast<TabStopDelegate*>(list->itemDelegate()) : nullptr;
}

std::string CurrentFolder() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string();
}

std::string InFolder(const std::string& folder, const std::string& name) {
  return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

void UpdateExecute(vzk::ui::Dialog& d) { d.EnableItem(kIdExecute, SelectedScript(d) >= 0); }

// One entry per "*.sc" file that could be opened, and one line per entry.
void FillScriptList(vzk::ui::Dialog& d) {
  Session& s = TheSession();
  if (s.folder.empty()) s.folder = CurrentFolder().substr(0, kFolderMax);
  s.entries.clear();
  TSL_DIRSTRUCT* files = nullptr;
  if (TSL_EnumDirectoryFiles(s.folder.c_str(), "*.sc", TSL_DIR_FILES_ONLY, &files) == 0 && files != nullptr) {
    for (const TSL_DIRENTRY& f : files->entries) {
      ScriptEntry entry;
      const std::string path = InFolder(s.folder, f.name);
      const ReadOutcome r = ParseScriptFile(path, f.name, entry, nullptr);
      if (r == ReadOutcome::kNotOpened) continue;
      if (r == ReadOutcome::kNoParse) vzk::ui::MessageBox(&d, "No parse structure returned!", path);
      s.entries.push_back(std::move(entry));
    }
    TSL_FreeDirStruct(files);
  }
  QListWidget* list = ScriptList(d);
  TabStopDelegate* lines = Lines(d);
  list->clear();
  if (s.entries.empty()) {
    s.widest = 0;
    lines->SetExtent(0);
    list->addItem(QStringLiteral("No Files Found"));
  } else {
    QStringList texts;
    for (const ScriptEntry& e : s.entries) {
      texts << QString::fromStdString(ScriptName(e.fileName) + "\t" + e.display);
      s.widest = std::max(s.widest, lines->Width(texts.back(), list->font()));
    }
    lines->SetExtent(s.widest);
    list->addItems(texts);
  }
  // No line is current: the first click on any line selects it, and notifies.
  list->setCurrentIndex(QModelIndex());
}

void Init(vzk::ui::Dialog& d) {
  Session& s = TheSession();
  d.EnableItem(kIdExecute, false);
  QListWidget* list = ScriptList(d);
  list->setItemDelegate(new TabStopDelegate(d.MapDialogRect(0, 0, 80, 0).width(), list));
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  if (s.folder.empty()) s.folder = CurrentFolder().substr(0, kFolderMax);
  d.SetItemText(kIdFolder, s.folder);
  FillScriptList(d);
  if (!s.context.empty()) {
    auto* context = d.ItemAs<QListWidget>(kIdContext);
    size_t start = 0;
    for (;;) {
      const size_t semi = s.context.find(';', start);
      const std::string piece = s.context.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
      if (piece.empty()) break;
      context->addItem(QString::fromStdString(piece));
      if (semi == std::string::npos) break;
      start = semi + 1;
    }
  }
  d.FocusItem(kIdScripts);
}

void Browse(vzk::ui::Dialog& d) {
  Session& s = TheSession();
  vzk::ui::FolderDialogRequest r;
  r.title = "Choose the folder containing your scripts:";
  r.initialFolder = s.folder;
  const std::optional<std::string> chosen = vzk::ui::GetCommonDialogs().ChooseFolder(d.parentWidget(), r);
  if (!chosen) return;
  s.folder = chosen->substr(0, kFolderMax);
  d.SetItemText(kIdFolder, s.folder);
  FillScriptList(d);
  UpdateExecute(d);
}

// Rebuilds the list; line - 1 is selected again when line is above 0.
void Refresh(vzk::ui::Dialog& d, intptr_t line) {
  FillScriptList(d);
  QListWidget* list = ScriptList(d);
  if (line > 0 && line <= list->count()) list->setCurrentRow(static_cast<int>(line - 1));
  UpdateExecute(d);
}

void RunAndRefresh(vzk::ui::Dialog& d) {
  const int line = SelectedScript(d);
  if (RunSelectedScript(d) == -1)
    vzk::ui::SendMessage(&d, vzk::ui::kWmCommand, static_cast<intptr_t>(CommandWParam(kIdRefresh, VZKCLISC_BN_CLICKED)),
                         line + 1);
}

}  // namespace

vzk::ui::DialogDef ScriptsDialogTemplate() {
  vzk::ui::DialogDef d;
  d.id = VZKCLISC_SCRIPTS_DIALOG;
  d.caption = "Client Scripts Dialog";
  d.cx = 300;
  d.cy = 196;
  d.controls = {
      {-1, ControlKind::kStatic, "Current Directory:", 7, 7, 120, 8},
      {kIdFolder, ControlKind::kEdit, "", 7, 17, 264, 12, vzk::ui::kStyleReadOnly | vzk::ui::kStyleAutoHScroll},
      {kIdBrowse, ControlKind::kPushButton, "...", 275, 16, 18, 14},
      {-1, ControlKind::kStatic, "Scripts (*.sc):", 7, 35, 120, 8},
      {kIdScripts, ControlKind::kListBox, "", 7, 45, 286, 82, vzk::ui::kStyleVScroll},
      {-1, ControlKind::kStatic, "Current Context Variables:", 7, 133, 150, 8},
      {kIdContext, ControlKind::kListBox, "", 7, 143, 220, 46, vzk::ui::kStyleVScroll},
      {kIdExecute, ControlKind::kDefPushButton, "&Execute", 236, 143, 57, 14},
      {kIdRefresh, ControlKind::kPushButton, "&Refresh", 236, 159, 57, 14},
      {kIdExit, ControlKind::kPushButton, "E&xit", 236, 175, 57, 14},
  };
  return d;
}

int SelectedScript(vzk::ui::Dialog& d) {
  // The current line is the selected one: no line is current until the user picks one (a
  // click makes its line current first, then selects it, and notifies in between).
  QListWidget* list = ScriptList(d);
  return list != nullptr && list->currentItem() != nullptr ? list->currentRow() : -1;
}

}  // namespace clisc

extern "C" intptr_t ClientScriptsDialogProc(QWidget* dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  auto* d = dynamic_cast<vzk::ui::Dialog*>(dialog);
  if (d == nullptr) return 0;
  if (message == VZKCLISC_WM_INITDIALOG) {
    clisc::Init(*d);
    return 1;
  }
  if (message != VZKCLISC_WM_COMMAND) return 0;
  const auto id = static_cast<int>(wParam & 0xFFFFu);
  const auto code = static_cast<uint32_t>(wParam >> 16);
  switch (id) {
    case clisc::kIdScripts:
      if (code == VZKCLISC_LBN_DBLCLK) clisc::RunAndRefresh(*d);
      else if (code == VZKCLISC_LBN_SELCHANGE || code == VZKCLISC_LBN_SETFOCUS || code == VZKCLISC_LBN_KILLFOCUS)
        clisc::UpdateExecute(*d);
      return 1;
    case clisc::kIdBrowse: clisc::Browse(*d); return 1;
    case clisc::kIdRefresh: clisc::Refresh(*d, lParam); return 1;
    case clisc::kIdExecute: clisc::RunAndRefresh(*d); return 1;
    case clisc::kIdExit:
      clisc::TheSession().entries.clear();
      d->EndDialog(clisc::kIdExit);
      return 1;
    default: return 0;
  }
}
