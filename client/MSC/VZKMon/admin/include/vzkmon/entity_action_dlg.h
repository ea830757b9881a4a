#pragma once
// The "Entity Action " dialog (template 995): one action of an entity, new or existing. An
// existing action keeps its name; its description and definition show their line breaks.
#include <QLineEdit>
#include <string>

#include "vzk/ui/dialog.h"

struct CTarnEntityAction;

inline constexpr int kTarnEntityActionDlgTemplate = 995;
enum : int {
  kIdcActionName = 10094,
  kIdcActionDescription = 10095,
  kIdcActionType = 10097,
  kIdcActionDefinition = 10098,
  kIdcActionAdminOnly = 10099,
  kIdcActionStartVersion = 10103,
  kIdcActionEndVersion = 10104,
};

class CTarnEntityActionDlg : public vzk::ui::Dialog {
 public:
  explicit CTarnEntityActionDlg(QWidget* parent = nullptr);
  CTarnEntityActionDlg(const CTarnEntityAction* action, QWidget* parent);

  std::string name, type, startVersion, endVersion, description, definition;

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(vzk::ui::DataExchange& dx) override;

 private:
  const CTarnEntityAction* action_ = nullptr;
};
