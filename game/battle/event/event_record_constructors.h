#pragma once
// The constructors of new event records: a command or condition record
// made for the script's compiled handlers starts with its kind word and
// nothing else of it is touched, so a constructor refuses a kind that has
// no record of its own rather than stamping a number the runner would not
// know. Beside them the two shared start values of an event record's body.
//
// Records are byte images (the script's layout); the words are written
// little-endian through memcpy, so any alignment is fine.

#include <cstdint>

// Whether a command or condition of `kind` can be made:
//   commands   10..1460 in steps of 10 (but 760, 770, 790, 870, 880,
//              920..960, 1080, 1130, 1210), 2000..2040 and 3000..3110
//              (but 3090) in steps of 10, and 50000, 50002..50004,
//              50007..50009;
//   conditions 0, 3, 10..560 in steps of 10, 2000, 3000..3030 in steps of
//              10, 4000, 9980, 9990, 10000..10003, 99998 and 99999.
bool HasEventCommandConstructor(int32_t kind);
bool HasEventConditionConstructor(int32_t kind);

// Stores `kind` in the first word of `record`; false, with the record
// untouched, for a null record or a kind without a constructor.
bool ConstructEventCommand(uint8_t* record, int32_t kind);
bool ConstructEventCondition(uint8_t* record, int32_t kind);
// The condition made from `source`: kind 3 when the source's third word
// (word 2) is 4, kind 0 otherwise. Nothing for a null record or source.
void ConstructConditionFromSource(uint8_t* record, const uint8_t* source);

// The start of an event record's body: word 1 = 0, word 2 = `first`,
// word 3 = `second`; the long form also word 4 = 30 and word 5 = 1. The
// kind word and the words behind are left alone. Nothing for null.
void InitEventRecordBody(uint8_t* record, int32_t first, int32_t second);
void InitEventRecordBodyLong(uint8_t* record, int32_t first, int32_t second);
