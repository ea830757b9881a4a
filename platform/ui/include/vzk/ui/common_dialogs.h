#pragma once
// The file, folder, font, print and print preview dialogs and context menus go through one
// replaceable provider, so that tests answer them. The desktop provider shows Qt's dialogs
// and menus.
#include <QPoint>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;
class QPrinter;

namespace vzk::ui {

struct FileDialogRequest {
  bool save = false;
  std::string title;
  // Filter in the framework's form: "Workspace Files (*.qxw)|*.qxw||" (text|patterns pairs).
  std::string filter;
  std::string defaultExtension;  // without the point; added to a typed name that has none
  std::string initialName;
  bool mustExist = false;         // open: the file must exist
  bool overwritePrompt = false;   // save: ask before replacing a file
  std::string initialFolder;      // empty: the dialog's own choice
};

// A font as the font dialog hands it over: height in logical units (negative: the
// character height, as the platform's font records hold it), size in tenths of a point.
struct FontChoice {
  std::string faceName;
  int32_t height = 0;
  int32_t weight = 400;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  int32_t pointSizeTenths = 0;
};

// A folder browser: file-system folders (unless showFiles), starting on initialFolder
// (empty: the current folder).
struct FolderDialogRequest {
  std::string title;
  std::string initialFolder;
  bool showFiles = false;  // files are listed too, and one may be chosen
};

enum class DialogOutcome { kOk, kCancel, kFailed };

// A context menu as it is shown: each item's state after the update handlers ran.
struct PopupMenuItem {
  uint32_t id = 0;  // 0 for a separator or a submenu
  std::string text;
  bool separator = false;
  bool enabled = true;
  bool checked = false;
  std::vector<PopupMenuItem> items;  // a submenu's items
};

struct PopupMenuRequest {
  std::vector<PopupMenuItem> items;
  QPoint globalPos;
};

// Paints the pages of a document on the printer it is given (the preview's or the real one).
using PaintPages = std::function<void(QPrinter* printer)>;

class CommonDialogs {
 public:
  virtual ~CommonDialogs() = default;
  // The chosen path, or nothing when cancelled.
  virtual std::optional<std::string> FileName(QWidget* owner, const FileDialogRequest& request) = 0;
  // initial may be null (no initial font); on kOk *choice holds the font.
  virtual DialogOutcome ChooseFont(QWidget* owner, const FontChoice* initial, FontChoice* choice) = 0;
  // Printer set-up and the print dialog work on the printer the caller keeps.
  virtual DialogOutcome PrintSetup(QWidget* owner, QPrinter* printer) = 0;
  virtual DialogOutcome Print(QWidget* owner, QPrinter* printer) = 0;
  // A preview of the pages that paint draws on printer's pages; kOk when the user printed
  // from it.
  virtual DialogOutcome PrintPreview(QWidget* owner, QPrinter* printer, const PaintPages& paint) = 0;
  // Shows a context menu at its point until an item is chosen or the menu is dismissed: the
  // command id chosen, 0 when none was.
  virtual uint32_t PopupMenu(QWidget* owner, const PopupMenuRequest& request) = 0;
  // The chosen folder, or nothing when cancelled (a provider without a browser: nothing).
  virtual std::optional<std::string> ChooseFolder(QWidget* owner, const FolderDialogRequest& request);
};

// Installs a provider (not owned); nullptr restores the desktop one.
void SetCommonDialogs(CommonDialogs* dialogs);
CommonDialogs& GetCommonDialogs();

// "Text (*.a)|*.a|Other (*.b;*.c)|*.b;*.c||" as Qt's filter list "Text (*.a);;Other (*.b *.c)".
std::string QtFileFilter(const std::string& frameworkFilter);

// Logical height of a font of that many tenths of a point on the screen (96 pixels an inch).
int32_t FontHeightFromTenths(int32_t tenths);

}  // namespace vzk::ui
