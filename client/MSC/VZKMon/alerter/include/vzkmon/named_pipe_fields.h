#pragma once
// The General page of the named-pipe editors: the pipe name, the data templates chosen
// through Templates..., and the options, kept in the NAMEDPIPE action data.
#include <memory>
#include <string>
#include <vector>

#include "vzkmon/editor_kind_fields.h"

class CTarnNameEdit;
class CTarnRangeEdit;

inline constexpr const char* kTextPipeNameNeeded = "Pipe Name must be specified.";
inline constexpr const char* kTextPipeNameInvalid =
    "Invalid Pipe Name.  Pipe Name should follow format '\\\\server\\PIPE\\shortpipename'.";
inline constexpr const char* kTextPipeTemplateNeeded = "An Input or Output Template must be specified.";

// Offsets from the page's first id.
inline constexpr int kPipeName = 1, kPipeInputTemplate = 4, kPipeOutputTemplate = 6, kPipeTemplates = 7,
                     kPipeMultiple = 9, kPipeTimeout = 11, kPipeLast = 12;

class CTarnNamedPipeFields : public CTarnEditorKindFields {
 public:
  CTarnNamedPipeFields();
  ~CTarnNamedPipeFields() override;

  // Two backslashes, a server name, "\PIPE\" (that case) and a name; or a text that holds a
  // placeholder between two "@".
  static bool IsValidPipeName(const std::string& name);

  const char* Kind() const override { return "NAMEDPIPE"; }
  void AddControls(std::vector<vzk::ui::ControlDef>* controls, int first, int top) const override;
  std::vector<int> PageIds(int first) const override;
  int DisableTop(int top) const override { return top + 112; }
  std::vector<int> WatchedIds(int first) const override;
  std::vector<std::pair<int, int>> MultiLineLimits(int) const override { return {}; }
  void SetLimits(vzk::ui::Dialog* dialog, int first) const override;
  void Exchange(vzk::ui::DataExchange& dx, int first) override;
  void Defaults() override;
  std::string FromRecord(const TACTEXTERNAL& external, const void* record) override;
  void FromExternal(const TACTEXTERNAL& external) override;
  std::string Check() const override;
  int Format(const TACTEXTERNAL& external, std::string* data, std::string* format,
             std::string* badField) const override;
  bool ReadsBack(const std::string& data, const std::string& format, const TACTEXTERNAL& external) const override;
  std::string LongFields() const override { return "the Pipe Name, Input Template or Output Template"; }
  void Bind(CTarnActionEditorFrame* frame, int first) override;

  TACTEXTERNAL Record(const TACTEXTERNAL& external) const;

  std::string m_strPipeName;
  std::string m_strInputTemplate;
  std::string m_strOutputTemplate;
  int m_bMultiple = 0;
  int32_t m_nTimeout = 0;

 private:
  mutable std::vector<std::unique_ptr<CTarnNameEdit>> nameEdits_;
  mutable std::unique_ptr<CTarnRangeEdit> timeoutEdit_;
};
