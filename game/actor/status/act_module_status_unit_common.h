/*
 * Gives callers one interface to a unit's status, so they can ask about life, gauges, targets or
 * capabilities without knowing which abilities the unit was built with. The character's type,
 * costume, size and pending voice are stored here, while the pure operations take their state from
 * the derived class. Two kinds of call therefore meet in one object: Damage or StepTimers run code
 * of this class, whereas AddSpirit or SetRushTarget go on to an ability. A Uses... question tells
 * a caller whether the unit has the ability at all.
 */
#pragma once
// CActModuleStatusUnitCommon: the status module of every character-like
// actor (officers, soldiers, players, animals, vehicles, siege arms,
// clones, event actors). It adds the character's size, costume and type
// and a pending voice to the status record, and the 147 operations
// through which the damage, action, behaviour, input and battle code ask
// for life, gauges, weapons and targets.
//
// What is the same for every unit lives here: set-up from the game tables,
// reset, battle-state refresh, the timer step, life through the battle
// data. The ability operations are pure: CActModuleStatusUnitTmpl forwards
// them to its fourteen function objects.
//
// Ids: the actor index (the unit record's number for 0..149), the
// character id (GetCharaId, 0..2359 or -1; 2308 and 2309 are the player
// characters, player slots 0 and 1).

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/actor/core/act_module_status_base.h"

class CActDataBase;

// Exclusive bound: 27 is the last usable id, and a check for voiceId >= 0 && voiceId <
// kUnitVoiceCount also rejects the -1 that means no request.
inline constexpr int32_t kUnitVoiceCount = 28;          // voice ids 0..27
// Ten hours are 36000 seconds, so a tick here is a sixtieth of a second. A float near 2160000
// still resolves steps of 0.25, so adding one tick at a time is not lost to rounding before the
// limit is reached.
inline constexpr float kHoldTimeLimit = 2160000.0f;     // ten hours of ticks
// A hundred times the single-precision epsilon, as an absolute difference. It has an effect on
// small values: from 128 upwards neighbouring floats are already about 0.000015 apart, so there it
// amounts to an exact comparison.
inline constexpr float kLifeTolerance = 1.1920929e-05f;

// Abstract by intent of the pure operations. An override marked = 0 withdraws whatever the status
// base offers, so an operation forgotten in a derived class stops that class from being
// instantiated instead of silently falling back to a default.
class CActModuleStatusUnitCommon : public CActModuleStatusBase {
 public:
  CActModuleStatusUnitCommon() = default;
  ~CActModuleStatusUnitCommon() override = default;

