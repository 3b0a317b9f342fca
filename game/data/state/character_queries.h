#pragma once
// Questions the actor status code asks of one character record, by
// character id (0..2359); ids without a record answer as stated.

#include <cstdint>

// The soldier class of the record's class flags: 0x8 -> 0, else 0x10 -> 1,
// else 0x20 -> 2, else 0x40 -> 3, else 0x80 -> 4, else a generic soldier
// (mark flag 0x8) -> 5, else 0. 0 without a record.
int32_t GetCharaClassFromFlags(int32_t chara);
// An officer (officer id 0..2102), or class flag 0x1, or high flag 0x20.
// False without a record.
bool IsSpecialOfficerChara(int32_t chara);
// The record's body model index 0..238; -1 for a larger or negative index
// or without a record (characters outside 0..2359).
int32_t GetCharacterModelIndex(int32_t chara);
// The character kinds 123, 126, 127, 128 and 130 (the record's kind word).
// False without a record (ids outside 0..2359): no record is read then.
bool IsCharacterKindSpecial(int32_t chara);
