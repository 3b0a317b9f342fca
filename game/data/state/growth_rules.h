#pragma once
// Growth and unlock rules: experience and level-up of the growth records,
// the skills learned through them, the merge of a realm game's unlocks into
// the progress data, and the tests and counts the list screens use. They
// run on the main thread or the frame-step worker.
//
// Sections: services of the layers above (battle request, game-mode flags,
// skill notice lists, music availability, the achievement block's active
// flag), growth and skills, the realm unlock merge, list-screen queries.
//
// The services belong to the battle data, the battle HUD, the sound
// managers and the application shell, which sit above this library; they
// are members of StateServices (state_services.h). Without one the rules
// behave as they do while its object does not exist: no battle request, no
// game-mode flag set, notices dropped, no additional-content music, no
// achievement block.

#include <cstdint>

struct GameProgressCopy;
struct GrowthRecord;

// ------------------------------------------------------ battle request
// What the growth rules read of the battle data's battle request: its
// shared-battle flag and the two side-leader entries (entry 1 leads side
// 0, the player side; entry 0 side 1).
struct BattleRequestView {
  bool sharedBattle;
  int16_t sideEntries[2];
};
// Fills the view and returns true, or false when there is no request.
using BattleRequestQuery = bool (*)(BattleRequestView* view);
// The query's answer; false (view untouched) without one.
bool ReadBattleRequest(BattleRequestView* view);

// ------------------------------------------------------ game-mode flags
inline constexpr uint32_t kGameModeRealmScreen = 0x1000;
// The battle data's test of its two game-mode flag words: true when
// (first word & mask1) | (second word & mask2) is not 0.
using GameModeFlagsTest = bool (*)(uint32_t mask1, uint32_t mask2);
// The test's answer; false without one.
bool HasGameModeFlags(uint32_t mask1, uint32_t mask2);

// --------------------------------------------------- skill notice lists
inline constexpr int32_t kNoticeSides = 2;
inline constexpr int32_t kNoticeListEntries = 20;
inline constexpr int32_t kNoticeFree = -1;
inline constexpr int32_t kNoticeKindSkill = 4;

// One entry of a side's notice list, four 32-bit words; kind -1 is free.
struct NoticeEntry {
  int32_t kind;
  int32_t value;
  int32_t arg0;
  int32_t arg1;
};
static_assert(sizeof(NoticeEntry) == 16);

// The HUD's lists (kNoticeListEntries entries of side 0 or 1, null while
// the list does not exist) and the call that shows a side's list.
struct NoticeListHook {
  NoticeEntry* (*getList)(int32_t side);
  void (*showList)(int32_t side);
};

// Queues a learned skill on side 0 or 1: the first free entry gets kind 4,
// the skill, 0 and -1, and the list is shown when that entry is its first.
// False when the side, its list or a free entry is missing.
bool QueueSkillNotice(int32_t side, int32_t skill);

// --------------------------------------------------- music availability
// Whether an additional-content music track is present, asked of the BGM
// manager; the query answers false while the manager does not exist.
using BgmTrackQuery = bool (*)(int32_t track);

// ---------------------------------------- achievement block active flag
// The shell's achievement block: `get` returns the active byte, or -1 while
// the block does not exist; `set` stores it.
struct AchievementActiveHook {
  int32_t (*get)();
  void (*set)(uint8_t active);
};

// --------------------------------------------------- growth and skills
inline constexpr int32_t kGrowthLevelMax = 98;
inline constexpr uint32_t kGrowthExperienceMax = 999999;
inline constexpr int32_t kGrowthValueMax = 1000;
inline constexpr int32_t kPersonalSkillLevel = 48;  // learned above this level
inline constexpr int32_t kSkillGroups = 4;
inline constexpr int32_t kGroupedWeaponTypes = 77;  // types 0..76
inline constexpr int32_t kFirstWeaponTypeSkill = 16;
inline constexpr int32_t kFirstMasterSkill = 95;

// The officer a growth record belongs to: growth record n is officer n's,
// so this is the record's own index when it is an officer 0..2,102, else -1
// (an unloaded record, a null record).
int32_t GetGrowthOwnerOfficer(const GrowthRecord* record);

// Adds `gain` (which may be negative) to the record's experience and takes
// every level whose threshold in the growth curve block the new experience
// reaches, up to level 98. Each level raises the three growth values by 4,
// one of them, picked by a roll of the shared random generator and the
// record's growth type, by 3 more, and each of the four percentages by up
// to 4 toward its cap in the master byte group (RaiseTowardCap); the growth
// values stop at 1,000. The experience ends inside 0..999,999. Then, unless
// the record belongs to the player side of a shared battle only partly,
// the owner's personal skill is learned above level 48 and the group
// masters are checked for the record's side. Returns the levels gained; 0
// for a null record. Without the growth curve block no level is taken.
int32_t AddGrowthExperience(GrowthRecord* record, int32_t gain);
// The same for growth record 0..99 of the global table; 0 for another id.
int32_t AddGrowthExperienceById(int32_t id, int32_t gain);

// For each weapon group 0..3 that has weapon types among 0..76 and whose
// types' skills (16 + type) are all learned, learns the group's master
// skill (95 + group) once, with its new mark and a notice on the side's
// list (side 0 or 1; another side learns without a notice). Nothing
// without the skill or weapon-type table.
void CheckSkillGroupMasters(int32_t side);

// ------------------------------------------------- the realm unlock merge
// While the realm mode runs: copies the realm player's owned weapons, the
// stratagems of the player's officer (when it has a person), the owned
// equipment items, the achieved force-slot gallery events and the realm
// player's and realm calendar's sets into progress copy 0. The achievement
// block's active flag is off meanwhile and restored afterwards, so the
// achievement reports the copy makes do not count. False, with nothing
// changed, outside the realm mode or without the progress data; a missing
// realm record, force-slot table or calendar skips its part.
bool MergeRealmUnlocks();

// -------------------------------------------------- list-screen queries
// Tracks 150..399, 450..599 and 700..849 are additional-content tracks and
// are asked of the BGM manager; other tracks 0..849 read the copy's music
// set (false for a null copy); anything else is false.
bool IsBgmUnlocked(int32_t track, const GameProgressCopy* copy);

// Recounts the weapon count of all 125 weapon types: one for every weapon
// with a weapon id 0..4,943 and a type 0..124 whose id is owned
// (IsWeaponFlagSet). Nothing without the weapon or weapon-type table.
void CountWeaponsByType();

// The officer of the first of side 0's battle set-up slots whose kind is 1
// (selector 0, the player side) or 2 (selector 1); -1 when there is none,
// for another selector or without the set-up block. On the realm screen
// (realm mode with game-mode flag 0x1000) selector 0 gives the realm
// player's officer instead and any other selector -1.
int32_t GetPlayerSlotEntry(int32_t selector);

// Stratagem 0..127: outside the realm mode its bit of progress copy 0's
// stratagem set; in the realm mode its bit of the flag set of the officer
// GetPlayerSlotEntry gives for the selector. False otherwise.
bool IsStratagemOwned(int32_t stratagem, int32_t selector);
