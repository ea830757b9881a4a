#pragma once
// The General page of the SMTP mail editors: From, To, Subject, Message, Mail Server and
// Port, kept in the EMAIL_USING_SMTP action data. The input template and the time-out of the
// data always come from the action type; the page never shows them.
#include <string>

#include "vzkmon/editor_kind_fields.h"

inline constexpr const char* kTextSmtpTo = "The TO e-mail address must be specified.";
inline constexpr const char* kTextSmtpFrom = "The FROM e-mail address must be specified.";
inline constexpr const char* kTextSmtpServer = "The DNS name or IP address of the MAIL SERVER must be specified.";

// The page's control ids, which differ between the template and the action dialog.
struct CTarnSmtpEMailIds {
  int address, toLabel, to, fromLabel, from, subjectLabel, subject, messageGroup, message;
  int templatesGroup, inTemplLabel, inTempl, templatesButton;
  int serverLabel, server, portLabel, port;
  bool action;  // the action dialog exchanges Mail Server, From, Port in that order
};

inline constexpr CTarnSmtpEMailIds kSmtpEMailTemplateIds = {10030, 10031, 10032, 10034, 10035, 10038, 10039, 10040,
                                                            10041, 10042, 10043, 10044, 10045, 10064, 9981,  9982,
                                                            9984,  false};
inline constexpr CTarnSmtpEMailIds kSmtpEMailActionIds = {9992,  9993,  9994,  9996, 9998, 10001, 10002, 10003, 10004,
                                                          10005, 10006, 10007, 10008, 9976, 9977, 9978,  9980,  true};

class CTarnSmtpEMailFields : public CTarnEditorKindFields {
 public:
  explicit CTarnSmtpEMailFields(const CTarnSmtpEMailIds& ids) : ids_(ids) {}

  const char* Kind() const override { return "EMAIL_USING_SMTP"; }
  void AddControls(std::vector<vzk::ui::ControlDef>* controls, int first, int top) const override;
  std::vector<int> PageIds(int first) const override;
  int DisableTop(int top) const override { return top + 146; }
  std::vector<int> WatchedIds(int first) const override;
  // The Message is limited at OK only.
  std::vector<std::pair<int, int>> MultiLineLimits(int) const override { return {}; }
  void SetLimits(vzk::ui::Dialog* dialog, int first) const override;
  void Exchange(vzk::ui::DataExchange& dx, int first) override;
  void Defaults() override;
  void TakeExternal(const TACTEXTERNAL& external) override;
  std::string FromRecord(const TACTEXTERNAL& external, const void* record) override;
  std::string Check() const override;
  int FailedFocus(int first) const override;
  int Format(const TACTEXTERNAL& external, std::string* data, std::string* format,
             std::string* badField) const override;
  bool ReadsBack(const std::string& data, const std::string& format, const TACTEXTERNAL& external) const override;
  std::string LongFields() const override { return "From, To, Subject, Message or Mail Server"; }

  const CTarnSmtpEMailIds& Ids() const { return ids_; }

  std::string m_strTo;
  std::string m_strInTempl;
  std::string m_strSubject;
  std::string m_strMessage;
  int32_t m_nPort = 0;
  std::string m_strFrom;
  std::string m_strServer;
  // A new action without a template has its own default subject.
  std::string defaultSubject = "Zelko Varnosk @EVENT_ID@";

 private:
  CTarnSmtpEMailIds ids_;
};
