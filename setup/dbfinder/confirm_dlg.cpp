#include "dbfinder/confirm_dlg.h"

#include <string.h>

#include "dbfinder/entity_record.h"
#include "dbfinder/messages.h"
#include "dbfinder/server_login.h"
#include "qelif.h"
#include "vzk/ui/cursor.h"
#include "vzk/ui/data_exchange.h"
#include "vzk/ui/notifier.h"

namespace dbfinder {

namespace {

using vzk::ui::ControlKind;

vzk::ui::DialogDef Table() {
  vzk::ui::DialogDef d;
  d.id = kIddConfirm;
  d.caption = "Confirmation";
  d.cx = 314;
  d.cy = 178;
  d.controls = {
      {kIdcSummary, ControlKind::kEdit, "", 10, 10, 294, 130,
       vzk::ui::kStyleMultiLine | vzk::ui::kStyleReadOnly | vzk::ui::kStyleVScroll},
      {vzk::ui::kIdOk, ControlKind::kDefPushButton, "OK", 90, 152, 50, 14},
      {vzk::ui::kIdCancel, ControlKind::kPushButton, "Cancel", 174, 152, 50, 14},
  };
  return d;
}

void Line(std::string& s, const std::string& text) { s += text + "\r\n"; }

// The record holds the database password: wiped when the handler ends.
struct EntityRecord {
  QEL_ENTITYSTRUCT e{};
  ~EntityRecord() { explicit_bzero(&e, sizeof e); }
};

}  // namespace

std::string SummaryText(const CWizardData& d) {
  std::string s;
  Line(s, d.action == kActionAlter    ? "    Alter An Entity"
          : d.action == kActionDelete ? "    Delete An Entity"
                                      : "    Insert An Entity");
  Line(s, "");
  Line(s, "Zelko Server Name:  " + Field(d.qorName));
  Line(s, "Entity Name:  " + Field(d.entityName));
  switch (d.type) {
    case kTypeSybase: Line(s, "Type:  Sybase"); break;
    case kTypeOracle: Line(s, "DB Type:  Oracle"); break;
    case kTypeMssql: Line(s, "DB Type:  MSSQL"); break;
    default: break;
  }
  if (d.action == kActionDelete) return s;
  Line(s, "Version:  " + Field(d.version));
  if (d.action == kActionInsert) Line(s, "Database Login ID:  " + Field(d.dbLoginId));
  if (d.backupKind == kBackupEbu) {
    Line(s, "EBU Offline Log File:  " + Field(d.ebuOfflineLog));
    Line(s, "EBU Online Log File:  " + Field(d.ebuOnlineLog));
  } else if (d.backupKind == kBackupRman) {
    Line(s, "RMAN Offline Log File:  " + Field(d.rmanOfflineLog));
    Line(s, "RMAN Online Log File:  " + Field(d.rmanOnlineLog));
  }
  Line(s, "Monitor Interval:  " + std::to_string(d.monitorInterval));
  s += std::string("The database service is running on ") +
       (d.local == 1 ? "the local machine \r\n" : "a remote machine \r\n");
  return s;
}

CConfirmDlg::CConfirmDlg(CWizardData& data, QWidget* parent) : Dialog(Table(), parent), data_(data) {}

bool CConfirmDlg::OnInitDialog() {
  summary = SummaryText(data_);
  return Dialog::OnInitDialog();
}

void CConfirmDlg::DoDataExchange(vzk::ui::DataExchange& dx) { dx.Text(kIdcSummary, summary); }

void CConfirmDlg::Append(const std::string& text) {
  summary = ItemText(kIdcSummary) + text;
  SetItemText(kIdcSummary, summary);
  repaint();
}

bool CConfirmDlg::Failed(int32_t rc, const char* errorText) {
  if (rc >= 0) return false;
  const std::string text(errorText, strnlen(errorText, 400));
  Log("Failed: " + text);
  Box(this, text, vzk::ui::kMbIconStop);
  return true;
}

void CConfirmDlg::OnOK() {
  EntityRecord record;
  QEL_ENTITYSTRUCT& entity = record.e;
  FillEntityRecord(data_, &entity);
  const char* type = TypeName(data_.type);
  char errorText[400] = {};
  const std::string target = Field(data_.qorName) + "." + Field(data_.entityName);
  switch (data_.action) {
    case kActionInsert: {
      Append("\r\n Inserting the entity now");
      Log("Inserting " + target);
      {
        vzk::ui::WaitCursor wait;
        if (Failed(TQEL_InsertEntity(&entity, errorText, type, data_.connection), errorText)) return;
      }
      if (data_.type >= kTypeSybase && data_.type <= kTypeMssql) {
        char names[1024] = {};
        int count;
        {
          vzk::ui::WaitCursor wait;
          count = EnumEntityNames(names, type, data_.connection, sizeof names);
        }
        if (count == 1) {  // the first entity of its type on this QOR
          Append("\r\n Installing objects now");
          Log("Installing the objects of " + std::string(type) + " for " + target);
          vzk::ui::WaitCursor wait;
          if (Failed(TQEL_InstallObjects(&entity, errorText, type, data_.connection), errorText)) return;
        }
      }
      Box(this, "An entity was successfully inserted.", vzk::ui::kMbIconInformation);
      break;
    }
    case kActionAlter: {
      Append("\r\n Editing the entity now");
      Log("Editing " + target);
      {
        vzk::ui::WaitCursor wait;
        if (Failed(TQEL_EditEntity(&entity, errorText, type, data_.connection), errorText)) return;
      }
      Box(this, "An entity was successfully edited.", vzk::ui::kMbIconInformation);
      break;
    }
    case kActionDelete: {
      if (data_.connection == 0 &&
          LoginWithRetry(data_, QorConnectString(data_), kLoginConfirmation, this) != LoginResult::kSuccess)
        return;
      Append("\r\n Deleting the entity now");
      Log("Deleting " + target);
      {
        vzk::ui::WaitCursor wait;
        if (Failed(TQEL_DeleteEntity(&entity, errorText, type, data_.connection), errorText)) return;
      }
      Box(this, "An entity was successfully deleted.", vzk::ui::kMbIconInformation);
      break;
    }
    default: break;
  }
  EndDialog(vzk::ui::kIdOk);
}

}  // namespace dbfinder
