/*
 * Fills the wizard's state from the command line, closes its QOR connection and wipes its
 * passwords at the end. A given address is also looked up for the QOR name, so filling the state
 * can show a message box.
 */
#include "dbfinder/wizard_data.h"

#include <string.h>

#include "dbfinder/messages.h"
#include "dbfinder/qor_name.h"
#include "dbfinder/settings.h"
#include "qelif.h"
#include "vzk/ui/notifier.h"

namespace dbfinder {

CWizardData::~CWizardData() {
  // A plain memset just before the object dies could be optimized away; explicit_bzero is not.
  explicit_bzero(qorPassword, sizeof qorPassword);
  explicit_bzero(dbPassword, sizeof dbPassword);
}

namespace {
const char* ActionName(int32_t a) {
  switch (a) {
    case kActionInsert: return "insert";
    case kActionAlter: return "alter";
    case kActionDelete: return "delete";
    default: return "none";
  }
}
}  // namespace

void InitWizardData(CWizardData& data, std::string_view commandLine) {
  const CommandLine c = ParseCommandLine(commandLine);
  data.type = c.type;
  data.action = c.action;
  SetField(data.entityName, c.entity);
  SetField(data.connectionName, c.connection);
  SetField(data.qorUser, DefaultQorUser());
  data.noAddress = c.hasAddress ? 0 : 1;
  if (c.hasAddress) {
    SetField(data.qorAddress, c.address);
    const std::string name = FindQorName(c.address);
    // A failed look-up does not stop the wizard: the address is kept, noAddress stays 0 and the
    // name is set empty.
    if (name.empty()) Box(nullptr, "FAILED TO GET THE HOST WITH PROVIDED IP ADDRESS", vzk::ui::kMbIconStop);
    SetField(data.qorName, name);
  }
  // kTypeNone is tested first because TypeName would give "ORACLE" for it.
  Log("Wizard state: type " + std::string(data.type == kTypeNone ? "none" : TypeName(data.type)) + ", action " +
      ActionName(data.action) + ", entity \"" + Field(data.entityName) + "\", QOR \"" + Field(data.qorName) +
      "\" at \"" + Field(data.qorAddress) + "\", connection name \"" + Field(data.connectionName) + "\", user \"" +
      Field(data.qorUser) + "\"");
}

const char* TypeName(int32_t type) {
  switch (type) {
    case kTypeSybase: return "SYBASE";
    case kTypeMssql: return "MSSQLSERVER";
    default: return "ORACLE";
  }
}

void CloseConnection(CWizardData& data) {
  // Zero means not connected, so a repeated call does nothing.
  if (data.connection == 0) return;
  TQEL_Disconnect(data.connection);
  Log("Disconnected from " + Field(data.qorAddress));
  data.connection = 0;
}

}  // namespace dbfinder
