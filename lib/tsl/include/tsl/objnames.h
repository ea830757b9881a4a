#pragma once
// A process-wide table that gives object names small numbers (their slot indexes).

// The value TSL_hObjArrayGetObjName gives for a number outside the table.
inline const char* const TSL_OBJNAME_OUTSIDE = reinterpret_cast<const char*>(-1);

// The number of the slot holding an equal name (case counts), else the first free slot,
// which gets a copy. -1 for NULL or when memory runs out.
long TSL_hObjArrayResolve(const char* name);
// The name in the slot; NULL for a released slot; TSL_OBJNAME_OUTSIDE for a number
// outside the table. The text stays valid until its slot is released.
const char* TSL_hObjArrayGetObjName(long number);
// Releases the slot; 0, or -1 for a number outside the table.
long TSL_hObjArrayDelete(long number);
