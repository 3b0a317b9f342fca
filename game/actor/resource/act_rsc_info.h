#pragma once
// The actor resource infos: which resources one kind of actor needs, so
// that the character-resource loader loads them once and shares them. An
// info holds ids, never resources; it answers through its virtual
// operations, mostly from the character row of its character id, and for
// characters built in the edit mode from the edit data.
//
// Sections: the base with its operations in slot order, the dynamic base,
// the fourteen classes, the per-class arrays.
//
// Values read from a row are range-checked: a value outside its range
// reads as -1. An info whose character has no row (ids from 2,360 on) is
// not valid and answers -1, none or false.

#include <cfloat>
#include <cstdint>

#include "game/actor/resource/act_rsc_data.h"

struct CharaRscHolder;
struct CharaRscDemand;

inline constexpr int32_t kActRscPartTypeCount = 14;
// Part rows one call can write: 14, or 24 for the random soldier (two
// parts for each of its 12 variants).
inline constexpr int32_t kActRscPartRowMax = 24;
inline constexpr int32_t kActRscExtraPartCount = 4;
inline constexpr int32_t kActRscEditExtraCount = 5;
inline constexpr int32_t kActRscHolderCells = 101;
inline constexpr int32_t kActRscAnimalUserCount = 16;

enum ACT_RSC_INFO_TYPE : int32_t {
  ACT_RSC_INFO_COMMON = 0,
  ACT_RSC_INFO_PLAYER = 1,
  ACT_RSC_INFO_TALK = 2,
  ACT_RSC_INFO_ARMS = 3,
  ACT_RSC_INFO_DROP_WEAPON = 4,
  ACT_RSC_INFO_TRAINING = 5,
};

// ------------------------------------------------------------ the base
class CActRscInfoBase : public CActRscFlag {
 public:
  // Flag word bit 0: the parts come from the edit-style id builder
  // (GetCharaRscIdForType) rather than from the appearance row.
  static constexpr uint32_t kEditStyleParts = 0x1;

  virtual void Reset();                                     // 1
  virtual bool IsValid() const = 0;                         // 2
  virtual int32_t GetCharaId() const = 0;                   // 3
  virtual bool HasOfficer() const { return false; }         // 4
  virtual int32_t GetCostume() const { return -1; }         // 5
  // 6..14: each writes its values to `out` and returns their count.
  virtual int32_t GetEditVariations(int32_t* /*out14*/) const { return 0; }  // 6
  virtual int32_t GetEditListB(int32_t* /*out14*/) const { return 0; }       // 7
  virtual int32_t GetEditListC(int32_t* /*out14*/) const { return 0; }       // 8
  virtual int32_t GetEditExtraList(int32_t* /*out5*/) const { return 0; }    // 9
  virtual int32_t GetEditListE(int32_t* /*out14*/) const { return 0; }       // 10
  virtual int32_t GetAppearanceRow() const { return -1; }                    // 11
  virtual int32_t GetPartRows(int32_t* /*out24*/) const { return 0; }        // 12
  virtual int32_t GetEditListA(int32_t* /*out14*/) const { return 0; }       // 13
  virtual int32_t GetEditListD(int32_t* /*out14*/) const { return 0; }       // 14
  virtual int32_t GetMotionType() const { return -1; }                       // 15
  virtual void GetExtraParts(int32_t* out4) const;                           // 16
  virtual int32_t GetWeaponType() const { return -1; }                       // 17
  virtual int32_t GetWeaponId() const { return -1; }                         // 18
  virtual int32_t GetOfficerMotionValue() const { return -1; }               // 19
  virtual int32_t GetWeaponVariant() const { return -1; }                    // 20
  virtual int32_t GetVoiceId() const { return -1; }                          // 21
  virtual int32_t GetItemId() const { return -1; }                           // 22
  virtual int32_t GetAnimalIndex() const { return -1; }                      // 23
  virtual bool Matches(int32_t /*chara*/, int32_t /*costume*/) const { return false; }  // 24
  virtual int32_t GetInfoType() const { return ACT_RSC_INFO_COMMON; }        // 25
  virtual CharaRscHolder** GetDynamicArea() { return nullptr; }              // 26
  virtual CharaRscDemand* GetDynamicState() { return nullptr; }             // 27
  virtual bool IsEditCharacter() const { return false; }                     // 28
  virtual int32_t GetReservedValueA() const { return -1; }                   // 29
  virtual int32_t GetEditSoldierIndex() const { return -1; }                 // 30
  virtual int32_t GetReservedValueB() const { return -1; }                   // 31

