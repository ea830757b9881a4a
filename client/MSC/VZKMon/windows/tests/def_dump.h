/*
 * Turns a control definition and all that hangs from it into indented text that can be compared
 * line by line. Typed is the way in: it writes the part common to all controls, then finds the
 * concrete kind by dynamic_cast and hands its arrays to the helpers for columns, metrics, actions
 * and data objects. The helpers write through Line into one stream, so the order of calls is the
 * order of the output, and further controls are appended until Text is read. Each level passes a
 * larger depth down, which is what shows the nesting.
 */
#pragma once
// Every value of loaded definitions as text, one value or one small group a line, indented by
// nesting, for the golden test of a whole window tree. Texts are quoted with C escapes.
#include <sstream>
#include <string>

#include "vzkmon/ctl_def_array.h"
#include "vzkmon/ctl_def_edit.h"
#include "vzkmon/ctl_def_form.h"
#include "vzkmon/ctl_def_graph.h"
#include "vzkmon/ctl_def_grid.h"
#include "vzkmon/ctl_def_tree.h"

namespace def_dump {

// Quotes and escapes a text so that a line break in it cannot split the dump's line and its end
// stays clear. A quote or backslash gets a backslash in front, so a"b becomes "a\"b". Other bytes,
// further control characters included, pass unchanged.
inline std::string Q(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c == '"' || c == '\\') out += std::string("\\") + c;
    else out += c;
  }
  return out + "\"";
}

class Dump {
 public:
  // Returns a copy of all that was written so far and clears nothing, so each separate dump needs
  // a Dump of its own.
  std::string Text() const { return out_.str(); }
  // Two blanks per level, so depth 3 indents by six. depth must not be negative: the cast to
  // size_t would turn it into a huge length.
  Dump& Line(int depth, const std::string& text) {
    out_ << std::string(static_cast<size_t>(depth) * 2, ' ') << text << "\n";
    return *this;
  }

