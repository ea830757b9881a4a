// Records of action data formatted back into their texts.
#include <cstring>
#include <string>

#include "alerter/action_data.h"
#include "tsl/parms.h"
#include "tsl/status.h"

namespace {

// Formats action data back into text, the reverse of TALERTER_ParseActionData.
// TALERTER_FormatActionData picks the keys by kind, builds the data text in a Text, and fills a
// separate message format for the kinds that have one. A value that would break the KEY=value
// syntax marks the Text as spoiled; building goes on, but the spoiled text never reaches the
// caller's buffer. The finished strings go out through Copy, which refuses a buffer that is too
// small instead of cutting the text. Failures return -1 with the reason on the status stack.
constexpr long Loc(long site) { return TALERTER_MODULE * 1000000 + 691 * 1000 + site; }

// A text being built; the first value that cannot be written spoils it.
class Text {
 public:
  // Keeps only the pointer, so the kind string must outlive the Text; it is used in the refusal
  // message.
  explicit Text(const char* kind) : kind_(kind) {}
  Text& Lit(const char* s) {
    out_ += s;
    return *this;
  }
  // KEY={value}
  template <size_t N>
  Text& Braced(const char* key, const char (&value)[N]) {
    // The length is bounded by N, so a field filled to its last byte without a terminator is not
    // read past its end.
    const std::string v(value, strnlen(value, N));
    // Testing ok_ first means only the first bad value is reported. The text is still appended, so
    // ok() has to be checked before str() is used.
    if (ok_ && TSL_ParmValueFitsBraces(v.c_str()) != 1) Refuse(key, v);
    out_ += key;
    out_ += "={" + v + "}";
    return *this;
  }
  // KEY=value, for values written without braces.
  template <size_t N>
  Text& Plain(const char* key, const char (&value)[N]) {
    const std::string v(value, strnlen(value, N));
    // Without braces around it, the value may hold none of the characters that structure the text:
    // an object name such as A;B would otherwise end at the semicolon when read back.
    if (ok_ && v.find_first_of(";,{}\"") != std::string::npos) Refuse(key, v);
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

 private:
  void Refuse(const char* key, const std::string& value) {
    ok_ = false;
    // At most the first 60 characters of the value go into the message.
    TSL_PushStatus(Loc(10), -1, 0, "The %s value of %s action data cannot be written: %s", key, kind_,
                   value.substr(0, 60));
  }
  const char* kind_;
  std::string out_;
  // Goes from true to false once and is never set back.
  bool ok_ = true;
};

// The numbers are those ReadSystemLog assigns when it parses the words.
const char* SystemLogWord(int32_t type) {
  switch (type) {
    case 0: return "ERROR";
    case 1: return "WARNING";
    case 2: return "INFO";
    default: return "";
  }
}

// Same numbering as ReadOpenView, which compares the words without regard to case.
const char* OpenViewWord(int32_t type) {
  switch (type) {
    case 0: return "critical";
    case 1: return "warning";
    case 2: return "normal";
    default: return "";
  }
}

bool Copy(const std::string& text, char* out, long size, const char* kind, const char* what) {
  // The terminator needs a byte too: a text of 10 characters needs a size of at least 11. On
  // refusal nothing is written to out.
  if (out == nullptr || size <= 0 || text.size() >= static_cast<size_t>(size)) {
    TSL_PushStatus(Loc(20), -1, 0, "The %s of %s action data does not fit its buffer of %ld bytes", what, kind, size);
    return false;
  }
  std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace

// EXTERNAL and NAMEDPIPE are written from settings; the other kinds need a record, and settings
// only add to the e-mail kinds. format may be null when the message format is not wanted. When the
// message format does not fit, data has already been written although the result is -1.
int TALERTER_FormatActionData(const char* kind, const TALERTER_ACTIONTYPE* settings, const TALERTER_ACTIONDATA* record,
                              char* data, long dataSize, char* format, long formatSize) {
  const int32_t k = TALERTER_ActionKind(kind);
  if (k == TALERTER_KIND_NONE) {
    TSL_PushStatus(Loc(1), -1, 0, "Unknown action kind %s", kind != nullptr ? kind : "(none)");
    return -1;
  }
  const bool needsSettings = k == TALERTER_KIND_EXTERNAL || k == TALERTER_KIND_NAMEDPIPE;
  const bool needsRecord = !needsSettings;
  // A record parsed for another kind is refused, so the cases below read only the member that
  // matches the record's kind.
  if ((needsSettings && settings == nullptr) || (needsRecord && (record == nullptr || record->kind != k))) {
    TSL_PushStatus(Loc(2), -1, 0, "No %s to format %s action data from", needsSettings ? "action type" : "record", kind);
    return -1;
  }
  static const TALERTER_ACTIONTYPE kNoSettings{};
  const TALERTER_ACTIONTYPE& s = settings != nullptr ? *settings : kNoSettings;
  Text t(kind);
  std::string message;
  bool setFormat = true;
  switch (k) {
    case TALERTER_KIND_EXTERNAL:
      t.Lit("{").Braced("CMDLINE", s.cmdLine).Lit(";").Braced("INPATH", s.inPath).Lit(";").Braced("OUTPATH", s.outPath);
      t.Lit(";").Braced("INTEMPL", s.inTempl).Lit(";").Braced("OUTTEMPL", s.outTempl).Lit(";").Number("IPC", s.ipc);
      t.Lit(";").Braced("PIPENAME", s.pipeName).Lit(";").Number("TIMEOUT", s.timeout).Lit(";");
      t.Number("MULTIPLE", s.multiple).Lit(";").Number("MINIMIZED", s.minimized).Lit("}");
      message = "{}";
      break;
    case TALERTER_KIND_NAMEDPIPE:
      t.Lit("{").Braced("INTEMPL", s.inTempl).Lit(";").Braced("OUTTEMPL", s.outTempl).Lit(";");
      t.Braced("PIPENAME", s.pipeName).Lit(";").Number("TIMEOUT", s.timeout).Lit(";");
      t.Number("MULTIPLE", s.multiple).Lit("}");
      message = "{}";
      break;
    case TALERTER_KIND_EMAIL: {
      const TALERTER_EMAILDATA& e = record->email;
      t.Lit("{").Braced("TO", e.to).Lit(";").Braced("SUBJECT", e.subject).Lit(";").Braced("INTEMPL", s.inTempl);
      t.Lit(";").Number("TIMEOUT", s.timeout).Lit(";").Braced("MESSAGE", e.message).Lit("}");
      message = "{}";
      break;
    }
    case TALERTER_KIND_EMAIL_USING_SMTP: {
      const TALERTER_SMTPDATA& e = record->smtp;
      t.Lit("{").Braced("FROM", e.from).Lit(";").Braced("TO", e.to).Lit(";").Braced("SUBJECT", e.subject).Lit(";");
      t.Braced("INTEMPL", s.inTempl).Lit(";").Number("TIMEOUT", s.timeout).Lit(";").Braced("MESSAGE", e.message);
      t.Lit(";").Braced("SERVER", e.server).Lit(";").Number("PORT", e.port).Lit("}");
      message = "{}";
      break;
    }
    case TALERTER_KIND_PAGE: {
      const TALERTER_PAGEDATA& p = record->page;
      const bool alpha = p.pageType == TALERTER_PAGE_ALPHA;
      // The pager id and password are written for alphanumeric pages only.
      if (alpha) {
        t.Lit("{PAGETYPE=ALPHA;").Plain("PAGERID", p.pagerId).Lit(";").Braced("PAGERPW", p.pagerPassword).Lit(";");
      } else {
        t.Lit("{PAGETYPE=NUMERIC;");
      }
      t.Braced("PHONE", p.phone).Lit(";").Number("CONNTIMEOUT", p.connTimeout).Lit(";");
      t.Number("COMPTIMEOUT", p.compTimeout).Lit("}");
      // This Text only checks that the message can stand between braces; its output is dropped.
      // The message itself goes into the format below.
      Text m(kind);
      m.Braced("MSG", p.message);
      if (!m.ok()) return -1;
      const std::string inner(p.message, strnlen(p.message, sizeof p.message));
      // Both forms place five commas before the braced message, because PageMessage counts five to
      // find it. The numeric form leaves the two pager places empty but keeps their commas.
      message = std::string(alpha ? "{@ACTION_ID@,@PAGETYPE@,@PHONE@,@PAGERID@,@PAGERPW@,{"
                                  : "{@ACTION_ID@,@PAGETYPE@,@PHONE@,,,{") +
                inner + "},@CONNTIMEOUT@,@COMPTIMEOUT@}";
      break;
    }
    case TALERTER_KIND_STANDARD:
      // No outer braces here, and the message goes whole into the format, so it needs no check for
      // braces or separators.
      t.Plain("OBJECTNAME", record->standard.objectName);
      message.assign(record->standard.message, strnlen(record->standard.message, sizeof record->standard.message));
      break;
    case TALERTER_KIND_FORWARD:
      t.Lit("{").Plain("OBJECTNAME", record->forward.objectName).Lit(";");
      // Any non-zero value is written as 1. The message stays empty, so a given format buffer
      // receives an empty string.
      t.Number("USEUDP", record->forward.useUdp != 0 ? 1 : 0).Lit("}");
      break;
    case TALERTER_KIND_SYSTEMLOG:
      t.Lit("{TYPE=").Lit(SystemLogWord(record->systemLog.type)).Lit(";").Braced("MSG", record->systemLog.message);
      t.Lit("}");
      break;
    case TALERTER_KIND_OPENVIEW:
      t.Lit("{TYPE=").Lit(OpenViewWord(record->openView.type)).Lit(";").Braced("MSG", record->openView.message);
      t.Lit("}");
      break;
    case TALERTER_KIND_TIVOLI: {
      const TALERTER_TIVOLIDATA& v = record->tivoli;
      t.Lit("{").Plain("CONFIGFILE", v.configFile).Lit(";").Plain("CLASS", v.className).Lit(";");
      t.Plain("SEVERITY", v.severity).Lit(";").Braced("MSG", v.message).Lit(";").Braced("SLOTS", v.slots).Lit("}");
      break;
    }
    case TALERTER_KIND_SNMPTRAP: {
      const TALERTER_SNMPTRAPDATA& v = record->snmpTrap;
      t.Lit("{").Number("VARCOUNT", v.varCount).Lit(";").Braced("DEST_IPADDR", v.destAddress).Lit(";");
      t.Braced("COMMUNITY", v.community).Lit(";").Braced("OBJECTID", v.objectId).Lit(";");
      t.Number("TRAPTYPE", v.trapType).Lit(";").Number("TRAPSPECIFIC", v.trapSpecific).Lit(";");
      t.Braced("VAROBJECTID", v.varObjectId).Lit(";").Number("VARTYPE", v.varType).Lit(";");
      t.Braced("VARVALUE", v.varValue).Lit("}");
      // For this kind the caller's format buffer is left untouched rather than emptied.
      setFormat = false;
      break;
    }
    default:
      break;
  }
  // Has to come before the first Copy, as a spoiled Text still holds the refused value.
  if (!t.ok()) return -1;
  if (!Copy(t.str(), data, dataSize, kind, "data text")) return -1;
  if (setFormat && format != nullptr && !Copy(message, format, formatSize, kind, "message format")) return -1;
  return 0;
}
