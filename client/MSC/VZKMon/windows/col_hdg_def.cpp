/*
 * Loads and serializes a column's heading text, whose formatting characters are converted on load.
 */
#include "vzkmon/col_hdg_def.h"

#include <vector>

#include "metric_list.h"
#include "tsl/strings.h"

VZK_IMPLEMENT_SERIAL(CTarnCColHdgDef, Object, 0)

void CTarnCColHdgDef::Serialize(vzk::ui::Archive& ar) {
  if (ar.IsStoring()) {
    ar.WriteString(text_);
    return;
  }
  std::string text;
  if (ar.ReadString(text)) text_ = std::move(text);
}

int CTarnCColHdgDef::Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                          const std::string& version, const std::string& control, const std::string& column) {
  const std::string path = CTarnControlPath(entity, window, version, control) + "/Columns/" + column + "/Hdg";
  std::string text;
  long rc = 0;
  {
    vzkmon_cfg::OpenCfg db(CTarnResolvePath(cfgFile), 0);
    if (!db.ok()) return 0;
    rc = vzkmon_cfg::ReadText(db.get(), path, "Text", 254, &text);
    if (vzkmon_def::IsReadError(rc)) return 0;
  }
  // A heading is optional: without Text it is empty, single-line and still a success.
  if (rc == -3) {
    SetText("");
    SetMultiLine(0);
    return 1;
  }
  // The conversion works in place on a zero-terminated buffer, hence the writable copy. Its result
  // tells whether the heading has several lines, and the text is taken from the buffer afterwards.
  std::vector<char> buf(text.begin(), text.end());
  buf.push_back(0);
  SetMultiLine(TSL_StrFormatChars(buf.data()) ? 1 : 0);
  SetText(buf.data());
  return 1;
}
