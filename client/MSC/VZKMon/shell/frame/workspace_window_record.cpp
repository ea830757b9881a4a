#include "vzkmon/workspace_window_record.h"

#include "vzkmon/archive_rect.h"
#include "vzkmon/qxmon_doc.h"

void WorkspaceWindowRecord::FillFrom(const CTarnQXMonDoc& doc) {
  configFile = doc.GetCfgFile();
  windowName = doc.GetWindowName();
  height = doc.GetWindowHeight();
  width = doc.GetWindowWidth();
  interval = doc.GetInterval(true);
  toolbarType = doc.GetActivitiesToolbarType();
  toolbarVisible = doc.GetActivitiesToolbarVisible(true) ? 1 : 0;
  statusBarVisible = doc.GetStatusbarVisible(true) ? 1 : 0;
  windowParms = doc.GetWindowParms();
  rowKey = doc.GetRow();
  normalRect = doc.GetNormalRect(true);
  windowState = doc.GetShowState(true);
  smallRect = doc.GetSmallModeRect(true);
  smallMode = doc.GetSmallWindow(true) ? 1 : 0;
  controlSettings = doc.GetListCtlStruct(true);
  qor = doc.GetQOR();
  entity = doc.GetEntity();
}

void WorkspaceWindowRecord::Write(vzk::ui::Archive& ar) const {
  ar.WriteString(configFile);
  ar.WriteString(windowName);
  ar.WriteInt32(height);
  ar.WriteInt32(width);
  ar.WriteInt32(interval);
  ar.WriteString(toolbarType);
  ar.WriteInt32(toolbarVisible);
  ar.WriteInt32(statusBarVisible);
  ar.WriteString(windowParms);
  ar.WriteString(rowKey);
  WriteArchiveRect(ar, normalRect);
  ar.WriteInt32(windowState);
  WriteArchiveRect(ar, smallRect);
  ar.WriteInt32(smallMode);
  ar.WriteString(controlSettings);
  // The objects serialise both ways through one member; copies keep this one const.
  CTarnCQOR q = qor;
  q.Serialize(ar);
  CTarnCEntity e = entity;
  e.Serialize(ar);
}

bool WorkspaceWindowRecord::Read(vzk::ui::Archive& ar, int32_t version) {
  WorkspaceWindowRecord r;
  ar.ReadString(r.configFile);
  ar.ReadString(r.windowName);
  ar.ReadInt32(r.height);
  ar.ReadInt32(r.width);
  ar.ReadInt32(r.interval);
  ar.ReadString(r.toolbarType);
  ar.ReadInt32(r.toolbarVisible);
  if (version >= 2) ar.ReadInt32(r.statusBarVisible);
  ar.ReadString(r.windowParms);
  ar.ReadString(r.rowKey);
  ReadArchiveRect(ar, &r.normalRect);
  ar.ReadInt32(r.windowState);
  if (version >= 3) {
    ReadArchiveRect(ar, &r.smallRect);
    ar.ReadInt32(r.smallMode);
  }
  ar.ReadString(r.controlSettings);
  r.qor.Serialize(ar);
  r.entity.Serialize(ar);
  if (!ar.ok()) return false;
  *this = std::move(r);
  return true;
}
