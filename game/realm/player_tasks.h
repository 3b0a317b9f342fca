#pragma once
// The player's tasks and the scenes a taken land request may start.
//
// The player carries up to three tasks in the three effect slots of the
// realm player record: per slot a value, the cost amount, the task kind
// (0..20, none stored as 255), a first countdown (kinds 6..8, lowered once
// per strategy event) and a second countdown (kinds 9..20, lowered by the
// deeds the task counts, AdvancePlayerGoals). A task of kind 0..5 ends by
// paying its cost from the player's purse, any other kind once its
// countdown has run out. Some request kinds start a one-time scene when the
// player takes the request up; the scene's unlock record (7..11) keeps it
// from being offered again.
//
// Sections: the task slots, the task kinds, the request scenes, taking an
// officer off a post.
//
// Every rule answers "no" (false, 0, no scene) for a slot, kind, land slot
// or officer out of range and without the records it reads. Draws step
// the shared generator, one step per draw. Threads: the thread that steps
// the residence.

#include <cstdint>

struct CounterBlock;

inline constexpr int32_t kPlayerTaskSlots = 3;
inline constexpr int32_t kPlayerTaskKinds = 21;  // kinds 0..20

// ------------------------------------------------------------- the task slots
// Whether the task in slot 0..2 can be completed now. `cost` (when not
// null) is set to 0 first. Kinds 1 and 4 pay from purse amount 2 (counter2),
// kinds 2 and 5 from amount 0, kinds 0 and 3 from amount 1: completable
// when the player's purse (GetPlayerPurse) holds at least the slot's cost
// amount, which then goes into the same amount of `cost` when it lies
// within -999,999..999,999 (a cost below that completes with nothing to
// pay; one above it no purse reaches). Kinds 6..8: the first countdown (an
// unsigned byte, 0..255) is 0; kinds 9..20: the second countdown (signed)
// is 0 or below; other kinds and slots never.
bool CanCompleteTask(int32_t slot, CounterBlock* cost);

// One strategy event of value `value` has happened: every slot of kind 6
// (value 0), kind 7 (value 12) or kind 8 (value 10) loses 1 of its first
// countdown, not below 0. Nothing for another value or without the record.
void CountDownEffectSlots(int32_t value);

// ------------------------------------------------------------- the task kinds
// The factor a task kind's base cost is multiplied by. Kinds 0..5: v = (p
// + d) x i x the player's month countdown (the player record's resource
// count) / 200 for kinds 0..2 and / 100 for kinds 3..5, with p = 80, 90,
// 100, 110 or 120 by the virtue band of the ruler of the player's
// influence (100 without one), d a draw modulo 20 and i the player's
// income of the month in the amount the kind pays from (as GetTaskCost,
// a negative income counting 0); the result is the smallest multiple of u
// = parameter row 133 (whole units) not below v, and u when v is 0 (v
// itself when u is 0 or below). Kind 8: with the player's influence, g = a
// draw modulo 3, plus 1; g when the month counter + g is below the
// influence's campaign month, else 1; 0 without the influence. Kinds 6, 7
// and 9..20: 1. Other kinds: 0.
inline constexpr int32_t kParamTaskCostUnit = 133;
int32_t GetTaskFactor(int32_t kind);

// The price of taking up a task of kind `kind`: b = the base cost of its
// row of the task-kind table (value 3, the points factor, of the realm's
// 32 x 24 work table row), f = GetTaskFactor (kind). Kinds 6..20: b x f. Kinds
// 0..5: b x f / d, d the player's income of the month (the turn record's income) in amount
// 1 (kinds 0, 3), amount 2 (kinds 1, 4) or amount 0 (kinds 2, 5), taken as 1
// when 0 or below or without the turn record. 0 for other kinds or without
// the table; a product beyond the 32-bit range stops at its bound.
inline constexpr int32_t kTaskPointsFactorValue = 3;
int32_t GetTaskCost(int32_t kind);

// Whether kind `kind` may be offered to the player (the player's influence
// as GetPlayerOfficerValue gives it; "open" is
// RealmServices::commandCategoryOpen):
// - 0..11: always;
// - 12: a land the influence holds has an order value (the land's
//   adjustment) below -10;
// - 13, 14: the influence has at most 55 officers;
// - 15: category 30 open, and more than two lands held by other influences
//   have an order value above 9;
// - 16: category 22 open, and the influence's relation byte is 0 towards
//   more than two other used influences;
// - 17, 18, 20: category 23, 24 or 29 open, and its second relation byte
//   (signed) is at least 50, 0 or -50 towards more than two other used
//   influences;
// - 19: category 28 open, and the influence has at most 57 officers;
// - other kinds: never.
// The relation tests need the player's influence; the others count 0 of
// what the player lacks.
bool IsTaskKindAvailable(int32_t kind);

// --------------------------------------------------------- the request scenes
// The fixed officers that may partner the player in scene 10: 3, 8,
// 10, 11, 12, 16, 19, 23, 24, 41, 52, 62, 75, 77 and 81.
bool IsScene10Candidate(int32_t officer);

inline constexpr int32_t kRequestScenePrepared = 6;
inline constexpr int32_t kRequestSceneNone = 7;

// The request the player is taking up: its land-slot number (land x 8 +
// slot, 0..191) and whether its scene has been started.
struct TakenRequest {
  int32_t landSlot;
  bool sceneStarted;
};

// Prepares the one-time scene of the taken request when its slot holds a
// request and its scene has not been started, by the request kind:
// - 6: scene 10, unless the player has position 9; the partner is the
//   first scene-10 candidate among the officers in play of the player's
//   influence (the player left out) after a shuffle and a sort by
//   standing (CompareOfficersByLevel), highest first; none, no scene;
// - 11 and 24: scene 9 when the player's position is 7;
// - 16: scene 11 with the request's officer;
// - 37: scene 8 when the player's position is 7;
// - 41: scene 7 when the player's position is 9 or 7;
// - other kinds: no scene.
// A scene whose unlock record is set is not prepared. A prepared scene has
// its nine actor pairs resolved with the named officer (-1 none,
// RealmServices::resolveEventActors), is stored for the event presentation
// (storeEventScene) and its presentation raised; its unlock record is
// marked and the request's scene marked started. Returns
// kRequestScenePrepared, or kRequestSceneNone (also for null).
int32_t PrepareRequestScene(TakenRequest* request);

// ------------------------------------------------- taking an officer off a post
// One entry of the appointment window's list of 60 (officer, value) pairs.
struct OfficerValueEntry {
  int32_t officer;
  int32_t value;
};
inline constexpr int32_t kOfficerValueEntries = 60;

// The value paired with `officer` in the 60 entries of `list`; -1 when
// none or for a null list.
int32_t LookupOfficerValue(int32_t officer, const OfficerValueEntry* list);

// Takes officer `officer` off his post in his influence: his new position
// is 6 when his value in `list` is 6, else 5. From position 2 or 3 the
// influence's post-2 or post-3 word becomes -1; from position 4 (lord) his
// followers are handed over (ReassignOfficerFollowers) and he moves to the
// land of the player's officer when that is 0..23. False, with nothing
// changed, for an officer outside 0..2102 or without a person, and for a
// ruler (positions 0, 1 and 7) or an officer of no influence (position 9),
// who hold no post to be taken off. The window refreshes its own lists.
bool UnassignOfficerPost(int32_t officer, const OfficerValueEntry* list);
