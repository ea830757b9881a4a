/*
 * Keeps a default font as a set of entries under one key of a configuration file, and lets the
 * user pick it in a font dialog. Load fills the members from the file, and ChooseDefaultFont uses
 * them to preset the dialog, then stores the choice. Choosing an empty face name removes the
 * stored font through Reset. Each operation opens the file for itself, and only the changing ones
 * ask for write access.
 */
#include "vzkmon/default_font.h"

#include <cmath>

#include "vzkmon/cfg_read.h"
#include "vzkmon/program_path.h"

VZK_IMPLEMENT_DYNAMIC(CTarnCDefaultFont, Object)

namespace {

constexpr long kFaceNameMax = 255;
// The font dialog's own screen resolution: a record's height in pixels at 96 per inch.
constexpr int32_t kPixelsPerInch = 96;

bool ReadLong(HCFG h, const std::string& path, const char* name, int32_t* out) {
  int32_t v = 0;
  // The result must be exactly four bytes long; otherwise the caller's variable keeps its value.
  if (TSL_CfgRead(h, path.c_str(), name, T_LONG, 4, nullptr, &v, nullptr) != 4) return false;
  *out = v;
  return true;
}

bool WriteLong(HCFG h, const std::string& path, const char* name, int32_t v) {
  return TSL_CfgWrite(h, path.c_str(), name, T_LONG, 4, &v) >= 0;
}

}  // namespace

CTarnCDefaultFont::CTarnCDefaultFont() : CTarnCDefaultFont(kDefaultConfigFile) {}

// The path is resolved once here, so the later operations and their messages use the same resolved
// name.
CTarnCDefaultFont::CTarnCDefaultFont(const std::string& configFile) : configFile_(CTarnResolvePath(configFile)) {}

int CTarnCDefaultFont::Load() {
  // Cleared first and set only after every entry has been read. A missing entry makes the whole
  // load fail, though members read before it have already changed.
  loaded_ = 0;
  const std::string path = parentKey_ + "/" + key_;
  vzkmon_cfg::OpenCfg cfg(configFile_, 0);
  if (!cfg.ok()) return 0;
  HCFG h = cfg.get();
  std::string face;
  if (vzkmon_cfg::ReadText(h, path, "FaceName", kFaceNameMax, &face) <= 0) return 0;
  faceName_ = face;
  if (!ReadLong(h, path, "Height", &height_) || !ReadLong(h, path, "Weight", &weight_) ||
      !ReadLong(h, path, "Italic", &italic_))
    return 0;
  int32_t v = 0;
  if (!ReadLong(h, path, "Strikeout", &v)) return 0;
  // Only the low byte is kept: 1 stays 1, while 256 becomes 0.
  strikeout_ = static_cast<uint8_t>(v & 0xFF);
  if (!ReadLong(h, path, "Underline", &v)) return 0;
  underline_ = static_cast<uint8_t>(v & 0xFF);
  if (!ReadLong(h, path, "PointSize", &pointSize_)) return 0;
  loaded_ = 1;
  return loaded_;
}

int CTarnCDefaultFont::Reset() {
  loaded_ = 0;
  vzkmon_cfg::OpenCfg cfg(configFile_, TSL_CFG_READWRITE);
  if (!cfg.ok()) return 0;
  // The result of the delete is not looked at, so a file that opens is enough for success, even if
  // there was no font to remove.
  TSL_CfgDelete(cfg.get(), parentKey_.c_str(), key_.c_str(), 1);
  return 1;
}

int CTarnCDefaultFont::ChooseDefaultFont(vzk::ui::CommonDialogs& dialogs, vzk::ui::Notifier& notifier) {
  const uint32_t box = vzk::ui::kMbOk | vzk::ui::kMbIconExclamation;
  vzk::ui::FontChoice initial;
  const bool haveInitial = Load() != 0;
  if (haveInitial) {
    initial.faceName = faceName_;
    initial.height = height_;
    initial.weight = weight_;
    initial.italic = italic_ != 0;
    initial.underline = underline_ != 0;
    initial.strikeOut = strikeout_ != 0;
    // The dialog shows the size the record's height stands for.
    initial.pointSizeTenths =
        height_ < 0 ? static_cast<int32_t>(std::lround(-height_ * 720.0 / kPixelsPerInch)) : 0;
  }
  vzk::ui::FontChoice chosen;
  // Without a stored font the dialog gets a null preset and not a half-filled one.
  const vzk::ui::DialogOutcome outcome = dialogs.ChooseFont(nullptr, haveInitial ? &initial : nullptr, &chosen);
  if (outcome == vzk::ui::DialogOutcome::kFailed) {
    notifier.MessageBox(nullptr, "Error initializing default font dialog!", "", box);
    return 0;
  }
  // Cancelling counts as success and leaves both the members and the file as they are.
  if (outcome == vzk::ui::DialogOutcome::kCancel) return 1;
  if (chosen.faceName.empty()) return Reset();
  faceName_ = chosen.faceName;
  height_ = chosen.height;
  weight_ = chosen.weight;
  italic_ = chosen.italic ? 1 : 0;
  strikeout_ = chosen.strikeOut ? 1 : 0;
  underline_ = chosen.underline ? 1 : 0;
  // Whole points only: 105 tenths are stored as 10.
  pointSize_ = chosen.pointSizeTenths / 10;
  vzkmon_cfg::OpenCfg cfg(configFile_, TSL_CFG_READWRITE);
  if (!cfg.ok()) {
    // The members already hold the new choice at this point; a failed save does not bring back the
    // old one.
    notifier.MessageBox(nullptr, "Error opening " + configFile_ + " to save default font!", "", box);
    return 0;
  }
  HCFG h = cfg.get();
  const std::string path = parentKey_ + "/" + key_;
  struct Entry {
    const char* name;
    int32_t value;
  };
  const Entry longs[] = {{"Height", height_},       {"Weight", weight_},       {"Italic", italic_},
                         {"Strikeout", strikeout_}, {"Underline", underline_}, {"PointSize", pointSize_}};
  // Shows which entry failed and returns 0, so the call sites can report and leave in one
  // statement.
  const auto failed = [&](const char* entry) {
    notifier.MessageBox(nullptr, std::string("Error during save default font (") + entry + ")!", "", box);
    return 0;
  };
  // The length includes the terminating zero.
  if (TSL_CfgWrite(h, path.c_str(), "FaceName", T_STRING, static_cast<long>(faceName_.size() + 1),
                   faceName_.c_str()) < 0)
    return failed("FaceName");
  // Stops at the first entry that can't be written; later ones are not tried.
  for (const Entry& e : longs)
    if (!WriteLong(h, path, e.name, e.value)) return failed(e.name);
  cfg.Close();
  return 1;
}
