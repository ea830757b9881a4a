#pragma once
// The Windows toolbar commands of an entity's module: definitions under
// Toolbars/<entity type>/Versions/<version>/<command name>, each opening a window or
// sending a command, kept for an entity when their attributes fit the entity's.
#include <cstdint>
#include <memory>
#include <string>

#include "tsl/parms.h"
#include "vzk/ui/archive.h"
#include "vzk/ui/runtime_class.h"
#include "vzkmon/entity.h"
#include "vzkmon/object_array.h"

class CTarnCCmd : public vzk::ui::Object {
  VZK_DECLARE_DYNCREATE(CTarnCCmd)

 public:
  CTarnCCmd();
  ~CTarnCCmd() override;
  CTarnCCmd(const CTarnCCmd&) = delete;
  CTarnCCmd& operator=(const CTarnCCmd&) = delete;

  // Type, bitmap, tool tip, image index, attributes (not parsed again on reading); a
  // record the archive cannot hold whole changes nothing.
  void Serialize(vzk::ui::Archive& ar) override;

  virtual int SetType(const std::string& text);
  virtual std::string GetType() const { return type_; }
  virtual int SetBitmap(const std::string& text);
  virtual std::string GetBitmap() const { return bitmap_; }
  virtual int SetTooltip(const std::string& text);
  virtual std::string GetTooltip() const { return tooltip_; }
  virtual int SetImageIndex(int32_t index);
  virtual int32_t GetImageIndex() const { return imageIndex_; }
  // Keeps the text and parses it; 1 when parsed.
  virtual int SetAttributes(const std::string& text);
  virtual std::string GetAttributes() const { return attributes_; }
  const TPARMLIST* GetParms() const { return parms_.get(); }
  virtual CTarnCCmd* GetThis() { return this; }
  virtual int IsWindow() const { return type_ == "WINDOW" ? 1 : 0; }
  virtual int IsCommand() const { return type_ == "COMMAND" ? 1 : 0; }
  // 1 when every attribute of this definition is one of the entity's (a null list counts
  // as empty).
  virtual int IsApplicable(const TPARMLIST* entityParms) const;
  // Reads the definition at Toolbars/<type>/Versions/<version>/<name>; 1 or 0.
  virtual int Load(const std::string& configFile, const CTarnCEntity& entity, const std::string& version,
                   const std::string& name);

 protected:
  // The base's fields followed by a derived class's text (none when extra is null), stored
  // or read as one record: a record the archive cannot hold whole changes nothing.
  void SerializeWith(vzk::ui::Archive& ar, std::string* extra);
  // The base's load, then the required text entry of a derived class at the same path
  // (upper-cased into *out); 1 or 0.
  int LoadWith(const std::string& configFile, const CTarnCEntity& entity, const std::string& version,
               const std::string& name, const char* entry, std::string* out);
  // The path of a definition in the database.
  static std::string DefinitionPath(const CTarnCEntity& entity, const std::string& version, const std::string& name);

 private:
  struct ParmFree {
    void operator()(TPARMLIST* p) const { TSL_ParmFree(p); }
  };
  std::string type_, bitmap_, tooltip_;
  int32_t imageIndex_ = -1;
  std::string attributes_;
  std::unique_ptr<TPARMLIST, ParmFree> parms_;
};

class CTarnCCmdWindow : public CTarnCCmd {
  VZK_DECLARE_DYNCREATE(CTarnCCmdWindow)

 public:
  void Serialize(vzk::ui::Archive& ar) override;
  int Load(const std::string& configFile, const CTarnCEntity& entity, const std::string& version,
           const std::string& name) override;
  void SetWindow(const std::string& text) { window_ = CTarnUpper(text); }
  std::string GetWindow() const { return window_; }

 private:
  std::string window_;
};

class CTarnCCmdCommand : public CTarnCCmd {
  VZK_DECLARE_DYNCREATE(CTarnCCmdCommand)

 public:
  void Serialize(vzk::ui::Archive& ar) override;
  int Load(const std::string& configFile, const CTarnCEntity& entity, const std::string& version,
           const std::string& name) override;
  void SetCommand(const std::string& text) { command_ = CTarnUpper(text); }
  std::string GetCommand() const { return command_; }

 private:
  std::string command_;
};

class CTarnCCmdArray : public CTarnObArray<CTarnCCmd> {
 public:
  // The highest version below Toolbars/<entity type>/Versions that is not above the
  // entity's, both compared as plain texts byte by byte; empty when there is none.
  static std::string PickToolbarVersion(const std::string& configFile, const CTarnCEntity& entity);
  // Reads the definitions of the chosen version and keeps those that fit the entity's
  // attributes, from index 0 on. The number kept; 0 on failure (any definition that cannot
  // be read, an unknown Cmd_Type) or when no version fits.
  int Load(const std::string& configFile, const CTarnCEntity& entity);
  int GetCount() const { return GetSize(); }
};
