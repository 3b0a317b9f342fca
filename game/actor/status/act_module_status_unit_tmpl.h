/*
 * Builds one status module at compile time out of interchangeable ability types. A call arrives
 * through the virtual interface of the common class, picks up the actor index and a freshly read
 * character id where needed, and ends in a call on the matching member object. Where one ability
 * depends on another, as ranbu and combo depend on awakening, this class reads the state of the
 * first and hands it to the second. It also keeps a life snapshot, two hold times, three rates and
 * a grid value of its own.
 */
#pragma once
// CActModuleStatusUnitTmpl: a concrete unit status module, made of
// CActModuleStatusUnitCommon and fourteen status function objects, one per
// ability, held as members in position order: parameters, model, spirit,
// rush, counter, affinity, weapon, awakening, ranbu, stratagem, combo,
// target, fight, talk. A position takes the family's neutral ...Base class
// (every answer neutral, every request ignored) or the class that carries
// the ability; the 147 operations stay the same for every unit.
//
// The ability operations forward to the object of their position, with the
// actor index and the character id where the function needs them. The
// capability answers (UsesSpirit ... UsesHitTarget) are the objects'
// IsEnabled answers.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/status/act_module_status_unit_common.h"

// The type arguments need no common base class: each must be default-constructible and offer the
// methods called on its member below. A new ability class therefore has to match the neutral class
// of its family in names and arguments, or the instantiation fails to compile.
template <typename Param, typename Model, typename Spirit, typename Rush, typename Counter, typename Sukumi,
          typename Weapon, typename Awake, typename Ranbu, typename Stratagem, typename Combo, typename Target,
          typename Fight, typename Talk>
class CActModuleStatusUnitTmpl : public CActModuleStatusUnitCommon {
 public:
  CActModuleStatusUnitTmpl() = default;
  ~CActModuleStatusUnitTmpl() override = default;

  // ---- model
  int32_t GetModelId() override { return model.GetId(); }
  int32_t GetModelPartId(int32_t part) override { return model.GetPartId(part); }
  int32_t GetModelPartVariant(int32_t part) override { return model.GetPartVariant(part); }
  void SetModelPartId(int32_t part, int32_t id) override { model.SetPartId(part, id); }
  void SetModelId(int32_t id) override { model.SetId(id); }

  // ---- parameters
  float GetParamA() override { return param.GetParamA(index, GetCharaId()); }
  float GetParamB() override { return param.GetParamB(index, GetCharaId()); }
  // The id is fetched at the time of the call and not kept, so a change of character shows in the
  // next answer.
  bool HasParamKind(int32_t paramKind) override { return param.HasParamKind(paramKind, index, GetCharaId()); }
  int32_t GetParamCode() override { return param.GetParamCode(index, GetCharaId()); }

  // ---- rush
  void StartRushTimer(float t) override { rush.StartTimer(t); }
  bool StepRushTimer(float dt) override { return rush.StepTimer(dt); }
  bool IsRushTimerActive() override { return rush.IsTimerActive(); }
  void SetRushTarget(CActDataBase* actor) override { rush.SetTarget(actor); }
  // Can be false while the object still remembers an actor that is gone, which is why PruneTargets
  // clears the target on a false answer.
  bool HasRushTarget() override { return rush.GetTarget() != nullptr; }
  CActDataBase* GetRushTarget() override { return rush.GetTarget(); }

  // ---- spirit
  void StartSpiritTimer(float t) override { spirit.StartTimer(t); }
  bool StepSpiritTimer(float dt) override { return spirit.StepTimer(dt); }
  bool IsSpiritTimerActive() override { return spirit.IsTimerActive(); }
  void AddSpirit(float amount, bool keepOne) override { spirit.Add(amount, keepOne); }
  void FillSpirit() override { spirit.Fill(); }
  int32_t GetSpiritMaxLevel() override { return spirit.GetMaxLevel(); }
  int32_t GetSpiritLevel() override { return spirit.GetLevel(); }
  void GetSpiritLevelTo(int32_t* out) override { spirit.GetLevelTo(out); }
  void SetSpiritLevel(int32_t n) override { spirit.SetLevel(n); }
  bool IsSpiritEmpty() override { return spirit.IsEmpty(); }

