#pragma once
// The history lists of the realm player record that the chronology screens
// show, and the writers the realm rules record into them.
//
// A list entry is free while its officer (for the land events: its land)
// is none; a writer takes the first free entry and drops the entry when
// every one is used, or when it brings no officer 0..2102 (no land 0..23
// for the land events), since such an entry would stay free. Within an
// entry a stamp is stored only when below 1,000 (the callers pass the
// month counter) and a position only when 0..9 or -1; in the single
// records an officer only when 0..2102. A field not stored keeps what it
// held. Names are 13-byte fields: a longer
// name leaves the field empty. Every writer does nothing without the realm
// player record.
//
// Threads: the thread that steps the residence.

#include <cstdint>

inline constexpr int32_t kHistoryStampLimit = 1000;
inline constexpr int32_t kPairRecordEntries = 2;
inline constexpr int32_t kFourRecordEntries = 4;
inline constexpr int32_t kValueRowEntries = 256;
// The bytes of single record 2's data: its name field and the three bytes
// after it.
inline constexpr int32_t kSingleRecord2DataBytes = 16;

// Land events: (stamp, land); the entry is taken only for a land 0..23.
void AddLandEventEntry(int32_t stamp, int32_t land);
// Officer events: (stamp, name, officer, position).
void AddOfficerEventEntry(int32_t stamp, const char* name, int32_t officer, int32_t position);
// Officer-land events: (stamp, name, officer, land); the land is kept only
// when 0..23.
void AddOfficerLandEventEntry(int32_t stamp, const char* name, int32_t officer, int32_t land);
// The pair record and the four record: (stamp, name, officer).
void AddPairRecordEntry(int32_t stamp, const char* name, int32_t officer);
void AddFourRecordEntry(int32_t stamp, const char* name, int32_t officer);
// The single records hold one entry each, overwritten by every call.
void SetSingleRecord1(int32_t stamp, const char* name, int32_t officer);
// Up to 16 bytes of `data` (a name; copying stops after its terminator),
// the rest of the field zero; null data leaves the field zero.
void SetSingleRecord2(int32_t stamp, const char* data);
void SetSingleRecord3(int32_t stamp, const char* name, int32_t officer);
// Entry 0..255 of the value row takes a value 0..999; anything else
// changes nothing.
void SetValueRowEntry(int32_t index, int32_t value);
