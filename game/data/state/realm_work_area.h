#pragma once
// The realm work area as one whole: the blocks that hold one realm game
// (the player record, influences and their names, lands and their side
// records, the calendar with the land-request slots, the unlock records,
// the follower posts and the definition tables the realm rules read). The
// game-state set-up makes each block once; the realm rules change the
// records in place and never make or free single records.

// Returns every block of the realm work area that exists to where it came
// from and nulls its pointer; a block that does not exist is skipped. The
// officer table (master data), the battle set-up and the edit-scenario
// block are not part of it and stay. While a pointer is null the realm
// accessors give their "none" answers.
void ReleaseRealmWorkArea();
