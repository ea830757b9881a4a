// The exporter's dialog ("Repository Export Utility").
#include "storedump/export_dialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <cstdlib>
#include <cstring>

#include "tsl/strings.h"
#include "vzk/ui/notifier.h"

namespace storedump {

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

// The defaults stand beside the installation's bin/ folder, this program's own.
constexpr const char* kDefaultConfig = "..\\cfg\\vzkscom.cfg";
constexpr const char* kDefaultLog = "..\\data\\storedump";

// TSL_TrimSpaces works on the copy's own buffer and its return is taken as the new length, so the
// resize drops what is left behind it. A negative return counts as 0 and gives an empty text.
std::string Trimmed(const std::string& text) {
  std::string t = text;
  t.resize(static_cast<size_t>(std::max(0L, TSL_TrimSpaces(t.data()))));
  return t;
}

}  // namespace

vzk::ui::DialogDef ExportDialogTemplate() {
  vzk::ui::DialogDef d;
  d.id = kExportDialogId;
  d.caption = "Repository Export Utility";
  d.cx = 262;
  d.cy = 206;
  // A label is 8 high and an edit 12, so the label starts 2 lower to sit centred on its row: for y
  // = 7 it covers 9 to 17 beside an edit covering 7 to 19.
  auto label = [&](int id, const char* text, int y, int cx = 68) {
    d.controls.emplace_back(id, ControlKind::kStatic, text, 7, y + 2, cx, 8);
  };
  auto edit = [&](int id, int x, int y, int cx) {
    d.controls.emplace_back(id, ControlKind::kEdit, "", x, y, cx, 12, vzk::ui::kStyleAutoHScroll);
  };
  label(1000, "Server:", 7);
  edit(kIdServer, 80, 7, 175);
  label(1002, "Entity:", 23);
  edit(kIdEntity, 80, 23, 175);
  label(1004, "Store:", 39);
  edit(kIdStore, 80, 39, 175);
  label(1006, "Start   yyyy/mm/dd   hh:mm:ss:", 57, 110);
  edit(kIdStartDate, 125, 57, 60);
  edit(kIdStartTime, 190, 57, 45);
  label(1009, "End   yyyy/mm/dd   hh:mm:ss:", 73, 110);
  edit(kIdEndDate, 125, 73, 60);
  edit(kIdEndTime, 190, 73, 45);
  label(1012, "Config File:", 91);
  edit(kIdConfig, 80, 91, 175);
  label(1014, "Log File:", 107);
  edit(kIdLog, 80, 107, 175);
  label(1016, "Output File:", 123);
  edit(kIdOutput, 80, 123, 175);
  label(1018, "Record Separator:", 139);
  d.controls.emplace_back(kIdSeparator, ControlKind::kComboBox, "", 80, 139, 60, 40, vzk::ui::kStyleDropDownList);
  // ConvertDateTime keeps to this note: "98/04/03" is 1998, while "05/04/03" is 1905 and is
  // refused as a time before 1970.
  d.controls.emplace_back(1020, ControlKind::kStatic,
                          "Note: When two digit yeas are entered, the century is assumed to be 1900!\n(e.g., 98 = 1998)",
                          7, 158, 248, 18);
  d.controls.emplace_back(vzk::ui::kIdOk, ControlKind::kDefPushButton, "OK", 72, 184, 50, 14);
  d.controls.emplace_back(vzk::ui::kIdCancel, ControlKind::kPushButton, "Cancel", 140, 184, 50, 14);
  return d;
}

ExportDialog::ExportDialog(QWidget* parent) : vzk::ui::Dialog(ExportDialogTemplate(), parent) {}

bool ExportDialog::OnInitDialog() {
  // Server and entity are later joined by a dot, so the longest name is 127 + 1 + 126 = 254
  // characters. The date limit of 10 takes both YY/MM/DD and YYYY/MM/DD.
  const struct {
    int id;
    int max;
  } limits[] = {{kIdServer, 127}, {kIdEntity, 126}, {kIdStore, 255},  {kIdStartDate, 10}, {kIdStartTime, 8},
                {kIdEndDate, 10}, {kIdEndTime, 8},  {kIdConfig, 255}, {kIdLog, 255},      {kIdOutput, 255}};
  for (const auto& l : limits)
    if (auto* e = ItemAs<QLineEdit>(l.id)) e->setMaxLength(l.max);
  if (auto* c = ItemAs<QComboBox>(kIdSeparator)) {
    c->addItems({"CRLF", "LF"});
    // CRLF is preselected and the list takes no typed text, which is why OnOK does not check the
    // separator.
    c->setCurrentIndex(0);
  }
  adjustSize();
  CenterWindow(nullptr);
  return true;
}

