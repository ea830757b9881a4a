// Records of the action kinds written out as the alerter's data and format texts.
#include <cstring>
#include <string>

#include "action_kind.h"
#include "tsl/parms.h"
#include "vzkmon/action_data.h"

namespace {

using vzkmon::alerter::ActionKind;

// A text being built; the first value that would not read back as itself spoils it.
class Text {
 public:
  Text& Lit(const char* s) {
    out_ += s;
    return *this;
  }
  // KEY={value}
  template <size_t N>
  Text& Braced(const char* key, const char (&value)[N]) {
    const std::string v = Field(value);
    if (TSL_ParmValueFitsBraces(v.c_str()) != 1) ok_ = false;
    out_ += key;
    out_ += "={" + v + "}";
    return *this;
  }
  // KEY=value, for the values written without braces.
  template <size_t N>
  Text& Plain(const char* key, const char (&value)[N]) {
    const std::string v = Field(value);
    if (v.find_first_of(";,{}\"") != std::string::npos) ok_ = false;
    out_ += key;
    out_ += "=" + v;
    return *this;
  }
  Text& Number(const char* key, long value) {
    out_ += key;
    out_ += "=" + std::to_string(value);
    return *this;
  }
  bool ok() const { return ok_; }
  const std::string& str() const { return out_; }

  // A field's text, read no further than its array.
  template <size_t N>
  static std::string Field(const char (&value)[N]) {
    return std::string(value, strnlen(value, N));
  }

 private:
  std::string out_;
  bool ok_ = true;
};

const char* SystemLogWord(int32_t type) {
  switch (type) {
    case 0: return "ERROR";
    case 1: return "WARNING";
    case 2: return "INFO";
    default: return "";
  }
}

const char* OpenViewWord(int32_t type) {
  switch (type) {
    case 0: return "critical";
    case 1: return "warning";
    case 2: return "normal";
    default: return "";
  }
}

// The page message goes into braces that the reader ends at the first "}".
bool PageMessageFits(const std::string& message) {
  return message.find_first_of("{}") == std::string::npos && TSL_ParmValueFitsBraces(message.c_str()) == 1;
}

}  // namespace

