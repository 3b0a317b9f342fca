#pragma once
// The awakening gauge of a player's battle record as the battle adds to it.

struct PlayerGaugeRecord;

// Adds x x 100 points to the record's awakening gauge, kept within
// 0..maximum. A gain (x above 0) is scaled by the difficulty's awakening
// rate / 1000 x 0.01 unless game-mode flag 1024 is set or `noScale`.
// Nothing while the record's lock byte has kAwakeGaugeLocked, or without a
// record.
void AddAwakePoints(PlayerGaugeRecord* record, float x, bool noScale);
