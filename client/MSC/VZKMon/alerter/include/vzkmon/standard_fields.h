#pragma once
// The General page of the Standard editors: "Deliver to" and the message format, kept in the
// STANDARD action data and format.
#include "vzkmon/editor_kind_fields.h"

inline constexpr const char* kTextStandardType = "Type is not STANDARD";
inline constexpr const char* kTextStandardDeliverTo = "Deliver to must be specified";
inline constexpr const char* kTextStandardMessage = "Message format must be specified";

// Offsets from the page's first id.
inline constexpr int kStandardDeliverTo = 1, kStandardMessage = 3;

class CTarnStandardFields : public CTarnEditorKindFields {
 public:
  const char* Kind() const override { return "STANDARD"; }
  void AddControls(std::vector<vzk::ui::ControlDef>* controls, int first, int top) const override;
  std::vector<int> PageIds(int first) const override { return {first, first + 1, first + 2, first + 3}; }
  int DisableTop(int top) const override { return top + 134; }
  std::vector<int> WatchedIds(int first) const override {
    return {first + kStandardDeliverTo, first + kStandardMessage};
  }
  std::vector<std::pair<int, int>> MultiLineLimits(int first) const override {
    return {{first + kStandardMessage, 127}};
  }
  void SetLimits(vzk::ui::Dialog* dialog, int first) const override;
  void Exchange(vzk::ui::DataExchange& dx, int first) override;
  void Opening(const CTarnCTreeItem* parent) override;
  void Defaults() override;
  std::string FromRecord(const TACTEXTERNAL& external, const void* record) override;
  std::string Check() const override;
  int Format(const TACTEXTERNAL& external, std::string* data, std::string* format,
             std::string* badField) const override;
  bool ReadsBack(const std::string& data, const std::string& format, const TACTEXTERNAL& external) const override;
  std::string LongFields() const override { return "Deliver to or Message Format"; }

  std::string m_strDeliverTo;
  std::string m_strMessage;

 private:
  std::string default_;  // the connected QOR and the parent's login id, when it has a session
};
