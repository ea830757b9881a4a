#pragma once
// The General page of the OpenView editors: the event type and the message format, kept in
// the OPENVIEW action data.
#include "vzkmon/editor_kind_fields.h"

inline constexpr const char* kTextOpenViewType = "Type is not OPENVIEW";
inline constexpr const char* kTextOpenViewMessage = "Message format must be specified";

// Offsets from the page's first id.
inline constexpr int kOpenViewCritical = 1, kOpenViewMessage = 5;

class CTarnOpenViewFields : public CTarnEditorKindFields {
 public:
  const char* Kind() const override { return "OPENVIEW"; }
  void AddControls(std::vector<vzk::ui::ControlDef>* controls, int first, int top) const override;
  std::vector<int> PageIds(int first) const override;
  int DisableTop(int top) const override { return top + 134; }
  std::vector<int> WatchedIds(int first) const override;
  std::vector<std::pair<int, int>> MultiLineLimits(int first) const override {
    return {{first + kOpenViewMessage, 127}};
  }
  void SetLimits(vzk::ui::Dialog* dialog, int first) const override;
  void Exchange(vzk::ui::DataExchange& dx, int first) override;
  void Preset() override { m_nEventType = 2; }
  void Defaults() override;
  std::string FromRecord(const TACTEXTERNAL& external, const void* record) override;
  std::string Check() const override;
  int Format(const TACTEXTERNAL& external, std::string* data, std::string* format,
             std::string* badField) const override;
  bool ReadsBack(const std::string& data, const std::string& format, const TACTEXTERNAL& external) const override;
  std::string LongFields() const override { return "Message Format"; }

  std::string m_strMessageFormat;
  int m_nEventType = -1;  // 0 Critical, 1 Warning, 2 Normal
};
