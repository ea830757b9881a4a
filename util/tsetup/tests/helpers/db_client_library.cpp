// A stand-in for a database client library: the entry points the agents need, each doing
// nothing. Built twice, once without orlon (TSETUP_DB_CLIENT_SHORT).
extern "C" {
__attribute__((visibility("default"))) int oclose() { return 0; }
__attribute__((visibility("default"))) int odefin() { return 0; }
__attribute__((visibility("default"))) int odescr() { return 0; }
__attribute__((visibility("default"))) int oerhms() { return 0; }
__attribute__((visibility("default"))) int oexec() { return 0; }
__attribute__((visibility("default"))) int oexfet() { return 0; }
__attribute__((visibility("default"))) int ologof() { return 0; }
__attribute__((visibility("default"))) int oopen() { return 0; }
__attribute__((visibility("default"))) int oparse() { return 0; }
#ifndef TSETUP_DB_CLIENT_SHORT
__attribute__((visibility("default"))) int orlon() { return 0; }
#endif
}
