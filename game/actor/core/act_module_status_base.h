#pragma once
// CActModuleStatusBase: the actor's identity record (kind, owner, index,
// update group) and its 64-bit flag set. Every status module derives from
// it; it is always the first member of an actor, so code holding any actor
// reaches it without knowing the kind.
//
// Other subsystems read the fields directly. The flag set is one 64-bit
// word changed only by atomic read-modify-write: a job other than the one
// stepping the actor may set the deletion mark while the stepping job
// changes its own bits, and neither change may be lost.

#include <atomic>
#include <cstdint>

#include "engine/core/math/vector4.h"

class CActDataBase;
class CharacterObject;

// The first flag word is the low half of the set, the second the high half.
inline constexpr uint32_t kStatusPlayerMask = 0x3;        // player 1 or 2
inline constexpr uint32_t kStatusLeavingPlay = 0x4;       // dead to handles
inline constexpr uint32_t kStatusDead = 0x100;
inline constexpr uint32_t kStatusDeletionSet = 0xD484;    // locked queueing
inline constexpr uint32_t kStatusUnlockedDeletionSet = 0xD480;
inline constexpr uint32_t kStatusSecondQueued = 0x8;      // unlocked queueing mark
// Out of play while its resources cannot be had: 0x80, 0x200, 0x400,
// 0x1000, 0x4000, 0x8000 and hidden (0x10000).
inline constexpr uint32_t kStatusInactiveSet = 0x1D680;
inline constexpr uint32_t kStatusHidden = 0x10000;
inline constexpr uint32_t kStatusEventControl = 0x400;      // under event control
// Collision bodies rebuilt instead of synced, and no collision response.
inline constexpr uint32_t kStatusRebuildCollision = 0x1000;
// No collision response and no position hand-over.
inline constexpr uint32_t kStatusNoPositionHandOver = 0x2000;
inline constexpr uint32_t kStatusOfficer = 0x80000000u;
// The marks the action pre-step clears at the start of every actor step:
// visibility decided, the two per-view marks; and one of the second word.
inline constexpr uint32_t kStatusFrameMarks = 0x8 | 0x20000000 | 0x40000000;
inline constexpr uint32_t kStatusSecondFrameMarks = 0x40000;
inline constexpr uint32_t kStatusSecondEditData = 0x1000000;  // built from edit data

class CActModuleStatusBase {
 public:
  CActModuleStatusBase() = default;
  CActModuleStatusBase(const CActModuleStatusBase&) = delete;
  CActModuleStatusBase& operator=(const CActModuleStatusBase&) = delete;

