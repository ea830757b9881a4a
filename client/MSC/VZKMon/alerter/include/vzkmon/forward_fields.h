#pragma once
// The General page of the Forward editors: the alerter to forward to and "Use UDP to forward
// this event", kept in the FORWARD action data.
#include "vzkmon/editor_kind_fields.h"

inline constexpr const char* kTextForwardType = "Type is not FORWARD";
inline constexpr const char* kTextForwardTarget = "Forward to must be specified";

// Offsets from the page's first id; the UDP check has an id of its own per dialog.
inline constexpr int kForwardTarget = 1;

class CTarnForwardFields : public CTarnEditorKindFields {
 public:
  explicit CTarnForwardFields(int udpId) : udpId_(udpId) {}

  const char* Kind() const override { return "FORWARD"; }
  void AddControls(std::vector<vzk::ui::ControlDef>* controls, int first, int top) const override;
  std::vector<int> PageIds(int first) const override;
  int DisableTop(int top) const override { return top + 22; }
  std::vector<int> WatchedIds(int first) const override { return {first + kForwardTarget, udpId_}; }
  std::vector<std::pair<int, int>> MultiLineLimits(int) const override { return {}; }
  void SetLimits(vzk::ui::Dialog* dialog, int first) const override;
  void Exchange(vzk::ui::DataExchange& dx, int first) override;
  void Opening(const CTarnCTreeItem*) override;
  void Defaults() override;
  void EnableGeneral(vzk::ui::Dialog* dialog, int first, const CTarnCTreeItem* parent) const override;
  std::string FromRecord(const TACTEXTERNAL& external, const void* record) override;
  std::string Check() const override { return m_strTarget.empty() ? kTextForwardTarget : ""; }
  int Format(const TACTEXTERNAL& external, std::string* data, std::string* format,
             std::string* badField) const override;
  bool ReadsBack(const std::string& data, const std::string& format, const TACTEXTERNAL& external) const override;
  std::string LongFields() const override { return "Forward to"; }

  int UdpId() const { return udpId_; }

  std::string m_strTarget;
  int m_bUseUdp = 0;

 private:
  int udpId_;
  std::string qor_;  // the connected QOR's name when the editor opened
};
