#pragma once
// RefreshEditOfficerLooks: completes the created officers that a loaded
// save brings back untouched (their appearance stats still at the blank
// officer's 1, 1, 0, 0, 0, 1, 1) as new created officers, from the class
// table, their weapon type and the edit screens' model values.
//
// Byte 30 comes from the value the edit screens' work block keeps per
// character model (edit_screen_work_block.h); without the block it keeps
// its value.

#include <cstdint>

struct EditDataBlock;
struct Table13Table;
struct WeaponTypeTable;

// For every created officer n (0..849) in use whose appearance stats 1..7
// still read 1, 1, 0, 0, 0, 1, 1, with c the words of the class row (class
// byte 0..12, any other value counting as 0) and W the weapon type of the
// appearance block:
//   appearance  stats 1, 2 = c0, c1 (each when 1..1000), stat 3 = c2 (at
//               most 1000), stat 4 = c3 (at most 1500), stats 6..8 = c4..c6
//               (each when 1..500), stat 5 = 40, value 27 = 5, value 29 =
//               -1, rank 1, byte 31 = 1, byte 32 = W's byte C (0..49, else
//               -1), byte 34 = W's byte D (0..7, else -1), animal, byte 35
//               and costume 0, byte 36 = 4, flag bits 1, 2, 9 and 31 set,
//               byte 30 = the work block's value for a model 149..228 when
//               it is below 127, person = 1020 + n
//   officer     word A -1, word B = c7 (below 1000), byte group 1 all -1,
//               value j = W's stat byte j (at most 100), byte group 2 =
//               c8, c9 (each when 0..127 or -1), byte group 3 all -1, byte D
//               = the body-variant bit, bytes E, F 0, byte G 24
// Class words are read unsigned except c8 and c9. Without a class row the
// fields taken from it keep their values; without W (a weapon type outside
// 0..124 or no type table) bytes 32 and 34 become -1 and the value group
// keeps its values. Nothing for a null block.
void RefreshEditOfficerLooks(EditDataBlock* block, const Table13Table* classes,
                             const WeaponTypeTable* types);
// The same with the global class and weapon-type tables.
void RefreshEditOfficerLooks(EditDataBlock* block);
