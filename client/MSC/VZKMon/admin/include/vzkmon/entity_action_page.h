#pragma once
// The "Actions" page of a PRIMARY agent's entity (template 992): the entity's actions in a
// list of name, type and description, and the buttons that create, edit, delete and run
// them through the entity node.
#include <QPointer>
#include <QTreeWidget>

#include "vzkmon/tarn_property_sheet.h"

class CTarnCEnt;

inline constexpr int kTarnEntityActionPageTemplate = 992;
enum : int {
  kIdcActionCreate = 10089,
  kIdcActionEdit = 10090,
  kIdcActionDelete = 10091,
  kIdcActionExecute = 10092,
  kIdcActionRefresh = 10093,
  kIdcActionList = 10095,
};
inline constexpr const char* kTarnDeleteActionQuestion = "Are you sure you want to delete this Action !";

class CTarnEntityActionPage : public CTarnPropertyPage {
  VZK_DECLARE_DYNAMIC(CTarnEntityActionPage)

 public:
  CTarnEntityActionPage();
  explicit CTarnEntityActionPage(CTarnCEnt* entity);
  ~CTarnEntityActionPage() override;

  // Empties the list and shows one row per action of the entity.
  void FillList();
  void EnableActionButtons(bool enable);
  // The first selected row, or -1.
  int GetSelectedIndex() const;
  QTreeWidget* ListControl() const { return list_; }

 protected:
  bool OnInitDialog() override;

 private:
  void OnListClick();
  void OnCreate();
  void OnEdit();
  void OnDelete();
  void OnExecute();
  void OnRefresh();

  CTarnCEnt* entity_ = nullptr;
  QPointer<QTreeWidget> list_;
};