  // Slots in table order; those the status base declares are overrides.
  void Setup() override;                                            // 1
  int32_t Reset() override;                                         // 2
  int32_t GetModelId() override = 0;                                // 3
  int32_t GetModelPartId(int32_t part) override = 0;                // 4
  void RefreshModelParts() override;                                // 5
  int32_t GetModelPartVariant(int32_t part) override = 0;           // 9
  int32_t GetCostumeId() override;                                  // 12
  // Returns the stored field with no lookup or correction, so the answer is -1 until a costume has
  // been set.
  int32_t GetCostumeIdRaw() override { return costumeId; }          // 13
  int32_t GetCharaTypeId() override { return charaTypeId; }         // 14
  int32_t GetWeaponTypeId() override = 0;                           // 15
  int32_t GetBodyClass() override { return 3; }                     // 17
  float GetBodyHeight() override;                                   // 18
  float GetBodyRadius() override;                                   // 19
  float GetBodySubRadius() override { return 0.0f; }                // 20
  int32_t GetSizePercent() override { return sizePercent; }         // 30
  float GetSizeRate() override;                                     // 31
  void StepPendingVoice(float ticks) override;                      // 33
  virtual float GetParamA() = 0;                                    // 34
  virtual float GetParamB() = 0;                                    // 35
  bool HasParamKind(int32_t kind) override = 0;                      // 36
  virtual int32_t GetParamCode() = 0;                               // 37
  void StartRushTimer(float t) override = 0;                         // 38
  virtual bool StepRushTimer(float dt) = 0;                         // 39
  bool IsRushTimerActive() override = 0;                             // 40
  virtual void SetRushTarget(CActDataBase* actor) = 0;              // 41
  // False and a null GetRushTarget mean the same thing: the template derives both answers from one
  // pointer.
  bool HasRushTarget() override = 0;                                 // 42
  CActDataBase* GetRushTarget() override = 0;                        // 43
  virtual void StartSpiritTimer(float t) = 0;                       // 44
  virtual bool StepSpiritTimer(float dt) = 0;                       // 45
  virtual bool IsSpiritTimerActive() = 0;                           // 46
  virtual void AddSpirit(float amount, bool keepOne) = 0;           // 47
  virtual void FillSpirit() = 0;                                    // 48
  virtual int32_t GetSpiritMaxLevel() = 0;                          // 49
  int32_t GetSpiritLevel() override = 0;                            // 50
  void GetSpiritLevelTo(int32_t* out) override = 0;                 // 51
  void SetSpiritLevel(int32_t n) override = 0;                      // 52
  bool IsSpiritEmpty() override = 0;                                // 53
  // The flag picks one of two independent partner slots: false is partner A and true is partner B,
  // as PruneTargets uses them. The same value has to be passed to HasCounterPartner and
  // GetCounterPartner to reach the actor stored here.
  void SetCounterPartner(CActDataBase* actor, bool which) override = 0;  // 54
  bool HasCounterPartner(bool which) override = 0;                  // 55
  CActDataBase* GetCounterPartner(bool which) override = 0;         // 56
  void UpdateAffinity(int32_t playerSlot) override = 0;             // 57
  int32_t GetAffinityType() override = 0;                           // 58
  int32_t SwitchWeapon() override = 0;                              // 59
  // Needed after SwitchWeapon if the character type is to follow the new form: the template's
  // SwitchWeapon leaves charaTypeId alone, and this call rewrites it.
  void ApplyWeaponCharaType() override = 0;                         // 60
  virtual int32_t GetWeaponId() = 0;                                // 61
  virtual float GetWeaponPowerRate() = 0;                           // 62
  void SetDualWeapon(bool on) override = 0;                         // 63
  bool IsDualWeapon() override = 0;                                  // 64
  bool IsFirstWeaponForm() override = 0;                            // 65
  // Has a second effect in the template: a unit with the awakening ability also gets its ranbu
  // gauge filled.
  virtual void StartAwake() = 0;                                    // 66
  virtual bool AddAwakeGauge(float x) = 0;                          // 67
  virtual bool StepAwake(bool keep) = 0;                            // 68
  bool IsAwake() override = 0;                                       // 69
  virtual bool IsAwakeGaugeEmpty() = 0;                             // 70
  virtual bool IsAwakeGaugeFull() = 0;                              // 71
  virtual void ClearAwakeCount() = 0;                               // 72
  virtual void AddAwakeCount(int32_t n) = 0;                        // 73
  int32_t GetAwakeCount() override = 0;                             // 74
  bool IsAwakeCountOver() override = 0;                              // 75
  // Also forgets the hit target in the template, so a caller that still needs that actor has to
  // read GetHitTarget first.
  void UseRanbuStock() override = 0;                                 // 76
  bool AddRanbuGauge(float x) override = 0;                         // 77
  void DrainRanbuGauge(float x, bool keepMin) override = 0;         // 78
  virtual void ClearRanbuGauge() = 0;                               // 79
  virtual bool StepRanbu() = 0;                                     // 80
  bool CheckRanbuStock() override = 0;                              // 81
  bool IsRanbuGaugeEmpty() override = 0;                             // 82
  bool AddStratagemGauge(float x) override = 0;                     // 83
  virtual void AddComboHit() = 0;                                   // 84
  virtual bool IsComboReached(int32_t n, bool own) = 0;             // 85
  virtual bool IsComboZero() = 0;                                   // 86
  virtual void StepCombo(float dt) = 0;                             // 87
  virtual void SetHitTarget(CActDataBase* actor) = 0;               // 88
  bool IsHitTargetSet() override = 0;                               // 89
  CActDataBase* GetHitTarget() override = 0;                        // 90
  void SetTargetPoint(const hxgl::S_VECTOR4* point) override = 0;   // 91
  virtual const hxgl::S_VECTOR4* GetTargetPoint() = 0;              // 92
  virtual bool HasTargetPoint() = 0;                                // 93
  virtual void MarkFirstFight() = 0;                                // 94
  virtual int32_t GetTalkState() = 0;                               // 95
  virtual int32_t GetTalkCode() = 0;                                // 96
  virtual float GetTalkTurnRange() = 0;                             // 97
  virtual int32_t GetTalkParam() = 0;                               // 98
  // The Uses... answers separate a missing ability from an empty one. A neutral ability object
  // ignores requests, so a gauge that stays empty after an Add call does not show by itself that
  // the unit lacks the gauge.
  virtual bool UsesSpirit() = 0;                                    // 99
  virtual bool UsesRush() = 0;                                      // 100
  virtual bool UsesCounter() = 0;                                   // 101
  // Depends on the unit's current side, unlike the other Uses... questions, so an answer kept from
  // before a change of side can be stale.
  bool UsesAffinity() override = 0;                                 // 102
  // Depends on the character id, so the answer belongs to the current character and not to the
  // module type alone.
  bool CanSwitchWeapon() override = 0;                              // 103
  virtual bool UsesWeapon() = 0;                                    // 104
  virtual bool UsesAwake() = 0;                                     // 105
  virtual bool UsesRanbu() = 0;                                     // 106
  virtual bool UsesRanbuGauge() = 0;                                // 107
  virtual bool UsesStratagem() = 0;                                 // 108
  virtual bool UsesCombo() = 0;                                     // 109
  virtual bool UsesHitTarget() = 0;                                 // 110
  // Partner B comes before partner A in this list, the reverse of the slot values false and true.
  // A clear flag does not mean "keep": with all four false, the hit target, the rush target and
  // partner A are still dropped if their actors are gone.
  void PruneTargets(bool clearHit, bool clearRush, bool clearCounterB, bool clearCounterA) override = 0;  // 111
  int32_t GetCharaId() override;                                    // 112
  int32_t GetSide() override;                                       // 113
  virtual int32_t GetSideCode();                                    // 114
  float GetLife() override;                                         // 115
  // The life at the last StoreLife, not the present life. After storing 80 and falling to 50, this
  // still returns 80 until StoreLife is called again.
  float GetStoredLife() override = 0;                               // 116
  float GetMaxLife() override;                                      // 117
  void StoreLife() override = 0;                                    // 118
  bool Heal(float x) override;                                      // 119
  bool Damage(float x, bool keepAlive) override;                    // 120
  virtual void ResetHoldTimeA() = 0;                                // 121
  bool IsHoldTimeAOver() override = 0;                              // 122
  virtual void ResetHoldTimeB() = 0;                                // 123
  virtual bool IsHoldTimeBAtLeast(float t) = 0;                     // 124
  // The template stores rates A, B and C as given, with no clamping, and the getters return them
  // unchanged, so the caller is responsible for the range.
  void SetRateA(float x) override = 0;                               // 125
  void SetRateB(float x) override = 0;                               // 126
  void SetRateC(float x) override = 0;                               // 127
  void SetRateD(float x) override = 0;                               // 128: does nothing for a unit
  virtual float GetRateA() = 0;                                     // 129
  virtual float GetRateB() = 0;                                     // 130
  float GetRateC() override = 0;                                    // 131
  float GetMoveSpeed() override;                                    // 132
  float GetSpeedB() override;                                       // 133
  virtual float GetSpeedC();                                        // 134
  // Refreshes what GetGridValue returns. If the unit moves and this is not called again, the
  // getter keeps answering for the old position.
  void UpdateGridValue(const hxgl::S_VECTOR4* position) override = 0;  // 135
  int32_t GetGridValue() override = 0;                              // 136
  void RefreshBattleFlags() override;                               // 137
  // The four neighbouring bools have the same type, so the compiler accepts them in any order; a
  // swapped pair at a call site compiles without complaint.
  virtual void StepTimers(float dt, bool holdA, bool holdB, bool keepAwake, bool noDrain);  // 138
  virtual int32_t GetArmyCostumeId();                               // 139
  virtual void SetModelPartId(int32_t part, int32_t id) = 0;        // 140
  virtual void SetModelId(int32_t id) = 0;                          // 141
  // Covers the ability objects. The life snapshot, hold times, rates and grid value are plain
  // fields that the template's version leaves as they are, so a full reset has to deal with them
  // separately.
  virtual void ResetFunctions() = 0;                                // 142
  virtual void AddHoldTimeA(float dt) = 0;                          // 143
  virtual void AddHoldTimeB(float dt) = 0;                          // 144
  virtual void UpdateSizePercent();                                 // 145
  virtual void UpdateCostumeId();                                   // 146

