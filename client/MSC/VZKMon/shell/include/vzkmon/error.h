#pragma once
// Failures gathered while a window is built: each error has a location and a message; an
// error array names the window, entity and control concerned and writes itself to a log.
#include <string>

#include "vzk/ui/archive.h"
#include "vzk/ui/runtime_class.h"
#include "vzkmon/object_array.h"

class CTarnCError : public vzk::ui::Object {
  VZK_DECLARE_DYNCREATE(CTarnCError)

 public:
  CTarnCError() = default;
  // Location, then message; a record the archive cannot hold whole changes nothing.
  void Serialize(vzk::ui::Archive& ar) override;

  virtual int SetLocation(const std::string& text);
  virtual std::string GetLocation() const { return location_; }
  virtual int SetMessage(const std::string& text);
  virtual std::string GetMessage() const { return message_; }
  virtual CTarnCError* GetThis() { return this; }
  // Both setters; 1 when both gave 1.
  virtual int Set(const std::string& location, const std::string& message);

 private:
  std::string location_, message_;
};

class CTarnCErrorArray : public CTarnObArray<CTarnCError> {
 public:
  int SetWindowID(const std::string& text) {
    windowId_ = text;
    return 1;
  }
  std::string GetWindowID() const { return windowId_; }
  int SetEntity(const std::string& text) {
    entity_ = text;
    return 1;
  }
  std::string GetEntity() const { return entity_; }
  int SetCtlID(const std::string& text) {
    ctlId_ = text;
    return 1;
  }
  std::string GetCtlID() const { return ctlId_; }
  int GetCount() const { return GetSize(); }

  // Appends the header line and one line per error (empty slots skipped) to the log file
  // (a path of the program's folder when relative); 1, or 0 when it cannot be opened.
  int WriteToLog(const std::string& logFile) const;

 private:
  std::string windowId_, entity_, ctlId_;
};