  // Slots in table order; slot 0 is the destructor.
  virtual ~CActModuleStatusBase() = default;
  virtual void Setup() {}                                     // 1
  virtual int32_t Reset() {                                    // 2
    kind = -1;
    owner = nullptr;
    index = -1;
    flags.store(0, std::memory_order_relaxed);
    category = -1;
    passLane = 0;
    editSlot = -1;
    objectFlags = 0;
    objectState = 0;
    hitWord = 0;
    lastHitCode = -1;
    heldLink = nullptr;
    reactionFlags = 0;
    return -1;
  }
  virtual int32_t GetModelId() { return -1; }                  // 3
  virtual int32_t GetModelPartId(int32_t) { return -1; }       // 4
  virtual void RefreshModelParts() {}                          // 5
  virtual int32_t GetResourceId() { return -1; }               // 6
  virtual int32_t GetSubResourceId(int32_t) { return -1; }     // 7
  virtual int32_t GetModelAttribute() { return -1; }           // 8
  virtual int32_t GetModelPartVariant(int32_t) { return -1; }  // 9
  virtual int32_t GetObjectParam() { return -1; }              // 10
  virtual int32_t GetItemType() { return -1; }                 // 11
  virtual int32_t GetCostumeId() { return -1; }                // 12
  virtual int32_t GetCostumeIdRaw() { return GetCostumeId(); } // 13
  virtual int32_t GetCharaTypeId() { return -1; }              // 14
  virtual int32_t GetWeaponTypeId() { return -1; }             // 15
  virtual int32_t GetVehicleId() { return -1; }                // 16
  virtual int32_t GetBodyClass() { return 0; }                 // 17
  virtual float GetBodyHeight() { return 10.0f; }              // 18
  virtual float GetBodyRadius() { return 10.0f; }              // 19
  virtual float GetBodySubRadius() { return 10.0f; }           // 20
  virtual int32_t GetHitClass() { return GetBodyClass(); }     // 21
  virtual float GetHitHeight() { return GetBodyHeight(); }     // 22
  virtual float GetHitRadius() { return GetBodyRadius(); }     // 23
  virtual float GetHitSubRadius() { return GetBodySubRadius(); }  // 24
  virtual float GetShapeParam0() { return 0.0f; }              // 25
  virtual float GetShapeParam1() { return 0.0f; }              // 26
  virtual float GetShapeParam2() { return 0.0f; }              // 27
  virtual float GetShapeParam3() { return 0.0f; }              // 28
  virtual float GetShapeParam4() { return 0.0f; }              // 29
  virtual int32_t GetSizePercent() { return 100; }             // 30
  virtual float GetSizeRate() {                                // 31
    return static_cast<float>(static_cast<uint32_t>(GetSizePercent())) / 100.0f;
  }
  virtual int32_t GetSpawnParam() { return editSlot; }         // 32
  virtual void StepPendingVoice(float) {}                      // 33
  // Slots of the unit status modules that the actor core calls, with the
  // answers of a module that has none of their functions; the unit status
  // module (CActModuleStatusUnitCommon) declares the slots between them.
  // The unit status functions the action's node conditions and node
  // entry ask of any actor: param kinds, rush timer and target (the
  // current target actor), awakening and the ranbu gauge.
  virtual bool HasParamKind(int32_t) { return false; }         // 36
  virtual void StartRushTimer(float) {}                        // 38
  virtual bool IsRushTimerActive() { return false; }           // 40
  virtual bool HasRushTarget() { return false; }               // 42
  virtual CActDataBase* GetRushTarget() { return nullptr; }    // 43
  virtual int32_t GetSpiritLevel() { return 0; }               // 50
  virtual void GetSpiritLevelTo(int32_t* out) { *out = 0; }    // 51
  virtual void SetSpiritLevel(int32_t) {}                      // 52
  virtual bool IsSpiritEmpty() { return false; }               // 53
  virtual void SetCounterPartner(CActDataBase*, bool) {}       // 54
  virtual bool HasCounterPartner(bool) { return false; }       // 55
  virtual CActDataBase* GetCounterPartner(bool) { return nullptr; }  // 56
  virtual void UpdateAffinity(int32_t) {}                      // 57
  virtual int32_t GetAffinityType() { return -1; }             // 58
  // The weapon switch of a node entry that swaps the motion set: called
  // before the action changes its first node table. Kinds without a
  // second weapon ignore them (the new form flag: 0).
  virtual int32_t SwitchWeapon() { return 0; }                 // 59
  virtual void ApplyWeaponCharaType() {}                       // 60
  virtual void SetDualWeapon(bool) {}                          // 63: the weapon selection
  virtual bool IsDualWeapon() { return false; }                // 64
  virtual bool IsFirstWeaponForm() { return false; }           // 65
  virtual bool IsAwake() { return false; }                     // 69
  virtual int32_t GetAwakeCount() { return 0; }                // 74
  virtual bool IsAwakeCountOver() { return false; }            // 75
  virtual void UseRanbuStock() {}                              // 76
  // Whether the gauge took the amount (kinds without one: never).
  virtual bool AddRanbuGauge(float) { return false; }          // 77
  virtual void DrainRanbuGauge(float, bool) {}                 // 78
  virtual bool CheckRanbuStock() { return false; }             // 81
  virtual bool IsRanbuGaugeEmpty() { return false; }           // 82
  // Adds to the stratagem gauge (the player sync's fill); whether it took
  // effect (kinds without the gauge: never).
  virtual bool AddStratagemGauge(float) { return false; }      // 83
  virtual bool IsHitTargetSet() { return false; }              // 89: an actor to face
  virtual CActDataBase* GetHitTarget() { return nullptr; }     // 90
  virtual void SetTargetPoint(const hxgl::S_VECTOR4*) {}       // 91
  virtual bool UsesAffinity() { return false; }                // 102
  // Whether a node entry that asks for it may switch the weapon and so
  // swap the motion set.
  virtual bool CanSwitchWeapon() { return false; }             // 103
  // The action hands over its per-frame answers here: busy (a hit
  // reaction or a held state), free to act, the node allows a hold, the
  // node is no guard; a unit reads them as which of its targets to keep
  // checking.
  virtual void PruneTargets(bool, bool, bool, bool) {}         // 111
  virtual int32_t GetCharaId() { return -1; }                  // 112
  virtual int32_t GetSide() { return -1; }                     // 113
  virtual float GetLife() { return 0.0f; }                     // 115
  // The life the previous frame ended with; kinds that keep none answer
  // the current life (no change).
  virtual float GetStoredLife() { return GetLife(); }          // 116
  virtual float GetMaxLife() { return 0.0f; }                  // 117
  // Before the final position: a unit keeps its life for the next frame.
  virtual void StoreLife() {}                                  // 118
  virtual bool Heal(float) { return false; }                   // 119
  virtual bool Damage(float, bool) { return false; }           // 120
  virtual bool IsHoldTimeAOver() { return false; }             // 122
  virtual void SetRateA(float) {}                              // 125: attack
  virtual void SetRateB(float) {}                              // 126: defence
  virtual void SetRateC(float) {}                              // 127: speed
  virtual void SetRateD(float) {}                              // 128: the fourth rate
  // What the speed value is scaled by (a unit's speed rate, the third of
  // the rates above).
  virtual float GetRateC() { return 1.0f; }                    // 131
  virtual float GetMoveSpeed() { return 0.0f; }                // 132
  // The run speed (a unit's character speed B).
  virtual float GetSpeedB() { return 0.0f; }                   // 133
  // Where the frame left the actor: a unit reads the grid cell under it.
  virtual void UpdateGridValue(const hxgl::S_VECTOR4*) {}      // 135
  // Called once the action has handed over its per-frame answers.
  virtual void RefreshBattleFlags() {}                         // 137
  // The value a value effect scales (a share of it is added through
  // AddStoredValue); kinds without one answer 0 and take nothing.
  virtual float GetStoredValue() { return 0.0f; }
  virtual void AddStoredValue(float) {}
  // A hit between a player's actor and this one (either way round); kinds
  // that keep no contact ignore it.
  virtual void OnPlayerContact(CActDataBase*) {}
  // Whether the actor is in its special state (a clash and a guard read
  // it). Kinds without one answer no; the unit statuses' own answer waits
  // for their special-state rule.
  virtual bool IsInSpecialState() { return false; }
  // Whether the actor cannot guard at all, and whether it may guard by
  // itself (the auto-guard rolls of the guard result). Kinds without a
  // guard rule answer no to both.
  virtual bool CannotGuard() { return false; }
  virtual bool AllowsAutoGuard() { return false; }
  // The rider link: the actor riding this one (a mount's rider, the arms'
  // operator), recorded by the ride pair while it lasts. Kinds nobody rides
  // answer none; an answer is never an actor that has left play.
  virtual CActDataBase* GetRider() const { return nullptr; }
  // What the node data's transition conditions read of the copies and the
  // summoned: a clone's phase word (kinds 67..86), a summoned soldier's
  // formation word and the partner it is linked to (kinds 87..89). Kinds
  // that keep none, and the clone and summon statuses until they keep
  // theirs, answer -1 and none.
  virtual int32_t GetPhaseWord() { return -1; }
  virtual int32_t GetFormationWord() { return -1; }
  virtual CActDataBase* GetPartner() const { return nullptr; }
  // The route node the actor stands on (the unit modules' grid value);
  // -1 for kinds that keep none.
  virtual int32_t GetGridValue() { return -1; }
  // A weapon's slot among its holder's weapons (0..7, the weapon status's
  // model variant); kinds that are no weapon answer -1.
  virtual int32_t GetWeaponSlot() { return -1; }
  // Whether the actor carries heavy objects (its placed objects weigh 3, a
  // player's 4 with the matching equipment); false here.
  virtual bool CanCarryHeavy() { return false; }
  // The motion-node action's hand-over at the end of its frame: the frame
  // step, whether the node is of class 3, whether it is an airborne node,
  // a guarding node, and a side-bonus node while the side bonus holds.
  // Kinds that keep no frame time ignore it.
  virtual void TakeFrameTime(float, bool, bool, bool, bool) {}