int FormatActionData(const char* kind, const TACTEXTERNAL* external, const void* record, std::string* data,
                     std::string* format) {
  const ActionKind k = vzkmon::alerter::ActionKindOf(kind);
  if (k == ActionKind::kNone || data == nullptr || format == nullptr) return -1;
  const bool fromExternal = k == ActionKind::kExternal || k == ActionKind::kNamedPipe;
  if ((fromExternal && external == nullptr) || (!fromExternal && record == nullptr)) return -1;
  static const TACTEXTERNAL kNoExternal{};
  const TACTEXTERNAL& x = external != nullptr ? *external : kNoExternal;
  Text t;
  std::string message;
  bool setFormat = true;
  switch (k) {
    case ActionKind::kExternal:
      t.Lit("{").Braced("CMDLINE", x.cmdLine).Lit(";").Braced("INPATH", x.inPath).Lit(";");
      t.Braced("OUTPATH", x.outPath).Lit(";").Braced("INTEMPL", x.inTempl).Lit(";");
      t.Braced("OUTTEMPL", x.outTempl).Lit(";").Number("IPC", x.ipc).Lit(";").Braced("PIPENAME", x.pipeName);
      t.Lit(";").Number("TIMEOUT", x.timeout).Lit(";").Number("MULTIPLE", x.multiple).Lit(";");
      t.Number("MINIMIZED", x.minimized).Lit("}");
      message = "{}";
      break;
    case ActionKind::kNamedPipe:
      t.Lit("{").Braced("INTEMPL", x.inTempl).Lit(";").Braced("OUTTEMPL", x.outTempl).Lit(";");
      t.Braced("PIPENAME", x.pipeName).Lit(";").Number("TIMEOUT", x.timeout).Lit(";");
      t.Number("MULTIPLE", x.multiple).Lit("}");
      message = "{}";
      break;
    case ActionKind::kEmail: {
      const auto& e = *static_cast<const TACTEMAIL*>(record);
      t.Lit("{").Braced("TO", e.to).Lit(";").Braced("SUBJECT", e.subject).Lit(";").Braced("INTEMPL", x.inTempl);
      t.Lit(";").Number("TIMEOUT", x.timeout).Lit(";").Braced("MESSAGE", e.message).Lit("}");
      message = "{}";
      break;
    }
    case ActionKind::kSmtpEmail: {
      const auto& e = *static_cast<const TACTEMAIL*>(record);
      t.Lit("{").Braced("FROM", e.from).Lit(";").Braced("TO", e.to).Lit(";").Braced("SUBJECT", e.subject);
      t.Lit(";").Braced("INTEMPL", x.inTempl).Lit(";").Number("TIMEOUT", x.timeout).Lit(";");
      t.Braced("MESSAGE", e.message).Lit(";").Braced("SERVER", e.server).Lit(";").Number("PORT", e.port).Lit("}");
      message = "{}";
      break;
    }
    case ActionKind::kPage: {
      const auto& p = *static_cast<const TACTPAGE*>(record);
      const bool alpha = p.pageType != kPageNumeric;
      if (alpha) {
        t.Lit("{PAGETYPE=ALPHA;").Plain("PAGERID", p.pagerId).Lit(";").Braced("PAGERPW", p.pagerPassword).Lit(";");
      } else {
        t.Lit("{PAGETYPE=NUMERIC;");
      }
      t.Braced("PHONE", p.phone).Lit(";").Number("CONNTIMEOUT", p.connTimeout).Lit(";");
      t.Number("COMPTIMEOUT", p.compTimeout).Lit("}");
      const std::string m = Text::Field(p.message);
      if (!PageMessageFits(m)) return -1;
      message = std::string(alpha ? "{@ACTION_ID@,@PAGETYPE@,@PHONE@,@PAGERID@,@PAGERPW@,{"
                                  : "{@ACTION_ID@,@PAGETYPE@,@PHONE@,,,{") +
                m + "},@CONNTIMEOUT@,@COMPTIMEOUT@}";
      break;
    }
    case ActionKind::kStandard: {
      const auto& s = *static_cast<const TACTSTANDARD*>(record);
      t.Plain("OBJECTNAME", s.objectName);
      message = Text::Field(s.format);
      break;
    }
    case ActionKind::kForward: {
      const auto& f = *static_cast<const TACTFORWARD*>(record);
      t.Lit("{").Plain("OBJECTNAME", f.objectName).Lit(";").Number("USEUDP", f.useUdp != 0 ? 1 : 0).Lit("}");
      break;
    }
    case ActionKind::kSystemLog:
    case ActionKind::kOpenView: {
      const auto& l = *static_cast<const TACTLOGMSG*>(record);
      t.Lit("{TYPE=").Lit(k == ActionKind::kSystemLog ? SystemLogWord(l.type) : OpenViewWord(l.type)).Lit(";");
      t.Braced("MSG", l.message).Lit("}");
      break;
    }
    case ActionKind::kTivoli: {
      const auto& v = *static_cast<const TACTTIVOLI*>(record);
      t.Lit("{").Plain("CONFIGFILE", v.configFile).Lit(";").Plain("CLASS", v.className).Lit(";");
      t.Plain("SEVERITY", v.severity).Lit(";").Braced("MSG", v.message).Lit(";").Braced("SLOTS", v.slots).Lit("}");
      break;
    }
    case ActionKind::kSnmpTrap: {
      const auto& v = *static_cast<const TACTSNMPTRAP*>(record);
      t.Lit("{").Number("VARCOUNT", v.varCount).Lit(";").Braced("DEST_IPADDR", v.destIpAddr).Lit(";");
      t.Braced("COMMUNITY", v.community).Lit(";").Braced("OBJECTID", v.objectId).Lit(";");
      t.Number("TRAPTYPE", v.trapType).Lit(";").Number("TRAPSPECIFIC", v.trapSpecific).Lit(";");
      t.Braced("VAROBJECTID", v.varObjectId).Lit(";").Number("VARTYPE", v.varType).Lit(";");
      t.Braced("VARVALUE", v.varValue).Lit("}");
      setFormat = false;
      break;
    }
    case ActionKind::kNone: return -1;
  }
  if (!t.ok()) return -1;
  *data = t.str();
  if (setFormat) *format = message;
  return 0;
}
