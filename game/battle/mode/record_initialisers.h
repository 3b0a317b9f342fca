#pragma once
// The defaults of the battle's small work records and the initialisers
// that build a record from other data. Identifiers start at their none
// values (-1, army 250, group 600, unit 150), states at their first
// values, scale factors at 1.0.
//
// Sections: the records and their defaults, the builders.
//
// Defaults kept elsewhere: a battle unit record's are InitUnitRecord's
// (battle_data_block.h), the music's fade parameters are
// InitSoundFadeParams' (sound/managers/bgm_manager.h), and the unit
// category table's loads with their fixed rows are ParseAiParameters and
// the edit mode's LoadEditSlotBlock, beside SetEditSlot
// (game/battle/sim/ai_parameters.h); the escort records of the simulation
// block carry the group slot entries (battle_sim_block.h).

#include <cstdint>

// ------------------------------------------------- records and defaults ---
// A table of the battle's XL holders: six entries of five words, then the
// name (a pointer to the empty text until one is given).
struct SixEntryTable {
  int32_t entries[6][5];
  uint8_t tail;
  const char* name;
};
void InitSixEntryTable(SixEntryTable* table);

// A map record of the mini-map and the info menu: six markers, two words
// and 129 bytes.
struct SixMarkerRecord {
  int32_t markers[6][8];
  int32_t first;
  int32_t second;
  uint8_t bytes[129];
};
void InitSixMarkerRecord(SixMarkerRecord* record);

// A unit-slot record of the info menu and the battle.
struct UnitSlotsRecord {
  int32_t heads[3];
  int32_t slots[15];
  int32_t army;
  int32_t side;
  int32_t entries[9][4];
  int32_t count;
  uint8_t bytes[120];
};
void InitUnitSlotsRecord(UnitSlotsRecord* record);

// A six-slot record of the battle data.
struct SixSlotRecord {
  int32_t slots[6];
  uint8_t bytesA[6];
  uint8_t bytesB[6];
  int32_t words[6];
  int32_t count;
  int32_t first;
  int32_t second;
  int32_t kept;  // not reset
  uint16_t half;
  uint8_t byte;
};
void InitSixSlotRecord(SixSlotRecord* record);

// The two target work records of the simulation and the HUD.
struct TargetWorkRecordA {
  int32_t id;
  int32_t side;
  int32_t army;
  int32_t unit;
  int32_t group;
  int32_t kept0;  // not reset
  float point[4];
  float direction[4];
  int32_t kept1[4];  // not reset
  uint8_t flag;
};
void InitTargetWorkRecordA(TargetWorkRecordA* record);
struct TargetWorkRecordB {
  int32_t id;
  int32_t side;
  int32_t ids[3];
  int32_t kept[4];  // not reset
  int32_t count;
  float point[4];
  float direction[4];
  uint16_t half;
  uint8_t flag;
  int32_t references[2];
  int32_t words[3];
};
void InitTargetWorkRecordB(TargetWorkRecordB* record);

// A list record of the battle scene.
struct TargetListRecord {
  int32_t id;
  float points[2][4];
  int16_t values[3];
  int16_t side;
};
void InitTargetListRecord(TargetListRecord* record);

// An XL holder's settings record.
struct ThreeStateRecord {
  int32_t states[3];
  int32_t id;
  int32_t words[2];
  uint8_t flag;
};
void InitThreeStateRecord(ThreeStateRecord* record);

// A record inside the battle data block.
struct BattleBlockPart {
  int32_t count;
  int32_t id;
  uint8_t bytes[116];
};
void InitBattleBlockPart(BattleBlockPart* part);

// The battle set-up's packed formation settings, and their 32-bit form.
struct FormationDefaults {
  int32_t word;
  uint16_t half;
  uint16_t halves[3];
  uint8_t spacing[3];  // 10
  uint8_t ranks[3];    // 3
  uint8_t slots[16];   // 0x80
  uint8_t gap[2];      // not written
  uint8_t kinds[10];   // 2
  uint8_t kind;        // 2
};
void InitFormationDefaults(FormationDefaults* record);
struct FormationDefaultsWide {
  int32_t slots[16];  // 128
  int32_t gap[2];     // not written
  int32_t kinds[10];  // 2
};
void InitFormationDefaultsWide(FormationDefaultsWide* record);