  bool HasFlag(uint32_t bit) const { return TestState(bit); }
  // Step 0 is both requested and done (flag bits 4 and 28).
  bool IsStepZeroDone() const;
};

// The loader's demand record of a dynamic info: how much the character is
// wanted (level -1 none, 0..9, higher first), its distance from the
// nearest camera (smaller first; the largest float without one) and the
// demand bits (bit 0 needed, 1-4 the watch and talk marks, 6 always load,
// 7 and 8 the guard marks).
struct CharaRscDemand {
  int32_t level = -1;
  float score = FLT_MAX;
  uint32_t flags = 0;
};

class CActRscInfoDynamic : public CActRscInfoBase {
 public:
  void Reset() override;
  CharaRscHolder** GetDynamicArea() override { return holders; }
  CharaRscDemand* GetDynamicState() override { return &state; }

  // The loader's holder list: packed from the front, ended by null.
  CharaRscHolder* holders[kActRscHolderCells] = {};
  CharaRscDemand state;
};

// --------------------------------------------------------- the classes
class CActPlayerRscInfo : public CActRscInfoBase {
 public:
  void Reset() override;
  bool IsValid() const override;
  int32_t GetCharaId() const override { return charaId; }
  bool HasOfficer() const override;
  int32_t GetCostume() const override { return costume; }
  int32_t GetEditVariations(int32_t* out) const override;
  int32_t GetAppearanceRow() const override;
  int32_t GetPartRows(int32_t* out) const override;
  int32_t GetMotionType() const override;
  void GetExtraParts(int32_t* out) const override;
  int32_t GetOfficerMotionValue() const override;
  int32_t GetWeaponVariant() const override { return 0; }
  int32_t GetVoiceId() const override;
  int32_t GetInfoType() const override { return ACT_RSC_INFO_PLAYER; }
  bool IsEditCharacter() const override;

  int32_t charaId = -1;
  // The loader's: the current and previous weapon types and ids, two each.
  int32_t weaponTypes[2] = {-1, -1};
  int32_t previousWeaponTypes[2] = {-1, -1};
  int32_t weaponIds[2] = {-1, -1};
  int32_t previousWeaponIds[2] = {-1, -1};
  int32_t costume = -1;
  int32_t previousCostume = -1;
};

// Named officers.
class CActVordaRscInfo : public CActRscInfoDynamic {
 public:
  void Reset() override;
  bool IsValid() const override;
  int32_t GetCharaId() const override { return charaId; }
  bool HasOfficer() const override;
  int32_t GetCostume() const override;
  int32_t GetEditVariations(int32_t* out) const override;
  int32_t GetAppearanceRow() const override;
  int32_t GetPartRows(int32_t* out) const override;
  int32_t GetMotionType() const override;
  void GetExtraParts(int32_t* out) const override;
  int32_t GetWeaponType() const override;
  int32_t GetWeaponId() const override;
  int32_t GetOfficerMotionValue() const override;
  int32_t GetWeaponVariant() const override { return 0; }
  int32_t GetVoiceId() const override;
  bool Matches(int32_t chara, int32_t costume) const override;
  bool IsEditCharacter() const override;
  // A costume outside 0..82 becomes 11.
  void NormaliseCostume();

  int32_t charaId = -1;
  int32_t costume = -1;
};

// Gallery officers: the request code stores the edit lists and the
// character data it shows.
class CActGalleryVordaRscInfo : public CActVordaRscInfo {
 public:
  void Reset() override;
  int32_t GetCostume() const override { return storedCostume; }
  int32_t GetEditListB(int32_t* out) const override;
  int32_t GetEditListC(int32_t* out) const override;
  int32_t GetEditExtraList(int32_t* out) const override;
  int32_t GetEditListE(int32_t* out) const override;
  int32_t GetEditListA(int32_t* out) const override;
  int32_t GetEditListD(int32_t* out) const override;
  int32_t GetMotionType() const override { return storedMotionType; }
  void GetExtraParts(int32_t* out) const override;
  int32_t GetWeaponType() const override;
  int32_t GetWeaponId() const override { return storedWeaponId; }
  int32_t GetOfficerMotionValue() const override { return storedOfficerMotionValue; }
  bool Matches(int32_t chara, int32_t costume) const override;

