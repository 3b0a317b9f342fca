#pragma once
// The stage wind's frame step: each view's preset follows its weather mode
// (strong weather blows preset 4 from direction 2, anything else returns
// to calm), then the view's own gusts and turns move on top of it.
//
// Gusts: when the running gust has lasted its duration a new one starts
// whose target is the level's strength times 1 + a centred draw of the
// level's variation (in percent); the strength holds the last target for
// the gust's fade time, then eases along half a cosine to the new target.
// Turns: when the direction period is over, the row's direction is turned
// by a centred draw of the row's jitter (about x by a tenth, about y by
// the whole, about z by a tenth) and the heading moves linearly towards it
// after its own fade. Durations and fades are drawn from the level's
// change interval. While game-mode flag 0x20 or 0x40 is set (the scenes
// that must look the same every time) gusts and turns are short and fixed.
//
// The levels, directions and jitters are the presets' (stage_wind.h). All
// draws come from the shared random generator, on the stepping thread.

#include <cstdint>

#include "engine/core/math/vector4.h"

struct StageWind;
struct StageWindGust;

// Once per stage update: the record's clock grows by `step`; view 0, and
// view 1 while split view is on, take their weather mode's preset (the
// active settings' view weather modes 5, 12, 18 and 20 give preset 4 from
// direction 2; any other mode returns a view that is not at level 0 facing
// row 8 to calm: its gust and turn timers 1.0 so both start anew, preset 0
// from row 8); then the view's gust step. Nothing for null.
void UpdateStageWind(StageWind* wind, float step);
// One view's gusts and turns by `step` seconds (level and row are the
// view's preset and direction); the view's wind vector afterwards.
void StepStageWindGust(StageWindGust* gust, int32_t level, int32_t row, float step);
