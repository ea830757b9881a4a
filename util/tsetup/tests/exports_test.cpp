// What the library exports: the functions built so far of its export table, by name, in
// the table's order in the header, and nothing else.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "tsetup_fixture.h"

namespace {

using namespace tsetup_test;

// The export table's places and names of the functions the library has so far.
const std::vector<std::pair<int, std::string>> kBuilt = {
    {2, "T_CfgUnloadKey"},         {3, "T_CfgReadTest"},
    {4, "T_CfgGetQorInfo"},        {5, "T_CfgLoad"},
    {6, "T_CfgWriteLong"},         {7, "T_CfgWriteString"},
    {8, "T_CfgOpenExcl"},          {9, "T_GetQorInfo"},
    {10, "T_SetQorInfo"},          {11, "GetServerSetupDlgProc"},
    {12, "T_WaitOnProcess"},       {13, "T_NoWaitOnProcess"},
    {14, "T_RegisterOCX"},         {15, "T_UnregisterOCX"},
    {16, "T_SetForegroundWindow"}, {17, "T_CreateProcess"},
    {18, "T_GetProductVersion"},   {19, "T_DeleteProduct"},
    {20, "T_WriteProductVersion"}, {21, "T_CompareProductVersion"},
    {22, "T_PutAnalyzerRulesUnderEntity"}, {23, "T_CopyUserDefinedAnalyzerRules"},
    {24, "T_CfgWindowsMessagingInstalled"}, {25, "T_WindowsMessagingInstalled"},
    {26, "MailFailDlgProc"},       {27, "T_CfgMailEnabled"},
    {28, "T_MailIntro"},           {29, "MailIntroDlgProc"},
    {30, "T_CfgMailProfile"},      {31, "T_MailProfile"},
    {32, "MailProfileDlgProc"},    {33, "T_CfgMailAdmin"},
    {34, "T_MailAdmin"},           {35, "MailAdminDlgProc"},
    {36, "T_SaveMapiInfo"},        {37, "T_MapiInit"},
    {38, "T_MapiShutdown"},
    {39, "T_CopySavedSettings"},   {40, "T_GetDirSize"},
    {41, "T_GetDomainNameLP"},     {42, "T_VerifyOracleDLLs"},
    {43, "T_CopyFactoryAnalyzerRules"}, {44, "T_InstallODBCDriver"},
    {45, "T_DirInPath"},           {46, "T_GetQORServiceInfo"},
    {47, "T_CfgReadLong"},         {48, "T_CfgDeleteKey"},
    {49, "T_DoMigration"},
    {50, "T_IsProgramRunning"},    {51, "T_NTProcessMustDie"},
    {52, "T_BrowseForFolder"},     {53, "T_OpenFileDialog"},
    {54, "T_FileExtenNameOf"},     {55, "T_StartProcessGetStdout"},
    {56, "T_StripCRLFFromString"}, {57, "T_TrimSpaces"},
};

// Both sides are sets because nm does not list names in the table's order. A missing function
// fails the comparison just as an extra symbol does.
TEST(TsetupExports, TheLibraryDefinesTheBuiltFunctionsOfTheTableAndNothingElse) {
  // -D reads the dynamic symbol table, and --defined-only leaves out the symbols that the library
  // merely imports.
  const testkit::ProgramResult r = testkit::RunProgram({"nm", "-D", "--defined-only", TSETUP_LIBRARY});
  ASSERT_EQ(r.status, 0) << r.err;
  std::set<std::string> defined;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    // The name follows the last blank of a line: "0000000000001120 T T_CfgLoad" gives T_CfgLoad.
    const size_t blank = line.rfind(' ');
    if (blank != std::string::npos) defined.insert(line.substr(blank + 1));
  }
  std::set<std::string> want;
  for (const auto& [place, name] : kBuilt) want.insert(name);
  EXPECT_EQ(defined, want) << r.out;
}

// Compared as a vector, so number, name and order must all agree with kBuilt.
TEST(TsetupExports, TheHeaderDeclaresThemInTheTablesOrder) {
  const std::string header = ReadText(std::string(VZK_SOURCE_DIR) + "/util/tsetup/include/tsetup.h");
  ASSERT_FALSE(header.empty());
  // "/* N: ..." opens the comment of each function; its declaration follows.
  std::vector<std::pair<int, std::string>> declared;
  // Going on from at + 3 passes the opening just found, so the search moves forward each time.
  for (size_t at = header.find("/* "); at != std::string::npos; at = header.find("/* ", at + 3)) {
    size_t digits = at + 3;
    while (digits < header.size() && std::isdigit(static_cast<unsigned char>(header[digits]))) ++digits;
    // Other comments are skipped: they have no digits at the start, or no colon right after them.
    if (digits == at + 3 || header[digits] != ':') continue;
    const size_t api = header.find("TSETUP_API ", digits);
    // If no TSETUP_API follows, api is npos, this search gives npos too, and the assertion below
    // stops the test.
    const size_t paren = header.find('(', api);
    ASSERT_NE(paren, std::string::npos);
    // Steps back from the parenthesis over letters, digits and underscores and halts at the blank
    // before the name, so "TSETUP_API int32_t T_CfgLoad(" gives T_CfgLoad without its return type.
    size_t name = paren;
    while (name > api && (std::isalnum(static_cast<unsigned char>(header[name - 1])) || header[name - 1] == '_'))
      --name;
    // digits - at - 3 is the length of the number: with at 100 and the colon at 105 it is 2.
    declared.emplace_back(std::stoi(header.substr(at + 3, digits - at - 3)), header.substr(name, paren - name));
  }
  EXPECT_EQ(declared, kBuilt);
}

}  // namespace
