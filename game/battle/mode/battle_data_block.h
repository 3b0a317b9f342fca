#pragma once
// The battle data block: every record of the running battle in one fixed
// block (the two sides, the armies, their groups and units, the side order
// area, the side set-up table, the route nodes, the 128 x 128 battle grid,
// the area table, the bases, the map slots and map record, the tallies, the
// formation area, the task phase counter and the battle's seed), and the
// accessors that address its tables by index.
//
// Sections: sentinels, the records, the block, construction, the battle
// data pointer and the accessors.
//
// Life: the battle scene's set-up makes one block on the program heap and
// publishes it as the battle data pointer until the scene is left
// (game/battle/scene/battle_data_setup.h); outside that the pointer is
// null. The block is shared without a lock between the scene's step, the
// AI thread and the sort worker; each table is written by one of them at a
// time.
//
// Fields that no built code reads or writes yet are kept as plain words so
// the records keep their counts and order; their owners name them.

#include <cstddef>
#include <cstdint>

#include "game/battle/mode/battle_purpose_slots.h"
#include "game/battle/mode/battle_setup_records.h"
#include "game/battle/mode/battle_values.h"
#include "game/battle/mode/record_initialisers.h"
#include "game/battle/mode/summon_pool.h"

// ------------------------------------------------------------------ sentinels
inline constexpr int32_t kBattleDataSides = 2;
inline constexpr int32_t kBattleArmies = 250;
inline constexpr int32_t kBattleGroups = 600;
inline constexpr int32_t kBattleUnits = 150;
inline constexpr int32_t kBattleBases = 20;
inline constexpr int32_t kBattleRouteNodes = 128;
inline constexpr int32_t kBattleGridSide = 128;
inline constexpr int32_t kBattleGridCells = kBattleGridSide * kBattleGridSide;
inline constexpr int32_t kBattleAreas = 24;
inline constexpr int32_t kBattleMapSlots = 64;
inline constexpr int32_t kBattleRouteZones = 5;
inline constexpr int32_t kBattleSideSetupEntries = 42;
inline constexpr int32_t kBattleOrderEntries = 120;
inline constexpr int32_t kBattleFormations = 64;
inline constexpr int32_t kBattleHintTimers = 64;
inline constexpr int32_t kBattleDataUnitWords = 2;
// The battle world's extent on x and z (cells of 1,000 x 1,000 units).
inline constexpr float kBattleRecordWorldExtent = 128000.0f;
// The grid column (x) or row (z) a world coordinate falls in, truncated
// toward zero; the caller bounds it as its use needs.
inline int32_t BattleGridIndexOf(float coordinate) {
  return static_cast<int32_t>(coordinate / (kBattleRecordWorldExtent / kBattleGridSide));
}
// The side lists' capacities: the regular list holds armies 0..99, the
// special list armies 100..119.
inline constexpr int32_t kSideRegularListCapacity = 100;
inline constexpr int32_t kSideSpecialListCapacity = 20;
// The side's second army list, by entry 100 + n: the battle lists reach
// only its entries 40 and 41 (the players' armies 140 and 141).
inline constexpr int32_t kSideSecondListCapacity = 42;

// -------------------------------------------------------------------- records

// A byte list of army indices with its count.
template <int32_t Capacity>
struct BattleByteList {
  uint8_t entries[Capacity];
  int32_t count;

  // False (nothing added) when the list is full.
  bool Add(int32_t value) {
    if (count < 0 || count >= Capacity) return false;
    entries[count++] = static_cast<uint8_t>(value);
    return true;
  }
  // The entries a walk may read: the count cut into 0..Capacity, since a
  // count that came from saved or loaded records is not trusted.
  int32_t Size() const { return count < 0 ? 0 : (count > Capacity ? Capacity : count); }
  bool Contains(int32_t value) const {
    for (int32_t i = 0; i < Size(); ++i) {
      if (entries[i] == value) return true;
    }
    return false;
  }
  // Takes every entry of `value` out; the others keep their order.
  void Remove(int32_t value) {
    const int32_t size = Size();
    int32_t kept = 0;
    for (int32_t i = 0; i < size; ++i) {
      if (entries[i] != value) entries[kept++] = entries[i];
    }
    count = kept;
  }
};

struct BattleHeaderEntry {
  uint32_t words[3];
  int32_t wordD;  // -1
  uint32_t wordE;
  int16_t half;
  uint8_t byte;
};

inline constexpr int32_t kSideStratagemLevels = 21;
struct BattleSideRecord {
  int32_t sideIndex;      // the side's own index, 0 or 1
  int32_t controlFlag;    // side 1: 1 when it has a commander
  int32_t commanderArmy;  // 0..48; -1 none
  // Bit 0: the side fights side 0; bit 1: side 1. The hostile-side mask the
  // damage and the AI read.
  uint32_t relationMask;
  int32_t keyArmies[5];  // 250 none; the first is the lead army
  int32_t homeArea;      // 0..23
  int32_t sideParamA;    // 0..12
  int32_t sideParamB;    // 0..20
  int32_t rating;        // 0..999
  int32_t homeBase;      // 20 none
  uint32_t troops;
  int32_t sideLevel;
  // The side's count word, which the army AI tests against 4 (its armies
  // without exactly one group in play count as weak from 4 on). No writer
  // yet: 0 after construction.
  int32_t countWord;
  uint8_t turnFlag;
  BattleByteList<kSideRegularListCapacity> regularArmies;
  BattleByteList<kSideSpecialListCapacity> specialArmies;
  uint32_t listFlags;  // bit 0: every army of the regular list is out
  // The six values the battle set-up gives the side (its header's three
  // id pairs), copied at preparation.
  int16_t setupValues[6];
  // The edit soldier and horse numbers of the side's units (-1 none),
  // which a scene's start preloads.
  int16_t soldiers[kBattleDataUnitWords];
  int16_t horses[kBattleDataUnitWords];
  // The side task's wait before a withdrawn army is sent back in: the
  // counter climbs towards the limit.
  int32_t redeployCounter;
  int32_t redeployLimit;
  // The side's attrition order: every unit and group of the side loses
  // `amount` a second down to a percentage of its maximum (officer units,
  // soldier units and groups) until the battle tick counter passes
  // `untilTick`; and the base penalty its owned bases lose a second while
  // the tick counter has not reached its `untilTick`.
  struct AttritionOrder {
    float amount;
    int32_t officerFloorPercent;
    int32_t soldierFloorPercent;
    uint32_t untilTick;
  } attritionOrder;
  struct BasePenalty {
    int32_t value;
    uint32_t untilTick;
  } basePenalty;
  // The side's bases of states 3, 4 and 5 (CountSideBaseKinds; a capture
  // moves them between the sides).
  int32_t baseKindCounts[3];
  // The abstract fights' bonus levels of the side's groups (0 none,
  // 1..20; above 20 reads 20) and the factor of their march speed (1.0
  // from construction).
  int32_t attackBonusLevel;
  int32_t defenceBonusLevel;
  float speedFactor;
  // The stratagems' fields: the side's camp word (0 or 1), the set of
  // stratagems (bit per id 0..127) its officers may no longer start from
  // an item slot, and the pool total its officers' set-up pools share.
  int32_t camp;
  uint32_t stratagemSet[4];
  int32_t poolTotal;
  // The garrisons' fields: whether the side's garrisons may send
  // detachments to other bases (no writer yet: 0 from construction, so no
  // garrison of the side dispatches), and the items its bases spawned.
  int32_t dispatchAllowed;
  int32_t itemCount;
  // The computer's stratagem use: the battle tick before which no army of
  // the side decides on a stratagem, and the side's level per stratagem
  // level index 0..20 (a side request takes a stratagem whose level the
  // side exceeds). No reader of the battle files fills the levels yet: 0.
  uint32_t nextCastTick;
  int16_t stratagemLevels[kSideStratagemLevels];
  // The levels as they stood before the set-up bonuses first went in
  // since the record's reset, and whether they have: the preparation adds
  // the bonuses more than once (after the garrison rolls and after the
  // cameras), and each later addition starts again from these, so the
  // levels hold one bonus, of the army lists as they are then.
  int16_t levelsBeforeBonuses[kSideStratagemLevels];
  uint8_t bonusesAdded;
  // How the side stands against the other, as the HUD's balance gauge
  // shows it: its share on a scale of 100,000, and a second value kept
  // beside it that nothing shows. No writer yet: 0 from construction.
  int32_t balanceShare;
  int32_t balanceSecond;
  // The per-frame side steps' fields: the frame counts of a player's side
  // and of a computer side (saturating), the computer side's running
  // countdown (0 idle), the troop sums of its set-up armies, the end
  // frames of its two timed effects (-1 off) and the second of its two
  // speed factors (1.0 from construction; the first is speedFactor).
  uint32_t playerFrames;
  uint32_t otherFrames;
  int32_t countdown;
  int32_t troopTotal;
  int32_t currentTroops;
  int32_t effectEnds[2];
  float secondSpeedFactor;
  // The frame counter the side was last paid its income at
  // (kSideNotPaidFrame none): a counter that stands still while the
  // records still step pays once.
  uint32_t incomePaidFrame;
  // The tier 0..4 of the side's troops, set with them at preparation.
  int32_t troopTier;
  // The side's colour index (0 the first side colour), which the lists and
  // maps test only as zero or not, and its second army list. No writer
  // yet: colour 0 and an empty list from construction; the battle save
  // does not keep them.
  int32_t colourIndex;
  BattleByteList<kSideSecondListCapacity> secondArmies;
  // The relief counter: it climbs by 3 a frame towards 60, and a side at
  // 60 may call its relief armies or its next reinforcement wave, which
  // clears it (StepSideRelief). 0 from construction; not saved.
  int32_t reliefCounter;
  // The side's maximum word: the highest clock-stamped value handed to
  // SideMaxValue. 0 from construction.
  int32_t maximumWord;
};
// No counter value pays income at it (it is not 30 x side mod 60).
inline constexpr uint32_t kSideNotPaidFrame = 0xFFFFFFFFu;
// The name the scene start's preload uses for a side.
using BattleDataSide = BattleSideRecord;