  // ---- counter
  void SetCounterPartner(CActDataBase* actor, bool which) override { counter.SetPartner(actor, which); }
  bool HasCounterPartner(bool which) override { return counter.HasPartner(which); }
  CActDataBase* GetCounterPartner(bool which) override { return counter.GetPartner(which); }

  // ---- affinity
  void UpdateAffinity(int32_t playerSlot) override { sukumi.UpdateAffinity(playerSlot, index); }
  int32_t GetAffinityType() override { return sukumi.GetAffinityType(index, GetCharaId()); }

  // ---- weapon
  int32_t GetWeaponTypeId() override { return weapon.GetWeaponTypeId(index, GetCharaId()); }
  int32_t SwitchWeapon() override { return weapon.Switch(index, GetCharaId()); }
  // The motions follow the weapon form through the stored type.
  void ApplyWeaponCharaType() override { charaTypeId = weapon.ApplyCharaType(GetCharaId(), charaTypeId); }
  int32_t GetWeaponId() override { return weapon.GetWeaponId(index, GetCharaId()); }
  float GetWeaponPowerRate() override { return weapon.GetPowerRate(index, GetCharaId()); }
  void SetDualWeapon(bool on) override { weapon.SetDual(on); }
  bool IsDualWeapon() override { return weapon.IsDual(); }
  bool IsFirstWeaponForm() override { return weapon.IsFirstForm(); }

  // ---- awakening
  void StartAwake() override {
    // Runs for a neutral awakening too, where it has no effect. The check below is what keeps a
    // unit without awakening from getting a free ranbu gauge.
    awake.Start(index, GetCharaId());
    // An awakening player starts with a full ranbu gauge.
    if (awake.IsEnabled()) ranbu.Fill(index, GetCharaId());
  }
  bool AddAwakeGauge(float x) override { return awake.AddGauge(x, index, GetCharaId()); }
  bool StepAwake(bool keep) override { return awake.Step(keep, index, GetCharaId()); }
  bool IsAwake() override { return awake.IsAwake(index, GetCharaId()); }
  bool IsAwakeGaugeEmpty() override { return awake.IsGaugeEmpty(index, GetCharaId()); }
  bool IsAwakeGaugeFull() override { return awake.IsGaugeFull(index, GetCharaId()); }
  void ClearAwakeCount() override { awake.ClearCount(); }
  void AddAwakeCount(int32_t n) override { awake.AddCount(n); }
  int32_t GetAwakeCount() override { return awake.GetCount(); }
  // The bound is exclusive: a count of 1500 is not over, 1501 is.
  bool IsAwakeCountOver() override { return GetAwakeCount() > 1500; }

  // ---- ranbu and stratagem
  void UseRanbuStock() override {
    // The awake state is passed in because the ranbu object has no access to the awakening object.
    // UseStock reports nothing back, so the target is cleared whatever it did with the stock.
    ranbu.UseStock(IsAwake(), index, GetCharaId());
    target.ClearTarget();
  }
  bool AddRanbuGauge(float x) override { return ranbu.Add(x, index, GetCharaId()); }
  void DrainRanbuGauge(float x, bool keepMin) override { ranbu.Drain(x, keepMin, index, GetCharaId()); }
  void ClearRanbuGauge() override { ranbu.Clear(index, GetCharaId()); }
  bool StepRanbu() override { return ranbu.Step(IsAwake(), index, GetCharaId()); }
  bool CheckRanbuStock() override { return ranbu.CheckStock(IsAwake(), index, GetCharaId()); }
  bool IsRanbuGaugeEmpty() override { return ranbu.IsEmpty(index, GetCharaId()); }
  bool AddStratagemGauge(float x) override { return stratagem.Add(x, index, GetCharaId()); }

