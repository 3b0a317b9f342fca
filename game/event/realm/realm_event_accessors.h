#pragma once
// One-line accessors of the realm event player (DemoRequest) and its
// records for the rest of the game. Every accessor answers its neutral
// value (false, -1 or null) while no player exists.

#include <cstdint>

struct EventStepEntry;
struct EventStepLink;
struct RealmEventRecord;

// DemoRequestState tests: waiting for the first scene's cast (4); switching
// scenes (5 or 6); 9 or 10.
bool IsRealmEventWaitingFirstCast();
bool IsRealmEventSwitchingScene();
bool IsRealmEventInState9Or10();

// Substitute pair n (0..7): stored only when the row is 0..2359 or -1 and
// the costume 0..12 or -1; false otherwise.
bool SetRealmEventSubstitute(int32_t n, int32_t row, int32_t costume);
// (-1, -1) for n outside 0..7 or without the player.
void GetRealmEventSubstitute(int32_t n, int32_t* row, int32_t* costume);

int32_t GetRealmEventLastAnswer();
// Scene row n's cast set; -1 for n above 255.
int32_t GetRealmEventSceneCastSet(int32_t scene);
// The leading word of the current scene's row; -1 outside 0..255.
int32_t GetCurrentRealmEventSceneLeading();
// Words 2 and 3 of the cast-set header of scene row n's event record; -1
// and -1 unless the row names a loaded record and a cast set 0..63.
void GetRealmEventCastSetWords(int32_t scene, int32_t* second, int32_t* third);
void SetRealmEventRequestedScene(int32_t scene);
void SetRealmEventHoldTimer(float ticks);
// Words n and n + 8 of the current scene's event value row; -1 and -1
// without one.
void GetRealmEventValuePair(int32_t n, int32_t* first, int32_t* second);

// A record's step entry and step link by step key; null for a key outside
// 0..255.
const EventStepEntry* GetEventStepEntry(const RealmEventRecord* record, int32_t key);
const EventStepLink* GetEventStepLink(const RealmEventRecord* record, int32_t key);
