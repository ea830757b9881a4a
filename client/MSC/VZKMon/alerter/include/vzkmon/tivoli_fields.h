/*
 * Declares the page that the Tivoli action and template editors share, so a change here shows in
 * both. Its state is four texts and a severity, which the code holds as an index while the words
 * stand in one table. Control ids are built from the page's first id and the offsets below, so the
 * same page can be placed at different ids.
 */
#pragma once
// The General page of the Tivoli editors: config file, class, slots, severity and message,
// kept in the TIVOLI action data.
#include "vzkmon/editor_kind_fields.h"

inline constexpr const char* kTextTivoliType = "Type is not TIVOLI";
inline constexpr const char* kTextTivoliSeverity = "Invalid severity ... defaulting to Warning!";
inline constexpr const char* kTextTivoliConfigFile = "Config File must be specified";
inline constexpr const char* kTextTivoliClass = "Class must be specified";
inline constexpr const char* kTextTivoliSlots = "Slots must be specified";
inline constexpr const char* kTextTivoliSeverityMissing = "Severity must be specified";
inline constexpr const char* kTextTivoliMessage = "Message must be specified";

// Offsets from the page's first id.
inline constexpr int kTivoliConfigFile = 1, kTivoliClass = 3, kTivoliSlots = 5, kTivoliFatal = 7,
                     kTivoliMessage = 14;

class CTarnTivoliFields : public CTarnEditorKindFields {
 public:
  // The position in this table is the value of m_nSeverity, so 3 stands for "WARNING". Reordering
  // the words would change the meaning of every index, and the order must stay in step with the
  // comment at m_nSeverity.
  static constexpr const char* kSeverities[6] = {"FATAL", "CRITICAL", "MINOR", "WARNING", "HARMLESS", "UNKNOWN"};

  const char* Kind() const override { return "TIVOLI"; }
  void AddControls(std::vector<vzk::ui::ControlDef>* controls, int first, int top) const override;
  std::vector<int> PageIds(int first) const override;
  int DisableTop(int top) const override { return top + 150; }
  std::vector<int> WatchedIds(int first) const override;
  // The multi-line message is the one control listed here: with first = 100 the result is {114,
  // 127}.
  std::vector<std::pair<int, int>> MultiLineLimits(int first) const override { return {{first + kTivoliMessage, 127}}; }
  void SetLimits(vzk::ui::Dialog* dialog, int first) const override;
  void Exchange(vzk::ui::DataExchange& dx, int first) override;
  void Defaults() override;
  std::string FromRecord(const TACTEXTERNAL& external, const void* record) override;
  std::string Check() const override;
  int Format(const TACTEXTERNAL& external, std::string* data, std::string* format,
             std::string* badField) const override;
  bool ReadsBack(const std::string& data, const std::string& format, const TACTEXTERNAL& external) const override;
  std::string LongFields() const override { return "Config File, Class, Slots or Message"; }

  std::string m_strConfigFile;
  std::string m_strClass;
  std::string m_strSlots;
  std::string m_strMessage;
  // The initial -1 means no severity and is no valid index, so it must be ruled out before
  // kSeverities is read with it.
  int m_nSeverity = -1;  // 0 Fatal .. 5 Unknown
};