inline constexpr int32_t kArmyGroupListCapacity = 6;
inline constexpr int32_t kArmyTimers = 6;
inline constexpr int32_t kArmyStratagemTimers = 25;
inline constexpr int32_t kArmyGauges = 5;
struct BattleArmyTimer {
  int32_t deadline;  // battle frame; -1 unset
  int32_t value;
};

struct BattleArmyRecord {
  int32_t index;  // 250 none
  int32_t side;   // 0, 1; 2 none
  int32_t level;  // 0..9
  int32_t grade;
  int32_t gradeShown;
  int32_t targetArmy;  // 250 none
  int32_t targetBase;  // 20 none
  int32_t targetNode;  // 128 none
  int32_t orderWords[2];
  int32_t masterRow;  // -1 none
  int32_t officer;    // -1 none
  uint32_t flags;     // bit 0: out of play; 0x1, 0x2, 0x4 keep it from placement
  uint32_t flagsB;    // bit 0: regular list; bits 1 and 14: special list
  uint8_t entryFlag;
  float position[4];
  float angle;
  int32_t group;  // the lead group; 600 none
  // How far, in percent of their maximum, the army's capped units (unit
  // flag 0x10) stay below it; 0 until something lowers it.
  uint32_t capPercent;
  // The army task's fields: the group list (groups in deployment order,
  // 600 past the count) with the active group's place in it, the lead
  // group's second group (600 none), where the map shows the army
  // and when it last lagged far behind its target (seconds), the six timer
  // pairs (deadline in frames, -1 unset) and the last army event posted
  // (kind -1 none, battle second).
  int32_t groupList[kArmyGroupListCapacity];
  int32_t groupCount;
  int32_t groupPosition;
  int32_t secondGroup;
  float shownPosition[4];
  int32_t lastFarSecond;
  BattleArmyTimer timers[kArmyTimers];
  int32_t eventKind;
  int32_t eventSecond;
  // The deployment's fields: the army's two level words (0..12 and
  // 0..20), its formation kind (0..2, the row of the block's army
  // formation table) and its two strength words (0, and the soldiers of
  // its groups times 100 when it was deployed).
  int32_t levelWords[2];
  int32_t formation;
  int32_t strengthWords[2];
  // The army's count word: at 64 or more its groups hold their formation
  // and rejoin it; below, they act on their own. Nothing fills it yet.
  int32_t countWord;
  // -1: the army's object on the vision map is a viewer. 0 from
  // construction; nothing sets it yet.
  int32_t viewer;
  // The AI messages' throttle: when the army was last reported (mode frame
  // counter in seconds) and in which report mode (0..2).
  uint32_t lastReportTime;
  int32_t lastReportMode;
  // The map slot (0..63) whose point the army holds; 64 and above none.
  int32_t mapSlot;
  // The abstract fights' fields: the army's fight level (0..4), the
  // highest fight level of an army that fought its groups, and the end
  // frames (mode frame counter) of its 25 stratagem timers; a timer runs
  // while the counter is below it.
  int32_t fightLevel;
  int32_t highestOpponent;
  uint32_t stratagemTimers[kArmyStratagemTimers];
  // The army that took this one off the field; 250 none.
  int32_t defeatingArmy;
  // The base the army stands in for its side (20 none), which the base's
  // strength counts it toward, and its routed word (1 once routed).
  int32_t currentBase;
  int32_t routed;
  // The army's state word (4 once placed on the field) and the battle frame
  // (mode frame counter) of the first hit between its units and a player's
  // (-1 none).
  int32_t state;
  int32_t firstHitFrame;
  // The item (0..82) the army's active group drops when it falls (-1
  // none), and the bonus word the drop roll of the army's kills is given.
  int32_t reservedItem;
  int32_t bonusWord;
  // How the army leaves when beaten (0..3; 0 it stays to the end).
  int32_t retreatMode;
  // The army's five gauges (current value, maximum); a buff stratagem
  // tops its gauge up to its duration in seconds.
  struct Gauge {
    int32_t current;
    int32_t maximum;
  } gauges[kArmyGauges];
  // The two groups of the army's last recruit (the refilled group and the
  // group whose missing members it took; 600 none).
  int32_t recruitGroups[2];
  // The follow-up word: 0 while no army follows this one up, -1 once a
  // player's retry gave up its follow-up (RestorePlayerUnit). Not saved.
  int32_t followUp;
  // The army's two voice words (a voice 0..61; 62 none), the lines its
  // officer speaks in the army line events; the script sets them. Not
  // saved.
  int32_t lineWords[2];
  // The army's mode word (0..2), deployed from its entry's mode word (2
  // for an army redeployed from a copy of its entry, for a base's
  // defenders and for a detachment); the script's person command leaves
  // an army of mode 1 as it is, its gated flag command changes only an
  // army of mode 0.
  int32_t modeWord;
  // The person (0..2269) the army's master row named when a person was
  // first given to the army (ApplyPersonToArmy; -1 none). The script's
  // person command writes the row first, so this is the first person the
  // script gave.
  int32_t basePerson;
  // The army's maximum word: the highest clock-stamped value handed to
  // ArmyMaxValue. 0 from construction; a battle save keeps it with the
  // game-mode state (its clock).
  int32_t maximumWord;
  // The army's comparison word (signed), which the script's and the AI's
  // value tests read (CompareArmyValue), and the limit the AI holds it
  // under. No writer yet: 0 from construction; not saved.
  int32_t compareLimit;
  int32_t compareValue;
  // The army's mood (StepArmyMood): the mood it rests at (0..4), five
  // modifier timers (frames each still runs; 0 stopped) that push it up
  // (+2, +1) or down (-1, -1, -2), the length the fourth restarts with,
  // the counter pair (a count and the limit it climbs to) that restarts
  // the fourth while the army stays on neutral ground or its own side's,
  // the group sum its current one is compared with, and the mood shown.
  // 0 from construction; only StepArmyMood writes them yet; not saved.
  struct Mood {
    int32_t stored;
    int32_t modifiers[5];
    int32_t length;
    int32_t counterPair[2];
    int32_t groupSum;
    int32_t displayed;
  } mood;
};
// The army is on the field: on side 0 or 1, with none of the out-of-play
// bits (gone, held back, withdrawn) set.
inline constexpr bool IsArmyOnField(const BattleArmyRecord& army) {
  return IsSide(army.side) && (army.flags & kArmyOutOfPlay) == 0;
}
// A player leads the army.
inline constexpr bool IsPlayersArmy(const BattleArmyRecord& army) { return (army.flagsB & kPlayersArmy) != 0; }
inline constexpr int32_t kArmyNoLineVoice = 62;
inline constexpr int32_t kArmyMostModeWord = 2;
inline constexpr int32_t kArmyMostPerson = 2269;

