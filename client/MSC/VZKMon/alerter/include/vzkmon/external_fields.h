#pragma once
// The General page of the external-command editors: the command line, how data passes to the
// program (None, File, or Anonymous Input / Output Piping), the files, the data templates
// chosen through Templates..., and the options, kept in the EXTERNAL action data.
#include <memory>
#include <string>
#include <vector>

#include "vzkmon/editor_kind_fields.h"

class CTarnNameEdit;
class CTarnRangeEdit;

inline constexpr const char* kTextExternalCommandLine = "A Command Line must be specified.";
inline constexpr const char* kTextExternalFileNeeded =
    "With selected Inter-Process Communication type, an Input or Output file must be specified.";
inline constexpr const char* kTextExternalInputTemplateNeeded =
    "With selected Inter-Process Communication type, an Input Template must be specified when an Input file is "
    "specified.";
inline constexpr const char* kTextExternalOutputTemplateNeeded =
    "With selected Inter-Process Communication type, an Output Template must be specified when an Output file is "
    "specified.";
inline constexpr const char* kTextExternalInputIgnored =
    "Specifying an Input Template without an Input File,\nwill cause the Input Template to be ignored.\nDo you wish "
    "to continue?";
inline constexpr const char* kTextExternalOutputIgnored =
    "Specifying an Output Template without an Output File,\nwill cause the Output Template to be ignored.\nDo you "
    "wish to continue?";
inline constexpr const char* kTextExternalPipingTemplate =
    "With selected Inter-Process Communication type, either an Input or Output Template, or both must be specified.";
inline constexpr const char* kTextExternalNoneDrops =
    "With selected Inter-Process Communication type,\nFile and Template information will not be saved.\nDo you wish "
    "to continue?";
inline constexpr const char* kTextExternalMultipleNames =
    "With Multiple Instances selected,\nFilenames will not be the actual filenames.\nDo you wish to continue?";
inline constexpr const char* kTextExternalPipingDropsFiles =
    "With selected Inter-Process Communication type,\nFile information will not be saved.\nDo you wish to continue?";

// Offsets from the page's first id.
inline constexpr int kExtCommandLine = 1, kExtIpcNone = 3, kExtIpcFile = 4, kExtIpcPiping = 5, kExtInputFile = 7,
                     kExtOutputFile = 9, kExtInputTemplate = 12, kExtOutputTemplate = 14, kExtTemplates = 15,
                     kExtMultiple = 17, kExtMinimized = 18, kExtTimeout = 20, kExtLast = 21;

class CTarnExternalFields : public CTarnEditorKindFields {
 public:
  enum Ipc { kNone = 0, kFile = 1, kPiping = 2 };

  CTarnExternalFields();
  ~CTarnExternalFields() override;

  const char* Kind() const override { return "EXTERNAL"; }
  void AddControls(std::vector<vzk::ui::ControlDef>* controls, int first, int top) const override;
  std::vector<int> PageIds(int first) const override;
  int DisableTop(int top) const override { return top + 166; }
  std::vector<int> WatchedIds(int first) const override;
  std::vector<std::pair<int, int>> MultiLineLimits(int) const override { return {}; }
  void SetLimits(vzk::ui::Dialog* dialog, int first) const override;
  void Exchange(vzk::ui::DataExchange& dx, int first) override;
  void Defaults() override;
  std::string FromRecord(const TACTEXTERNAL& external, const void* record) override;
  void FromExternal(const TACTEXTERNAL& external) override;
  std::string Check() const override;
  std::vector<std::string> Questions() const override;
  int Format(const TACTEXTERNAL& external, std::string* data, std::string* format,
             std::string* badField) const override;
  bool ReadsBack(const std::string& data, const std::string& format, const TACTEXTERNAL& external) const override;
  std::string LongFields() const override {
    return "the Command Line, Input File, Output File, Input Template or Output Template";
  }
  void Bind(CTarnActionEditorFrame* frame, int first) override;

  // The enabling of the files, templates and Templates... by the IPC choice; texts stay.
  void ApplyIpc(vzk::ui::Dialog* dialog, int first) const;
  // The record as OK saves it: by the IPC choice, the pipe name always empty.
  TACTEXTERNAL Record(const TACTEXTERNAL& external) const;

  std::string m_strCommandLine;
  int m_nIpc = kNone;
  std::string m_strInputFile;
  std::string m_strOutputFile;
  std::string m_strInputTemplate;
  std::string m_strOutputTemplate;
  int m_bMultiple = 0;
  int m_bMinimized = 0;
  int32_t m_nTimeout = 0;

 private:
  mutable std::vector<std::unique_ptr<CTarnNameEdit>> nameEdits_;
  mutable std::unique_ptr<CTarnRangeEdit> timeoutEdit_;
};
