// A stand-in for the setup library that the program's tests load in its place: each export
// records its call (its name, a line of $VZKSETUP_STUB_LOG) and returns the next of its
// results in $VZKSETUP_STUB ("T_MailIntro=0,12;T_MailAdmin=-1": a function's results in
// order, the last one kept; 0 for a function not named). T_MailIntro answers with mail on
// when $VZKSETUP_STUB_ENABLED is 1. Built once whole and once without each export
// (OMIT_<name>), for the program's handling of a missing one.
#include <stdint.h>
#include <stdlib.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

int32_t Next(const char* name) {
  if (const char* log = getenv("VZKSETUP_STUB_LOG")) {
    if (FILE* f = std::fopen(log, "a")) {
      std::fprintf(f, "%s\n", name);
      std::fclose(f);
    }
  }
  static std::map<std::string, size_t> calls;
  const char* spec = getenv("VZKSETUP_STUB");
  if (spec == nullptr) return 0;
  const std::string all = spec;
  const std::string key = std::string(name) + "=";
  size_t at = 0;
  while (at < all.size()) {
    const size_t end = all.find(';', at);
    const std::string item = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (item.rfind(key, 0) == 0) {
      std::vector<int32_t> values;
      const std::string list = item.substr(key.size());
      for (size_t p = 0; p <= list.size();) {
        const size_t comma = list.find(',', p);
        values.push_back(static_cast<int32_t>(std::atol(list.substr(p, comma - p).c_str())));
        if (comma == std::string::npos) break;
        p = comma + 1;
      }
      size_t& n = calls[name];
      const int32_t v = values[n < values.size() ? n : values.size() - 1];
      ++n;
      return v;
    }
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return 0;
}

}  // namespace

extern "C" {
#ifndef OMIT_T_GetQorInfo
__attribute__((visibility("default"))) int32_t T_GetQorInfo(void*, const char*, char* n, char*, char*, char*, int32_t) {
  n[0] = 'Q';
  n[1] = '\0';
  return Next("T_GetQorInfo");
}
#endif
#ifndef OMIT_T_SetQorInfo
__attribute__((visibility("default"))) int32_t T_SetQorInfo(const char*, const char*, const char*, const char*, const char*) {
  return Next("T_SetQorInfo");
}
#endif
#ifndef OMIT_T_MapiInit
__attribute__((visibility("default"))) int32_t T_MapiInit() { return Next("T_MapiInit"); }
#endif
#ifndef OMIT_T_WindowsMessagingInstalled
__attribute__((visibility("default"))) int32_t T_WindowsMessagingInstalled(void*, const char*, int32_t*, int32_t*) {
  return Next("T_WindowsMessagingInstalled");
}
#endif
#ifndef OMIT_T_MailIntro
__attribute__((visibility("default"))) int32_t T_MailIntro(void*, const char*, int32_t* enabled, int32_t) {
  const int32_t r = Next("T_MailIntro");
  const char* on = getenv("VZKSETUP_STUB_ENABLED");
  if (r == 0) *enabled = on != nullptr && on[0] == '1' ? 1 : 0;
  return r;
}
#endif
#ifndef OMIT_T_MailProfile
__attribute__((visibility("default"))) int32_t T_MailProfile(void*, const char*, char*, char*, int32_t) {
  return Next("T_MailProfile");
}
#endif
#ifndef OMIT_T_MailAdmin
__attribute__((visibility("default"))) int32_t T_MailAdmin(void*, const char*, char*, char*, int32_t) {
  return Next("T_MailAdmin");
}
#endif
#ifndef OMIT_T_SaveMapiInfo
__attribute__((visibility("default"))) int32_t T_SaveMapiInfo(const char*, const int32_t*, const char*, const char*,
                                                              const char*, const char*) {
  return Next("T_SaveMapiInfo");
}
#endif
#ifndef OMIT_T_CfgMailEnabled
__attribute__((visibility("default"))) int32_t T_CfgMailEnabled(const char*, int32_t*) { return Next("T_CfgMailEnabled"); }
#endif
#ifndef OMIT_T_CfgMailProfile
__attribute__((visibility("default"))) int32_t T_CfgMailProfile(const char*, char*, char*) { return Next("T_CfgMailProfile"); }
#endif
#ifndef OMIT_T_CfgMailAdmin
__attribute__((visibility("default"))) int32_t T_CfgMailAdmin(const char*, char*, char*) { return Next("T_CfgMailAdmin"); }
#endif
}
