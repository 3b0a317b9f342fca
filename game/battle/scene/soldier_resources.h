#pragma once
// The battle's soldier resources: once the character stats are set, every
// character the battle can show is asked of the character resource loader
// at each level and colour variant the sides need, each (character,
// level) pair at most once. Sources: the side order entries 2..119 with
// their (character, motion row) pairs, the bases' garrison gimmicks, the
// sides' unit lists and the motion rows' character lists.
//
// Runs in the resource load job on background reader 0.

#include <cstdint>

#include "game/battle/scene/battle_character_stats.h"

inline constexpr int32_t kSoldierLevels = 13;
inline constexpr int32_t kSoldierMotionRows = 39;
inline constexpr int32_t kSoldierPairs = 6;
inline constexpr int32_t kSoldierFirstEntry = 2;
inline constexpr int32_t kSoldierSideUnitLists = 16;
// The slot of the shared soldier resources.
inline constexpr int32_t kSharedSoldierSlot = 250;
// A character whose link word is this ends its entry's pair walk.
inline constexpr int32_t kPairListEndLink = 2050;
// Characters 2060..2064 of a side unit list stand for 2065.
inline constexpr int32_t kUnitListAliasFirst = 2060;
inline constexpr int32_t kUnitListAliasLast = 2064;
inline constexpr int32_t kUnitListAliasTarget = 2065;
// Name words 184..197 need the name check before a request.
inline constexpr int32_t kCheckedNameFirst = 184;
inline constexpr int32_t kCheckedNameLast = 197;

// A side's colours: the first for its armies, the second for its players'
// entries; the colour set (0..199 applied as set + 30) and the reset word.
struct SoldierSideColours {
  int32_t first = 0;
  int32_t second = 0;
  int32_t colourSet = -1;
  int32_t* resetWord = nullptr;
};

// What the step reads from other owners. A null member is a part not
// built: a null question answers no and a null list is empty.
struct SoldierResourceOps {
  // The loader's request: slot (an entry number or kSharedSoldierSlot),
  // character row, level 0..12, flag byte, colour.
  void (*request)(int32_t slot, int32_t character, int32_t level, int32_t flag, int32_t colour) = nullptr;
  // A background read is busy or the game is quitting: the step stops.
  bool (*mustStop)() = nullptr;
  // The character row's class word marks a soldier character (2,103 or
  // more), its link word, its name word.
  bool (*isSoldier)(int32_t character) = nullptr;
  int32_t (*linkWord)(int32_t character) = nullptr;
  int32_t (*nameWord)(int32_t character) = nullptr;
  // Whether a character with a checked name word may be asked for.
  bool (*nameAllowed)(int32_t character) = nullptr;
  // Side 0 or 1's colours; the colour set applied to the actor loader.
  bool (*sideColours)(int32_t side, SoldierSideColours* out) = nullptr;
  void (*applyColourSet)(int32_t set) = nullptr;
  // Side order entry `entry` (2..119) is a player's entry.
  bool (*isPlayerEntry)(int32_t entry) = nullptr;
  // Motion row `row` (0..38): its flag byte and its character list.
  int32_t (*motionFlag)(int32_t row) = nullptr;
  int32_t (*motionCharacters)(int32_t row, const int32_t** list) = nullptr;
  // Base `base`'s garrison gimmick kinds; a gimmick kind's character and
  // motion row.
  int32_t (*baseGimmicks)(int32_t base, const int32_t** kinds) = nullptr;
  bool (*gimmickKind)(int32_t kind, int32_t* character, int32_t* motionRow) = nullptr;
  // Side `side`'s unit list `list` (0..15): six (character, motion row)
  // pairs, written in place where a character stands for another.
  int32_t* (*sideUnitList)(int32_t side, int32_t list) = nullptr;
  // Side 0's entries take the stage's own colour (0) rather than none
  // (-1) in the battle start's character requests.
  bool (*sideZeroStageColour)() = nullptr;
  // What the character stats step asks first.
  BattleCharacterStatOps stats;
};

// Nothing while the application is busy. Otherwise the character stats
// (ApplyBattleCharacterStats with the difficulty that ops.stats gives;
// demo battles, game-mode flag 0x2, keep the officers' rows), then the
// request walk over the current battle data block (none without one, when
// the program heap has no room for the seen table, or when ops has no
// request, side colours nor side unit lists); under the second game-mode
// word's 0x400 the side unit lists are not walked. False when a stop cut
// the walk short.
bool RequestSoldierResources(const SoldierResourceOps& ops);

// The battle start's character requests (the start preparation's step
// after its opening run), each asked only while the application is not
// busy (TestAppBusyState; a busy one stops the walk between requests):
// the players' bodies, slot 0 with character 2308 and, with more than one
// player, slot 1 with 2309 (level -1, flag 1, colour -1); armies 140 and
// 141 when on a side, slot 140/141 with the army's master row at side 0's
// level; then, unless game-mode flag 0x2 of the second word, each side
// order entry 2..119 that has a side: its first (character, motion row)
// pair of character 2098 (a -1 character or one of link word 2050 ends the
// entry first) at slot = the entry, its level (0..12, the side's level
// when -1), its motion row's flag byte and its side's colour (-1, or 0 for
// side 0 when sideZeroStageColour says so). False when a busy application
// stopped it; nothing without a battle data block.
bool RequestBattleCharacters(const SoldierResourceOps& ops);
// The body characters of players 0 and 1, the entries' own character.
inline constexpr int32_t kPlayerBodyCharacters[2] = {2308, 2309};
inline constexpr int32_t kEntryBodyCharacter = 2098;
// The armies whose characters the start asks for by army number.
inline constexpr int32_t kStartCharacterArmies[2] = {140, 141};

// The product's answers, shared by the resource load and the start
// preparation (the parts whose owners are not built stay null).
const SoldierResourceOps& GetSoldierResourceOps();

// The answers the product has so far. A side order entry is a player's
// when the battle set-up holds its number in an officer slot of kind 3
// (no set-up: none is). The walk stops once either background reader was
// asked to stop (the battle is being left and every read fails) or the
// game is quitting.
bool IsSetupPlayerEntry(int32_t entry);
bool MustStopSoldierRequests();
