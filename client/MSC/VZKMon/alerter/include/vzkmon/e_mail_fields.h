#pragma once
// The General page of the mail editors of the EMAIL kind: To, Subject and Message, with From
// and Password shown disabled and empty; kept in the EMAIL action data with the input
// template and the time-out that the data itself names (else the action type's).
#include <string>

#include "vzkmon/editor_kind_fields.h"

inline constexpr const char* kTextEMailTo = "To must be specified.";
inline constexpr const char* kTextEMailInTempl = "An Input Template must be specified.";

struct CTarnEMailIds {
  int address, toLabel, to, fromLabel, from, passwordLabel, password, subjectLabel, subject, messageGroup, message;
  int templatesGroup, inTemplLabel, inTempl, templatesButton;
};

inline constexpr CTarnEMailIds kEMailTemplateIds = {9721, 9722, 9723, 9724, 9725, 9726, 9727, 9728,
                                                    9729, 9730, 9731, 9732, 9733, 9734, 9735};
inline constexpr CTarnEMailIds kEMailActionIds = {9686, 9687, 9688, 9689, 9690, 9691, 9692, 9693,
                                                  9694, 9695, 9696, 9697, 9698, 9699, 9700};

class CTarnEMailFields : public CTarnEditorKindFields {
 public:
  explicit CTarnEMailFields(const CTarnEMailIds& ids) : ids_(ids) {}

  const char* Kind() const override { return "EMAIL"; }
  void AddControls(std::vector<vzk::ui::ControlDef>* controls, int first, int top) const override;
  std::vector<int> PageIds(int first) const override;
  int DisableTop(int top) const override { return top + 146; }
  std::vector<int> WatchedIds(int first) const override;
  std::vector<std::pair<int, int>> MultiLineLimits(int) const override { return {}; }
  void SetLimits(vzk::ui::Dialog* dialog, int first) const override;
  void Exchange(vzk::ui::DataExchange& dx, int first) override;
  void Defaults() override;
  void TakeExternal(const TACTEXTERNAL& external) override;
  std::string FromRecord(const TACTEXTERNAL& external, const void* record) override;
  std::string Check() const override;
  int Format(const TACTEXTERNAL& external, std::string* data, std::string* format,
             std::string* badField) const override;
  bool ReadsBack(const std::string& data, const std::string& format, const TACTEXTERNAL& external) const override;
  std::string LongFields() const override { return "To, Subject or Message"; }

  const CTarnEMailIds& Ids() const { return ids_; }

  std::string m_strTo;
  std::string m_strInTempl;
  std::string m_strSubject;
  std::string m_strMessage;

 private:
  CTarnEMailIds ids_;
};
