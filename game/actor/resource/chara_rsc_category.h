#pragma once
// Character resource categories: which slot group of the character-resource
// loader serves a character, and the small tests on its record that decide
// it. Each test also tells whether a character's appearance, parts, weapon
// or motions lie on the loader's pass side 1 (a resource is on side 1 when
// its manager's create-kind test takes the variant path).
//
// All answers are pure functions of the character records, the running
// actor resource set's tables, the edit data and the actor mode flags.
// A character id outside 0..2,359 has no record: it has no category (-1)
// and every test answers false.

#include <cstdint>

enum CHARA_RSC_CATEGORY : int32_t {
  CHARA_RSC_NONE = -1,
  CHARA_RSC_PLAYER = 0,
  CHARA_RSC_VORDA = 1,
  CHARA_RSC_COMMON = 2,
  CHARA_RSC_ARMS = 3,
  CHARA_RSC_ANIMAL = 4,
  CHARA_RSC_PLAIN_ANIMAL = 5,
  CHARA_RSC_ZAKO = 6,
  CHARA_RSC_RANDOM = 7,
  CHARA_RSC_GUARD = 8,
};

inline constexpr int32_t kCharaRscPlayer0 = 2308;
inline constexpr int32_t kCharaRscPlayer1 = 2309;
inline constexpr int32_t kCharaRscEditSoldier = 2065;

// The category 0..8 of character `id`; `costume` (a costume column, or -1)
// matters only for Common. -1 for an id outside 0..2,359.
int32_t GetCharaRscCategory(int32_t id, int32_t costume);

// Appearance row 123..136.
bool IsArmsRscChara(int32_t id);
// Appearance row 107..122, 215..222 or 2,718..2,766.
bool IsAnimalRscChara(int32_t id);
// Any random-look bit.
bool IsRandomRscChara(int32_t id);
// An animal whose costume-0 appearance and motions are all on side 0.
bool IsPlainAnimalChara(int32_t id);
// Appearance in `costume`, weapon or motions on side 1.
bool IsCommonRscChara(int32_t costume, int32_t id);

// Whether the character's model and texture for `costume` lie on side 1;
// `editSoldier` is the designed soldier's index (0..99) or -1.
bool AppearanceSideTest(int32_t id, int32_t costume, int32_t editSoldier);
// Whether any of the character's fourteen parts lies on side 1.
bool PartsSideTest(int32_t id, int32_t costume);
// Whether any part of the character's weapon lies on side 1.
bool WeaponSideTest(int32_t id);

// The character is built from parts (or is an edit officer) rather than
// taken whole from its appearance row.
bool IsPartComposedChara(int32_t id);

// The players, or a valid weapon id.
bool HasWeaponOrIsPlayer(int32_t id);
// A weapon type 0..124.
bool HasValidWeaponType(int32_t id);
// A valid extra part number in the first, second or third cell.
bool HasExtraPartIds(int32_t id);
// A voice id 0..99 or 149..228.
bool HasRscVoice(int32_t id);

// The edit officer index of the character (officer link minus 850), -1
// unless it lies in 0..1,199.
int32_t GetCharaRscEditIndex(int32_t id);
