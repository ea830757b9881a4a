#pragma once
// The heading of a grid or form column: its text with backslash escapes resolved, and whether
// that gave more than one line.
#include <string>

#include "vzkmon/entity.h"
#include "vzk/ui/archive.h"
#include "vzk/ui/runtime_class.h"

class CTarnCColHdgDef : public vzk::ui::Object {
  VZK_DECLARE_DYNCREATE(CTarnCColHdgDef)

 public:
  // The text only.
  void Serialize(vzk::ui::Archive& ar) override;

  virtual int SetText(const std::string& text) { return text_ = text, 1; }
  virtual std::string GetText() const { return text_; }
  virtual int SetMultiLine(long v) { return multiLine_ = v != 0, 1; }
  virtual long GetMultiLine() const { return multiLine_; }
  // Text below <column>/Hdg; an absent text is an empty one-line heading. 1, or 0 on a
  // read error. control may name a form row ("<control>/Rows/<row>").
  virtual int Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                   const std::string& version, const std::string& control, const std::string& column);

 private:
  std::string text_;
  int32_t multiLine_ = 0;
};