// One entry of a group's inline pool and the pool's free list.
struct BattleGroupPoolEntry {
  int32_t words[3];
};
inline constexpr int32_t kGroupPoolEntries = 30;

struct BattleGroupRecord {
  float position[4];  // 0, 0, 0, 1
  int32_t wordA;
  int32_t wordB;
  int32_t index;  // 600 until set-up gives the group its own index
  float value;
  int32_t words1[4];  // 1, 0, 2, -1
  int32_t unit;       // 150
  int32_t words2[3];  // 0, 0, 1
  int32_t army;       // 250 none
  int32_t node;       // 128
  int32_t wordC;
  int16_t half;
  // Bit 0 out of play, bit 1 leaderless, bit 2 empty.
  uint8_t flags;
  // The strength pool of the group's soldiers that are not units, its
  // maximum and the group's character row (-1 none).
  int32_t strength;
  int32_t strengthMax;
  int32_t masterRow;
  // The inline entry pool: its entries, their index entries and the free
  // list over them (entry n's next in `next[n]`, -1 ends it).
  BattleGroupPoolEntry entries[kGroupPoolEntries];
  int32_t indexEntries[kGroupPoolEntries];
  int32_t next[kGroupPoolEntries];
  int32_t freeHead;
  int32_t entryCount;
  int32_t indexCount;
  int32_t closingWord;
  // The soldiers of the group's slots (slot 0 the leader): occupied slots
  // hold a soldier, bound ones a soldier that is a unit; the reserve are
  // the occupied slots that are not bound (at most 29). The pool's
  // strength (`strength`, `strengthMax`) feeds the reserve; the leader
  // factor (0..1000) scales the leader's strength.
  uint32_t occupiedMask;
  uint32_t boundMask;
  int32_t size;  // slots, the leader's included
  int32_t unitCount;
  int32_t reserveCount;
  int32_t leaderFactor;
  int32_t weaponClass;
  // The deployment's fields: the heading the group faces at its target,
  // its slot in its army's group list and its cost word.
  float heading;
  int32_t slot;
  int32_t cost;
  // The group's two mode words: a leaderless group is shown where its first
  // member stands while the first is 0 or the second is not
  // (GroupDisplayPosition). No writer yet: 0 from construction; not saved.
  int32_t modeWords[2];
};
// The group flag byte.
inline constexpr uint8_t kGroupOut = 0x1;
inline constexpr uint8_t kGroupLeaderless = 0x2;
inline constexpr uint8_t kGroupEmpty = 0x4;
inline constexpr int32_t kGroupMostReserve = 29;
inline constexpr int32_t kGroupMostLeaderFactor = 1000;

struct BattleUnitRecord {
  int32_t index;  // 150 none; its table position after set-up
  int32_t side;   // 2 none
  int32_t group;  // 600 none
  int32_t word30;
  int32_t unwritten;
  float strength;
  float previousStrength;
  float maximumStrength;
  float floats[2];
  int32_t ids[3];  // -1
  uint8_t flags;   // kUnitFlag... below
  // The master row of the unit's officer or soldier (0..2359), given by
  // the unit's binding; -1 none.
  int32_t masterRow;
  // The colour index the binding gives (0..2; 255 none). The unit's group
  // slot is `word30` (30 none).
  uint8_t colour;
  // 0 while the unit counts as a member of its group, and the two items
  // (0..82; -1 or above 82 empty) it drops when it falls.
  int32_t detached;
  int32_t itemSlots[2];
  // The formation class (0..2; 255 none) a player's unit cycles to.
  uint8_t formation;
};
// The unit's flag byte. Bit 0: the unit has been defeated. Bit 3: the unit
// is fixed, never removed from its group slot; the binding of the players'
// own units sets it, and the staggered strength rules pass such units over
// (the players' units have a step of their own). Bit 4: capped by its
// army's percentage.
inline constexpr uint8_t kUnitFlagDefeated = 0x01;
// Bit 1: the unit is held where it stands with its group (SetArmyHold on
// the group's leader).
inline constexpr uint8_t kUnitFlagHeld = 0x02;
inline constexpr uint8_t kUnitFlagFixed = 0x08;
inline constexpr uint8_t kUnitFlagCapped = 0x10;
// Bits 6 and 7: the unit's drop is reserved for player 0, player 1.
inline constexpr uint8_t kUnitFlagDropForPlayer0 = 0x40;
inline constexpr uint8_t kUnitFlagDropForPlayer1 = 0x80;
// The marker bits the unit binding gives besides: a unit of armies 140 and
// 141 (the players' horses), a player's own unit (the fixed bit: the
// strength rules and the sort results pass over it), and the leader of its
// army's active group (the capped bit: a leader is held by its army's
// percentage).
inline constexpr uint8_t kUnitFlagHorseArmy = 0x4;
inline constexpr uint8_t kUnitFlagPlayer = kUnitFlagFixed;
inline constexpr uint8_t kUnitFlagLeader = kUnitFlagCapped;
inline constexpr uint8_t kUnitNoColour = 255;
inline constexpr int32_t kUnitNoSlot = 30;

// The side order area: the two side rows (commander army (-1 the side is
// absent), relates-to-side-0 flag, relates-to-side-1 flag, home area,
// parameter A, parameter B, rating), the base set-up entries (kind-11
// battles: owner value, guard count) and the army order entries.
inline constexpr int32_t kSideRowWords = 7;
inline constexpr int32_t kBaseSetupWords = 15;
inline constexpr int32_t kOrderEntryWords = 30;
struct BattleOrderEntry {
  int32_t side;  // -1 unused
  int32_t level;
  int32_t holdFlag;
  int32_t leadArmy;
  int32_t placement[kOrderEntryWords - 4];
};
struct BattleBaseSetupEntry {
  int32_t words[kBaseSetupWords];  // word 0 the owner value, word 2 the guard count
};
struct BattleSideOrderArea {
  int32_t sideRows[kBattleDataSides][kSideRowWords];
  BattleBaseSetupEntry baseSetup[kBattleBases];
  BattleOrderEntry orders[kBattleOrderEntries];
};
// The order entry's words as the battle container's deployment record
// fills them: the record's 24 words become words 0..23, then the load sets
// the state, the spare word and the index.
inline constexpr int32_t kDeployRecordWords = 24;
enum OrderEntryWord : int32_t {
  kOrderWordSide = 0,
  kOrderWordLevel = 1,
  kOrderWordHold = 2,
  kOrderWordLeadArmy = 3,
  kOrderWordKind = 4,       // 0 or 1: a placed army, its point in map units
  kOrderWordX = 5,
  kOrderWordZ = 6,
  kOrderWordDirection = 7,  // in steps of 45 degrees in the file
  // The words the deployment reads as the army's template: the officer
  // (-1 none), the two level words (0..12 and 0..20; out of range: the
  // side's own), the formation kind, then six (master row, soldier type)
  // group slots, the used ones first (master row -1 ends them). Words 24
  // and 25 are not in the file: the deployment's mode word and rule flag.
  kOrderWordOfficer = 8,
  kOrderWordLevelA = 9,
  kOrderWordLevelB = 10,
  kOrderWordFormation = 11,
  kOrderWordFirstGroup = 12,
  kOrderWordMode = 24,
  kOrderWordRule = 25,
  kOrderWordState = 26,
  // The script's words for the deployed army (no file word; 0 after the
  // load): its behaviour kind (4, 5 or 6, set with the formation word as a
  // pair) and its stance level (0..4).
  kOrderWordBehaviourKind = 27,
  kOrderWordIndex = 28,
  kOrderWordStanceLevel = 29,
};
// Word `word` (0..29) of an order entry; out-of-range words are not kept.
int32_t* OrderEntryWordAt(BattleOrderEntry* entry, int32_t word);
const int32_t* OrderEntryWordAt(const BattleOrderEntry* entry, int32_t word);
inline constexpr int32_t kTemplateGroupSlots = 6;

