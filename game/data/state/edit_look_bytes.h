#pragma once
// The look bytes of the soldier and horse designers: each takes 0..its
// maximum, and the designers store only through these setters so that a
// record never holds a look the models cannot show.
//
// Soldier record (20 bytes): look bytes at positions 2..7, maxima 4, 20,
// 20, 4, 4, 4. Horse record: look bytes at positions 16..22, maximum 4
// each.

#include <cstdint>

struct EditSoldierRecord;
struct EditHorseRecord;

inline constexpr int32_t kSoldierLookBytes = 6;
inline constexpr int32_t kHorseLookBytes = 7;

// The largest value of look byte `index`; -1 outside the table.
int32_t GetSoldierLookMax(int32_t index);
int32_t GetHorseLookMax(int32_t index);

// Stores `value` clamped to 0..maximum into look byte `index` (0..5 for a
// soldier, 0..6 for a horse). An index outside the table or a null record
// stores nothing.
void SetSoldierLookByte(int32_t index, int32_t value, EditSoldierRecord* record);
void SetHorseLookByte(int32_t index, int32_t value, EditHorseRecord* record);
