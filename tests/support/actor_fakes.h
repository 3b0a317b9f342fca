#pragma once
// Actor fakes: modules that record their shutdown slots, construction and
// destruction in one log; a pair that records its release and destruction;
// a kind table that builds one fake actor class for every kind; and
// PlaceTestActor, which puts an actor into a set-up manager the way the
// spawn does (pool block, table entry, status fields, lists).

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "engine/core/fixed_block_pool.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_pair_base.h"
#include "game/actor/core/actor_services.h"

struct ActorManager;

// The shared log; tests clear it as they need.
std::vector<std::string>& ActorLog();

class FakeStatus : public CActModuleStatusBase {
 public:
  // The rider link a test sets in place of the ride pair's record.
  CActDataBase* GetRider() const override { return rider; }
  CActDataBase* rider = nullptr;
  // The character a test gives the actor (none by default).
  int32_t GetCharaId() override { return charaId; }
  int32_t charaId = -1;
  FakeStatus() { ActorLog().push_back("+Status"); }
  ~FakeStatus() override { ActorLog().push_back("~Status"); }
  void Setup() override { ActorLog().push_back("Status.Setup"); }
  int32_t Reset() override {
    ActorLog().push_back("Status.Reset");
    return CActModuleStatusBase::Reset();
  }
};

// Records construction, destruction and slots 1 (set-up) and 2 (shutdown).
#define ACTOR_FAKE_MODULE(Name, Base, Slot1, Slot2)                   \
  class Fake##Name : public Base {                                    \
   public:                                                            \
    Fake##Name() { ActorLog().push_back("+" #Name); }                 \
    ~Fake##Name() override { ActorLog().push_back("~" #Name); }       \
    void Slot1() override { ActorLog().push_back(#Name "." #Slot1); } \
    void Slot2() override { ActorLog().push_back(#Name "." #Slot2); } \
  };
ACTOR_FAKE_MODULE(Collision, CActModuleCollisionBase, Setup, Reset)
ACTOR_FAKE_MODULE(Input, CActModuleInputBase, Start, Reset)
ACTOR_FAKE_MODULE(Model, CActModuleModelBase, Setup, Shutdown)
ACTOR_FAKE_MODULE(Motion, CActModuleMotionBase, Setup, Reset)
ACTOR_FAKE_MODULE(Position, CActModulePositionBase, BeginStep, Reset)
ACTOR_FAKE_MODULE(Effect, CActModuleEffectBase, Start, Stop)
#undef ACTOR_FAKE_MODULE

class FakeBehavior : public CActModuleBehaviorBase {
 public:
  FakeBehavior() { ActorLog().push_back("+Behavior"); }
  ~FakeBehavior() override { ActorLog().push_back("~Behavior"); }
  void Start() override { ActorLog().push_back("Behavior.Start"); }
  void Reset() override { ActorLog().push_back("Behavior.Reset"); }
  void SetMountTarget(int32_t mount) override { ActorLog().push_back("Behavior.Mount " + std::to_string(mount)); }
};

class FakeAction : public CActModuleActionBase {
 public:
  FakeAction() { ActorLog().push_back("+Action"); }
  ~FakeAction() override { ActorLog().push_back("~Action"); }
  void Setup() override { ActorLog().push_back("Action.Setup"); }
  void Reset() override { ActorLog().push_back("Action.Reset"); }
  // The weapon slot a test puts in the action's hand.
  int32_t GetWeaponSlot() override { return weaponSlot; }
  int32_t weaponSlot = 0;
  // Logs whether it was given the Position module the spawn wired to it.
  void PlaceAfterSetup(CActModulePositionBase* placed) override {
    ActorLog().push_back(placed != nullptr && placed == position ? "Action.PlaceAfterSetup(wired)"
                                                                 : "Action.PlaceAfterSetup");
  }
};

using FakeActor = CActDataTmpl<FakeAction, FakeCollision, FakeInput, FakeModel, FakeMotion, FakePosition,
                               FakeEffect, FakeBehavior, FakeStatus>;

class FakePair : public CActPairBase {
 public:
  ~FakePair() override { ActorLog().push_back("~Pair"); }
  void Setup() override {}
  void Release() override { ActorLog().push_back("Pair.Release"); }
  void StepPreAction() override {}
  void StepAction() override {}
  void StepLateModel() override {}
  void StepPrePhysics() override {}
  void StepPostCollision() override {}
  void StepFinish() override {}
  void StepModel() override {}
  void StepLateFinish() override {}
  bool PostUpdate() override { return false; }
};

// The manager's pair pool and RegisterPair, for PlaceTestPairOf.
FixedBlockPool* TestPairPool(ActorManager* manager);
void RegisterTestPair(ActorManager* manager, CActPairBase* pair);

// Services members that build FakeActor for every kind and size the pair
// pool for FakePair; the rest stay as given.
void UseFakeActorKinds(ActorServices* services);

// Builds an actor of `kind` in a free block of its pool, gives its status
// module owner, kind, index and category, enters it in the table and the
// lists. Index -1 takes one from the kind's ring. Null when the pool has no
// free block or no index is left.
CActDataBase* PlaceTestActor(ActorManager* manager, int32_t kind, int32_t index = -1);
// Builds a pair of class Pair in a pair-pool block between two actors and
// registers it; null when the pool is empty.
template <typename Pair>
Pair* PlaceTestPairOf(ActorManager* manager, CActDataBase* owner, CActDataBase* partner, int32_t kind,
                      int32_t level) {
  void* block = PopFree(TestPairPool(manager));
  if (block == nullptr) return nullptr;
  auto* pair = new (block) Pair();
  pair->owner = owner;
  pair->partner = partner;
  pair->kind = kind;
  pair->group = level;
  RegisterTestPair(manager, pair);
  return pair;
}
FakePair* PlaceTestPair(ActorManager* manager, CActDataBase* owner, CActDataBase* partner, int32_t kind,
                        int32_t level);
