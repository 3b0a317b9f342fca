/*
 * Pins down the table that leads from an actor kind code to its pool, its category and the class
 * built for it, by building real actors in raw memory and looking at the result. A block filled
 * with 0xCD plays the part of a pool block, and a scoped builder constructs one kind in it and
 * destroys it again, so that size, class, module layout and start values can be read off a live
 * object. Several checks walk the codes from 0 to the kind count. One test installs the kinds into
 * the actor services first and compares their sizes with the block sizes of a manager made
 * afterwards.
 */
#include "game/actor/kinds/act_kind_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <typeindex>
#include <typeinfo>

#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_pool.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/kinds/act_kind_classes.h"
#include "tests/support/scoped_services.h"

namespace {

// A pool-sized block filled with a pattern, since construction does not
// clear the block first.
struct KindBlock {
  // The tests hold the size of the kinds they build against these 8192 bytes, so a kind that
  // outgrows them needs a larger block here.
  alignas(16) uint8_t bytes[8192];
  KindBlock() { std::memset(bytes, 0xCD, sizeof(bytes)); }
};

// Builds a kind in its own block and destroys it at the end of the scope.
class BuiltKind {
 public:
  explicit BuiltKind(int32_t kind) : block_(std::make_unique<KindBlock>()) {
    EXPECT_LE(GetActorKindSize(kind), sizeof(block_->bytes)) << "kind " << kind;
    actor_ = ConstructActorKind(kind, block_->bytes);
  }
  // The actor lives inside block_, so it is ended by an explicit destructor call and not by
  // delete. Members are destroyed only after this body has run, so the memory is still there while
  // the actor's destructor works. A refused kind left actor_ null and needs nothing.
  ~BuiltKind() {
    if (actor_ != nullptr) actor_->~CActDataBase();
  }
  // Two copies would hold the same actor_ and each would end it.
  BuiltKind(const BuiltKind&) = delete;
  BuiltKind& operator=(const BuiltKind&) = delete;

  CActDataBase* actor() const { return actor_; }
  const uint8_t* block() const { return block_->bytes; }

