#pragma once
// One monitor window of a workspace file: what reopens it in the same place and state. The
// file holds a header (signature, version, for version 3 the console's default refresh
// interval and unit, the number of windows) and then one record per window; versions 1 and
// 2 lack some elements, which stay empty or 0 when read.
#include <QRect>
#include <cstdint>
#include <string>

#include "vzk/ui/archive.h"
#include "vzkmon/entity.h"
#include "vzkmon/qor.h"

class CTarnQXMonDoc;

inline constexpr const char* kWorkspaceSignature = "QXW Workspace File";
inline constexpr int32_t kWorkspaceVersion = 3;

struct WorkspaceWindowRecord {
  std::string configFile;
  std::string windowName;
  int32_t height = 0;
  int32_t width = 0;
  int32_t interval = 0;
  std::string toolbarType;
  int32_t toolbarVisible = 0;
  int32_t statusBarVisible = 0;  // version 2 on
  std::string windowParms;
  std::string rowKey;
  QRect normalRect;
  int32_t windowState = 0;  // 2 maximized, 1 minimized, 0 otherwise
  QRect smallRect;          // version 3
  int32_t smallMode = 0;    // version 3
  std::string controlSettings;
  CTarnCQOR qor;
  CTarnCEntity entity;

  void Clear() { *this = WorkspaceWindowRecord(); }
  // The document's values as it was opened, with the frame's placement, interval, bars and
  // control settings as they are now.
  void FillFrom(const CTarnQXMonDoc& doc);
  // Writes the record in the current version's layout.
  void Write(vzk::ui::Archive& ar) const;
  // Reads a whole record of that version; the record changes only when every element was
  // read (false and the archive failed otherwise).
  bool Read(vzk::ui::Archive& ar, int32_t version);
};
