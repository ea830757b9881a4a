#pragma once
// A page of the "Server Monitoring" sheet of a QOR node (template 984), hosting the node's
// heartbeat list. Mode 1 is the editable view of the QORs the node beats to, chosen among
// the QORs it knows, with "&Add Server" for a QOR it does not know yet; applying the sheet
// makes the QOR's subscriptions equal to what the list shows. Mode 0 is the read-only view
// of the QORs that monitor the node: it never enables the sheet's Apply nor "&Add Server".
//
// The rows live in the node's tables. The QOR is asked when a page's list is made and on
// "&Refresh"; switching tabs only fills the rows again from the tables. The read-only page
// asks only for the QORs monitoring the node, so that the edits of the other page survive
// its first showing.
#include <cstdint>
#include <string>

#include "vzkmon/tarn_property_sheet.h"

class CTarnCAQor;
class CTarnHeartbeatList;

inline constexpr int kTarnQorMonitorTemplate = 984;
enum : int {
  kIdcQorMonitorAddServer = 10072,
  kIdcQorMonitorRefresh = 10075,
  kIdcQorMonitorList = 10076,
  kIdcQorMonitorPlace = 10101,  // a hidden text that only marks where the list goes
};
inline constexpr const char* kTarnServerMonitoringCaption = "Server Monitoring";
inline constexpr const char* kTarnMonitoredByFormat = "Servers monitored by %s";
inline constexpr const char* kTarnMonitoringFormat = "Servers Monitoring %s";
inline constexpr const char* kTarnAddServerTitle = "Add Server to Monitoring service";

class CTarnQorMonitorPage : public CTarnPropertyPage {
  VZK_DECLARE_DYNCREATE(CTarnQorMonitorPage)

 public:
  CTarnQorMonitorPage();
  CTarnQorMonitorPage(CTarnCAQor* node, const std::string& caption, int mode = 1);
  ~CTarnQorMonitorPage() override;

  // Places the heartbeat list over the marker and loads it: 1, or 0 when the marker is
  // missing or the list could not be placed.
  int CreateList();
  // Reloads the node's tables from the QOR and fills the rows: 0 without a list, else 1.
  int Refresh();
  void OnRefresh();
  // The server dialog; a server it found joins the candidates (not subscribed) and is made
  // known to the QOR logged in to.
  void OnAddServer();
  // The sheet's Apply and "&Add Server" on (1) or off (0).
  void EnableControls(int flag);

  bool OnSetActive() override;
  bool OnKillActive() override;
  // The reconciliation of the node's subscriptions (mode 1), then the base's OK.
  void OnOK() override;

  int GetMode() const { return mode_; }
  CTarnCAQor* GetNode() const { return node_; }
  CTarnHeartbeatList* GetList() const { return list_; }

 protected:
  bool OnInitDialog() override;

 private:
  std::string caption_;
  CTarnHeartbeatList* list_ = nullptr;  // a child of the page once placed
  CTarnCAQor* node_ = nullptr;
  int mode_ = 1;
};