  // ---- combo
  void AddComboHit() override { combo.AddHit(IsAwake(), index, GetCharaId()); }
  bool IsComboReached(int32_t n, bool own) override { return combo.IsReached(n, own, index, GetCharaId()); }
  bool IsComboZero() override { return combo.IsZero(index, GetCharaId()); }
  void StepCombo(float dt) override { combo.Step(dt, index, GetCharaId()); }

  // ---- target, fight, talk
  void SetHitTarget(CActDataBase* actor) override { target.SetTarget(actor); }
  bool IsHitTargetSet() override { return target.GetTarget() != nullptr; }
  CActDataBase* GetHitTarget() override { return target.GetTarget(); }
  void SetTargetPoint(const hxgl::S_VECTOR4* point) override { target.SetPoint(point); }
  const hxgl::S_VECTOR4* GetTargetPoint() override { return target.GetPoint(); }
  // Asks the object itself and does not test the pointer from GetPoint, so callers should use this
  // answer to decide whether the point counts.
  bool HasTargetPoint() override { return target.HasPoint(); }
  void MarkFirstFight() override { fight.Mark(index, GetCharaId()); }
  int32_t GetTalkState() override { return talk.GetTalkState(index, GetCharaId()); }
  int32_t GetTalkCode() override { return talk.GetTalkCode(index, GetCharaId()); }
  float GetTalkTurnRange() override { return talk.GetTalkTurnRange(index, GetCharaId()); }
  int32_t GetTalkParam() override { return talk.GetTalkParam(index, GetCharaId()); }

  // ---- capabilities
  bool UsesSpirit() override { return spirit.IsEnabled(); }
  bool UsesRush() override { return rush.IsEnabled(); }
  bool UsesCounter() override { return counter.IsEnabled(); }
  bool UsesAffinity() override { return sukumi.IsEnabled(GetSide()); }
  bool CanSwitchWeapon() override { return weapon.CanSwitch(GetCharaId()); }
  bool UsesWeapon() override { return weapon.IsEnabled(); }
  bool UsesAwake() override { return awake.IsEnabled(); }
  bool UsesRanbu() override { return ranbu.IsEnabled(); }
  // Separate from UsesRanbu because a unit can have ranbu without a gauge, as the officer modules
  // do; gauge code has to ask this one.
  bool UsesRanbuGauge() override { return ranbu.HasGauge(); }
  bool UsesStratagem() override { return stratagem.IsEnabled(); }
  bool UsesCombo() override { return combo.IsEnabled(); }
  bool UsesHitTarget() override { return target.IsEnabled(); }

  // Drops remembered actors: each one whose flag is set, and each whose
  // actor is gone; the liveness is asked only where the flag is clear.
  // Partner B goes only by its flag, alive or not.
  void PruneTargets(bool clearHit, bool clearRush, bool clearCounterB, bool clearCounterA) override {
    // The || stops at a set flag, so GetTarget is called just when the flag is clear. Clearing
    // after a null answer drops the stale reference to an actor that is gone.
    if (clearHit || !IsHitTargetSet()) target.ClearTarget();
    if (clearRush || !HasRushTarget()) rush.ClearTarget();
    // The argument true selects partner B. With the flag clear this slot is left untouched, so its
    // user has to check HasCounterPartner(true) itself.
    if (clearCounterB) counter.ClearPartner(true);
    if (clearCounterA || !HasCounterPartner(false)) counter.ClearPartner(false);
  }