// What deployment writes into an army's AI record beside its template: a
// first and a second point, the AI level and army kind, two target armies
// (valid below 250), bases (below 20) and battle records (below 40), and
// the two points' route nodes (a point is taken only while its node's top
// bit is clear).
struct BattleArmyOrderRecord {
  float points[2][4];
  int32_t level;
  int32_t kind;
  int16_t targetArmies[2];
  uint8_t targetBases[2];
  uint8_t nodes[2];
  uint8_t targetRecords[2];
};
// The templates beside the order entries (in their layout) with their
// order records: one per reinforcement kind and one for the bases'
// garrisons. No reader of the battle files fills them yet: after
// construction every template is unused (side -1, no group slot).
inline constexpr int32_t kReinforcementKinds = 8;
struct BattleTemplateTables {
  BattleOrderEntry reinforcements[kReinforcementKinds];
  BattleArmyOrderRecord reinforcementOrders[kReinforcementKinds];
  BattleOrderEntry garrison;
  BattleArmyOrderRecord garrisonOrders;
};

inline constexpr int32_t kUnitIndexQueues = 6;
struct BattleUnitIndexQueues {
  struct Ring {
    uint8_t entries[kBattleUnits];
    int32_t head;
    int32_t count;
    int32_t capacity;  // 0: the ring is not set up
  } rings[kUnitIndexQueues];
};
// Ring 0 is the unit queue: the free unit indices. Rings 2..4 are free
// armies the battle hands out while it runs: the first army ring (armies
// 120..139) and the detachment armies of side 0 (182..201) and side 1
// (202..221). Rings 1 and 5 stay unused: the free groups and the released
// armies have rings of their own in the block (freeGroups, freeArmies).
inline constexpr int32_t kUnitQueueRing = 0;
inline constexpr int32_t kFirstArmyRing = 2;
inline constexpr int32_t kSideZeroDetachmentRing = 3;
inline constexpr int32_t kSideOneDetachmentRing = 4;
inline constexpr int32_t kArmyRingCapacity = 20;

inline constexpr int32_t kSideSetupItemSlots = 6;
inline constexpr int32_t kSideSetupLastStratagem = 127;
inline constexpr int32_t kSideSetupBaseSlots = 5;
struct SideSetupEntry {
  int32_t army;  // 250
  int32_t words[7];
  // The entry's troop value and its second troop value, which the side
  // steps sum per side. No reader of the battle files fills them yet: 0.
  int32_t troopValues[2];
  // The entry's deadline (battle frame, -1 unset), its penalty, its state
  // (0 in play, 1 past its deadline, 2 given up), its target base (20
  // none) and its alert byte.
  int32_t deadline;
  int32_t penalty;
  uint8_t state;
  uint8_t target;
  uint8_t alert;
  // The base the army sets out from (20 none): the army AI weighs bases
  // by their distance from it. No reader of the battle files fills it yet.
  uint8_t homeBase;
  // The army officer's six item slots, each led by a stratagem id
  // (0..kSideSetupLastStratagem; -1 empty).
  int16_t itemSlots[kSideSetupItemSlots];
  // Per item slot: its use state (0 unused, 1 used, 2 failed), the frame
  // from which it may be used again (-1 never), the frame it was last used
  // and the base its stratagem is bound to (20 none).
  struct ItemSlotState {
    uint8_t state;
    int32_t readyFrame;
    int32_t useFrame;
    uint8_t boundBase;
  } itemStates[kSideSetupItemSlots];
  // The officer's pool (current value within 0..poolMax) with the pool a
  // stratagem's cost is paid from, the routed word and the gathering byte
  // (2 once a gathering stratagem let the army go).
  int32_t poolMax;
  int32_t pool;
  int32_t costPool;
  int32_t routed;
  uint8_t gathering;
  // The computer's stratagem use: the strength it weighs against half its
  // maximum, and the busy word (0 idle) a stratagem needing an idle ally
  // looks for. No reader of the battle files fills them yet: 0.
  int32_t strength;
  int32_t strengthMax;
  int32_t busy;
  // The follow-up word: 0 while no army follows the entry's army up (a
  // fallen set-up army with none still counts towards its side's
  // reinforcements), -1 once a player's retry gave it up. Not saved.
  int32_t followUp;
  // The officer's return: the revive points (each respawn pays the revive
  // cost from them, kept within 0..reviveCap), the tick from which the
  // army may come back, and the retreat mode its officer's defeat chose
  // (0 withdraw to a base, 1 retreat, 2 routed by an enemy at hand, 3 flee).
  // No reader of the battle files fills the points and cap yet: 0.
  int32_t revivePoints;
  int32_t reviveCap;
  uint32_t respawnTick;
  int32_t retreatMode;
  // The five bases the entry's army has claimed and the one it holds (20
  // none), given back when its officer falls.
  uint8_t baseSlots[kSideSetupBaseSlots];
  uint8_t heldBase;
};

inline constexpr int32_t kRouteNodeLinks = 8;
inline constexpr int32_t kRouteLinkBytes = 6;
// The bytes of a link slot read by index: the linked node, the map slot
// whose gate the link passes (64 and above none), the open byte and the
// kind byte.
inline constexpr int32_t kRouteLinkNodeByte = 0;
inline constexpr int32_t kRouteLinkSlotByte = 1;
inline constexpr int32_t kRouteLinkOpenByte = 2;
inline constexpr int32_t kRouteLinkKindByte = 3;
inline constexpr uint8_t kRouteNodeNoAttrition = 3;
// A route node's depth mark that no flood reached.
inline constexpr uint8_t kRouteNodeNoDepth = 8;
struct BattleRouteNodeRecord {
  // The node's two rows of the node-to-node tables: entry s of row 0
  // (table A, open links) and row 1 (table B, every link) is the cost from
  // source node s to this node, read as unsigned 16 bits; -1 (0xFFFF)
  // unreachable.
  int16_t rows[2][kBattleRouteNodes];
  int32_t state;
  uint8_t ownerFlag;
  uint8_t owner;
  // Per side the attrition state of the ground: 0..2 hostile, 3 none.
  uint8_t attrition[2];
  int32_t control;
  // The route preparation's fields.
  // Eight link slots: byte 0 the linked node (128 ends the slots), byte 1
  // a spare byte, byte 2 the open byte and byte 3 the link kind (0 no link,
  // 1 a plain link that is always open), bytes 4 and 5 the layout's open
  // and kind bytes.
  uint8_t links[kRouteNodeLinks][kRouteLinkBytes];
  // The node's cells (z x 128 + x), cut from the block's cell pool.
  uint16_t* cells;
  int32_t cellCapacity;
  int32_t cellCount;
  uint8_t cellsOwned;
  uint8_t area;  // 24 none
  // The base whose route list names the node, or (route preparation) whose
  // listed nodes link to it; 20 none.
  uint8_t base;
  uint8_t zone;
  // The backups of the node's two table rows.
  int16_t backupRows[2][kBattleRouteNodes];
  // The node's reference point (x, y, z, 1); the route costs use x and z.
  float position[4];
  // 3: the node is never entered as a route's next node.
  uint8_t barrier;
  // The bases whose control the node takes on (the base control spread):
  // its nearest bases by route, nearest first; 20 none.
  uint8_t linkedBases[4];
  // Per flood index (0, 1) the fewest links from the flood's start (8 none;
  // FloodNodeDepth).
  uint8_t depthMarks[2];
  // How far the node lies on side 1's ground (signed; side 1 reads it
  // negated): the AI looks past a base for intruders only on nodes below
  // 85 for the defending side. No reader of the map layout fills it yet: 0.
  int8_t front;
  // What the stage's battle layout gives the node beside its links: each
  // link slot's cost, the area word, a 16-bit and an 8-bit word, and the
  // map byte (255 none).
  uint8_t linkCosts[kRouteNodeLinks];
  uint32_t areaWord;
  uint16_t layoutWord;
  uint8_t layoutByte;
  uint8_t mapByte;
};

