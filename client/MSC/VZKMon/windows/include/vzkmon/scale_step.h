#pragma once
// The top of an automatic scale: the first number of 5, 10, 50, 100, 500, 1000, ... (times 2
// and times 5 in turn) above value (strictlyAbove) or not below it. Computed in doubles, so
// counters beyond 32 bits scale too, and never beyond maximum, which it gives instead once
// the sequence would pass it.
double CTarnScaleStep(double value, bool strictlyAbove, double maximum);
