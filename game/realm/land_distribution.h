#pragma once
// The random spread of the lands a scenario leaves without a holder: the
// free lands are cut into territories, a new influence is founded on each
// with a ruler and followers drawn from the officers without a land (or
// an edit army's officers), some new rulers become vassals of a
// neighbouring new influence, and every land still free goes to a
// neighbour's influence.
//
// Every draw steps the shared generator, in a fixed order: the edit armies'
// shuffle, the free lands' shuffle, per territory its seat and its growth,
// per influence the edit-army roll or the pool draws and the size class,
// the vassal count and the rulers' shuffle, per candidate the shuffle of
// its neighbouring lands, and per free land in the final fill the shuffle
// of its neighbours.
//
// Threads: the thread that steps the screen (the realm rules take no locks).

#include <cstdint>

// Founds influences only in the free slots 0..29 (a ruler that is no
// officer) and changes only the lands that were free, the officers it
// places (with those that follow a vassal) and the follower posts. True
// when no land was free, or when some land has a holder once the
// influences are founded; false, before the final fill, when every land
// is still free; false too without the officer, influence or land table.
bool DistributeLandsRandomly();
