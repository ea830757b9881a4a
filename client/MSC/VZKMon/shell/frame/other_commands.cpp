// The console's remaining application commands: the default font, Client Scripts, Find
// Databases, help, Print Setup and About; and what they need from the start on (the client
// scripts library and the socket of the databases-found notices).
#include <strings.h>
#include <unistd.h>

#include <QPrinter>
#include <array>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>

#include "tsl/parms.h"
#include "vzk/ui/common_dialogs.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/about_dlg.h"
#include "vzkmon/cfg_read.h"
#include "vzkmon/console_app.h"
#include "vzkmon/console_ids.h"
#include "vzkmon/console_log.h"
#include "vzkmon/program_path.h"
#include "vzkmon/run_redirected.h"

using namespace vzkmon;

namespace {

constexpr size_t kDirectoryChars = 260;  // the directory buffer, its terminator included
constexpr size_t kVariablesMax = 512;

// A value as the variables text holds it: plain when it has none of the list's own
// characters, else in braces; nothing when even braces would not keep it whole.
std::optional<std::string> ListValue(const std::string& value) {
  if (value.find_first_of(";,={}\"") == std::string::npos) return value;
  if (TSL_ParmValueFitsBraces(value.c_str()) == 0) return std::nullopt;
  return "{" + value + "}";
}

std::string CurrentFolder() {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::current_path(ec);
  return ec ? std::string() : p.string();
}

}  // namespace

std::string ConsoleApp::ClientScriptVariables(const CTarnCEntity& entity) {
  const std::pair<const char*, std::string> entries[] = {{"SERVER", entity.GetServer()},
                                                         {"ENTITY", entity.GetName()},
                                                         {"ENTTYPE", entity.GetType()},
                                                         {"ENTVERSION", entity.GetVersion()},
                                                         {"ENTUSER", entity.GetUser()}};
  std::string text;
  for (const auto& [name, value] : entries) {
    if (value.empty()) continue;
    const std::optional<std::string> v = ListValue(value);
    if (!v) continue;
    const std::string entry = std::string(name) + "=" + *v + ";";
    // Whole entries only, within the text's size.
    if (text.size() + entry.size() > kVariablesMax) continue;
    text += entry;
  }
  return text;
}

void ConsoleApp::SetUpOtherCommands() {
  OnCommand(kIdDefaultFont, [this]() { OnDefaultFont(); });
  OnCommand(kIdResetFont, [this]() { OnResetFont(); });
  OnCommand(kIdClientScripts, [this]() { OnClientScripts(); });
  OnCommand(kIdFindOracle, [this]() { OnFindDatabasesOracle(); });
  OnCommand(kIdFindSybase, [this]() { OnFindDatabasesSybase(); });
  OnCommand(kIdHelpIndex, [this]() { OnHelpIndex(); });
  OnCommand(kIdHelpUsing, [this]() {
    vzk::ui::HelpRequest r;
    r.file = kHelpFile;
    r.command = vzk::ui::HelpCommand::kHelpOnHelp;
    ShowConsoleHelp(r);
  });
  OnCommand(kIdPrintSetup, [this]() { OnPrintSetup(); });
  OnCommand(kIdAppAbout, [this]() { OnAbout(); });
}

void ConsoleApp::StartOtherServices() {
  const std::string library = clientScriptsPath_.empty()
                                  ? CTarnProgramFolder() + "/" + CTarnClientScriptsLibrary::kFileName
                                  : clientScriptsPath_;
  clientScripts_.Bind(library);
  dbFound_ = std::make_unique<CTarnDbFoundListener>(frame_, [this](const std::string& line) { LogLine(line); });
  dbFound_->Listen(static_cast<long>(getpid()), runtimeFolder_);
}

void ConsoleApp::LogLine(const std::string& line) {
  std::cerr << "vzkmon: " << line << "\n";
  CMainFrame* frame = Frame();
  if (frame != nullptr && frame->GetLogEnabled() != 0) ConsoleLogWrite(frame->GetLogFile(), {line});
}

CMainFrame* ConsoleApp::Frame() const {
  return frame_ != nullptr ? frame_ : dynamic_cast<CMainFrame*>(GetMainFrame());
}

std::string ConsoleApp::HelperFolder() const {
  return helperFolder_.empty() ? CTarnProgramFolder() : helperFolder_;
}

void ConsoleApp::OnDefaultFont() { font_.ChooseDefaultFont(); }

void ConsoleApp::OnResetFont() {
  if (vzk::ui::MessageBox(Frame(), kStrAskResetFont, "", vzk::ui::kMbYesNo | vzk::ui::kMbIconQuestion) !=
      vzk::ui::kIdYes)
    return;
  font_.Reset();
}

