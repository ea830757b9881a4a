#pragma once
// A column of a grid or of a form row: its width, kind (FormatType "CSTYLE" or "BARGRAPH"),
// alignment and border, and whether the control can do without it. The kinds add what they
// show (vzkmon/col_def_cstyle.h, vzkmon/col_def_bargraph.h).
#include <cstdint>
#include <string>

#include "vzkmon/align.h"
#include "vzkmon/border.h"
#include "vzkmon/entity.h"

class CTarnCColDef : public vzk::ui::Object {
  VZK_DECLARE_DYNCREATE(CTarnCColDef)

 public:
  CTarnCColDef() = default;
  // ID, Width and FormatType, then the alignment and the border (which write nothing).
  void Serialize(vzk::ui::Archive& ar) override;

  virtual int SetID(const std::string& v) { return id_ = v, 1; }
  virtual std::string GetID() const { return id_; }
  virtual int SetWidth(long v) { return width_ = static_cast<int32_t>(v), 1; }
  virtual long GetWidth() const { return width_; }
  virtual int SetFormatType(const std::string& v) { return formatType_ = v, 1; }
  virtual std::string GetFormatType() const { return formatType_; }
  virtual CTarnCColDef* GetColDef() { return this; }
  virtual CTarnAlign* GetAlign() { return &align_; }
  virtual CTarnBorder* GetBorder() { return &border_; }
  virtual int SetRequired(long v) { return required_ = v != 0, 1; }
  virtual long GetRequired() const { return required_; }
  virtual int SetBindFailed(long v) { return bindFailed_ = v != 0, 1; }
  virtual long GetBindFailed() const { return bindFailed_; }
  // The column's own keys below <control>/Columns/<column> (control may name a form row,
  // form set for a form row, whose right and bottom sides default to black). 1 or 0.
  virtual int Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                   const std::string& version, const std::string& control, const std::string& column, long form);

  const CTarnAlign* GetAlign() const { return &align_; }
  const CTarnBorder* GetBorder() const { return &border_; }

 private:
  std::string id_;
  int32_t width_ = 100;
  std::string formatType_;
  CTarnAlign align_;
  CTarnBorder border_;
  int32_t required_ = 0;
  int32_t bindFailed_ = 0;
};

// <control>/Columns/<column> below the version of a window.
std::string CTarnColumnPath(const CTarnCEntity& entity, const std::string& window, const std::string& version,
                            const std::string& control, const std::string& column);
