/*
 * Plays the main frame for tests of RunOptionsSheet. The getters return public fields that a test
 * fills beforehand, while the timer and log calls leave a record that the test compares
 * afterwards.
 */
#pragma once
// The main frame as the Options sheet sees it, recording what the sheet asks of it.
#include <string>
#include <vector>

#include "vzkmon/options_sheet.h"

namespace options_test {

class FrameStandIn : public OptionsHost {
 public:
  std::string ConfigFile() const override { return cfg; }
  HTSESS Session() const override { return session; }
  const CTarnCQOR* Qor() const override { return qor; }
  ConsoleOptions& Kept() override { return kept; }
  // A fixed width that no page shows; the tests look for it in the database.
  int32_t TreeDockedWidth() const override { return 321; }
  bool KillMessageTimer() override {
    timer.push_back("kill");
    return killWorks;
  }
  bool StartMessageTimer(int32_t periodMs) override {
    // The period becomes part of the record, so 400 is kept as "start 400".
    timer.push_back("start " + std::to_string(periodMs));
    return startWorks;
  }
  void LogSettingsChanged() override { ++logChanges; }
  std::vector<std::string> VersionLines() const override {
    return {"Zelko Varnosk Console (2.00.08), Zelko [Console]", "TARN grid (1.2), Zelko [Grid]"};
  }

  std::string cfg;
  HTSESS session = nullptr;
  const CTarnCQOR* qor = nullptr;
  ConsoleOptions kept;
  bool killWorks = true, startWorks = true;
  std::vector<std::string> timer;
  int logChanges = 0;
};

}  // namespace options_test