// An eight-entry table of the battle set-up.
struct EightEntryTableEntry {
  uint8_t kind;     // 19
  uint8_t armyA;    // 250
  uint8_t armyB;    // 250
  uint8_t slot;     // 255
  int32_t id;       // -1
  int32_t value;    // 0
};
void InitEightEntryTable(EightEntryTableEntry table[8]);

// An entry list of the battle scene: 20 entries of two ids, a value and a
// third id (ids -1 none), and how many are in use. The scene keeps five of
// them behind one table; a list it has not made is a null entry there.
inline constexpr int32_t kEntryListEntries = 20;
inline constexpr int32_t kEntryListTableSize = 5;
struct EntryListRecord {
  struct Entry {
    int32_t first;
    int32_t second;
    int32_t value;
    int32_t third;
  } entries[kEntryListEntries];
  int32_t count;
};
// Every list the table holds emptied: its entries (-1, -1, 0, -1), its
// count 0. Null entries and a null table are passed over.
void ResetFiveEntryLists(EntryListRecord* const lists[kEntryListTableSize]);

// A record of 16-bit ids: two lists of 20 (id, value) pairs, ids -1 none.
inline constexpr int32_t kIdListPairs = 20;
struct IdListRecord {
  struct Pair {
    int16_t id;
    int16_t value;
  } lists[2][kIdListPairs];
};
// Every id -1 and every value 0.
void InitIdListRecord(IdListRecord* record);

// A unit's AI parameters: its point, two armies (250 none), two values, a
// mode word, three bytes and three spare words.
struct UnitParamRecord {
  float position[4];
  int32_t army;         // 250
  int32_t valueA;       // 10
  int32_t valueB;       // 40
  int32_t secondArmy;   // 250
  int32_t mode;         // 3
  int32_t word;         // 0
  uint8_t bytes[3];     // 2, 20, 128
  int32_t spare[3];     // 0
};
// Every field its start value; the point (0, 0, 0, 1). Both forms are the
// same: each caller kept its own name for it. Nothing for a null record.
void InitUnitParamDefaults(UnitParamRecord* record);
void InitUnitParamDefaultsB(UnitParamRecord* record);

// A formation: its point, side (2 none) and group (600 none), the units in
// its 22 slots (150 empty; slot i stands at formation slot offset i) with a
// byte each, the unit that leads it (150 none) and its spacing value.
inline constexpr int32_t kFormationRecordSlots = 22;
struct FormationRecord {
  float position[4];
  int32_t side;   // 2
  int32_t group;  // 600
  int32_t word0;
  int32_t units[kFormationRecordSlots];  // 150
  uint8_t unitBytes[kFormationRecordSlots];
  int32_t word1;
  int32_t leader;  // 150
  int32_t word2;
  uint16_t spacing;  // 512
};
// Every field its start value; the point (0, 0, 0, 1). Nothing for a null
// record.
void InitFormationRecord(FormationRecord* record);

// The battle data's work tables: two rows of seven words, 20 entries of 15
// words (the first a kind, the third an id) and 120 entries of seven words
// (the first four ids).
inline constexpr int32_t kWorkTableRows = 2;
inline constexpr int32_t kWorkTableRowWords = 7;
inline constexpr int32_t kWorkKindEntries = 20;
inline constexpr int32_t kWorkKindEntryWords = 15;
inline constexpr int32_t kWorkIdEntries = 120;
inline constexpr int32_t kWorkIdEntryWords = 7;
inline constexpr int32_t kWorkIdEntryIds = 4;
struct BattleWorkTables {
  int32_t rows[kWorkTableRows][kWorkTableRowWords];
  int32_t kindEntries[kWorkKindEntries][kWorkKindEntryWords];
  int32_t idEntries[kWorkIdEntries][kWorkIdEntryWords];
};
// Every row word -1; each kind entry (2, 0, -1, 0 ...); each id entry four
// ids -1 and three words 0. Nothing for null tables.
void InitBattleWorkTables(BattleWorkTables* tables);
// Word `word` of kind entry `entry` (id entry); nullptr for an entry or a
// word outside the table or null tables, so a bad index is never read.
int32_t* GetWorkKindWord(BattleWorkTables* tables, int32_t entry, int32_t word);
int32_t* GetWorkIdWord(BattleWorkTables* tables, int32_t entry, int32_t word);

