/*
 * Declares the page that the System Log action and template editors share, so a change here shows
 * in both. Control ids are never absolute: the methods take the page's first id and add an offset
 * to it. The page's state is one message and one event type, and each gets its starting value in a
 * separate step, the type in Preset and the message in Defaults.
 */
#pragma once
// The General page of the System Log editors: the event type and the message, kept in the
// SYSTEMLOG action data.
#include "vzkmon/editor_kind_fields.h"

inline constexpr const char* kTextSystemLogType = "Type is not SYSTEMLOG";
inline constexpr const char* kTextSystemLogMessage = "Message format must be specified";

// Offsets from the page's first id.
inline constexpr int kSystemLogError = 1, kSystemLogMessage = 5;

class CTarnSystemLogFields : public CTarnEditorKindFields {
 public:
  const char* Kind() const override { return "SYSTEMLOG"; }
  void AddControls(std::vector<vzk::ui::ControlDef>* controls, int first, int top) const override;
  std::vector<int> PageIds(int first) const override;
  int DisableTop(int top) const override { return top + 134; }
  std::vector<int> WatchedIds(int first) const override;
  std::vector<std::pair<int, int>> MultiLineLimits(int first) const override {
    return {{first + kSystemLogMessage, 127}};
  }
  void SetLimits(vzk::ui::Dialog*, int) const override {}
  void Exchange(vzk::ui::DataExchange& dx, int first) override;
  void Preset() override { m_nEventType = 2; }
  void Defaults() override { m_strMessage = "@EVENT_TEXT@"; }
  std::string FromRecord(const TACTEXTERNAL& external, const void* record) override;
  // Only an empty message is refused here; a message of blanks alone passes. An empty result means
  // there is nothing to report.
  std::string Check() const override { return m_strMessage.empty() ? kTextSystemLogMessage : ""; }
  int Format(const TACTEXTERNAL& external, std::string* data, std::string* format,
             std::string* badField) const override;
  bool ReadsBack(const std::string& data, const std::string& format, const TACTEXTERNAL& external) const override;
  std::string LongFields() const override { return "Message Format"; }

  std::string m_strMessage;
  // Stays -1, no type chosen, until Preset or a loaded value sets it.
  int m_nEventType = -1;  // 0 Error, 1 Warning, 2 Information
};
