#pragma once
// The General page of the page editors: numeric or alphanumeric, the phone, the pager id and
// password (alphanumeric pages only), the message and two time-outs, kept in the PAGE action
// data and, the message, in its format.
#include <memory>
#include <vector>

#include "vzkmon/editor_kind_fields.h"

class CTarnRangeEdit;

inline constexpr const char* kTextPageType = "Type is not PAGE";
inline constexpr const char* kTextPagePhone = "A phone # must be specified";
inline constexpr const char* kTextPageMessage = "A message must be specified";
inline constexpr const char* kTextPagePagerId = "A pager ID must be specified";

// Offsets from the page's first id.
inline constexpr int kPageNumericButton = 1, kPageAlphaButton = 2, kPagePhone = 4, kPagePagerId = 6,
                     kPagePassword = 8, kPageMessage = 10, kPageConnTimeout = 12, kPageCompTimeout = 14;

class CTarnPageFields : public CTarnEditorKindFields {
 public:
  CTarnPageFields();
  ~CTarnPageFields() override;

  const char* Kind() const override { return "PAGE"; }
  void AddControls(std::vector<vzk::ui::ControlDef>* controls, int first, int top) const override;
  std::vector<int> PageIds(int first) const override;
  int DisableTop(int top) const override { return top + 162; }
  std::vector<int> WatchedIds(int first) const override;
  std::vector<std::pair<int, int>> MultiLineLimits(int first) const override { return {{first + kPageMessage, 127}}; }
  void SetLimits(vzk::ui::Dialog* dialog, int first) const override;
  void Attach(vzk::ui::Dialog* dialog, int first) override;
  void Filled(vzk::ui::Dialog* dialog, int first) override;
  void Exchange(vzk::ui::DataExchange& dx, int first) override;
  void Defaults() override {}  // numeric, empty texts, time-outs 0 as constructed
  std::string FromRecord(const TACTEXTERNAL& external, const void* record) override;
  std::string Check() const override;
  int Format(const TACTEXTERNAL& external, std::string* data, std::string* format,
             std::string* badField) const override;
  bool ReadsBack(const std::string& data, const std::string& format, const TACTEXTERNAL& external) const override;
  std::string LongFields() const override { return "the Message"; }

  void OnPageNumeric();
  void OnPageAlpha();

  int m_nPageType = 0;  // 0 numeric, 1 alphanumeric
  std::string m_strPhone;
  std::string m_strPagerId;
  std::string m_strPagerPassword;
  std::string m_strMessage;
  int32_t m_nConnTimeout = 0;
  int32_t m_nCompTimeout = 0;

 private:
  void ShowPageType();

  vzk::ui::Dialog* dialog_ = nullptr;  // the editor that owns these fields
  int first_ = 0;
  std::vector<std::unique_ptr<CTarnRangeEdit>> timeouts_;
};