  // Drops the pending voice and its cooldown.
  void ClearPendingVoice();

  // The pending voice, filled by the requesting subsystem; this module
  // only plays and clears it.
  float voiceDelay = 0.0f;      // ticks; 0: play at the next step
  float voiceRemaining = 0.0f;
  int32_t cooldown = 0;         // steps; the hit-effect choice restarts it
  // This id, not the delay, tells whether a voice is pending, because a voiceDelay of 0 is a valid
  // request for the next step.
  int32_t voiceId = -1;         // 0..27; other values: no request
  int32_t voiceParameter = -1;
  // Can change while the unit lives: ApplyWeaponCharaType passes in the present value and stores
  // the result, so a cached copy can fall behind the weapon form.
  int32_t charaTypeId = -1;     // the character's type id, below 255
  int32_t costumeId = -1;
  // A whole percentage with 100 as normal size, so 150 is one and a half times normal. The field
  // is public and does not enforce its range.
  int32_t sizePercent = 100;    // 60..150
  int32_t actionIds[2] = {-1, -1};  // read by the action code
  int32_t actionWord = 0;

 protected:
  // Unit 0..149 has a unit record: the index is a unit's.
  bool HasUnitIndex() const { return index >= 0 && index < 150; }

 private:
  // These four helpers are private and not virtual, so a derived module can neither call nor
  // replace them; it changes set-up or reset by overriding Setup or Reset.
  void ResetUnitFields();
  void SetupModel(int32_t chara);
  void SetPlayerFlag(int32_t chara);
  void SetPartsFromCharaResources(int32_t chara, int32_t mode);
};