// A slot record of the battle scene: an id, three words, a second id, a
// count, two 16-bit references (250 none), three words and a scale. The
// open form starts its first word at -1 too and the other two, its bounds,
// at the largest word, so any first value is below them.
inline constexpr int32_t kSlotRecordOpenBound = 2147483647;
struct BattleSlotRecord {
  int32_t id;
  int32_t words[3];
  int32_t secondId;
  int32_t count;  // 20
  uint16_t references[2];
  int32_t values[3];
  float scale;
};
// -1, 0, 0, 0, -1, 20, 250, 250, 0, 0, 0, 1.0.
void InitBattleSlotRecord(BattleSlotRecord* record);
// -1, -1, 2147483647, 2147483647, -1, 20, 250, 250, 0, 0, 0, 1.0.
void InitBattleSlotRecordOpen(BattleSlotRecord* record);

// The header of a run of slots: an in-use byte (1), a count (20), an id
// (-1), a kind (3) and two words.
struct BattleSlotHeader {
  uint8_t used;
  int32_t count;
  int32_t id;
  int32_t kind;
  int32_t words[2];
};
void InitBattleSlotHeader(BattleSlotHeader* header);

// The header of a linked list: head and tail (-1 none), a count, a 16-bit
// step (1) and a word.
struct BattleListHeader {
  int32_t head;
  int32_t tail;
  int32_t count;
  uint16_t step;
  int32_t word;
};
void InitBattleListHeader(BattleListHeader* header);

// A window record of the battle scene: its size (64), a count (20), a
// shade (128) and scale (1.0), 24 bytes, a second shade (128) and a word.
struct BattleWindowRecord {
  int32_t size;
  int32_t count;
  int32_t shade;
  float scale;
  uint8_t bytes[24];
  uint8_t secondShade;
  int32_t word;
};
void InitBattleWindowRecord(BattleWindowRecord* record);

// A 64-entry table whose entries hold two parts: (0, -1, 0) and
// (-1, a 16-bit 0, a byte 0, a word 0).
inline constexpr int32_t kBattleSixtyFourEntries = 64;
struct BattleSixtyFourEntry {
  int32_t first;
  int32_t firstId;
  int32_t firstWord;
  int32_t secondId;
  uint16_t half;
  uint8_t byte;
  int32_t word;
};
void InitBattleSixtyFourTable(BattleSixtyFourEntry table[kBattleSixtyFourEntries]);

// --------------------------------------------------------------- builders ---
// Ten pairs and ten values packed into bytes, after a word.
struct PackedPairs {
  int32_t word;
  uint8_t pairBytes[20];
  uint8_t valueBytes[10];
};
void PackPairsToBytes(PackedPairs* record, const int32_t pairs[10][2], const int32_t values[10], int32_t v);
struct PackedSixteen {
  int32_t word;
  uint8_t bytes[16];
};
void PackSixteenToBytes(PackedSixteen* dst, const int32_t src[16], int32_t v);

// A reference to an entry: a kind (negative: none), a pointer, a person id
// and two indices.
struct EntryRefSource {
  int32_t kind;
  const void* pointer;
  int32_t personId;
  int32_t indexA;
  int32_t indexB;
};
struct EntryRef {
  int32_t kind;
  const void* pointer;
  int32_t personId;
  int32_t indexA;
  int32_t indexB;
};
// Out takes the kind (3 for a negative one, and nothing else); the pointer
// for kinds 0 and 1; the person id when 0..2269, else -1; for kind 2 the
// two indices, each reset to 0 in the source first when outside 0..127.
void ConvertEntryRef(EntryRefSource* source, EntryRef* out);

// ------------------------------------------------------ the XL holder ---
class CXLSBinary;
// The battle's holder of its two XL tables, made once on the program heap
// and reached through a process-wide pointer.
struct BattleXlHolder;
// Makes the holder (three words 0, then -1, 0, a 16-bit 0 and a byte 0,
// then the two empty tables each with a word 0) and stores it as the
// current one; when the program heap lacks the room the pointer is left
// null. Answers the stored pointer.
BattleXlHolder* CreateBattleXlHolder();
BattleXlHolder* GetBattleXlHolder();
// The holder destroyed, its block returned and the pointer cleared;
// nothing without one.
void ReleaseBattleXlHolder();