struct BattleGridCell {
  uint8_t routeNodes[2];  // 128 none
  // Per part (byte 0's, byte 1's) the link mask: bit k set = the part
  // opens onto link slot k of its route node.
  uint8_t baseBytes[2];
  uint8_t kind;    // 6: outside the route network
  uint8_t value;   // 24
  // Per part (byte 0's, byte 1's) the base whose ground the cell is (the
  // opening deployment's nearest base of the node); 20 none.
  uint8_t pair[2];
  // Per part and side (byte 0's side 0, side 1, then byte 1's) the base
  // whose area the cell lies in; 20 none.
  uint8_t spread[4];
};
static_assert(sizeof(BattleGridCell) == 12);

struct BattleAreaEntry {
  uint8_t code;  // bit 7: no area
  uint8_t base;  // 20 none
  uint8_t bytes[2];
};

// A base's path from the base table: up to ten points (x, 0, z, 1);
// points past the count are (-1, 0, -1, 1).
inline constexpr int32_t kBattleBasePathPoints = 10;
struct BattleBasePath {
  int32_t value;
  int32_t count;  // 0..10
  float points[kBattleBasePathPoints][4];
};

inline constexpr int32_t kBaseNeighbours = 8;
// The state of a constructed base: none of the states 0..4.
inline constexpr int32_t kBaseNoState = 5;
inline constexpr int32_t kBaseRouteNodes = 24;
inline constexpr int32_t kBaseEntrances = 4;
inline constexpr int32_t kBaseNoEntrance = 64;

inline constexpr int32_t kBaseGarrisonPlaces = 9;
struct BattleGarrisonPlace {
  float facing;
  int32_t kind;
};

// Base flag bits read across the battle: under attack, closed, exposed to
// the enemy (a side's entry bases; the bases some stratagems reach).
inline constexpr uint32_t kBaseFlagUnderAttack = 0x4u;
inline constexpr uint32_t kBaseFlagClosed = 0x8u;
inline constexpr uint32_t kBaseFlagExposed = 0x200u;
struct BattleBaseRecord {
  float position[3];  // valid when x, z in [0, 128000) and y >= 0
  int32_t strength;
  int32_t strengthMax;
  int32_t kind;   // 0..4; 1 a home base, 3 never rolled
  int32_t state;  // 2 ordinary, 3..5 rolled dispositions
  int32_t level;
  int32_t owner;  // 0, 1; 2 none
  uint32_t baseFlags;  // bit 0 has garrisons, bit 1 set at preparation; kBaseFlag...
  int32_t room;
  uint8_t connected;
  uint8_t area;
  uint8_t routeNode;  // 128 none
  int32_t guardArmy;  // 250 none
  // While the battle tick counter has not reached `reliefUntilTick`, the
  // owner's units and groups on the base's route nodes gain `reliefValue`
  // percent of their maximum a second instead of losing to the ground, and
  // the base itself is spared its side's penalty.
  uint32_t reliefUntilTick;
  int32_t reliefValue;
  // From the base table: the eight neighbour bases (20 none), the row's
  // value byte, the facing in degrees and the path.
  uint8_t neighbours[kBaseNeighbours];
  uint8_t rowValue;
  float direction;
  BattleBasePath path;
  // The route nodes of the map's base route list, in file order; the route
  // preparation moves the node under the base to the front.
  uint8_t routeNodes[kBaseRouteNodes];
  int32_t routeNodeCount;
  // The map slots (0..63; 64 none) of the base's four entrances; the AI's
  // threat scan passes over a base whose first entrance is none.
  int32_t entrances[kBaseEntrances];
  // The capture's fields: the text row the capture notice names the base
  // by (0 until the base table gives it), and the three counters a change
  // of hands clears.
  int32_t captureText;
  int32_t captureCounters[3];
  // The garrison's fields: the frame (mode frame counter) from which the
  // garrison may send a detachment (-1 none), the frame of the base's next
  // item spawn, the steps before a closed base's garrison disbands and the
  // full garrison groups (plus one) a detachment needs. The base's
  // `strength` and `strengthMax` are its durability (-1000..maximum) and
  // `area` its retreat slot in `BattleDataBlock::areas` (24 none).
  int32_t dispatchTimer;
  uint32_t nextItemFrame;
  int32_t closingCountdown;
  int32_t minimumGarrison;
  // The nine places where the base's garrison groups stand: the facing
  // of each and its kind word (6: the place faces the base's back).
  BattleGarrisonPlace garrisonPlaces[kBaseGarrisonPlaces];
  // The stratagems' fields: the strength total the capture step weighs
  // (durability, approaching armies and the garrison, stored by
  // RecomputeBaseStrength), the stage fire effect burning on the base (-1
  // none), and the stratagem bound to it with its caster (-1 and 250 none):
  // the base's one pending placement, which the per-base step fires or
  // cancels and a change of hands or the caster's last timer gives up.
  int32_t strengthTotal;
  int32_t fireEffect;
  int32_t boundStratagem;
  int32_t boundCaster;
  // The second value a base's timed stratagem effect sets beside
  // `reliefValue` (until `reliefUntilTick`).
  int32_t reliefSecondValue;
  // The side the base starts on in the stage layout (0 or 1; -1 unset) and
  // its defence count; the set-up from the scene request reads them.
  int32_t startSide;
  int32_t defenceCount;
  // The army that holds the base as a set-up entry's slot (250 none) and
  // the tick it took hold (-1 none); a beaten officer's army lets go. The
  // battle save does not keep them.
  int32_t holderArmy;
  int32_t holderTick;
};

struct BattleMapSlotRecord {
  int32_t first;   // the slot's own index; 64 until the preparation stores it
  int32_t base;    // 20
  int32_t node;    // 128
  int32_t unwritten;
  int32_t words[3];
  float scale;  // 1.0
  int32_t words2[2];
  uint8_t bytes[16];
  int32_t last;  // 128
  uint8_t flag;
  // The heading (radians) an army holding the slot faces.
  float heading;
  // The slot's point (x, y, z, 1) on the map.
  float position[4];
  // What the preparation takes from the stage set's object of the slot
  // (BuildStageObjectSlots): the object's size, the grid cell under its
  // point (-1 until then) and that cell's area (24 none).
  float size;
  int32_t cell;
  int32_t area;
};

