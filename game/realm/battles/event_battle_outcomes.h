#pragma once
// The outcomes of the scripted battles some strategy events end in (set-up
// type 11): each event battle id with a rule of its own names particular
// officers and lands of the scenario. A rule returns the system text row
// of its result text and lists the lands that text speaks of.
//
// Every rule has the form rule(won, lands, count) -> row: `lands` has room
// for 24 entries, `count` receives how many were written (0 when none).
// Adding realm parameter n to an influence moves each of its three purse
// resources by trunc(entry n / 1000), clamped; nothing when the officer
// named has no person or no influence.
//
// Random decisions step the one shared generator.
//
// Threads: the thread that steps the result screen.

#include <cstdint>

inline constexpr int32_t kEventBattleNoRow = -1;

// The rule of event battle `id`: 10, 12, 14, 16, 17, 30 and 120 have one;
// any other id (121 and 122 among them) gives no row and no land.
int32_t ApplyEventBattleOutcome(int32_t id, bool won, int32_t* lands, int32_t* count);

int32_t EventBattleOfficer37(bool won, int32_t* lands, int32_t* count);
int32_t EventBattleOfficer35(bool won, int32_t* lands, int32_t* count);
int32_t EventBattleLand1(bool won, int32_t* lands, int32_t* count);
int32_t EventBattleLand11Defence(bool won, int32_t* lands, int32_t* count);
int32_t EventBattleLand11Attack(bool won, int32_t* lands, int32_t* count);
int32_t EventBattleOfficer55(bool won, int32_t* lands, int32_t* count);
int32_t EventBattleOfficer785(bool won, int32_t* lands, int32_t* count);

// Land 11 goes to officer 4: its campaigns cleared, its holder (a lord,
// or officer 29 with his officers) moved out first. Its siege progress is
// cleared unless a lord held it.
void MoveLand11ToOfficer4();
