// Read and write phases around every engine operation. In an exclusive file they only
// decide when changed nodes and the header reach the disk, and bracket writes of file
// mode 4 with the damage marker; the protocol among processes hooks in here.
#include "engine.h"

namespace tsl::kf {

int strtread(FileState& f) {
  if (!PoolExists() && PoolCreate() != 0) return 154;
  ++f.readNest;
  return 0;
}

int endread(FileState& f) {
  if (f.readNest > 0) --f.readNest;
  return 0;
}

int strtwrit(FileState& f) {
  if (!PoolExists() && PoolCreate() != 0) return KF_NOPHASE;
  if (f.writeNest == 0) {
    f.deferred = 0;
    if (f.fileMode == 4) {
      f.writeStarted = false;
      f.damageWritten = false;
      int rc = readwrt(f);
      if (rc == KF_DAMAGEMARK) return rc;
      if (rc != 0) return KF_NONODE;
      if (!f.opening && setwrit(f) != 0) return KF_NONODE;
    }
    f.hdrDirty = true;
    if (++f.hdr.updCount == 0) f.hdr.updCount = 1;
  }
  ++f.writeNest;
  return 0;
}

int endwrit(FileState& f) {
  if (f.writeNest <= 0) return 0;
  int rc = 0;
  if (f.writeNest == 1) {
    if (f.fileMode == 4 || f.shareMode != 'E') {
      if (f.hdrDirty) rc = hdrupdte(f);
      if (rc == 0) rc = PoolFlushFile(f, false);
    }
    if ((f.flushNeeded || f.extended) && f.fileMode != 0) {
      if (upddisk(f) != 0 && rc == 0) rc = -1;
      f.flushNeeded = false;
      f.extended = false;
    }
    if (f.fileMode == 4 && f.damageWritten) {
      int c = clrwrit(f);
      if (rc == 0) rc = c;
      f.flushNeeded = false;
    }
  }
  --f.writeNest;
  if (rc == 0 && f.deferred != 0) rc = f.deferred;
  return rc;
}

int strtopen(FileState& f) {
  ++f.writeNest;
  f.writeStarted = false;
  f.damageWritten = false;
  return 0;
}

int endopen(FileState& f) {
  if (f.writeNest > 0) --f.writeNest;
  return osbflush(f);
}

}  // namespace tsl::kf
