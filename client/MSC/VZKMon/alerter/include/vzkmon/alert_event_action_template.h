#pragma once
// One input or output template of an alerter (the record layout the alerter hands to an
// outside process, or reads back from it) as the console knows it: its source, a file in
// the alerter's template folder or the text itself, and its record delimiter. It creates,
// alters and deletes itself on its alerter. Never shown in a tree.
#include <cstdint>
#include <string>

#include "tmsg/session.h"
#include "vzk/ui/runtime_class.h"

class QWidget;

// The longest texts the alerter keeps (characters).
inline constexpr size_t kTarnAlerterSourceDataMax = 16384;
inline constexpr size_t kTarnAlerterDelimiterMax = 255;

class CTarnAlertEventActionTemplate : public vzk::ui::Object {
  VZK_DECLARE_DYNCREATE(CTarnAlertEventActionTemplate)

 public:
  CTarnAlertEventActionTemplate();
  // sourceType 0: the source data names a file; 1: it is the template text. output 0: an
  // input template.
  CTarnAlertEventActionTemplate(const std::string& aqorName, const std::string& agentName, const std::string& name,
                                int32_t sourceType, const std::string& sourceData, const std::string& delimiter,
                                int32_t output, HTSESS session, int32_t sessionWord, int32_t timeout);
  ~CTarnAlertEventActionTemplate() override;
  // Stores and loads nothing.
  void Serialize(vzk::ui::Archive& ar) override;

  int SetAQorName(const std::string& name);
  std::string GetAQorName() const { return aqorName_; }
  int SetAgentName(const std::string& name);
  std::string GetAgentName() const { return agentName_; }
  int SetName(const std::string& name);
  std::string GetName() const { return name_; }
  const std::string& NameRef() const { return name_; }
  int SetSourceType(int32_t type);
  int32_t GetSourceType() const { return sourceType_; }
  int SetSourceData(const std::string& data);
  std::string GetSourceData() const { return sourceData_; }
  int SetDelimiter(const std::string& delimiter);
  std::string GetDelimiter() const { return delimiter_; }
  int SetOutput(int32_t output);
  int32_t GetOutput() const { return output_; }
  int SetSession(HTSESS session);
  HTSESS GetSession() const { return session_; }
  int SetSessionWord(int32_t word);
  int32_t GetSessionWord() const { return sessionWord_; }
  int SetTimeout(int32_t ms);
  int32_t GetTimeout() const { return timeout_; }
  // The window its messages belong to (none: the application's).
  void SetOwnerWindow(QWidget* owner) { owner_ = owner; }

  // 1 when the alerter took the command, else 0 with the failure shown.
  int CreateOnServer();
  int AlterOnServer();
  int DeleteOnServer();

  // The create or alter text as the template stands.
  std::string CommandText(bool create) const;

 private:
  int SendChange(bool create);

  std::string aqorName_, agentName_, name_;
  int32_t sourceType_ = 0;
  std::string sourceData_, delimiter_;
  int32_t output_ = 0;
  HTSESS session_ = nullptr;
  int32_t sessionWord_ = 0;
  int32_t timeout_ = 0;
  QWidget* owner_ = nullptr;
};
