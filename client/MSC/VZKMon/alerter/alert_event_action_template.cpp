#include "vzkmon/alert_event_action_template.h"

#include "vzkmon/alert_action_type.h"
#include "vzkmon/alerter_command.h"
#include "vzkmon/entity.h"

using vzk::ui::Object;
VZK_IMPLEMENT_SERIAL(CTarnAlertEventActionTemplate, Object, 0)


CTarnAlertEventActionTemplate::CTarnAlertEventActionTemplate() = default;

CTarnAlertEventActionTemplate::CTarnAlertEventActionTemplate(const std::string& aqorName, const std::string& agentName,
                                                             const std::string& name, int32_t sourceType,
                                                             const std::string& sourceData,
                                                             const std::string& delimiter, int32_t output,
                                                             HTSESS session, int32_t sessionWord, int32_t timeout) {
  SetAQorName(aqorName);
  SetAgentName(agentName);
  SetName(name);
  SetSourceType(sourceType);
  SetSourceData(sourceData);
  SetDelimiter(delimiter);
  SetOutput(output);
  SetSession(session);
  SetSessionWord(sessionWord);
  SetTimeout(timeout);
}

CTarnAlertEventActionTemplate::~CTarnAlertEventActionTemplate() = default;

void CTarnAlertEventActionTemplate::Serialize(vzk::ui::Archive&) {}

int CTarnAlertEventActionTemplate::SetAQorName(const std::string& name) {
  aqorName_ = CTarnUpper(name);
  return 1;
}
int CTarnAlertEventActionTemplate::SetAgentName(const std::string& name) {
  agentName_ = CTarnUpper(name);
  return 1;
}
int CTarnAlertEventActionTemplate::SetName(const std::string& name) {
  name_ = CTarnUpper(name);
  return 1;
}
int CTarnAlertEventActionTemplate::SetSourceType(int32_t type) {
  sourceType_ = type;
  return 1;
}
int CTarnAlertEventActionTemplate::SetSourceData(const std::string& data) {
  sourceData_ = data;
  return 1;
}
int CTarnAlertEventActionTemplate::SetDelimiter(const std::string& delimiter) {
  delimiter_ = delimiter;
  return 1;
}
int CTarnAlertEventActionTemplate::SetOutput(int32_t output) {
  output_ = output;
  return 1;
}
int CTarnAlertEventActionTemplate::SetSession(HTSESS session) {
  session_ = session;
  return 1;
}
int CTarnAlertEventActionTemplate::SetSessionWord(int32_t word) {
  sessionWord_ = word;
  return 1;
}
int CTarnAlertEventActionTemplate::SetTimeout(int32_t ms) {
  timeout_ = ms;
  return 1;
}

std::string CTarnAlertEventActionTemplate::CommandText(bool create) const {
  // On the wire a file is 1 and a string 3.
  return std::string(create ? "create " : "alter ") + (output_ != 0 ? "outputtemplate " : "inputtemplate ") + name_ +
         ";SourceType=" + (sourceType_ == 1 ? "3" : "1") + ";SourceData={" + sourceData_ + "};Delimiter={" +
         delimiter_ + "};";
}

int CTarnAlertEventActionTemplate::SendChange(bool create) {
  const std::string verb = create ? "Create" : "Alter";
  if (name_.empty()) {
    TarnShowFailure(owner_, "Template name must be specified");
    return 0;
  }
  if (sourceType_ != 0 && sourceType_ != 1) {
    TarnShowFailure(owner_, "Source type must be specified");
    return 0;
  }
  if (sourceData_.empty()) {
    TarnShowFailure(owner_, "Source data must be specified");
    return 0;
  }
  CTarnAlerterCommand c;
  c.session = session_;
  c.timeoutMs = timeout_;
  c.aqorName = aqorName_;
  c.agentName = agentName_;
  c.command = CommandText(create);
  c.texts = {"Error sending '" + verb + " Template' message to server",
             "Error retrieving '" + verb + " Template' status from server",
             create ? "Error creating Template on server" : "Error altering Template on server"};
  c.lengths = {{"The template name", name_, kTarnAlerterNameMax},
               {"The source data", sourceData_, kTarnAlerterSourceDataMax},
               {"The delimiter", delimiter_, kTarnAlerterDelimiterMax}};
  c.values = {{"The template name", name_, CTarnValueKind::kName}};
  c.options = c.command.substr(c.command.find(';') + 1);
  c.optionValues = {{"SourceType", sourceType_ == 1 ? "3" : "1"}, {"SourceData", sourceData_}, {"Delimiter", delimiter_}};
  c.limit = std::string("create outputtemplate ;SourceType=1;SourceData={};Delimiter={};").size() +
            kTarnAlerterNameMax + kTarnAlerterSourceDataMax + kTarnAlerterDelimiterMax + 1;
  c.textBlocks = {{"The source data", sourceData_, 0}, {"The delimiter", delimiter_, 0}};
  c.owner = owner_;
  return TarnRunAlerterCommand(c);
}

int CTarnAlertEventActionTemplate::CreateOnServer() { return SendChange(true); }
int CTarnAlertEventActionTemplate::AlterOnServer() { return SendChange(false); }

int CTarnAlertEventActionTemplate::DeleteOnServer() {
  if (name_.empty()) {
    TarnShowFailure(owner_, "Template name must be specified");
    return 0;
  }
  CTarnAlerterCommand c;
  c.session = session_;
  c.timeoutMs = timeout_;
  c.aqorName = aqorName_;
  c.agentName = agentName_;
  c.command = std::string("delete ") + (output_ != 0 ? "outputtemplate " : "inputtemplate ") + name_;
  c.texts = {"Error sending 'Delete Template' message to server",
             "Error retrieving 'Delete Template' status from server", "Error deleting Template on server"};
  c.lengths = {{"The template name", name_, kTarnAlerterNameMax}};
  c.values = {{"The template name", name_, CTarnValueKind::kName}};
  c.limit = 64;
  c.owner = owner_;
  return TarnRunAlerterCommand(c);
}
