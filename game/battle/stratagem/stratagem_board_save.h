#pragma once
// The stratagem board in a battle save: a present byte (0: the battle had
// no board), then its notice byte, its records and the sides' gathering
// seconds, in one region of the battle data section
// (little-endian, game/battle/mode/save_entry_io.h). The fire effects the
// board keeps per base are ids of the stage's effects, which a resumed
// battle makes afresh: they are not kept, and a board read back keeps its
// own.

#include <cstdint>

struct StratagemBoard;

// The bytes the region takes (a region of this size or more holds it).
inline constexpr uint32_t kStratagemBoardSaveBytes = 1130;

// False (nothing written) for a null region or one too small.
bool WriteStratagemBoardRegion(uint8_t* region, uint32_t bytes, const StratagemBoard& board);
// A region of a battle without a board leaves `board` as it is (true).
// False, `board` untouched, for a short region or a damaged record (an
// army, base, side or item slot outside its table and none value, a
// point that is not a number).
bool ReadStratagemBoardRegion(const uint8_t* region, uint32_t bytes, StratagemBoard* board);
