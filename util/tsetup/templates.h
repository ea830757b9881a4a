#pragma once
// The dialog templates of the library's pages, by name as the pages load them.
#include <string>

#include "vzk/ui/dialog_template.h"

namespace tsetup {

// The templates' numbers, by which a test's dialog driver knows them.
inline constexpr int kServerSetupTemplateId = 101;
inline constexpr const char* kServerSetupTemplate = "GetServerSetupDlg1";
inline constexpr int kMigrationTemplateId = 102;
inline constexpr const char* kMigrationTemplate = "MIGRATIONDLG";

// The template of that name in module (the library's own, ModuleHandle()); nullptr when the
// module has none of that name.
const vzk::ui::DialogDef* FindTemplate(const void* module, const std::string& name);

// The tables themselves, one per page.
vzk::ui::DialogDef ServerSetupTemplate();
vzk::ui::DialogDef MigrationTemplate();

}  // namespace tsetup
