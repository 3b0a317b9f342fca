#pragma once
// The bases a stratagem acts on when its row names none: the enemy bases
// its assaults aim at, the enemy base a seizing stratagem takes and the
// own base a reinforcement of one base goes to.
//
// They read the battle data block's bases and draw from the shared random
// generator (one draw below the number of candidates, none when there is
// only one), on the thread that steps the battle frame.

#include <cstdint>

// The bases of the side opposing `side` that its assaults may aim at: held
// by that side, inside the battle world, not closed (flag 0x8), with a
// neighbour that `side` holds (the front), in index order; at most
// `capacity` into `out`. Their count; 0 for another side.
int32_t CollectTargetBases(int32_t side, int32_t* out, int32_t capacity);
// The base a seizing stratagem of `side` takes at once: one of
// CollectTargetBases at random, never the opposing side's headquarters (a
// stratagem does not end the battle by itself); 20 when none.
int32_t PickBaseFor(int32_t side);
// The base of `side` that a reinforcement of one base goes to: one of its
// front bases (a neighbour held by the other side) at random, or any of
// its open bases when none is at the front; 20 when none.
int32_t PickBase(int32_t side);
// The base an effect of kind `kind` cast by `side` acts on: PickBase for a
// reinforcement (29), PickBaseFor otherwise.
int32_t PickStratagemBase(int32_t kind, int32_t side);