  int32_t listA[kActRscPartTypeCount];
  int32_t listB[kActRscPartTypeCount];
  int32_t listD[kActRscPartTypeCount];
  int32_t listC[kActRscPartTypeCount];
  int32_t extraList[kActRscEditExtraCount];
  int32_t listE[kActRscPartTypeCount];
  int32_t storedCostume = -1;
  int32_t storedWeaponId = 0;
  int32_t storedMotionType = -1;
  int32_t storedExtraParts[kActRscExtraPartCount];
  int32_t storedOfficerMotionValue = 0;

  CActGalleryVordaRscInfo() { ResetStored(); }

 private:
  void ResetStored();
};

class CActCommonRscInfo : public CActRscInfoDynamic {
 public:
  void Reset() override;
  bool IsValid() const override;
  int32_t GetCharaId() const override { return charaId; }
  bool HasOfficer() const override;
  int32_t GetCostume() const override { return costume; }
  int32_t GetAppearanceRow() const override;
  int32_t GetPartRows(int32_t* out) const override;
  int32_t GetMotionType() const override;
  void GetExtraParts(int32_t* out) const override;
  int32_t GetWeaponType() const override;
  int32_t GetWeaponId() const override;
  int32_t GetOfficerMotionValue() const override;
  int32_t GetWeaponVariant() const override { return 0; }
  int32_t GetVoiceId() const override;
  bool Matches(int32_t chara, int32_t costume) const override;
  void NormaliseCostume();

  int32_t charaId = -1;
  int32_t costume = -1;
};

// Common soldiers; a soldier designed in the edit mode carries its index.
class CActZakoRscInfo : public CActRscInfoBase {
 public:
  void Reset() override;
  bool IsValid() const override;
  int32_t GetCharaId() const override { return charaId; }
  int32_t GetCostume() const override;
  int32_t GetAppearanceRow() const override;
  int32_t GetPartRows(int32_t* out) const override;
  int32_t GetMotionType() const override;
  int32_t GetWeaponId() const override;
  int32_t GetWeaponVariant() const override { return weaponVariant; }
  bool Matches(int32_t chara, int32_t costume) const override;
  int32_t GetEditSoldierIndex() const override { return editSoldier; }

  int32_t charaId = -1;
  int32_t costume = -1;
  int32_t weaponVariant = -1;
  int32_t editSoldier = -1;
};

// Soldiers whose parts are drawn from the random parts table by class.
class CActRandomRscInfo : public CActZakoRscInfo {
 public:
  int32_t GetPartRows(int32_t* out) const override;
  bool Matches(int32_t chara, int32_t costume) const override;
};

class CActGalleryZakoRscInfo : public CActRscInfoDynamic {
 public:
  void Reset() override;
  bool IsValid() const override;
  int32_t GetCharaId() const override { return charaId; }
  int32_t GetCostume() const override { return costume; }
  int32_t GetAppearanceRow() const override { return appearanceRow; }
  int32_t GetMotionType() const override;
  int32_t GetWeaponType() const override;
  int32_t GetWeaponId() const override;
  int32_t GetWeaponVariant() const override { return weaponVariant; }
  bool Matches(int32_t chara, int32_t costume) const override;
  int32_t GetEditSoldierIndex() const override { return editSoldier; }

  int32_t appearanceRow = -1;
  int32_t charaId = -1;
  int32_t costume = -1;
  int32_t weaponVariant = -1;
  int32_t editSoldier = -1;
};

class CActAnimalRscInfo : public CActRscInfoDynamic {
 public:
  void Reset() override;
  bool IsValid() const override;
  int32_t GetCharaId() const override { return charaId; }
  int32_t GetCostume() const override { return 0; }
  int32_t GetAppearanceRow() const override { return appearanceRow; }
  int32_t GetMotionType() const override { return motionType; }
  int32_t GetAnimalIndex() const override { return animalIndex; }
  bool Matches(int32_t chara, int32_t costume) const override;

  // The actors that use the info: an index is kept once, in the first
  // entry holding no animal index (150..299); false when it cannot be.
  bool AddUser(int32_t actor);
  void RemoveUser(int32_t actor);
  // Any entry holds an actor index (0..1,802).
  bool HasUsers() const;

