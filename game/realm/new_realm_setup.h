#pragma once
// The hero start of a new realm: the player's start choices (his officer,
// the land he starts in, his role, up to nine companions or an edit army)
// turned into the realm's placements, and their undoing while the player
// still confirms his land.
//
// The placements of the officers, the player record, the starting
// influence 29 with its colour, size, name and the edit army ruler's start
// bytes, the battle request's player words, and the random spread of the
// other lands (land_distribution.h).
//
// Threads: the thread that steps the set-up frame (the main thread).

#include <cstdint>

inline constexpr int32_t kHeroCompanions = 9;
inline constexpr int32_t kHeroInfluence = 29;
// Roles: ruler of the starting influence, member of an edit army's
// influence, without influence.
inline constexpr int32_t kHeroRoleRuler = 1;
inline constexpr int32_t kHeroRoleMember = 5;
inline constexpr int32_t kHeroRoleFree = 9;

struct HeroStartChoice {
  int32_t land = -1;     // 0..23
  int32_t officer = -1;  // the player's officer, 0..2102
  int32_t role = -1;     // his position: one of the roles above
  int32_t companions[kHeroCompanions] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
  int32_t army = -1;     // edit army 0..39; any other value: none
};

// The officer of an edit army's slot `slot` (0 its ruler, 1..9 its
// members): the edit officer of the slot's edit record; -1 for an army
// outside 0..39, an empty slot or without the edit table.
int32_t GetEditArmySlotOfficer(int32_t army, int32_t slot);
// The edit entry that member slot `slot` (0..9) of edit army `army` names;
// -1 for an empty slot, a slot outside 0..9 or an army outside 0..39.
int32_t GetEditArmyMemberSlot(int32_t army, int32_t slot);

// In order: every officer that takes part (state other than 0, 2 and 255)
// is put in play without position (9), influence, land and leader, and the
// influences, land holders and follower posts are cleared; the player's
// officer is put in play as the record's player officer with the role as
// his position and the land as his. Without an edit army each companion
// officer joins him there (position 5, influence 29, led by him); with
// one, its ruler and its members take the land under influence 29 (ruler
// position 1, members position 5 led by the ruler); a companion who is the
// player, or a member who is the ruler, keeps his own place. Influence 29
// then starts, ruled by the army's ruler or the player, holding the land,
// unless there is neither an edit army nor the ruler role; with an edit
// army it takes the army's name and its ruler the army's start bytes (and,
// with the ruler role, the player record its start values). The battle
// request's player words become the officer and -1. Then the other free
// lands are spread (DistributeLandsRandomly) and, when `landColours` is
// given, each of its 24 entries takes the colour of the influence holding
// that land (lands held by nobody keep their entry). False, with nothing
// changed, for an officer outside 0..2102 or without the officer table;
// what the realm was before (the influence names too) is kept for
// UndoNewRealmSetup.
bool SetupNewRealm(const HeroStartChoice& choice, int32_t* landColours = nullptr);
// Puts the officers' live blocks, the influences, the lands, the follower
// posts, the influence names, the player record and the battle request
// back as the last SetupNewRealm found them; false, with nothing changed,
// when nothing is kept.
bool UndoNewRealmSetup();
// Drops what the last SetupNewRealm kept: once the start is confirmed (or
// abandoned) nothing may be undone into a later realm.
void DiscardNewRealmSetupUndo();