 private:
  std::unique_ptr<KindBlock> block_;
  CActDataBase* actor_ = nullptr;
};

// Gives the dynamic class of the built object, not the static type of the pointer. The type_info
// outlives the actor, so returning a reference is fine although the actor is gone by then. A kind
// that was not built yields typeid(void), which equals no actor class.
const std::type_info& ClassOf(int32_t kind) {
  BuiltKind built(kind);
  EXPECT_NE(built.actor(), nullptr) << "kind " << kind;
  return built.actor() != nullptr ? typeid(*built.actor()) : typeid(void);
}

TEST(ActorKindTable, PoolCategoryAndClassByCode) {
  struct Case {
    int32_t kind;
    int32_t pool;
    int32_t category;
    bool built;
  };
  // The rows sit on both sides of many range borders: 46 is still pool 0 and 47 is pool 1, 48 is
  // pool 1 and 49 is pool 2, 126 is pool 9 and 127 is pool 10. The refused codes -1 and 131 still
  // answer pool 10 and category 3, so a pool number alone does not show that a code can be built.
  const Case cases[] = {
      {0, 0, 0, true},    {3, 0, 0, true},    {16, 0, 0, true},   {17, 0, 0, true},   {23, 0, 0, true},
      {31, 0, 0, true},   {32, 0, 0, true},   {42, 0, 0, true},   {43, 0, 0, true},   {44, 0, 0, true},
      {45, 0, 0, true},   {46, 0, 0, true},   {47, 1, 2, true},   {48, 1, 2, true},   {49, 2, 0, true},
      {56, 2, 0, true},   {66, 2, 0, true},   {67, 3, 1, true},   {86, 3, 1, true},   {87, 4, 1, true},
      {90, 5, 2, true},   {91, 6, 3, true},   {94, 7, 3, true},   {106, 7, 3, true},  {107, 8, 3, true},
      {119, 8, 3, true},  {120, 8, 3, true},  {122, 9, 3, true},  {126, 9, 3, true},  {127, 10, 3, true},
      {129, 10, 3, true}, {128, 10, 3, true}, {130, 10, 3, true}, {-1, 10, 3, false}, {131, 10, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(PoolForKind(c.kind), c.pool);
    EXPECT_EQ(CategoryForKind(c.kind), c.category);
    EXPECT_EQ(GetActorKindEntry(c.kind) != nullptr, c.built);
    KindBlock block;
    // Stops the test before a kind too large for the block is written over its end. The size is
    // asked for refused codes too, so that call has to cope with -1 and 131.
    ASSERT_LE(GetActorKindSize(c.kind), sizeof(block.bytes));
    CActDataBase* actor = ConstructActorKind(c.kind, block.bytes);
    EXPECT_EQ(actor != nullptr, c.built);
    if (actor != nullptr) {
      // The base part has to sit at offset 0, so that the actor pointer and the block address are
      // interchangeable.
      EXPECT_EQ(static_cast<void*>(actor), static_cast<void*>(block.bytes));
      actor->~CActDataBase();
    } else {
      EXPECT_EQ(block.bytes[0], 0xCD) << "a refused code leaves the block alone";
    }
  }
  EXPECT_EQ(ConstructActorKind(0, nullptr), nullptr);
}

TEST(ActorKindTable, NinePairsShareAClassAndEveryOtherCodeHasItsOwn) {
  const int32_t pairs[][2] = {{43, 44}, {54, 56}, {69, 70}, {74, 75}, {79, 80},
                              {84, 85}, {125, 126}, {127, 129}, {128, 130}};
  for (const auto& pair : pairs) {
    EXPECT_EQ(std::type_index(ClassOf(pair[0])), std::type_index(ClassOf(pair[1])))
        << pair[0] << " and " << pair[1];
    EXPECT_EQ(GetActorKindSize(pair[0]), GetActorKindSize(pair[1]));
  }
  std::set<std::type_index> classes;
  for (int32_t kind = 0; kind < kActorKindCount; ++kind) classes.insert(std::type_index(ClassOf(kind)));
  // The nine pairs name 18 different codes, so 131 codes, 0 to 130, leave 131 - 9 = 122 classes.
  // One more shared class would lower the count, and one split pair would raise it.
  EXPECT_EQ(classes.size(), 122u);
}

TEST(ActorKindTable, ModulesLieInsideTheBlockInMemberOrder) {
  for (int32_t kind = 0; kind < kActorKindCount; ++kind) {
    SCOPED_TRACE(kind);
    BuiltKind built(kind);
    CActDataBase* actor = built.actor();
    ASSERT_NE(actor, nullptr);
    const uint8_t* start = built.block();
    const uint8_t* end = start + GetActorKindSize(kind);
    // The order of this array is the expected member order: each address must be strictly above
    // the one before it, so swapping two modules in the class fails here.
    const void* modules[] = {actor->GetStatus(),   actor->GetAction(), actor->GetCollision(),
                             actor->GetInput(),    actor->GetModel(),  actor->GetMotion(),
                             actor->GetPosition(), actor->GetEffect(), actor->GetBehavior()};
    const uint8_t* previous = start;
    for (const void* module : modules) {
      const auto* at = static_cast<const uint8_t*>(module);
      EXPECT_GT(at, previous);  // the object's own table pointer comes first
      EXPECT_LT(at, end);
      previous = at;
    }
  }
}

TEST(ActorKindTable, KindZeroHoldsItsNineModuleClasses) {
  BuiltKind built(0);
  CActDataBase* actor = built.actor();
  ASSERT_NE(actor, nullptr);
  // typeid demands exactly this class, while the dynamic_casts further down also accept it as a
  // base of the object's class.
  EXPECT_EQ(typeid(*actor->GetStatus()), typeid(CActModuleStatusUnitPlayer));
  EXPECT_EQ(typeid(*actor->GetAction()), typeid(CActModuleActionMotNode));
  EXPECT_EQ(typeid(*actor->GetCollision()), typeid(CActModuleCollisionPBPrim));
  EXPECT_EQ(typeid(*actor->GetInput()), typeid(CActModuleInputPadViewTmpl<CActModuleInputPad>));
  EXPECT_EQ(typeid(*actor->GetModel()), typeid(ModelModifyMM1));
  EXPECT_EQ(typeid(*actor->GetMotion()), typeid(CActModuleMotionInter));
  EXPECT_EQ(typeid(*actor->GetPosition()), typeid(CActModulePositionHeightTmpl<CActModulePositionMCol>));
  EXPECT_EQ(typeid(*actor->GetEffect()), typeid(CActModuleEffectHuman));
  EXPECT_EQ(typeid(*actor->GetBehavior()), typeid(CActModuleBehaviorPc));
  // The model composition is MM1: the whole model with the player's rig.
  EXPECT_NE(dynamic_cast<CActFuncModelFbIkPlayer*>(actor->GetModel()), nullptr);
  EXPECT_NE(dynamic_cast<CActModuleModel*>(actor->GetModel()), nullptr);
  // The player's status: the player's parameters and abilities.
  auto* status = dynamic_cast<CActModuleStatusUnitCommon*>(actor->GetStatus());
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(status->UsesRush());
  EXPECT_TRUE(status->UsesRanbuGauge());
  EXPECT_FALSE(status->UsesSpirit());
}

TEST(ActorKindTable, PoolBlocksAreMultiplesOfSixteenAndFitEveryKindOfTheirPool) {
  ScopedServices<&GetActorServices, &InstallActorServices> services;
  // The kinds go in before the manager is made, because its block sizes are read right after its
  // construction.
  InstallActorKinds(&*services);
  auto manager = std::make_unique<ActorManager>();
  for (int32_t pool = 0; pool < kActorPoolCount; ++pool) {
    EXPECT_GT(manager->poolBlockSizes[pool], 0u) << pool;
    EXPECT_EQ(manager->poolBlockSizes[pool] % 16, 0u) << pool;
  }
  uint32_t largest[kActorPoolCount] = {};
  for (int32_t kind = 0; kind < kActorKindCount; ++kind) {
    const int32_t pool = PoolForKind(kind);
    EXPECT_LE(GetActorKindSize(kind), manager->poolBlockSizes[pool]) << kind;
    largest[pool] = std::max(largest[pool], GetActorKindSize(kind));
  }
  // No more than the rounding is spent.
  for (int32_t pool = 0; pool < kActorPoolCount; ++pool) {
    // Together with the multiple of 16 this leaves one possible size: for a largest kind of 100
    // bytes only 112 passes. The subtraction is unsigned, so a block smaller than its largest kind
    // wraps to a huge number and fails as well.
    EXPECT_LT(manager->poolBlockSizes[pool] - largest[pool], 16u) << pool;
  }
}

// The block held 0xCD before construction, so each 0, 1 or -1 found here was written while the
// actor was built and is not left over from clean memory.
TEST(ActorKindTable, FreshHeightPartReadsItsStartValues) {
  BuiltKind built(108);
  ASSERT_NE(built.actor(), nullptr);
  auto* height = dynamic_cast<CActFuncPositionHeight*>(built.actor()->GetPosition());
  ASSERT_NE(height, nullptr);
  EXPECT_EQ(height->GroundNormal.x, 0.0f);
  EXPECT_EQ(height->GroundNormal.y, 1.0f);
  EXPECT_EQ(height->GroundNormal.z, 0.0f);
  EXPECT_EQ(height->GroundNormal.w, 0.0f);
  const float zeros[] = {height->GroundHeight, height->GridHeight, height->TopHeight,
                         height->GroundTilt,   height->GroundTiltAzimuth, height->SlopeAlongFacing};
  for (float value : zeros) EXPECT_EQ(value, 0.0f);
  EXPECT_EQ(height->GroundSurfaceId, -1);
  EXPECT_EQ(height->Updated, 0);
  for (uint8_t byte : height->spareFlags) EXPECT_EQ(byte, 0);
  EXPECT_EQ(height->LastQueryX, -1.0f);
  EXPECT_EQ(height->LastQueryZ, -1.0f);
  EXPECT_EQ(typeid(*built.actor()->GetPosition()), typeid(CActModulePositionHeightTmpl<CActModulePositionTrans>));
}

}  // namespace