  // ---- the template's own members
  float GetStoredLife() override { return storedLife; }
  // Reads through the virtual GetLife, so the snapshot holds what callers would have seen at this
  // moment.
  void StoreLife() override { storedLife = GetLife(); }
  void ResetHoldTimeA() override { holdTimeA = 0.0f; }
  // Inclusive, and equal to one second of ticks. After ResetHoldTimeA sixty steps of 1 reach it;
  // from the initial -1 it takes sixty-one.
  bool IsHoldTimeAOver() override { return holdTimeA >= 60.0f; }
  void ResetHoldTimeB() override { holdTimeB = 0.0f; }
  // Inclusive as well: a hold time of 30 satisfies t = 30. Before the first reset or step the time
  // is -1, so even t = 0 gives false.
  bool IsHoldTimeBAtLeast(float t) override { return t <= holdTimeB; }
  void SetRateA(float x) override { rateA = x; }
  void SetRateB(float x) override { rateB = x; }
  void SetRateC(float x) override { rateC = x; }
  // Discards the value; there is no rate D field and no getter for it.
  void SetRateD(float) override {}
  float GetRateA() override { return rateA; }
  float GetRateB() override { return rateB; }
  float GetRateC() override { return rateC; }
  void UpdateGridValue(const hxgl::S_VECTOR4* position) override {
    const ActorServices& services = GetActorServices();
    // In these stages the grid is not consulted and position is not read. The value becomes 0, not
    // the initial 128, so the two must not be taken for the same state.
    if (services.isCurStageId110To139()) {
      gridValue = 0;
      return;
    }
    // Copies x, y and z and sets w to 1, so whatever the caller left in w does not reach the
    // lookup. Position must not be null on this path.
    const hxgl::S_VECTOR4 point{position->x, position->y, position->z, 1.0f};
    gridValue = services.gridCellInfluence(&point);
  }
  // Returns the cached result without a new lookup, which makes it cheap to call often; it is 128
  // until the first update.
  int32_t GetGridValue() override { return gridValue; }
  void ResetFunctions() override {
    // Starts with the model because param has no Reset call here. An ability added to the template
    // needs its own line in this list, or its state survives a reset.
    model.Reset();
    spirit.Reset();
    rush.Reset();
    counter.Reset();
    sukumi.Reset();
    weapon.Reset();
    awake.Reset();
    ranbu.Reset();
    stratagem.Reset();
    combo.Reset();
    target.Reset();
    fight.Reset();
    talk.Reset();
  }
  // Both hold times share one capped addition but are stored apart, so resetting one leaves the
  // other running.
  void AddHoldTimeA(float dt) override { AddHoldTime(&holdTimeA, dt); }
  void AddHoldTimeB(float dt) override { AddHoldTime(&holdTimeB, dt); }

  // The function objects, in position order.
  Param param;
  // Held by value: the abilities live and die with the module, and two units do not share these
  // objects.
  Model model;
  Spirit spirit;
  Rush rush;
  Counter counter;
  Sukumi sukumi;
  Weapon weapon;
  Awake awake;
  Ranbu ranbu;
  Stratagem stratagem;
  Combo combo;
  Target target;
  Fight fight;
  Talk talk;

  float storedLife = 0.0f;
  float holdTimeA = -1.0f;  // not yet stepped: not over
  float holdTimeB = -1.0f;
  // Starts at 1, the neutral factor, so a unit whose rates were not set is not scaled.
  float rateA = 1.0f;
  float rateB = 1.0f;
  float rateC = 1.0f;
  int32_t gridValue = 128;

 private:
  // Capped at the limit, which is then reached exactly.
  static void AddHoldTime(float* hold, float dt) {
    // Compares before adding, so the stored time does not pass the limit. With dt = 1, a hold of
    // 2159999.5 is not below 2159999 and becomes 2160000, while a hold of 100 becomes 101. Once at
    // the limit, further positive steps leave it there.
    if (kHoldTimeLimit - dt <= *hold) {
      *hold = kHoldTimeLimit;
    } else {
      *hold += dt;
    }
  }
};