struct RouteZoneList {
  uint8_t active;
  uint8_t nodeFlag;
  uint8_t* list;
  int32_t value;  // 3
  int32_t count;
  int32_t capacity;
  uint8_t owned;
};

// One of the battle's missions: what it asks (kind 0..22; another value is
// no mission), how it stands (0 running, 1 achieved, 2 failed), the count
// it asks for, its time limit in seconds, the value reached so far and the
// argument its end step is given.
inline constexpr int32_t kBattleMissions = 4;
inline constexpr int32_t kBattleMissionKinds = 23;
struct BattleMissionEntry {
  int32_t kind;
  int32_t state;
  int32_t words[2];
  int32_t target;
  int32_t timeLimit;
  int32_t word;
  int32_t current;
  int32_t argument;
};
static_assert(sizeof(BattleMissionEntry) == 36);

// The map record's objective army pages: two tables (the first of side
// 1's objective armies, the second of the first player's own side), each
// a row of pages. A page lists up to five armies with its count and
// whether the page is active; the map record's two page indexes pick the
// page each table shows (kObjectiveNoPage: the table is not shown, which
// is how a battle set up leaves both).
inline constexpr int32_t kObjectiveTables = 2;
inline constexpr int32_t kObjectivePages = 8;
inline constexpr int32_t kObjectivePageArmies = 5;
inline constexpr uint8_t kObjectiveNoPage = 255;
struct ObjectiveArmyPage {
  uint8_t count;
  uint8_t active;
  uint8_t armies[kObjectivePageArmies];
};

inline constexpr int32_t kBattleMapPalettes = 3;
inline constexpr int32_t kBattleMapPaletteBytes = 256;
inline constexpr int32_t kBattleMapShortPaletteBytes = 128;
inline constexpr int32_t kBattleRelocationSlots = 10;
inline constexpr uint8_t kRelocateNone = 0;
inline constexpr uint8_t kRelocateRouteNode = 1;
inline constexpr uint8_t kRelocateCell = 2;
// The grid cells whose link mask (byte 3) a battle edited, remembered so
// that the mask before the first edit is known (route_node_setup.h,
// ToggleCellLinkBit): x cell, z cell, the current mask and the mask before
// the first edit. An x or z byte with bit 7 set marks a free entry.
inline constexpr int32_t kCellLinkEdits = 4;
inline constexpr uint8_t kCellLinkEditFree = 0xFF;
struct CellLinkEdit {
  uint8_t x = kCellLinkEditFree;
  uint8_t z = kCellLinkEditFree;
  uint8_t mask = 0;
  uint8_t firstMask = 0;
};
struct CellLinkEditRecord {
  CellLinkEdit entries[kCellLinkEdits];
};
// The one free test the edits, the save and the resume share.
inline constexpr bool IsCellLinkEditFree(const CellLinkEdit& e) {
  return e.x >= kBattleGridSide || e.z >= kBattleGridSide;
}

struct BattleMapRecord {
  uint8_t flag;
  uint8_t specialByte;
  uint8_t nextByte;
  int32_t markedArmy;  // 250 none
  uint32_t armyFlags[kBattleOrderEntries];
  // The map palettes of the common battle tables: three of 256 bytes and
  // one of 128.
  uint8_t palettes[kBattleMapPalettes][kBattleMapPaletteBytes];
  uint8_t shortPalette[kBattleMapShortPaletteBytes];
  BattleMissionEntry missions[kBattleMissions];  // kind -1 after construction
  // The page each objective table shows (the current index first) and the
  // tables' pages (UpdateMapObjectives). Not kept by the battle save.
  uint8_t objectivePage[kObjectiveTables];
  ObjectiveArmyPage objectivePages[kObjectiveTables][kObjectivePages];
  // The counters the missions compare, by the mission kind that counts
  // them (kinds 18 and 19 read those of kinds 1 and 6).
  int32_t missionCounters[kBattleMissionKinds];
  // The relocation requests that move the players away from a route node
  // or a grid cell that closes: kind (kRelocateNone, kRelocateRouteNode,
  // kRelocateCell) and three parameters (128 none).
  uint8_t relocations[kBattleRelocationSlots][4];
  // The AI messages' battle-wide throttle: the last report's mode (0..2)
  // and time (mode frame counter in seconds).
  int32_t reportMode;
  uint32_t reportTime;
  // The weapon drop slots: slot i makes item 29 + i the carrier of a
  // dropped weapon while its item (0..82) names it; another item: free.
  struct WeaponDropSlot {
    int32_t item;
    int32_t weapon;
    uint8_t shown;
  } weaponDrops[20];
  // The battle's reward word, which the realm battle's settlement turns
  // into the set-up's reward byte. Nothing fills it yet: 0.
  int32_t rewardWord;
  // The grid cells whose link mask the battle edited.
  CellLinkEditRecord linkEdits;
};

// What the battle container's deployment sub-files bring beside the side
// rows and the order entries, kept as the file has them until their
// readers name the fields: 64 records of 16 bytes, 30 of 14 bytes, one
// block of 1,112 bytes, and in edit battles the 120 extra deployment
// records of 28 bytes.
inline constexpr int32_t kDeploySlotRecords = 64;
inline constexpr int32_t kDeploySlotRecordBytes = 16;
inline constexpr int32_t kDeployPairRecords = 30;
inline constexpr int32_t kDeployPairRecordBytes = 14;
inline constexpr int32_t kDeployBlockBytes = 1112;
inline constexpr int32_t kExtraDeployRecordBytes = 28;
struct BattleDeploymentExtras {
  uint8_t slotRecords[kDeploySlotRecords][kDeploySlotRecordBytes];
  uint8_t pairRecords[kDeployPairRecords][kDeployPairRecordBytes];
  uint8_t block[kDeployBlockBytes];
  uint8_t extraDeployment[kBattleOrderEntries][kExtraDeployRecordBytes];
  uint8_t hasExtraDeployment;
};

inline constexpr int32_t kBattleTallyCounters = 29;
struct BattleTallies {
  uint32_t word;
  int32_t id;  // -1
  int32_t counters[kBattleTallyCounters];
};

// The formation area: a record of packed formation settings per
// formation, then the closing word.
using BattleFormationRecord = FormationDefaults;
struct BattleFormationArea {
  BattleFormationRecord records[kBattleFormations];
  int32_t closingWord;
};
// Every record to its defaults (InitFormationDefaults), the closing word 0:
// the area as construction and each new battle's set-up leave it.
void ResetBattleFormationArea(BattleFormationArea* area);

inline constexpr int32_t kOfficerBitSets = 4;
inline constexpr int32_t kOfficerBitRows = 2360;
inline constexpr int32_t kOfficerBitWords = (kOfficerBitRows + 31) / 32;

// The battle's message log: a ring of 64 entries written by the event
// script's messages. An entry keeps its text row (of table A, the common
// texts, or B, the battle's own), ten values (three tag kinds, three tag
// values, three speaker colours, a spare), whether it is pinned to the map
// and the game-mode frame counter when it was added. `lastPosition` is the
// map point the log points at (the last ping or pinned entry).
inline constexpr int32_t kBattleMessageLogEntries = 64;
inline constexpr int32_t kBattleMessageLogValues = 10;
struct BattleMessageLogEntry {
  int32_t row;  // -1 empty
  uint8_t table;
  uint8_t pinned;
  int32_t values[kBattleMessageLogValues];
  uint32_t time;
};
struct BattleMessageLog {
  BattleMessageLogEntry entries[kBattleMessageLogEntries];
  int32_t next;
  int32_t count;
  float lastPosition[4];
};

