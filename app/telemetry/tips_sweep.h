#pragma once

#include "platform/core/export.h"

#include <QString>

namespace gridhawk::tips {

// The top bar's tips line sweeps white, blue accent, red accent and back to white (600 ms each),
// then rests 700 ms before the next run. The page steps it on a timer instead of animating it at
// the display's rate: a smooth sweep redraws the window 60 times a second while the page is idle.
constexpr int kSweepStepMs = 100;
constexpr int kSweepCycleMs = 2500;

// The line's colour ("#rrggbb") at `ms` into a run (taken modulo the cycle).
GRIDHAWK_APP_EXPORT QString sweepColour(int ms);

}  // namespace gridhawk::tips