  // The flag words.
  uint32_t FirstFlags() const { return static_cast<uint32_t>(flags.load(std::memory_order_relaxed)); }
  uint32_t SecondFlags() const { return static_cast<uint32_t>(flags.load(std::memory_order_relaxed) >> 32); }
  // The player slot of a player-controlled actor by the first flag word:
  // 0 for 0x1, 1 for 0x2; -1 for the computer's.
  int32_t PlayerSlotFromFlags() const {
    const uint32_t first = FirstFlags();
    return (first & 0x1u) != 0 ? 0 : (first & 0x2u) != 0 ? 1 : -1;
  }
  void SetFlags(uint32_t first, uint32_t second) {
    flags.fetch_or(uint64_t{first} | (uint64_t{second} << 32), std::memory_order_relaxed);
  }
  void ClearFlags(uint32_t first, uint32_t second) {
    flags.fetch_and(~(uint64_t{first} | (uint64_t{second} << 32)), std::memory_order_relaxed);
  }

  int32_t kind = -1;
  CActDataBase* owner = nullptr;
  int32_t index = -1;
  std::atomic<uint64_t> flags{0};
  int32_t category = -1;  // the update group 0..3
  int32_t passLane = 0;   // PassLane, the worker index: job bucket 0..4 of the current parallel pass
  int32_t editSlot = -1;  // the spawn parameter: edit soldier record number
  // Objects (kinds 43, 44): the flag byte (bit 0x1: the state word is in
  // use) and the state word.
  uint8_t objectFlags = 0;
  int32_t objectState = 0;
  uint32_t hitWord = 0;                // the hits of the current node; zeroed at node entry
  // The hit category code of the last hit taken (-1 none); the actor's
  // dirt step consumes codes 0..838.
  int32_t lastHitCode = -1;
  // The actor link of the object kinds 94..119: the actor whose status
  // answers their side and event tests. A mount's rider and an operated
  // machine's operator are the rider link (GetRider), not this.
  CActDataBase* heldLink = nullptr;
  // The character object of the kinds that carry one (null for others):
  // the model reads its tints and published values through it.
  CharacterObject* characterObject = nullptr;
  // How an owner reacts to its shots' hits (0x1, 0x2, 0x4, 0x8 pick the
  // reaction codes by a roll; 0x10000 favours code 5). Nothing writes them
  // yet: the owner's rule that sets them waits with the unit statuses. The
  // pause between reactions without flags is the unit status's cooldown.
  uint32_t reactionFlags = 0;
};

// True when any of `first` is set in the first flag word or any of
// `second` in the second; one read of the whole set.
inline bool TestStatusFlags(const CActModuleStatusBase* status, uint32_t first, uint32_t second) {
  return (status->flags.load(std::memory_order_relaxed) & (uint64_t{first} | (uint64_t{second} << 32))) != 0;
}