void ConsoleApp::OnClientScripts() {
  CMainFrame* frame = Frame();
  if (!clientScripts_.IsBound()) {
    vzk::ui::MessageBox(frame, kStrClientScriptsMissing, kStrClientScriptsCaption,
                        vzk::ui::kMbOk | vzk::ui::kMbIconInformation);
    return;
  }
  const std::string cfg = CTarnResolvePath(frame != nullptr ? frame->GetConfigFile() : configFile_);
  std::string stored;
  {
    vzkmon_cfg::OpenCfg db(cfg, 0);
    if (db.ok() && vzkmon_cfg::ReadText(db.get(), "Options/ClientScripts", "DefaultDirectory",
                                        static_cast<long>(kDirectoryChars), &stored) < 0)
      stored.clear();
  }
  if (stored.empty()) stored = CurrentFolder();
  const std::string variables = frame != nullptr ? ClientScriptVariables(frame->GetSelectedEntity()) : "";

  std::array<char, kDirectoryChars> buffer{};
  const size_t n = std::min(stored.size(), buffer.size() - 1);
  std::memcpy(buffer.data(), stored.data(), n);
  const std::string given(buffer.data(), n);
  clientScripts_.DoClientScriptsDlg(frame, variables.c_str(), buffer.data());
  const std::string chosen(buffer.data(), strnlen(buffer.data(), buffer.size()));
  if (strcasecmp(chosen.c_str(), given.c_str()) == 0) return;

  std::string question = kStrScriptDirectoryChanged;
  question.replace(question.find("%s"), 2, chosen);
  if (vzk::ui::MessageBox(frame, question, kStrClientScriptsCaption, vzk::ui::kMbYesNo | vzk::ui::kMbIconQuestion) !=
      vzk::ui::kIdYes)
    return;
  vzkmon_cfg::OpenCfg db(cfg, TSL_CFG_READWRITE);
  if (!db.ok()) return;
  TSL_CfgWrite(db.get(), "Options/ClientScripts", "DefaultDirectory", T_STRING, static_cast<long>(chosen.size() + 1),
               chosen.c_str());
}

void ConsoleApp::FindDatabases(const char* program, const char* kind) {
  CMainFrame* frame = Frame();
  // Without a connected QOR there is no local one either.
  if (qor_ == nullptr || qor_->IsLocal() == 0) {
    vzk::ui::MessageBox(frame, kStrQorNotLocal, "", vzk::ui::kMbOk);
    return;
  }
  // The helper reports to this console's socket, named by the process id; 0 when no window
  // takes its notices.
  const bool listening = frame != nullptr && dbFound_ != nullptr && dbFound_->IsListening();
  RunRedirected({HelperFolder() + "/" + program, kind, std::to_string(listening ? getpid() : 0)}, frame);
}

void ConsoleApp::OnFindDatabasesOracle() { FindDatabases(kDbFinderOracle, "oracle"); }

void ConsoleApp::OnFindDatabasesSybase() { FindDatabases(kDbFinderSybase, "sybase"); }

void ConsoleApp::ShowConsoleHelp(const vzk::ui::HelpRequest& request) {
  if (vzk::ui::ShowHelp(nullptr, request)) return;
  std::string topic;
  switch (request.command) {
    case vzk::ui::HelpCommand::kKeyword:
      topic = request.keyword.empty() ? "the index" : "the keyword \"" + request.keyword + "\"";
      break;
    case vzk::ui::HelpCommand::kContext: topic = "the topic " + std::to_string(request.context); break;
    case vzk::ui::HelpCommand::kContents: topic = "the contents"; break;
    case vzk::ui::HelpCommand::kHelpOnHelp: topic = "help on using help"; break;
    case vzk::ui::HelpCommand::kQuit: return;
  }
  vzk::ui::MessageBox(Frame(), "No help viewer is configured.\n\nHelp file: " + request.file + "\nAsked for: " + topic,
                      "", vzk::ui::kMbOk | vzk::ui::kMbIconInformation);
}

void ConsoleApp::OnHelpIndex() {
  vzk::ui::HelpRequest r;
  r.file = kHelpFile;
  r.command = vzk::ui::HelpCommand::kKeyword;
  ShowConsoleHelp(r);
}

QPrinter& ConsoleApp::Printer() {
  if (printer_ == nullptr) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer_;
}

void ConsoleApp::OnPrintSetup() { vzk::ui::GetCommonDialogs().PrintSetup(Frame(), &Printer()); }

void ConsoleApp::OnAbout() {
  CMainFrame* frame = Frame();
  CTarnAboutDlg dlg(frame);
  dlg.SetConfigFile(frame != nullptr ? frame->GetConfigFile() : configFile_);
  dlg.SetProductLine(std::string(kStrDescription) + " (" + kStrVersion + ")");
  dlg.DoModal();
}
