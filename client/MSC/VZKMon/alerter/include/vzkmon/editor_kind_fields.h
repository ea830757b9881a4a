#pragma once
// The fields of one action kind on the "General" page of its template and action editors:
// the controls (ids counted from the page's first id, which differs by dialog), their
// members, the defaults of a new item, the checks at OK and the kind's record of the codec.
// The editor frame drives them; the same fields serve both editors of a kind.
#include <string>
#include <vector>

#include "vzk/ui/dialog_template.h"

namespace vzk::ui {
class DataExchange;
class Dialog;
}  // namespace vzk::ui

// The codec's records (action_data.h) name a field "slots": that header comes before any Qt
// header, so the fields only name the external record here.
struct TACTEXTERNAL;
class CTarnCTreeItem;
class CTarnActionEditorFrame;

class CTarnEditorKindFields {
 public:
  virtual ~CTarnEditorKindFields() = default;

  // The kind keyword, compared exactly with the editor's type.
  virtual const char* Kind() const = 0;
  // The page's controls at their place below top, ids from first on; then the page list in
  // its order (the frame appends "Disable the action") and where that check goes.
  virtual void AddControls(std::vector<vzk::ui::ControlDef>* controls, int first, int top) const = 0;
  virtual std::vector<int> PageIds(int first) const = 0;
  virtual int DisableTop(int top) const = 0;
  // The edits and buttons whose change by the operator counts as a change of the item.
  virtual std::vector<int> WatchedIds(int first) const = 0;
  // Multi-line edits and the count of characters that can be typed into them (the frame
  // keeps longer stored texts whole).
  virtual std::vector<std::pair<int, int>> MultiLineLimits(int first) const = 0;
  // Typing limits of one-line edits and where the focus goes for a field's check.
  virtual void SetLimits(vzk::ui::Dialog* dialog, int first) const = 0;
  // The kind's own special edits and button handlers, attached once the controls exist.
  virtual void Attach(vzk::ui::Dialog* /*dialog*/, int /*first*/) {}
  // After the frame has shown the General page (the kind may hide some of it again), and
  // after it has filled the condition controls at opening.
  virtual void GeneralShown(vzk::ui::Dialog* /*dialog*/, int /*first*/) {}
  virtual void Filled(vzk::ui::Dialog* /*dialog*/, int /*first*/) {}

  virtual void Exchange(vzk::ui::DataExchange& dx, int first) = 0;
  // Before the parse decision (the OpenView event type), then the defaults of a new item.
  virtual void Preset() {}
  // Before Preset: the parent definition or action, whose session and QOR the defaults of
  // some kinds name.
  virtual void Opening(const CTarnCTreeItem* /*parent*/) {}
  // When the General page is shown, after the frame's gate: the kind's own version gates.
  virtual void EnableGeneral(vzk::ui::Dialog* /*dialog*/, int /*first*/, const CTarnCTreeItem* /*parent*/) const {}
  virtual void Defaults() = 0;
  // Takes the fields from the parsed record; a text to show when a value was replaced.
  virtual std::string FromRecord(const TACTEXTERNAL& external, const void* record) = 0;
  // The action type's settings as read (and, for kinds that keep their own, as the stored
  // data replaced them), in both modes, before the defaults.
  virtual void TakeExternal(const TACTEXTERNAL&) {}
  // The first failing check's message, or empty.
  virtual std::string Check() const = 0;
  // The edit that takes the focus when that check fails, or 0 to leave the focus.
  virtual int FailedFocus(int /*first*/) const { return 0; }
  // Formats the record: 0, or -1 with the message that names the field whose value would not
  // read back as itself (empty when no field is to blame).
  virtual int Format(const TACTEXTERNAL& external, std::string* data, std::string* format,
                     std::string* badField) const = 0;
  // Whether a parse of the texts gives back exactly the fields.
  virtual bool ReadsBack(const std::string& data, const std::string& format, const TACTEXTERNAL& external) const = 0;
  // The fields to shorten when a text is too long for the alerter, for its message.
  virtual std::string LongFields() const = 0;

  // The kind's own handlers on the frame's controls, bound once the dialog is built.
  virtual void Bind(CTarnActionEditorFrame* /*frame*/, int /*first*/) {}
  // After the parse or the defaults, in every mode: what the kind takes from the external
  // record as preset from the action type (and overwritten by the parse).
  virtual void FromExternal(const TACTEXTERNAL& /*external*/) {}
  // The questions that follow the checks at OK, in their order: each answered Yes goes on,
  // No keeps the dialog open.
  virtual std::vector<std::string> Questions() const { return {}; }
};
