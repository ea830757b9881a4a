#pragma once
// The identities of the five display controls in one table: the members of their dispatch
// interfaces with each member's number in each kind of control, their events, class ids,
// program ids, type names, type libraries and About texts. The controls build their
// dispatch tables from it and hosts choose the number to call from it, so the two cannot
// disagree.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "vzk/ole/variant.h"

namespace tarnctl {

// The five kinds, in the column order of the member table.
enum class CtlKind : int { kGraph = 0, kGrid = 1, kForm = 2, kTree = 3, kEdit = 4 };
inline constexpr int kCtlKindCount = 5;

// The kind of a control definition's Type, compared exactly ("GRID", "GRAPH", "TREE",
// "FORM", "EDIT"); false for any other word.
bool CtlKindOfWord(const std::string& word, CtlKind* kind);
const char* CtlKindWord(CtlKind kind);

// Every member of any of the five interfaces, in the order of the member table.
enum class CtlMember : int {
  lCfgFileName, lEntity, lWindowID, lQORHTSESS, lVersion, lCtlID,
  LineWidth, HighScale, LowScale, Pattern, AutoScale, MaxNumIntervals, KeyFont, LabelFont, TimeStampFont,
  PtrToGraph, StackedStyle, ColorArray, PatternArray, lPixelsPerInterval, bDisplayLegend, bDisplayScale,
  bDisplayTimestamps, HeadingFont, DataFont, CurrentSort, SortFields, CurrentPostFilter, PostFilterFields,
  SetCfgFileName, SetEntity, SetWindowID, SetQORHTSESS, SetVersion, SetCtlID, Startup, Shutdown,
  MinimizeMaximize, GetMinScale, GetMaxScale, GetNumMetrics, GetMetricLabel, PrintCtlPageCount, PrintCtl,
  PrintLock, ProcessInstruction, SetInterval, SetCtlStruct, GetCtlStruct, SetLogEnabled, SetLogAppend,
  SetLogFile, BackColor, Refresh, AboutBox,
  kCount
};

// A member's number when the kind has no such member.
inline constexpr int32_t kNoMember = 0;

struct CtlMemberRow {
  CtlMember member;
  const char* name;
  bool isProperty;
  vzk::ole::VarType type;  // a property's value type; a method's result (kEmpty: none)
  std::array<int32_t, kCtlKindCount> dispid;  // graph, grid, form, tree, edit; kNoMember for none
};

// The rows, one per member, in CtlMember order.
const std::array<CtlMemberRow, static_cast<size_t>(CtlMember::kCount)>& CtlMemberTable();
// The member's number in that kind, or kNoMember.
int32_t CtlDispid(CtlKind kind, CtlMember member);
const CtlMemberRow& CtlMemberInfo(CtlMember member);

// Events, the same numbers in every kind.
enum : int32_t {
  kEventIconicPaint = 1,  // the graph's; the others call it DoesNothing and never fire it
  kEventCreateWnd = 2,
  kEventMinMax = 3,
  kEventToggleSmallMode = 4,
  kEventSaveWindowSettings = 5,
  kEventClick = -600,
};

// What identifies one kind of control and its library.
struct CtlIdentity {
  CtlKind kind;
  const char* className;     // the control class, for error locations ("CTarneditCtrl")
  const char* classId;       // the control's class id
  const char* progId;
  const char* typeName;      // the control's type name (string 1)
  const char* dispatchIid;   // dispatch interface, event interface and type library ids
  const char* eventIid;
  const char* typeLibId;
  const char* dispatchName;  // "_DTarnedit"
  const char* eventName;     // "_DTarneditEvents"
  const char* typeLibName;   // "TarneditLib"
  const char* libraryHelp;   // the type library's help text
  const char* aboutCaption;  // the About dialog's caption and first line
  const char* aboutLine;
  const char* settingsKey;   // CFGCTL_<KIND>_STRUCT
};

const CtlIdentity& CtlIdentityOf(CtlKind kind);

// The property pages each library registers, with the place each takes in its control's
// list of pages (0: not listed).
struct CtlPageIdentity {
  CtlKind kind;
  const char* className;
  const char* classId;
  const char* progId;  // empty for the platform's stock font page
  int listed;
};
const std::array<CtlPageIdentity, 13>& CtlPageTable();
// The class ids of the pages a control of that kind lists, in their order.
std::vector<std::string> CtlListedPages(CtlKind kind);

}  // namespace tarnctl
