#pragma once
// The General page of the SNMP trap editors: the destination (Broadcast or an address), the
// community, the enterprise id, the generic and specific trap and one variable, kept in the
// SNMPTRAP action data. The format text of the kind is always empty.
#include <memory>
#include <vector>

#include "vzkmon/editor_kind_fields.h"

class CTarnNameEdit;
class CTarnRangeEdit;

inline constexpr const char* kTextSnmpTrapType = "Type is not SNMPTRAP";
inline constexpr const char* kTextSnmpTrapAddress = "An IP Address must be specified with selected option";
inline constexpr const char* kTextSnmpTrapTrapType = "A trap type must be specified";

// Offsets from the page's first id.
inline constexpr int kSnmpBroadcast = 1, kSnmpIpAddress = 2, kSnmpAddress = 3, kSnmpCommunity = 5,
                     kSnmpObjectId = 7, kSnmpTrapType = 9, kSnmpSpecific = 11, kSnmpVarObjectId = 14,
                     kSnmpVarType = 16, kSnmpVarValue = 18;

struct CTarnSnmpWord {
  const char* word;
  int32_t code;
};

class CTarnSnmpTrapFields : public CTarnEditorKindFields {
 public:
  // List order; the generic trap types are the codes' order.
  static constexpr CTarnSnmpWord kTrapTypes[7] = {{"Cold Start", 0},  {"Warm Start", 1},
                                                  {"Link Down", 2},   {"Link Up", 3},
                                                  {"Authorization Failure", 4}, {"Neighbor Loss", 5},
                                                  {"Enterprise Specific", 6}};
  static constexpr CTarnSnmpWord kVarTypes[10] = {
      {"Boolean", 1},     {"Integer", 2},    {"String", 4},           {"NULL", 5},     {"Object Identifier", 6},
      {"IP Address", 64}, {"Time Ticks", 67}, {"Unsigned Integer", 71}, {"Counter", 65}, {"Guage", 66}};

  CTarnSnmpTrapFields();
  ~CTarnSnmpTrapFields() override;

  const char* Kind() const override { return "SNMPTRAP"; }
  void AddControls(std::vector<vzk::ui::ControlDef>* controls, int first, int top) const override;
  std::vector<int> PageIds(int first) const override;
  int DisableTop(int top) const override { return top + 132; }
  std::vector<int> WatchedIds(int first) const override;
  std::vector<std::pair<int, int>> MultiLineLimits(int first) const override { return {{first + kSnmpVarValue, 63}}; }
  void SetLimits(vzk::ui::Dialog* dialog, int first) const override;
  void Attach(vzk::ui::Dialog* dialog, int first) override;
  void GeneralShown(vzk::ui::Dialog* dialog, int first) override;
  void Filled(vzk::ui::Dialog* dialog, int first) override;
  void Exchange(vzk::ui::DataExchange& dx, int first) override;
  void Defaults() override {}  // the constructor's values are the presets
  std::string FromRecord(const TACTEXTERNAL& external, const void* record) override;
  std::string Check() const override;
  int Format(const TACTEXTERNAL& external, std::string* data, std::string* format,
             std::string* badField) const override;
  bool ReadsBack(const std::string& data, const std::string& format, const TACTEXTERNAL& external) const override;
  std::string LongFields() const override { return "Community or Value"; }

  void OnDestBroadcast();
  void OnDestIpAddress();

  int m_nDest = 0;  // 0 Broadcast, 1 IP Address
  std::string m_strDestAddr;
  std::string m_strCommunity = "public";
  std::string m_strObjectId;
  std::string m_strTrapType = "Enterprise Specific";
  std::string m_strSpecific;
  std::string m_strVarObjectId;
  std::string m_strVarType = "String";
  std::string m_strVarValue;

 private:
  void ShowDestination();

  vzk::ui::Dialog* dialog_ = nullptr;  // the editor that owns these fields
  int first_ = 0;
  std::vector<std::unique_ptr<CTarnNameEdit>> nameEdits_;
  std::unique_ptr<CTarnRangeEdit> specific_;
};
