#pragma once
// Internal helpers shared by the record image code and the record layer.
#include <functional>

#include "engine.h"
#include "tsl/keyfile/records.h"

namespace tsl::kf {

struct FieldValue {
  bool stored;
  const uint8_t* p;
  int len;  // for 'S' without the 0 byte
};

int FieldWidth(char type);
FieldValue ValueOfBuffer(const fielddesc& d);
// Calls fn for every stored field of an image; -20 for bad positions or a short image.
int WalkImage(const uint8_t* image, int32_t len, const fielddesc* dl,
              const std::function<int(int, const FieldValue&)>& fn);
int SegmentedKey(FileState& f, const fielddesc* dl, int pos, const std::function<FieldValue(int)>& get,
                 uint8_t* out);
int KeyOfValue(FileState& f, const fielddesc* dl, int pos, const FieldValue& v,
               const std::function<FieldValue(int)>& get, bool adding, uint8_t* out, int* outLen);

// builddrec that also tells, for each of the list's first `room` fields, the value it
// stored (pointing into the image): what a walk of the image would find.
int BuildImage(uint8_t* image, const fielddesc* dlist, uint8_t recId, int32_t bufSize, FieldValue* vals,
               int room);
// addkeys from the stored values of the list's fields (count of them: the list's length).
int AddKeysOf(KFCB* fcb, const FieldValue* vals, int count, int32_t recno, const fielddesc* dlist);
int ElementCount(const fielddesc* dl);

}  // namespace tsl::kf
