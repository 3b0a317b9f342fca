#pragma once
// CActPairBase: two actors bound for a while (rider and mount, holder and
// weapon, summoner and summoned). Pairs live in the pair registry's pool
// and are destroyed in place; the registry steps them between the actors'
// own steps.

#include <cstdint>

#include "game/actor/core/act_data.h"

inline constexpr int32_t kPairKindCount = 18;

class CActPairBase {
 public:
  CActPairBase() = default;
  CActPairBase(const CActPairBase&) = delete;
  CActPairBase& operator=(const CActPairBase&) = delete;

  // Slots in table order; slot 0 is the destructor.
  virtual ~CActPairBase() = default;
  virtual void Setup() = 0;                                          // 1
  virtual void Release() = 0;                                        // 2
  virtual void SetDefinition(const void*, uint16_t) {}               // 3
  virtual void SetSubDefinition(uint16_t) {}                         // 4
  virtual void SetAttachData(const void*, int8_t) {}                 // 5
  virtual void SetSourceData(uintptr_t) {}                           // 6
  virtual void SetLinkValue(int16_t) {}                              // 7
  virtual void SetAttachSlot(int32_t) {}                             // 8
  virtual void SetDistance(float) {}                                 // 9
  virtual bool MatchesDefinitionGroup(int32_t) { return false; }     // 10
  virtual bool MatchesDefinitionId(int32_t) { return false; }        // 11
  virtual bool IsPartner(CActDataBase* actor) {                      // 12
    return owner != nullptr && actor != nullptr &&
           owner->GetStatus()->index == actor->GetStatus()->index;
  }
  virtual bool IsHeldBy(CActDataBase*) { return false; }             // 13
  virtual void StepPreAction() = 0;                                  // 14
  virtual void StepAction() = 0;                                     // 15
  virtual void StepLateModel() = 0;                                  // 16
  virtual void StepPrePhysics() = 0;                                 // 17
  virtual void StepPostCollision() = 0;                              // 18
  virtual void StepFinish() = 0;                                     // 19
  virtual void StepModel() = 0;                                      // 20
  virtual void StepLateFinish() = 0;                                 // 21
  virtual bool PostUpdate() = 0;                                     // 22: true = ended
  virtual void AdvanceTimer() {}                                     // 23

  // The actors' indices; -1 without the actor.
  int32_t OwnerIndex() const { return owner != nullptr ? owner->GetStatus()->index : -1; }
  int32_t PartnerIndex() const { return partner != nullptr ? partner->GetStatus()->index : -1; }
  // The free form the pool keeps: no actors, kind and group -1, flags 0.
  void ResetToFree() {
    owner = nullptr;
    partner = nullptr;
    kind = -1;
    group = -1;
    flags = 0;
  }

  // Also called first, second, level and state.
  CActDataBase* owner = nullptr;
  CActDataBase* partner = nullptr;
  int32_t kind = -1;
  int32_t group = -1;  // the level list 0..3 the pair is stepped in
  uint32_t flags = 0;  // bit 0: stepped once
};