// -------------------------------------------------------------------- the block
struct BattleGroupRing {
  uint16_t entries[kBattleGroups];
  int32_t head;
  int32_t count;
  // False (nothing stored) when the ring is full or the index names no group.
  bool Push(int32_t group);
  // The group at the head, 600 when the ring is empty.
  int32_t Pop();
};
// The army pool: the free army indices deployment may take.
struct BattleArmyRing {
  uint8_t entries[kBattleArmies];
  int32_t head;
  int32_t count;
  // False (nothing stored) when the ring is full or the index names no army.
  bool Push(int32_t army);
  // The army at the head, 250 when the ring is empty.
  int32_t Pop();
};
// The formation kinds of an army and, per kind, six x offsets then six z
// offsets in hundreds of world units, one pair per group slot.
inline constexpr int32_t kArmyFormationKinds = 3;
inline constexpr int32_t kBattleCellPoolEntries = 19660;
inline constexpr int32_t kBattleEventBits = 32;
// The battle's defeat statistics (AddDefeatStatistics), each counter held
// at kBattleStatsCap: every defeat, one counter per flag kind of the
// defeated army's flag record, the two sides' ground counters, the kind-23
// counter with its companion for defeats that also carry kind 27, and the
// defeats of armies 120..139.
inline constexpr int32_t kBattleStatsCap = 9999;
inline constexpr int32_t kBattleStatsFlagKinds = 8;
struct BattleStatsRecord {
  int32_t total;
  int32_t flagCounts[kBattleStatsFlagKinds];
  int32_t sideCounts[2];
  int32_t kind23Count;
  int32_t kind23With27Count;
  int32_t firstRingArmyCount;
};
struct BattleDataBlock {
  BattleHeaderEntry header[3];
  // The work buffers: 10,272, 30,752 and 204,832 bytes, and the small work
  // block; taken by the set-up, returned by the release of the battle work.
  void* workBuffers[3];
  void* smallWork;
  // The engine allocator's work buffer (CreateBattleWorkBuffer).
  void* engineWork;
  BattleSideRecord sides[kBattleDataSides];
  BattleArmyRecord armies[kBattleArmies];
  BattleGroupRecord groups[kBattleGroups];
  BattleUnitRecord units[kBattleUnits];
  BattleSideOrderArea sideOrder;
  BattleUnitIndexQueues unitQueues;
  SideSetupEntry sideSetup[kBattleSideSetupEntries];
  BattleRouteNodeRecord routeNodes[kBattleRouteNodes];
  BattleGridCell grid[kBattleGridCells];
  BattleAreaEntry areas[kBattleAreas];
  BattleBaseRecord bases[kBattleBases];
  BattleMapSlotRecord mapSlots[kBattleMapSlots];
  RouteZoneList routeZones[kBattleRouteZones];
  BattleMapRecord map;
  BattleTallies tallies;
  BattleFormationArea formations;
  uint8_t permutation[64];
  int32_t permutationCount;  // 2 after set-up
  int32_t taskPhase;         // 0..59
  uint32_t seed;             // the shared generator's state at set-up
  int32_t hintTimers[kBattleHintTimers];
  int32_t hintPlayer;
  // The route preparation's pools: the route nodes' cell lists and the
  // zones' node lists are cut from them front to back.
  uint16_t cellPool[kBattleCellPoolEntries];
  uint8_t zonePool[kBattleRouteNodes];
  // The opening deployment's battle constants, in thousandths: the side-1
  // weight in percent, the most bases side 0 may own in percent of the
  // valid bases, the fewest bases side 0 owns. No reader of the battle
  // files fills them yet: 0 after construction.
  int32_t baseShareConstants[3];
  // The battle constants, in thousandths, of the percentage of their
  // maximum that units and groups of the special character rows lose a
  // second to hostile ground. Not filled by a reader of the battle files
  // yet: 0 after construction.
  int32_t specialUnitLoss;
  int32_t specialGroupLoss;
  BattleDeploymentExtras deployment;
  // The battle's 32 event bits (kBattleEventBits; the event script and
  // the stage object table, which is also the switch table, set and clear
  // them).
  uint32_t eventBits;
  // The groups no army holds, taken from the head and given back at the
  // tail.
  BattleGroupRing freeGroups;
  // The last army event posted in the battle (kind -1 none, battle second).
  int32_t armyEventKind;
  int32_t armyEventSecond;
  // The army pool, the deployment templates and the army formation table
  // (no reader of the battle files fills the table yet: all offsets 0,
  // every group at its army's point).
  BattleArmyRing freeArmies;
  BattleTemplateTables templates;
  // The stratagems' summon pool (summon_pool.h).
  BattleSummonPool summons;
  int32_t armyFormations[kArmyFormationKinds][2 * kArmyGroupListCapacity];
  // The army whose voice plays or is about to play (250 none); the voice
  // manager scales the voice by its distance to the players.
  int32_t focusArmy;
  // The army whose officer the HUD's face record shows (250 none;
  // CopyFocusOfficer). No writer yet: 250 from construction; the battle
  // save does not keep it.
  int32_t faceArmy;
  // The strength word a side's own is weighed against when its leader
  // armies' current groups keep a strength floor in abstract fights.
  uint32_t referenceStrength;
  // The defeats of the players' own units and of officers (0..9999).
  int32_t playerDefeatCount;
  int32_t officerDefeatCount;
  // The officers' armies that left the field while their side had a
  // reserve (0..9999).
  int32_t retreatCount;
  // The key-base tally (0..3) that captured headquarters and special bases
  // raise, and the players' base commands completed (0..9999).
  int32_t keyBaseTally;
  int32_t completedBaseCommands;
  // The battle's key base (20 none): while side 0 holds one of the bases
  // it guards (its neighbour slots) joined to its lines, a base changing
  // hands in the key battles raises the rear-threat event. No set-up
  // writes it yet, and the battle save does not keep it.
  int32_t keyBase;
  // The bases the players took (0..9999).
  int32_t playerBaseCaptures;
  // The gathering stratagems the players' armies cast (0..9999). Like the
  // captures above, the battle save does not keep it.
  int32_t playerStratagemCasts;
  BattleMessageLog messageLog;
  // The map record's four officer bit sets: a bit per character row
  // (kOfficerBitRows), set and cleared by the event script.
  uint32_t officerBits[kOfficerBitSets][kOfficerBitWords];
  // The music track the battle starts once its map record is refreshed
  // (850 none): the battle tables give it, the script's music command sets
  // it while the battle is being prepared.
  int32_t pendingMusicTrack;
  // The battle's weather (0..20), which the stratagems change.
  int32_t weather;
  // The event script's battle words: the setting word (0..2), the map
  // image set the maps were switched to (-1 none), the tutorial's page
  // (-1 none) and its bit word (bit 1 the tutorial bit).
  int32_t settingWord;
  int32_t mapImageSet;
  int32_t tutorialPage;
  uint32_t tutorialBits;
  // What the set-up from the scene request fills (battle_setup_records.h).
  BattleRequestSetupRecords requestSetup;
  // The player's purposes and the candidates offered for them
  // (battle_purpose_slots.h).
  BattlePurposeSlots purposes;
  // The defeat statistics; the battle save does not keep them.
  BattleStatsRecord stats;
};
static_assert(alignof(BattleDataBlock) <= 16);

// --------------------------------------------------------------- construction

