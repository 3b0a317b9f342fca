#pragma once
// The resource tables of the actor resource set: fifteen file images in
// one block, which turn game ids (character rows, weapons, weapon parts,
// voices) into the model, texture and motion ids the managers load. They
// are filled once at start-up and only read afterwards.
//
// Sections: the block and its tables, filling, pair resolution, the
// lookups.
//
// 16-bit values are little-endian; 0xFFFF, read as -1, marks an empty
// cell. Tables 2, 5, 7, 8 and 11 are read by other subsystems and only
// kept in place here.

#include <cstdint>

inline constexpr uint32_t kActorRscTableBlockBytes = 1105130;
inline constexpr int32_t kActorRscTableCount = 15;

enum ACTOR_RSC_TABLE_ID : int32_t {
  RscPairTable = 0,         // 42,490 pairs {u16 model, u16 texture}
  AppearanceRscTable = 1,   // 2,918 rows of 67 u16: shared texture, 2 values, 64 costume pairs
  WeaponPartSubstTable = 3, // 100 rows of 21 i16
  WeaponRscRowTable = 4,    // 4,944 rows of 8 i16 weapon-part ids
  WeaponPartPairTable = 6,  // 3,600 i16 pair ids
  ItemRscPairTable = 9,     // 24 i16 pair ids
  ExtraRscPairTable = 10,   // 70 i16 pair ids
  CharaMotionIdTable = 12,
  RandomPartsTable = 13,    // 12 variants x 6 classes x 2 u16 part numbers
  VoiceRscTable = 14,       // 239 rows of 9 i16
};

inline constexpr int32_t kRscPairCount = 42490;
inline constexpr int32_t kAppearanceRowCount = 2918;
inline constexpr int32_t kAppearanceRowValues = 67;
inline constexpr int32_t kAppearanceCostumeCount = 64;
inline constexpr int32_t kWeaponIdCount = 4944;
inline constexpr int32_t kWeaponPartCount = 3600;
inline constexpr int32_t kVoiceIdCount = 239;
inline constexpr int32_t kVoiceRscColumns = 9;
inline constexpr int32_t kRandomPartVariants = 12;
inline constexpr int32_t kRandomPartClasses = 6;

// Where table `id` lies in the block, its size and the file it is read
// from (-1: none of its own), and the byte it starts filled with.
struct ActorRscTableLayout {
  uint32_t offset;
  uint32_t bytes;
  uint8_t fill;
};
const ActorRscTableLayout& GetActorRscTableLayout(int32_t id);

struct ActorRscTables {
  alignas(16) uint8_t bytes[kActorRscTableBlockBytes];
};

// ------------------------------------------------------------- filling
// Every table to its start fill (0, or 0xFF for tables 3, 13 and 14).
void ClearActorRscTables(ActorRscTables* tables);

// Places the image of LINKDATA file `fileId` (one of the table files) in
// the block: at most its part's size; the two files whose tables keep
// their 0xFF rest (23062, 23058) may be shorter, the others must fill
// their part. After 23060 the empty costume cells 16..63 of appearance
// rows 0..81 take costume 0's pair. False, the block untouched, for
// another id, a null image or a short one.
bool PlaceActorRscTableFile(ActorRscTables* tables, int32_t fileId, const uint8_t* data, uint32_t size);

// Reads every table file from the archive and places it; a file that is
// missing or refused leaves its part as it was.
void LoadBattleParameterBlock(ActorRscTables* tables);

// ---------------------------------------------------- pair resolution
// The 16-bit value `index` of a table, signed (0xFFFF reads -1); -1 for an
// index outside the table.
int32_t ReadActorRscTableValue(const ActorRscTables* tables, int32_t id, int32_t index);
// Pair `pair` (0..42,489): its model and texture id, each -1 when empty.
// False, outputs untouched, for a pair outside the range.
bool ResolveRscPair(const ActorRscTables* tables, int32_t pair, int32_t* model, int32_t* texture);
// Value `column` (0..66) of appearance row `row` (0..2,917), unsigned;
// -1 outside the table.
int32_t ReadAppearanceValue(const ActorRscTables* tables, int32_t row, int32_t column);

// ---------------------------------------------------------- lookups
// The kind-0 replacement of a weapon part for a weapon: the first pair of
// a row of that weapon whose key is `part`; `part` when none, and for a
// weapon id outside 0..4,943. The walk ends at a row whose weapon id lies
// outside 0..4,943.
int32_t FindWeaponPartSubstitute(const ActorRscTables* tables, int32_t part, int32_t weaponId);
// The kind-2 pair of the first row of the weapon whose key is `key`.
int32_t FindWeaponPartSubstituteKind2(const ActorRscTables* tables, int32_t key, int32_t weaponId);
// The weapon's hit sound for `sound`: the first kind-1 pair (words 9..16
// of a row) of the weapon whose key is `sound`, rows walked as for
// FindWeaponPartSubstitute; `sound` when none.
int32_t FindWeaponHitSound(const ActorRscTables* tables, int32_t sound, int32_t weaponId);
// The pair of weapon part `part`: its cell of the weapon part table, plus
// the weapon's `variant` for the one part whose look follows the variant;
// -1 for an empty cell or a part outside the table.
int32_t GetWeaponPartPairWithVariant(const ActorRscTables* tables, int32_t part, int32_t variant);
// The motion id at position (value >= 100 ? value : 380 + index) of the
// motion-id run of CharaMotionIdTable; -1 past the table.
int32_t GetTrainingMotionId(const ActorRscTables* tables, int32_t value, int32_t index);
// Value `column` (0..8) of VoiceRscTable row `voice` (0..238); -1 outside.
int32_t GetVoiceRscValue(const ActorRscTables* tables, int32_t voice, int32_t column);
// The two part numbers of RandomPartsTable for a variant and class; false
// outside the table.
bool GetRandomParts(const ActorRscTables* tables, int32_t variant, int32_t charaClass, int32_t* first,
                    int32_t* second);
// A random parts cell names a soldier's body by its second number and its
// head by its first, each as a part number 0..79 counted from the first
// row of the soldier bodies or heads.
inline constexpr int32_t kSoldierBodyRowFirst = 318;
inline constexpr int32_t kSoldierHeadRowFirst = 143;
inline constexpr int32_t kSoldierPartNumbers = 80;
// The body and head rows of the random parts cell of a variant and class,
// each -1 when its number is no part number; false outside the table.
bool GetRandomPartRows(const ActorRscTables* tables, int32_t variant, int32_t charaClass, int32_t* body,
                       int32_t* head);
