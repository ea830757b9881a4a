/*
 * Climbs 5, 10, 50, 100, 500 and so on until the step reaches value, capped at maximum; a value of
 * 10 gives 10, or 50 when strictlyAbove.
 */
#include "vzkmon/scale_step.h"

#include <cmath>

double CTarnScaleStep(double value, bool strictlyAbove, double maximum) {
  double step = 5.0;
  bool timesTwo = true;
  // The negated comparisons keep a NaN value climbing until maximum is returned.
  while (strictlyAbove ? !(step > value) : !(step >= value)) {
    if (!(step < maximum) || !std::isfinite(step)) return maximum;
    step *= timesTwo ? 2.0 : 5.0;
    timesTwo = !timesTwo;
  }
  return step > maximum ? maximum : step;
}
