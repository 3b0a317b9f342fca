#pragma once
// A side's rolled level: where a side stands among the battle's four level
// bands, optionally lowered by a random amount. The garrisons read it for
// their dispatch delay and for the kind of item a base spawns.

#include <cstdint>

// The level 0..4 of side `side` (0 or 1; another side reads a level word
// of 0) against the bands the battle's level parameters give, in
// thousandths: a = trunc(lowest / 1000) and step = trunc((trunc(highest /
// 1000) - a) / 3). v = the side's level word + mode x (a draw of the shared
// generator mod step), the draw made only when step is 2 or more (else the
// random part is 0); 4 when v reaches a + 3 step, 3 at a + 2 step, 2 at
// a + step, 1 at a, else 0. Mode -1 lowers the level by the draw, mode 0
// reads the level word alone. Without a battle data block the level word
// reads 0.
int32_t RollSideLevel(int32_t side, int32_t mode, int32_t lowestThousandths, int32_t highestThousandths);
// The same roll on a given side record (null reads a level word of 0), for
// callers that work on a block other than the published one.
struct BattleSideRecord;
int32_t RollSideRecordLevel(const BattleSideRecord* record, int32_t mode, int32_t lowestThousandths,
                            int32_t highestThousandths);