  int32_t charaId = -1;
  int32_t animalIndex = -1;
  int32_t users[kActRscAnimalUserCount];
  int32_t appearanceRow = -1;
  int32_t motionType = -1;

  CActAnimalRscInfo() { ClearUsers(); }

 private:
  void ClearUsers();
};

class CActArmsRscInfo : public CActRscInfoBase {
 public:
  void Reset() override;
  bool IsValid() const override;
  int32_t GetCharaId() const override { return charaId; }
  int32_t GetCostume() const override { return 0; }
  int32_t GetAppearanceRow() const override;
  int32_t GetMotionType() const override;
  int32_t GetWeaponId() const override;
  int32_t GetWeaponVariant() const override { return 0; }
  bool Matches(int32_t chara, int32_t costume) const override;
  int32_t GetInfoType() const override { return ACT_RSC_INFO_ARMS; }

  int32_t charaId = -1;
  int32_t value = 0;
};

class CActGuardRscInfo : public CActRscInfoDynamic {
 public:
  void Reset() override;
  bool IsValid() const override;
  int32_t GetCharaId() const override { return charaId; }
  int32_t GetCostume() const override;
  int32_t GetAppearanceRow() const override;
  int32_t GetPartRows(int32_t* out) const override;
  int32_t GetMotionType() const override;
  int32_t GetWeaponType() const override;
  int32_t GetWeaponId() const override;
  int32_t GetWeaponVariant() const override { return 0; }
  int32_t GetVoiceId() const override;
  bool Matches(int32_t chara, int32_t costume) const override;
  void NormaliseCostume();

  int32_t charaId = -1;
  int32_t costume = -1;
};

class CActItemRscInfo : public CActRscInfoBase {
 public:
  void Reset() override;
  bool IsValid() const override { return itemId >= 0 && itemId <= 23; }
  int32_t GetCharaId() const override { return -1; }
  int32_t GetItemId() const override { return itemId; }
  bool HoldsItem(int32_t id) const { return itemId == id; }

  int32_t itemId = -1;
};

class CActTalkRscInfo : public CActRscInfoDynamic {
 public:
  void Reset() override;
  bool IsValid() const override { return valid != 0; }
  int32_t GetCharaId() const override { return -1; }
  int32_t GetWeaponVariant() const override { return 0; }
  int32_t GetInfoType() const override { return ACT_RSC_INFO_TALK; }

  uint8_t valid = 1;
  // Bit i: this slot's load took talk motion 422 + i; its release gives
  // back only these, so another holder's talk motions stay.
  uint16_t loadedTalkMotions = 0;
};

class CActDropWeaponRscInfo : public CActRscInfoDynamic {
 public:
  void Reset() override;
  bool IsValid() const override { return weaponId >= 0 && weaponId <= 4943; }
  int32_t GetCharaId() const override { return -1; }
  int32_t GetWeaponType() const override;
  int32_t GetWeaponId() const override { return IsValid() ? weaponId : -1; }
  int32_t GetWeaponVariant() const override { return 0; }
  int32_t GetInfoType() const override { return ACT_RSC_INFO_DROP_WEAPON; }

  int32_t weaponId = -1;
  int32_t value = -1;
};

class CActTrainingRscInfo : public CActRscInfoDynamic {
 public:
  void Reset() override;
  bool IsValid() const override;
  int32_t GetCharaId() const override { return charaId; }
  int32_t GetMotionType() const override;
  int32_t GetWeaponType() const override;
  int32_t GetWeaponId() const override;
  int32_t GetWeaponVariant() const override { return 0; }
  bool Matches(int32_t chara, int32_t costume) const override;
  int32_t GetInfoType() const override { return ACT_RSC_INFO_TRAINING; }

  int32_t charaId = -1;
};

// ------------------------------------------------------ per-class arrays
// `count` infos of one class in one program-heap block (16-byte aligned,
// the count stored before the elements), each constructed in place; null
// for a count of 0 or when the heap has no room.
template <typename Info>
Info* NewActRscInfoArray(uint32_t count);
// Destroys every element and gives the block back; nothing for null.
template <typename Info>
void DeleteActRscInfoArray(Info* infos);
// The element count stored before an array; 0 for null.
uint32_t GetActRscInfoArrayCount(const void* infos);
