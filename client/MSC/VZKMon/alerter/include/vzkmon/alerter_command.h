#pragma once
// One configuration command of the console to an alerter, checked before anything is sent:
// every text no longer than the alerter keeps it (so nothing is cut there), the names and
// braced values as the command exchange takes them, and the option part read back with the
// alerter's own parameter-list parser to exactly the values meant. A refusal shows the
// command's failure text and then why.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "vzkmon/admin_exchange.h"

class QWidget;

struct CTarnAlerterField {
  std::string field;  // what a refusal names ("The command line")
  std::string value;
  size_t max = 0;     // the longest text the alerter keeps
};

struct CTarnAlerterCommand {
  HTSESS session = nullptr;
  int32_t timeoutMs = 5000;
  std::string aqorName, agentName;
  std::string command;
  CTarnExchangeTexts texts;
  std::vector<CTarnAlerterField> lengths;
  std::vector<CTarnCheckedValue> values;
  // Texts inside braces that may hold line breaks and tabs (a template's text): balanced
  // braces and no other control character.
  std::vector<CTarnAlerterField> textBlocks;
  // The option part of the command and what it must read back as (none: no check).
  std::string options;
  std::vector<std::pair<std::string, std::string>> optionValues;
  // The longest command the alerter takes of this kind, terminating zero included.
  size_t limit = 512;
  QWidget* owner = nullptr;
};

// The refusal of the command ("" when it may be sent).
std::string TarnAlerterRefusal(const CTarnAlerterCommand& c);
// 1 when the alerter took the command, else 0 after the failure was shown.
int TarnRunAlerterCommand(const CTarnAlerterCommand& c);