// Writes every table's construction values and returns the block.
BattleDataBlock* ConstructBattleData(BattleDataBlock* block);
// The per-battle set-ups of the records (the tallies, zone lists, sides,
// armies, groups, units and side set-up entries; the side order area and
// the bases keep what they hold).
void SetupBattleSideRecord(BattleSideRecord* side, int32_t index);
void SetupBattleArmyRecord(int32_t index, BattleArmyRecord* army);
void SetupBattleGroupRecord(BattleGroupRecord* group, int32_t index);
// The unit record's defaults: its actor index `unit` (150, none, leaves
// the index as it is), no side or group, group slot 30, every strength and
// float 0, the ids -1, no flags; the extra words of this form (the master
// row -1, colour none, counted in its group, no items, formation none).
// The value after the group slot (`unwritten`) keeps what it holds.
void InitUnitRecord(BattleUnitRecord* record, int32_t unit);
// The per-battle set-up of a unit is its initialiser.
inline void SetupBattleUnitRecord(BattleUnitRecord* unit, int32_t index) { InitUnitRecord(unit, index); }
void ResetBattleTallies(BattleTallies* tallies);
void ResetRouteZoneLists(BattleDataBlock* block);
void ResetSideSetupEntries(BattleDataBlock* block);
// Every side's unit words back to -1.
void ResetBattleDataUnits(BattleDataBlock* block);
// An army record back to its construction values (index 250, side 2, no
// group, targets none, timers unset); `officerId` becomes its officer, 250
// keeps the officer it has.
inline constexpr int32_t kKeepArmyOfficer = 250;
void ResetArmyRecord(BattleArmyRecord* army, int32_t officerId);
// Group `group` reset (its index kept) and given back to the free-group
// ring: false (the group reset all the same) when the ring is full, false
// and nothing done for an index outside 0..599.
bool ReleaseGroup(BattleDataBlock* block, int32_t group);
// Unit `unit` reset (strengths 0, side 2, group 600, slot 30, ids -1,
// flags 0; its index kept) and given back to the unit queue unless that is
// full; false and nothing done for an index outside 0..149.
bool ReleaseUnit(BattleDataBlock* block, int32_t unit);
// The map record's run-time part back to its construction values (the
// marked army, the missions and their counters, the relocation requests);
// what the battle's files gave it (the flag bytes, the army flags and the
// palettes) is kept.
void SetupBattleMapRecord(BattleMapRecord* map);
// A path of no points: every point (-1, 0, -1, 1).
void ResetBattleBasePath(BattleBasePath* path);
// An empty message log pointing at (0, 0, 0, 1).
void ResetBattleMessageLog(BattleMessageLog* log);

// ------------------------------------------------- pointer and accessors

// The battle data pointer: the block of the battle scene that is set up,
// null otherwise.
BattleDataBlock* GetBattleDataBlock();
// Publishes `block` (null forgets it). Only the battle data's set-up and
// release call it.
void SetBattleDataBlock(BattleDataBlock* block);

// Records by index in the current block; null without a block or for an
// index outside its table.
BattleSideRecord* GetSideRecord(int32_t side);
BattleArmyRecord* GetArmyRecord(int32_t army);
BattleGroupRecord* GetGroupRecord(int32_t group);
BattleUnitRecord* GetUnitRecord(int32_t unit);
// The unit's record while it names a unit (its table position after the
// set-up); null otherwise.
BattleUnitRecord* GetLiveUnitRecord(int32_t unit);
// Whether the army is led by an officer: its master row 0..2359 and its
// officer id 0..2102.
inline constexpr int32_t kArmyMostMasterRow = 2359;
inline constexpr int32_t kArmyMostOfficer = 2102;
bool ArmyHasOfficer(const BattleArmyRecord& army);
// The group at the army's list position; 600 when the position lies
// outside its list (at or past its count, or past the list's capacity).
int32_t GetArmyCurrentGroup(const BattleArmyRecord& army);
// The same group, but group 0 when the position lies outside the list:
// the readers that must always find a group record (the node scans, the
// engage test) take this one.
int32_t GetArmyActiveGroupId(const BattleArmyRecord& army);
// The group at list position `i` of the army's group list; 600 at or past
// its count (compared unsigned, so a negative position is past it too) or
// past the list's capacity.
int32_t GetArmyGroupIdAt(const BattleArmyRecord& army, int32_t i);
BattleBaseRecord* GetBaseRecord(int32_t base);
BattleRouteNodeRecord* GetRouteNodeRecord(int32_t node);
BattleMapSlotRecord* GetMapSlotRecord(int32_t slot);
// Entry `entry` (0..23) of the retreat-node table: its first byte a route
// node (128 and above: none), then a base (20 and above: none) and a use
// byte per side. Null outside the table (a retreat slot of 24 is none).
BattleAreaEntry* GetRetreatNodeEntry(int32_t entry);
BattleGridCell* GetGridCell(int32_t row, int32_t column);
// Side set-up entry `entry` (0..41) of the current block; null outside.
SideSetupEntry* GetSideSetupEntry(int32_t entry);
// The same lookups in a given block (the AI thread and the save code hold
// a block of their own); null for a null block or an index outside its
// table, like the forms above. Route nodes and grid cells answer null for
// an index out of range too, since their callers pass 128 as "no node".
BattleArmyRecord* GetArmyRecordOf(BattleDataBlock* block, int32_t army);
BattleGroupRecord* GetGroupRecordOf(BattleDataBlock* block, int32_t group);
BattleUnitRecord* GetUnitRecordOf(BattleDataBlock* block, int32_t unit);
BattleBaseRecord* GetBaseRecordOf(BattleDataBlock* block, int32_t base);
BattleRouteNodeRecord* GetRouteNodeRecordOf(BattleDataBlock* block, int32_t node);
BattleGridCell* GetGridCellOf(BattleDataBlock* block, int32_t row, int32_t column);

// The unit queue (ring 0 of the unit index queues): the next free unit
// index, 150 when the queue is empty or not set up; a unit index given
// back (nothing for an index outside 0..149, one at or past the queue's
// size, the unit limit, or a full queue); the number of free indices.
int32_t PopUnitRing(BattleUnitIndexQueues* queues);
void PushUnitRing(BattleUnitIndexQueues* queues, int32_t unit);
int32_t CountFreeUnits(const BattleUnitIndexQueues* queues);
// The same over ring `ring` (0..5) of the queues: the index at its head,
// `none` when the ring is empty, not set up or out of range; an index
// (0..255) given back at its tail unless the ring is full or not set up.
int32_t PopIndexRing(BattleUnitIndexQueues* queues, int32_t ring, int32_t none);
void PushIndexRing(BattleUnitIndexQueues* queues, int32_t ring, int32_t value);

// The grid cell under a world point (x, z of `point`), with its index
// (z-cell x 128 + x-cell) in `index` when given; null outside the grid or
// without a block.
BattleGridCell* GetGridCellAt(const float point[4], int32_t* index = nullptr);
// Whether the point lies in the cell's half: with (x', z') the point's
// place inside its cell (0..999), kind 1 x' + z' >= 1000, kind 2 x' >= z',
// kind 3 x' + z' < 1000, kind 4 x' < z', kind 5 always, other kinds never.
bool IsPointInCellHalf(const float point[4], const BattleGridCell& cell);

// Calls `step` with each group of army `army`'s group list and `data`, in
// list order (entries that name no group are skipped); nothing without a
// block or for an army outside 0..249.
void ForEachArmyGroup(int32_t army, void (*step)(int32_t group, void* data), void* data);

// Every group free: the free-group ring holds groups 0..599 in order.
void ResetFreeGroupRing(BattleDataBlock* block);

// Whether a point lies inside the battle world: x and z in 0..128,000
// (exclusive), y not below 0; a coordinate that is not a number fails.
// Reads x, y and z only, so a base's three-float position serves as well
// as a four-float point.
bool IsInsideBattleWorld(const float point[3]);
// Whether a base stands inside the battle world.
bool IsBaseValid(const BattleBaseRecord& base);
// One of base `base`'s eight neighbour slots names a base owned by `side`
// that stands in the battle world. False for a base or side out of range.
bool BordersSideBase(int32_t base, int32_t side);

// The hostile-side mask of side 0 or 1 (its relationMask); 0 for another
// side and without a battle.
uint32_t GetSideHostileMask(int32_t side);

// The strength a reserve soldier of the group carries, against the share
// of the pool a slot holds (strengthMax / (size - 1)): the pool's strength
// per reserve soldier divided by that share, 0 when either is 0.
float GroupStrengthScale(const BattleGroupRecord& group);