// The fields are gathered in a local Parameters, and chosen_ changes only after the last check has
// passed. Every refusal returns early with the focus on the field to correct.
void ExportDialog::OnOK() {
  auto refuse = [&](const std::string& text, int focus) {
    vzk::ui::MessageBox(this, text, "Error", vzk::ui::kMbOk | vzk::ui::kMbIconExclamation);
    FocusItem(focus);
  };
  Parameters p;
  const std::string server = ItemText(kIdServer), entity = ItemText(kIdEntity);
  p.storeName = ItemText(kIdStore);
  if (server.empty()) return refuse("Error: Server required!", kIdServer);
  if (entity.empty()) return refuse("Error: Entity required!", kIdEntity);
  if (p.storeName.empty()) return refuse("Error: Store required!", kIdStore);

  // ConvertDateTime accepts only exact lengths, so a stray blank around a date or time would make
  // it invalid.
  p.startDate = Trimmed(ItemText(kIdStartDate));
  p.startTime = Trimmed(ItemText(kIdStartTime));
  if (p.startDate.empty()) p.startDate = "1970/01/01";
  if (p.startTime.empty()) p.startTime = "00:00:00";
  if (ConvertDateTime(p.startDate.c_str(), p.startTime.c_str(), &p.start) != 0)
    return refuse("Error: Invalid Start YY/MM/DD (" + p.startDate + ") and HH:MM:SS (" + p.startTime + ")!",
                  kIdStartDate);
  p.endDate = Trimmed(ItemText(kIdEndDate));
  p.endTime = Trimmed(ItemText(kIdEndTime));
  // Date and time are defaulted separately: an end date of 1999/04/03 without a time runs to
  // 23:59:59 of that day.
  if (p.endDate.empty()) p.endDate = "2033/12/31";
  if (p.endTime.empty()) p.endTime = "23:59:59";
  if (ConvertDateTime(p.endDate.c_str(), p.endTime.c_str(), &p.end) != 0)
    return refuse("Error: Invalid End YY/MM/DD (" + p.endDate + ") and HH:MM:SS (" + p.endTime + ")!", kIdEndDate);
  // The converted seconds are compared, not the texts, so a two-digit year can stand against a
  // four-digit one. Equal bounds pass.
  if (p.end < p.start)
    return refuse("Error: End YY/MM/DD (" + p.endDate + ") and HH:MM:SS (" + p.endTime + ") < Start YY/MM/DD (" +
                      p.startDate + ") and HH:MM:SS (" + p.startTime + ")!",
                  kIdEndDate);

  p.configFile = Trimmed(ItemText(kIdConfig));
  // The default is resolved here against the program's folder, because Run takes a relative path
  // from the working folder, as it does with one typed by hand.
  if (p.configFile.empty()) p.configFile = PathFrom(kDefaultConfig, ProgramFolder());
  p.logFile = ItemText(kIdLog);
  if (p.logFile.empty()) p.logFile = PathFrom(kDefaultLog, ProgramFolder());
  p.outputFile = ItemText(kIdOutput);
  if (p.outputFile.empty()) return refuse("Error: Output file required!", kIdOutput);
  p.separator = ItemText(kIdSeparator);
  p.serverEntity = server + "." + entity;
  // Run now uses start and end as they are and skips its own checks of the bounds, so this may be
  // set only after both conversions and the range check.
  p.converted = true;
  chosen_ = p;
  EndDialog(vzk::ui::kIdOk);
}

// Only environment variables are read and no connection is tried, so this can run before the
// application object exists. A variable set to an empty text counts as not set.
bool DisplayAvailable() {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
  };
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && *platform != '\0') {
    // Options after a colon are cut off, so "xcb:name=value" is judged as "xcb"; without a colon
    // find gives npos and the whole text stays.
    const std::string name = std::string(platform).substr(0, std::string(platform).find(':'));
    if (name == "xcb") return set("DISPLAY");
    if (name == "wayland" || name == "wayland-egl") return set("WAYLAND_DISPLAY");
    return true;  // offscreen, minimal, vnc and the like need no display
  }
  return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

int RunDialog(Parameters* p, const std::string& storePath) {
  ExportDialog dlg;
  if (!dlg.IsBuilt()) {
    vzk::ui::MessageBox(nullptr, "Export Popup dialog creation failed!.", "Error",
                        vzk::ui::kMbOk | vzk::ui::kMbIconExclamation);
    return -1;
  }
  if (dlg.DoModal() != vzk::ui::kIdOk) return -1;
  *p = dlg.Chosen();
  // This has to follow the copy, which replaces all of *p, storePath included. When it is not
  // empty, Run opens that store and reads no collection entry, though the dialog still asks for
  // server, entity and store.
  p->storePath = storePath;
  return 0;
}

}  // namespace storedump