  // Writes the fields that all metric kinds share. Metrics and the graph's series add their own
  // lines below it.
  void Metric(int d, const CTarnCMetricDef& m) {
    Line(d, "metric " + m.GetID() + ": " + Q(m.GetMetric()) + " type " + Q(m.GetType()) + " format " + Q(m.GetFormat()) +
                " blank when zero " + std::to_string(m.GetBlankWhenZero()) + " required " +
                std::to_string(m.GetRequired()) + " column " + std::to_string(m.GetColumnIndex()));
  }
  // A template because the metric, point and marker arrays are different types; it needs just
  // GetCount and a GetAt that returns a pointer.
  template <class A>
  void Metrics(int d, const A& a, const char* what) {
    Line(d, std::string(what) + " (" + std::to_string(a.GetCount()) + ")");
    for (int i = 0; i < a.GetCount(); ++i) {
      if (a.GetAt(i) == nullptr) {
        // An empty slot gets a line too, so the lines below the heading still match the count in
        // it.
        Line(d + 1, "(empty)");
        continue;
      }
      Metric(d + 1, *a.GetAt(i));
      // The colour line is compiled only for element types that have GetColorCode. For the others
      // the branch is discarded, so one template serves both.
      if constexpr (requires { a.GetAt(i)->GetColorCode(); })
        Line(d + 2, "color " + std::to_string(a.GetAt(i)->GetColorCode()) + " rgb " + Hex(a.GetAt(i)->GetColorRGB()));
    }
  }
  // Pads to at least six digits, so 255 gives 0000FF. A value above 0xFFFFFF takes up to eight,
  // which the buffer holds.
  static std::string Hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%06X", v);
    return b;
  }

  // A missing array prints "none" and an empty one "(0)", so the two stay distinct in the dump.
  // The elements themselves must not be null.
  void Actions(int d, const CTarnCActionDefArray* a, const char* what) {
    if (a == nullptr) {
      Line(d, std::string(what) + ": none");
      return;
    }
    Line(d, std::string(what) + " (" + std::to_string(a->GetCount()) + ")");
    for (int i = 0; i < a->GetCount(); ++i) {
      const CTarnCActionDef* x = a->GetAt(i);
      std::string procs;
      // The comma goes in front of each name after the first, giving A,B without one at the end.
      for (const std::string& p : x->GetProcedureNames()) procs += (procs.empty() ? "" : ",") + p;
      Line(d + 1, Q(x->GetMenuText()) + " default " + std::to_string(x->GetDefault()) + " in menu " +
                      std::to_string(x->GetShowInMenu()) + " attributes " + Q(x->GetAttributes()) + " procedures " + procs);
    }
  }
  void Procedures(int d, const CTarnCProcedureDefArray* a) {
    if (a == nullptr) {
      Line(d, "procedures: none");
      return;
    }
    Line(d, "procedures (" + std::to_string(a->GetCount()) + ")");
    for (int i = 0; i < a->GetCount(); ++i) {
      const CTarnCProcedureDef* p = a->GetAt(i);
      Line(d + 1, p->GetName() + " " + p->GetType() + " parms " + Q(p->GetParms()));
      // The parameter map is optional; without one the procedure has just its own line.
      if (p->GetMapToParms() != nullptr)
        for (const auto& [k, v] : *p->GetMapToParms()) Line(d + 2, "map " + k + " " + Q(v));
    }
  }
  // Unlike Actions and Procedures this takes no null: the array is dereferenced at once.
  void DataObjects(int d, const CTarnCDataObMgrDefArray* a) {
    Line(d, "data objects (" + std::to_string(a->GetCount()) + ")");
    for (int i = 0; i < a->GetCount(); ++i)
      Line(d + 1, a->GetAt(i)->GetName() + " type " + Q(a->GetAt(i)->GetType()) + " parms " + Q(a->GetAt(i)->GetParms()));
  }
  // Serves both grids and form rows. Each column gets its common lines first, then those of its
  // concrete kind; a column that is neither of the two kinds tested ends after its border line.
  void Columns(int d, CTarnCColDefArray* cols) {
    Line(d, "columns (" + std::to_string(cols->GetCount()) + ")");
    for (int i = 0; i < cols->GetCount(); ++i) {
      CTarnCColDef* c = cols->GetAt(i);
      const CTarnAlign* a = c->GetAlign();
      Line(d + 1, c->GetID() + " " + c->GetFormatType() + " width " + std::to_string(c->GetWidth()) + " required " +
                      std::to_string(c->GetRequired()));
      Line(d + 2, "align " + std::to_string(a->GetHorizontal()) + "/" + std::to_string(a->GetVertical()) + "/" +
                      std::to_string(a->GetDirection()) + " wrap " + std::to_string(a->GetWrapText()) + " automatic " +
                      std::to_string(a->GetAutomatic()));
      std::string sides;
      // One style:colour pair per side, in the order of the side index.
      for (int s = 0; s < CTarnBorder::kSides; ++s)
        sides += " " + std::string(CTarnBorder::StyleName(c->GetBorder()->GetStyle(s))) + ":" +
                 std::to_string(c->GetBorder()->GetColorCode(s));
      Line(d + 2, "border" + sides);
      if (auto* cs = dynamic_cast<CTarnCColDefCStyle*>(c)) {
        Line(d + 2, "heading " + Q(cs->GetColHdgDef()->GetText()) + " multi-line " +
                        std::to_string(cs->GetColHdgDef()->GetMultiLine()) + ", column multi-line " +
                        std::to_string(cs->IsMultiLine()));
        Metrics(d + 2, *cs->GetMetricDefArray(), "metrics");
      } else if (auto* b = dynamic_cast<CTarnCColDefBarGraph*>(c)) {
        std::ostringstream v;
        // A stream keeps six significant digits by default and would print 1234567.5 as
        // 1.23457e+06. With 15, values that differ further down still give different dumps.
        v.precision(15);
        v << "autoscale " << b->GetAutoScaleColumn() << " scale " << b->GetDisplayScale() << " total "
          << b->GetDisplayTotal() << " digits " << b->GetReserveDigits() << " low " << b->GetLow() << " high "
          << b->GetHigh() << " minimum " << b->GetMinimum() << " maximum " << b->GetMaximum() << " highest "
          << b->GetHighest();
        Line(d + 2, v.str());
        Line(d + 2, "heading " + Q(b->GetColHdgDef()->GetText()) + " multi-line " +
                        std::to_string(b->GetColHdgDef()->GetMultiLine()));
        Metrics(d + 2, *b->GetPointDefArray(), "points");
        Metrics(d + 2, *b->GetMarkerDefArray(), "markers");
      }
    }
  }

  // Writes its heading at depth d and the details at d + 1, the level at which Typed goes on. The
  // location is dereferenced and must exist.
  void Common(int d, CTarnCCtlDef& c) {
    const CTarnCRect& r = *c.GetLocation();
    Line(d, "control " + c.GetID() + " type " + Q(c.GetType()));
    Line(d + 1, "location left " + std::to_string(r.left()) + " top " + std::to_string(r.top()) + " right " +
                    std::to_string(r.right()) + " bottom " + std::to_string(r.bottom()));
    Line(d + 1, "title " + Q(c.GetTitleText()) + " shown " + std::to_string(c.GetDisplayTitle()) + " border " +
                    std::to_string(c.GetDisplayBorder()) + " small mode " + std::to_string(c.GetSmallModeAvailable()));
    Line(d + 1, "help " + Q(c.GetHelpTopicFile()) + " " + Q(c.GetHelpID()));
    Procedures(d + 1, c.GetProcedureDefArray());
    Actions(d + 1, c.GetActionDefArray(), "actions");
    // Written apart from the action list, by its menu text, so the dump shows which action the
    // control itself picks as default.
    const CTarnCActionDef* def = c.GetDefaultAction();
    Line(d + 1, "default action " + (def != nullptr ? Q(def->GetMenuText()) : std::string("none")));
  }

  // The first cast that succeeds decides. A control of none of the five kinds is not an error: its
  // dump ends with the common part.
  void Typed(int d, CTarnCCtlDef& c) {
    Common(d, c);
    if (auto* g = dynamic_cast<CTarnCCtlDefGrid*>(&c)) {
      Line(d + 1, "grid intervals " + std::to_string(g->GetNumberIntervals()) + " filter " +
                      std::to_string(g->GetFilter()) + " drill down " + std::to_string(g->GetDrillDown()) +
                      " heading height " + std::to_string(g->GetHdgHeight()) + " data height " +
                      std::to_string(g->GetDataHeight()) + " autoscale column " + std::to_string(g->HasAutoScaleColumn()));
      DataObjects(d + 1, g->GetDataObMgrDefArray());
      Line(d + 1, "rows highlight " + Q(g->GetRowDef()->GetHighlightColumnID()));
      // One level deeper than the line above, because these actions belong to the grid's rows and
      // not to the grid.
      Actions(d + 2, g->GetRowDef()->GetActionDefArray(), "row actions");
      Columns(d + 1, g->GetColDefArray());
    } else if (auto* p = dynamic_cast<CTarnCCtlDefGraph*>(&c)) {
      std::ostringstream v;
      v.precision(15);
      v << "graph intervals " << p->GetNumberIntervals() << " style " << p->GetStyle() << " line width "
        << p->GetLineWidth() << " low " << p->GetLow() << " high " << p->GetHigh() << " minimum " << p->GetMinimum()
        << " maximum " << p->GetMaximum() << " autoscale " << p->GetAutoScale();
      Line(d + 1, v.str());
      DataObjects(d + 1, p->GetDataObMgrDefArray());
      const CTarnCSeriesDefArray& s = *p->GetSeriesDefArray();
      Line(d + 1, "series (" + std::to_string(s.GetCount()) + ")");
      for (int i = 0; i < s.GetCount(); ++i) {
        // Not done through Metrics, which would stop after the colour; a series also has a pattern
        // and a label. No slot may be empty here.
        Metric(d + 2, *s.GetAt(i));
        Line(d + 3, "color " + std::to_string(s.GetAt(i)->GetColorCode()) + " rgb " + Hex(s.GetAt(i)->GetColorRGB()) +
                        " pattern " + std::to_string(s.GetAt(i)->GetPattern()) + " label " +
                        Q(s.GetAt(i)->GetSeriesLabel()));
      }
    } else if (auto* t = dynamic_cast<CTarnCCtlDefTree*>(&c)) {
      DataObjects(d + 1, t->GetDataObMgrDefArray());
      Metrics(d + 1, *t->GetMetricDefArray(), "metrics");
      Actions(d + 1, t->GetNodeActionDefArray(), "node actions");
    } else if (auto* f = dynamic_cast<CTarnCCtlDefForm*>(&c)) {
      DataObjects(d + 1, f->GetDataObMgrDefArray());
      // Each form row has its own actions and columns, so Columns runs once per row and its lines
      // nest below that row.
      CTarnCFormRowDefArray& rows = *f->GetFormRowDefArray();
      Line(d + 1, "rows (" + std::to_string(rows.GetCount()) + ")");
      for (int i = 0; i < rows.GetCount(); ++i) {
        CTarnCFormRowDef& r = *rows.GetAt(i);
        Line(d + 2, "row " + Q(r.GetName()) + " heading height " + std::to_string(r.GetHdgHeight()) + " data height " +
                        std::to_string(r.GetDataHeight()));
        Actions(d + 3, r.GetActionDefArray(), "row actions");
        Columns(d + 3, r.GetColDefArray());
      }
    } else if (auto* e = dynamic_cast<CTarnCCtlDefEdit*>(&c)) {
      DataObjects(d + 1, e->GetDataObMgrDefArray());
      Metrics(d + 1, *e->GetMetricDefArray(), "metrics");
    }
  }

 private:
  // Line is the one place that writes here, which keeps the indentation and the line ends uniform.
  std::ostringstream out_;
};

}  // namespace def_dump
