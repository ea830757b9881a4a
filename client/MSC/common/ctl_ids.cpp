/*
 * Holds the fixed identities of the five display controls: their member names and dispatch IDs,
 * class data and property pages. The data sits in constant tables, and the functions look rows up
 * by enum value or search them. CtlKind selects the column of a member's IDs as well as the row in
 * kIdentities, while CtlMember selects the row in kMembers. The orders of the enums and of the
 * tables therefore have to change together.
 */
#include "tarnctl/ctl_ids.h"

#include "vzk/ole/dispatch.h"

namespace tarnctl {

namespace {

using vzk::ole::VarType;
using M = CtlMember;
// Marks a column whose control does not have the member; the short name keeps the table readable.
constexpr int32_t X = kNoMember;

constexpr VarType kLong = VarType::kInt32;
constexpr VarType kBool = VarType::kBool;
constexpr VarType kFont = VarType::kFont;
constexpr VarType kText = VarType::kString;
constexpr VarType kNone = VarType::kEmpty;
constexpr VarType kAddr = VarType::kIntPtr;  // an address handed over as a long

// A row gives the member, its name, true for a property or false for a method, the type of its
// value, and its ID on graph, grid, form, tree and edit in that order. Methods are numbered on
// from the properties of the same control: SetCfgFileName is 24 on the graph after 23 properties,
// but 7 on the edit control after 6. MinimizeMaximize is absent from the tree, so
// PrintCtlPageCount is 17 there and 18 on the form. Callers may hold these numbers, so inserting a
// member must not shift the existing ones.
constexpr std::array<CtlMemberRow, static_cast<size_t>(M::kCount)> kMembers = {{
    {M::lCfgFileName, "lCfgFileName", true, kAddr, {1, 1, 1, 1, 1}},
    {M::lEntity, "lEntity", true, kAddr, {2, 2, 2, 2, 2}},
    {M::lWindowID, "lWindowID", true, kAddr, {3, 3, 3, 3, 3}},
    {M::lQORHTSESS, "lQORHTSESS", true, kAddr, {4, 4, 4, 4, 4}},
    {M::lVersion, "lVersion", true, kAddr, {5, 5, 5, 5, 5}},
    {M::lCtlID, "lCtlID", true, kAddr, {6, 6, 6, 6, 6}},
    {M::LineWidth, "LineWidth", true, kLong, {7, X, X, X, X}},
    {M::HighScale, "HighScale", true, kLong, {8, X, X, X, X}},
    {M::LowScale, "LowScale", true, kLong, {9, X, X, X, X}},
    {M::Pattern, "Pattern", true, kLong, {10, X, X, X, X}},
    {M::AutoScale, "AutoScale", true, kBool, {11, X, X, X, X}},
    {M::MaxNumIntervals, "MaxNumIntervals", true, kLong, {12, X, X, X, X}},
    {M::KeyFont, "KeyFont", true, kFont, {13, X, X, X, X}},
    {M::LabelFont, "LabelFont", true, kFont, {14, X, X, 7, X}},
    {M::TimeStampFont, "TimeStampFont", true, kFont, {15, X, X, X, X}},
    {M::PtrToGraph, "PtrToGraph", true, kLong, {16, X, X, X, X}},
    {M::StackedStyle, "StackedStyle", true, kLong, {17, X, X, X, X}},
    {M::ColorArray, "ColorArray", true, kAddr, {18, X, X, 8, X}},
    {M::PatternArray, "PatternArray", true, kAddr, {19, X, X, X, X}},
    {M::lPixelsPerInterval, "lPixelsPerInterval", true, kLong, {20, X, X, X, X}},
    {M::bDisplayLegend, "bDisplayLegend", true, kBool, {21, X, X, X, X}},
    {M::bDisplayScale, "bDisplayScale", true, kBool, {22, X, X, X, X}},
    {M::bDisplayTimestamps, "bDisplayTimestamps", true, kBool, {23, X, X, X, X}},
    {M::HeadingFont, "HeadingFont", true, kFont, {X, 7, 7, X, X}},
    {M::DataFont, "DataFont", true, kFont, {X, 8, 8, X, X}},
    {M::CurrentSort, "CurrentSort", true, kText, {X, 9, X, X, X}},
    {M::SortFields, "SortFields", true, kText, {X, 10, X, X, X}},
    {M::CurrentPostFilter, "CurrentPostFilter", true, kText, {X, 11, X, X, X}},
    {M::PostFilterFields, "PostFilterFields", true, kText, {X, 12, X, X, X}},
    {M::SetCfgFileName, "SetCfgFileName", false, kBool, {24, 13, 9, 9, 7}},
    {M::SetEntity, "SetEntity", false, kBool, {25, 14, 10, 10, 8}},
    {M::SetWindowID, "SetWindowID", false, kBool, {26, 15, 11, 11, 9}},
    {M::SetQORHTSESS, "SetQORHTSESS", false, kBool, {27, 16, 12, 12, 10}},
    {M::SetVersion, "SetVersion", false, kBool, {28, 17, 13, 13, 11}},
    {M::SetCtlID, "SetCtlID", false, kBool, {29, 18, 14, 14, 12}},
    {M::Startup, "Startup", false, kBool, {30, 19, 15, 15, 13}},
    {M::Shutdown, "Shutdown", false, kBool, {31, 20, 16, 16, 14}},
    {M::MinimizeMaximize, "MinimizeMaximize", false, kNone, {32, 21, 17, X, 15}},
    {M::GetMinScale, "GetMinScale", false, VarType::kDouble, {33, X, X, X, X}},
    {M::GetMaxScale, "GetMaxScale", false, VarType::kDouble, {34, X, X, X, X}},
    {M::GetNumMetrics, "GetNumMetrics", false, kLong, {35, X, X, X, X}},
    {M::GetMetricLabel, "GetMetricLabel", false, kText, {36, X, X, X, X}},
    {M::PrintCtlPageCount, "PrintCtlPageCount", false, kLong, {37, 22, 18, 17, 16}},
    {M::PrintCtl, "PrintCtl", false, kNone, {38, 23, 19, 18, 17}},
    {M::PrintLock, "PrintLock", false, kNone, {39, 24, 20, 19, 18}},
    {M::ProcessInstruction, "ProcessInstruction", false, kBool, {40, 25, 21, 20, 19}},
    {M::SetInterval, "SetInterval", false, kBool, {41, 26, 22, 21, 20}},
    {M::SetCtlStruct, "SetCtlStruct", false, kBool, {42, 27, 23, 22, 21}},
    {M::GetCtlStruct, "GetCtlStruct", false, kText, {43, 28, 24, 23, 22}},
    {M::SetLogEnabled, "SetLogEnabled", false, kBool, {44, 29, 25, 24, 23}},
    {M::SetLogAppend, "SetLogAppend", false, kBool, {45, 30, 26, 25, 24}},
    {M::SetLogFile, "SetLogFile", false, kBool, {46, 31, 27, 26, 25}},
    {M::BackColor, "BackColor", true, kLong,
     {vzk::ole::kDispidBackColor, X, X, X, X}},
    {M::Refresh, "Refresh", false, kNone, {X, vzk::ole::kDispidRefresh, X, vzk::ole::kDispidRefresh, X}},
    {M::AboutBox, "AboutBox", false, kNone,
     {vzk::ole::kDispidAboutBox, vzk::ole::kDispidAboutBox, vzk::ole::kDispidAboutBox, vzk::ole::kDispidAboutBox,
      vzk::ole::kDispidAboutBox}},
}};

// CtlMemberInfo takes a row by the member's value without searching, which is right only while row
// i describes member i.
constexpr bool RowsInOrder() {
  for (size_t i = 0; i < kMembers.size(); ++i)
    if (static_cast<size_t>(kMembers[i].member) != i) return false;
  return true;
}
// Swapped rows stop the build here. So does a row missing at the end: it would be zero-filled, and
// its member would not equal its index.
static_assert(RowsInOrder(), "the member rows follow CtlMember");

// CtlIdentityOf indexes this table with the kind and does not compare the kind field, so the rows
// must follow the order of CtlKind. The strings are assigned by position, which makes it easy to
// mix up neighbouring fields of the same type when a row is edited.
const CtlIdentity kIdentities[kCtlKindCount] = {
    {CtlKind::kGraph, "CTARNGrphCtrl", "{E61323D0-9C1B-11CE-983F-0000C0D66F0E}", "TARNGRPH.TARNGrphCtrl.1",
     "Graph Control", "{E61323D1-9C1B-11CE-983F-0000C0D66F0E}", "{E61323D2-9C1B-11CE-983F-0000C0D66F0E}",
     "{E61323D3-9C1B-11CE-983F-0000C0D66F0E}", "_DTARNGrph", "_DTARNGrphEvents", "TarngrphLib",
     "Tarngrph OLE Custom Control module", "About Graph Control", "Graph Control, Version 1.0", "CFGCTL_GRAPH_STRUCT"},
    {CtlKind::kGrid, "CTARNGridCtrl", "{7C03D300-79B8-11CE-8BBE-00AA0032F973}", "TARNGRID.TARNGridCtrl.1",
     "Grid Control", "{7C03D301-79B8-11CE-8BBE-00AA0032F973}", "{7C03D302-79B8-11CE-8BBE-00AA0032F973}",
     "{7C03D303-79B8-11CE-8BBE-00AA0032F973}", "_DTARNGrid", "_DTARNGridEvents", "TarngridLib",
     "Tarngrid OLE Custom Control module", "About Grid Control", "Grid Control, Version 1.0", "CFGCTL_GRID_STRUCT"},
    {CtlKind::kForm, "CTARNFormCtrl", "{E56BA090-0FB2-11CF-B1CB-0000C054780E}", "TARNFORM.TARNFormCtrl.1",
     "TARN Form Control", "{E56BA091-0FB2-11CF-B1CB-0000C054780E}", "{E56BA092-0FB2-11CF-B1CB-0000C054780E}",
     "{E56BA093-0FB2-11CF-B1CB-0000C054780E}", "_DTARNForm", "_DTARNFormEvents", "TarnformLib",
     "Tarnform OLE Custom Control module", "About TARN Form Control", "TARN Form Control, Version 1.0",
     "CFGCTL_FORM_STRUCT"},
    {CtlKind::kTree, "CTARNTreeCtrl", "{2F983FD0-D999-11CE-9476-0000C054780E}", "TARNTREE.TARNTreeCtrl.1",
     "TARN Tree Control", "{2F983FD1-D999-11CE-9476-0000C054780E}", "{2F983FD2-D999-11CE-9476-0000C054780E}",
     "{2F983FD3-D999-11CE-9476-0000C054780E}", "_DTARNTree", "_DTARNTreeEvents", "TarntreeLib",
     "Tarntree OLE Custom Control module", "About TARN Tree Control", "TARN Tree Control, Version 1.0",
     "CFGCTL_TREE_STRUCT"},
    {CtlKind::kEdit, "CTarneditCtrl", "{2427E5A0-E965-11CF-B325-0000C054780E}", "TARNEDIT.TarneditCtrl.1",
     "Tarnedit Control", "{2427E5A1-E965-11CF-B325-0000C054780E}", "{2427E5A2-E965-11CF-B325-0000C054780E}",
     "{2427E5A3-E965-11CF-B325-0000C054780E}", "_DTarnedit", "_DTarneditEvents", "TarneditLib",
     "Tarnedit OLE Custom Control module", "About Tarnedit Control", "Tarnedit Control, Version 1.0",
     "CFGCTL_EDIT_STRUCT"},
};

// One class ID serves the font page of the graph, grid, form and tree controls; the edit control
// has no font page.
constexpr const char* kStockFont = "{2542F180-3532-1069-A2CD-00AA0034B50B}";

// The last field is the page's place in its control's list, counted from 1, and 0 keeps the page
// out of that list. The order of the rows does not set the order of the pages: on the grid the
// sort page is 1, the post filter page 2 and the font page 3, while the grid's own page has 0.
const std::array<CtlPageIdentity, 13> kPages = {{
    {CtlKind::kGraph, "CTARNGrphPropPage", "{E61323D4-9C1B-11CE-983F-0000C0D66F0E}", "TARNGRPH.TARNGrphPropPage.1", 1},
    {CtlKind::kGraph, "stock font page", kStockFont, "", 2},
    {CtlKind::kGraph, "CTARNStylePropPage", "{86E028D0-9F49-11CE-9848-0000C0D66F0E}",
     "CTARNStylePropPage0.CTARNStylePropPage", 3},
    {CtlKind::kGraph, "CIntervalPropPage", "{F1E7A7A0-CB42-11CE-9878-0000C0D66F0E}",
     "CIntervalPropPage0.CIntervalPropPage", 4},
    {CtlKind::kGrid, "CTARNGridPropPage", "{7C03D304-79B8-11CE-8BBE-00AA0032F973}", "TARNGRID.TARNGridPropPage.1", 0},
    {CtlKind::kGrid, "CSortPropPage", "{64D09FF1-EB96-11CE-B76F-00AA0055CE98}", "CSortPropPage0.CSortPropPage", 1},
    {CtlKind::kGrid, "CPostFilterPropPage", "{B4C4B9D1-0E4B-11CF-B7A4-00AA0055CE98}",
     "CPostFilterPropPage0.CPostFilterPropPage", 2},
    {CtlKind::kGrid, "stock font page", kStockFont, "", 3},
    {CtlKind::kForm, "CTARNFormPropPage", "{E56BA094-0FB2-11CF-B1CB-0000C054780E}", "TARNFORM.TARNFormPropPage.1", 0},
    {CtlKind::kForm, "stock font page", kStockFont, "", 1},
    {CtlKind::kTree, "stock font page", kStockFont, "", 1},
    {CtlKind::kTree, "CTARNTreePropPage", "{2F983FD4-D999-11CE-9476-0000C054780E}", "TARNTREE.TARNTreePropPage.1", 2},
    {CtlKind::kEdit, "CTarneditPropPage", "{2427E5A4-E965-11CF-B325-0000C054780E}", "TARNEDIT.TarneditPropPage.1", 1},
}};

}  // namespace

// Searches through CtlKindWord so that both directions use one list of words. The match is exact,
// so "graph" is not found, and on failure the caller's kind is left as it was.
bool CtlKindOfWord(const std::string& word, CtlKind* kind) {
  for (int k = 0; k < kCtlKindCount; ++k) {
    if (word == CtlKindWord(static_cast<CtlKind>(k))) {
      *kind = static_cast<CtlKind>(k);
      return true;
    }
  }
  return false;
}

const char* CtlKindWord(CtlKind kind) {
  // The words follow the order of CtlKind. The index is not checked, so the kind has to be one of
  // the five.
  static const char* const kWords[kCtlKindCount] = {"GRAPH", "GRID", "FORM", "TREE", "EDIT"};
  return kWords[static_cast<int>(kind)];
}

const std::array<CtlMemberRow, static_cast<size_t>(CtlMember::kCount)>& CtlMemberTable() { return kMembers; }

// The reference points into a constant table and stays valid for the whole run, so callers may
// keep it.
const CtlMemberRow& CtlMemberInfo(CtlMember member) { return kMembers[static_cast<size_t>(member)]; }

// The result is kNoMember when the control lacks the member, as for MinimizeMaximize on the tree.
// Callers that register members have to test for it unless the member exists on all five controls.
int32_t CtlDispid(CtlKind kind, CtlMember member) {
  return CtlMemberInfo(member).dispid[static_cast<size_t>(kind)];
}

const CtlIdentity& CtlIdentityOf(CtlKind kind) { return kIdentities[static_cast<int>(kind)]; }

const std::array<CtlPageIdentity, 13>& CtlPageTable() { return kPages; }

// Gives the class IDs of a control's listed pages in the order of their places. The form yields
// just the stock font page, since its own page has place 0.
std::vector<std::string> CtlListedPages(CtlKind kind) {
  std::vector<std::string> out;
  // Counting places from 1 leaves out the pages marked 0. The number of pages is a sufficient
  // upper limit as long as no place is larger than the table; two pages with the same place would
  // come out in table order.
  for (int place = 1; place <= static_cast<int>(kPages.size()); ++place)
    for (const CtlPageIdentity& p : kPages)
      if (p.kind == kind && p.listed == place) out.push_back(p.classId);
  return out;
}

}  // namespace tarnctl
