#pragma once
// The "Server" page of the "Server Properties" sheet (template 906). For insert (40001) it
// defines a new QOR under a domain node: OK creates it on the QOR logged in to and places its
// node under the domain of its domain name, made when there is none; Apply then turns the
// page into the edit page of the new QOR. For edit (40010) it shows a QOR with its version,
// alters its connect string, serial, domain and type, and moves its node when the domain
// changed. Test asks the QOR logged in to whether the typed name resolves. When it edits a
// QOR, Admin opens the installation dialogs for that QOR over the QOR node's session.
//
// The openers fill the texts directly and set the command, QOR, parent item and owner item
// through the setters. The page owns the node it made until a list takes it.
#include <QLineEdit>
#include <QScrollBar>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "vzkmon/ident_edit.h"
#include "vzkmon/name_edit.h"
#include "vzkmon/range_edit.h"
#include "vzkmon/tarn_property_sheet.h"

class CTarnCAQor;
class CTarnCTreeItem;

inline constexpr int kTarnQorPageTemplate = 906;
inline constexpr const char* kTarnServerPropertiesCaption = "Server Properties";
inline constexpr const char* kTarnDefaultQorPort = "12203";
enum : int {
  kIdcQorName = 9032,
  kIdcQorDomain = 9033,
  kIdcQorSerial = 9034,
  kIdcQorType = 9035,
  kIdcQorAddress = 9036,
  kIdcQorPort = 9037,
  kIdcQorTest = 9038,
  kIdcQorAdmin = 9039,
  kIdcQorVersionLabel = 9040,
  kIdcQorVersion = 40025,
};
inline constexpr uint32_t kTarnQorVersionColor = 0xC02000;
inline constexpr const char* kTarnQorTestOk = "Test successful!";
inline constexpr const char* kTarnQorTestFailed =
    "Test failed!  Please verify that the software is installed and running.";

class CTarnQorSvrPropertyPage : public CTarnPropertyPage {
  VZK_DECLARE_DYNCREATE(CTarnQorSvrPropertyPage)

 public:
  CTarnQorSvrPropertyPage();
  ~CTarnQorSvrPropertyPage() override;

  int SetCommand(uint32_t command);
  uint32_t GetCommand() const { return command_; }
  int SetQor(CTarnCAQor* qor);
  CTarnCAQor* GetQor() const { return qor_; }
  int SetParentItem(CTarnCTreeItem* item);
  int SetOwnerItem(CTarnCTreeItem* item);
  CTarnCTreeItem* GetOwnerItem() const { return ownerItem_; }

  void OnOK() override;
  // The resolve test of the name typed: 1 when the QOR answered with an address.
  int OnTest();
  // The "Admin" installation dialog of the QOR edited.
  void OnAdmin();

  // The texts, filled by the openers.
  std::string name, domain, serial, type, address, port;
  std::array<int32_t, 4> version{};

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(vzk::ui::DataExchange& dx) override;

 private:
  void MarkModified();
  void Insert(bool applied);
  void Edit(bool applied);
  // Puts node (with its domain) into the tree near parent; the node the tree then holds for
  // that QOR, or null when none does (the page then keeps node).
  CTarnCAQor* Place(std::unique_ptr<CTarnCAQor> node, CTarnCTreeItem* parent);
  CTarnCAQor* TakeListed(CTarnCTreeItem* domain, std::unique_ptr<CTarnCAQor> node);

  bool modified_ = false;
  bool settingUp_ = false;
  uint32_t command_ = 0;
  CTarnCAQor* qor_ = nullptr;
  CTarnCTreeItem* parentItem_ = nullptr;
  CTarnCTreeItem* ownerItem_ = nullptr;
  std::unique_ptr<CTarnCAQor> made_;  // a node made by insert that no list has taken
  CTarnNameEdit nameEdit_, domainEdit_;
  CTarnRangeEdit serialEdit_, portEdit_;
  CTarnIdentEdit addressEdit_;
};
