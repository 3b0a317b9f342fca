// The status modules of animals, vehicles and siege arms: bodies from the
// body table, vehicles from their records and riders, arms crews.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "game/actor/core/act_data.h"
#include "game/actor/status/act_module_status_animal.h"
#include "game/actor/status/act_module_status_arms.h"
#include "game/actor/status/act_module_status_vehicle.h"
#include "game/actor/status/act_module_status_vehicle_summon.h"
#include "game/data/state/animal_record.h"
#include "tests/game/actor/status/unit_status_fixture.h"
#include "tests/support/actor_fakes.h"

namespace {

// Covers the status modules of actors that are not people. The fixture answers the body-row and
// crew questions through service hooks, and each test fills a record or a link, sets the fields
// that Setup reads, and checks the getters. A vehicle goes from its number to its record, from
// there to a model and on to the body row; arms reach their row through the unit bound to their
// index. Links to riders, operators and owners are read when a getter is called, so they may
// change without another Setup.
constexpr int32_t kBodyModel = 77;

// The crew hook captures nothing and reads this at call time, so a test can change the answer
// between two Setup calls. SetUp puts it back to true, because the value outlives a single test.
bool crewReady = true;

class NonPersonStatusTest : public UnitStatusTest {
 protected:
  void SetUp() override {
    UnitStatusTest::SetUp();
    // A failed allocation ends SetUp here and gtest skips the test body, so no test reads a
    // missing table.
    ASSERT_TRUE(AllocateAnimalTable());
    crewReady = true;
    services_->modelBodyRow = [](int32_t model, ActorBodyRow* out) {
      // Only kBodyModel has a row; false leaves the output untouched. The row's six values are
      // read back below as attribute 3, class 5, shape parameter 12, radius 80, height 240 and
      // sub-radius 30.
      if (model != kBodyModel) return false;
      *out = ActorBodyRow{3, 5, 12, 80, 240, 30};
      return true;
    };
    services_->armyCrewReady = [](int32_t) { return crewReady; };
  }
  void TearDown() override {
    ReleaseAnimalTable();
    UnitStatusTest::TearDown();
  }
  // Vehicle record n with its model and speeds as stored (not capped).
  static AnimalRecord* Vehicle(int32_t n, uint16_t speedA, uint16_t speedB, uint16_t speedC, uint16_t paramA) {
    // The record belongs to the table the fixture allocated, so the returned pointer is good only
    // until TearDown.
    AnimalRecord* record = GetAnimalRecord(GetAnimalTable(), n);
    record->kind = kBodyModel;
    record->typeCode = 20;
    record->stats[0] = speedA;
    record->stats[1] = speedB;
    record->stats[2] = speedC;
    record->stats[3] = paramA;
    return record;
  }
};

// ------------------------------------------------------------ vehicles

TEST_F(NonPersonStatusTest, VehicleSetupTakesItsRecordAndBody) {
  Vehicle(12, 500, 300, 200, 450);
  CActModuleStatusVehicle vehicle;
  vehicle.kind = 46;
  vehicle.index = 160;
  // The number selects the record and must be set before Setup, which reads the model and type
  // code through it.
  vehicle.vehicleNumber = 12;
  vehicle.Setup();
  EXPECT_EQ(vehicle.GetModelId(), kBodyModel);
  EXPECT_EQ(vehicle.GetCharaTypeId(), 20);
  EXPECT_EQ(vehicle.GetBodyClass(), 5);
  EXPECT_FLOAT_EQ(vehicle.GetBodyHeight(), 240.0f);
  EXPECT_FLOAT_EQ(vehicle.GetBodyRadius(), 80.0f);
  EXPECT_FLOAT_EQ(vehicle.GetBodySubRadius(), 30.0f);
  EXPECT_FLOAT_EQ(vehicle.GetShapeParam2(), 12.0f);
  EXPECT_FLOAT_EQ(vehicle.GetShapeParam3(), -1.5707964f);
  EXPECT_EQ(vehicle.GetModelAttribute(), 3);
  // The hit sizes are not the row's 80, 30 and 240: a vehicle has a hit body of its own, apart
  // from the body used for its shape.
  EXPECT_FLOAT_EQ(vehicle.GetHitRadius(), 180.0f);
  EXPECT_FLOAT_EQ(vehicle.GetHitSubRadius(), 220.0f);
  EXPECT_FLOAT_EQ(vehicle.GetHitHeight(), 200.0f);
  EXPECT_EQ(vehicle.GetHitClass(), 0);
  EXPECT_FLOAT_EQ(vehicle.GetParamA(), 450.0f);
  EXPECT_EQ(vehicle.GetCharaId(), 2135);
  EXPECT_EQ(vehicle.GetCostumeId(), 0);
  EXPECT_EQ(vehicle.GetVehicleId(), 12);
  // No loader holds the vehicle's resources: it stays out of play, and
  // no unit set-up ran (no officer, no player flag).
  EXPECT_EQ(vehicle.FirstFlags(), kStatusInactiveSet);
  EXPECT_EQ(vehicle.SecondFlags(), 0u);
}

TEST_F(NonPersonStatusTest, VehicleSpeedsAreCappedAndARiderSlowsIt) {
  Vehicle(3, 900, 700, 120, 0);
  CActModuleStatusVehicle vehicle;
  vehicle.vehicleNumber = 3;
  // The stored 900 is capped to 500, scaled by 0.1 to 50 and raised by 1.2 to 60 while nobody
  // rides. Speed B is capped the same way, from 700 to 50, and speed C stays below the cap, so 120
  // gives 12.
  EXPECT_FLOAT_EQ(vehicle.GetMoveSpeed(), 500.0f * 0.1f * 1.2f);
  EXPECT_FLOAT_EQ(vehicle.GetSpeedB(), 50.0f);
  EXPECT_FLOAT_EQ(vehicle.GetSpeedC(), 12.0f);
  EXPECT_EQ(vehicle.GetSide(), 0);
  CActDataBase* rider = PlaceTestActor(manager_, 0, 20);
  ASSERT_NE(rider, nullptr);
  vehicle.rider.Remember(rider);
  // With a rider the factor of 1.2 is gone and the capped 50 remains. The side now comes from the
  // rider, where an empty vehicle answered 0.
  EXPECT_FLOAT_EQ(vehicle.GetMoveSpeed(), 50.0f);
  EXPECT_EQ(vehicle.GetSide(), rider->GetStatus()->GetSide());
  // Without a record every speed is 0.
  vehicle.vehicleNumber = -1;
  // The rider is still remembered here, so the 0 comes from the missing record alone.
  EXPECT_FLOAT_EQ(vehicle.GetMoveSpeed(), 0.0f);
}

TEST_F(NonPersonStatusTest, BurstWindowRunsDownWhileHeldAndClosesAtOnceOtherwise) {
  CActModuleStatusVehicle vehicle;
  OpenVehicleBurstWindow(&vehicle);
  AddVehicleBurst(&vehicle, 3);
  EXPECT_TRUE(IsVehicleBurstWindowOpen(&vehicle));
  vehicle.StepTimers(100.0f, true, false, false, false);
  // A step of 100 leaves 80, so opening set the window to 180. The next step would reach -20 and
  // is held at 0, which also clears the counter.
  EXPECT_FLOAT_EQ(vehicle.burstWindow, 80.0f);
  EXPECT_EQ(vehicle.burstCounter, 3);
  vehicle.StepTimers(100.0f, true, false, false, false);  // runs out, never below 0
  EXPECT_FLOAT_EQ(vehicle.burstWindow, 0.0f);
  EXPECT_EQ(vehicle.burstCounter, 0);

  OpenVehicleBurstWindow(&vehicle);
  AddVehicleBurst(&vehicle, 2);
  // The first flag is false, so the window closes whatever the step length, and the counter is
  // cleared with it.
  vehicle.StepTimers(1.0f, false, false, false, false);
  EXPECT_FALSE(IsVehicleBurstWindowOpen(&vehicle));
  EXPECT_EQ(vehicle.burstCounter, 0);
  // A closed window leaves the counter alone.
  AddVehicleBurst(&vehicle, 4);
  vehicle.StepTimers(1.0f, false, false, false, false);
  EXPECT_EQ(vehicle.burstCounter, 4);
  ClearVehicleBurst(&vehicle);
  EXPECT_EQ(vehicle.burstCounter, 0);
}

TEST_F(NonPersonStatusTest, VehicleResetKeepsTheClassAndSummonUsesRecordZero) {
  Vehicle(0, 100, 100, 100, 0);
  CActModuleStatusVehicleSummon summon;
  // Setup replaces this number with 0. Only record 0 was filled above, so the class of 5 must have
  // come from there.
  summon.vehicleNumber = 44;
  summon.Setup();
  EXPECT_EQ(summon.GetVehicleId(), 0);
  EXPECT_EQ(summon.GetBodyClass(), 5);
  summon.Reset();
  EXPECT_EQ(summon.GetBodyClass(), 5);
  // Reset drops the sizes but not the class, so a class of 5 alone does not show that a body is
  // loaded.
  EXPECT_FLOAT_EQ(summon.GetBodyRadius(), 0.0f);
  EXPECT_EQ(summon.GetVehicleId(), -1);
  EXPECT_EQ(summon.GetRider(), nullptr);
  EXPECT_EQ(summon.FirstFlags(), 0u);
}

// ------------------------------------------------------------- animals

TEST_F(NonPersonStatusTest, AnimalBodyFromTheTableAndResetToItsDefaults) {
  CActModuleStatusAnimal animal;
  // 8 is the class an animal has before any body is loaded, and Reset returns to it below.
  EXPECT_EQ(animal.GetBodyClass(), 8);
  animal.SetModelId(kBodyModel);
  LoadBodyShape(&animal);
  EXPECT_EQ(animal.GetBodyClass(), 5);
  EXPECT_FLOAT_EQ(animal.GetBodyHeight(), 240.0f);
  // A model without a row leaves the body as it is.
  animal.SetModelId(5);
  LoadBodyShape(&animal);
  EXPECT_FLOAT_EQ(animal.GetBodyRadius(), 80.0f);
  // A null module must be accepted; the call has nothing to load into.
  LoadBodyShape(nullptr);
  animal.Reset();
  EXPECT_EQ(animal.GetBodyClass(), 8);
  EXPECT_FLOAT_EQ(animal.GetBodyHeight(), 0.0f);
  EXPECT_EQ(animal.GetCostumeId(), 0);
}

// ---------------------------------------------------------------- arms

TEST_F(NonPersonStatusTest, ArmsOfKindFortyFourAnswerTheRowAttributeOthersNone) {
  struct Case {
    int32_t kind;
    int32_t attribute;
  } cases[] = {{44, 3}, {43, -1}};
  for (const Case& c : cases) {
    CActModuleStatusArms arms;
    arms.kind = c.kind;
    arms.index = 30;
    BindUnit(30, 60);
    // The row's kind serves as the model number for the body lookup, so it must be in place before
    // Setup.
    Row(60)->kind = kBodyModel;
    arms.Setup();
    EXPECT_EQ(arms.GetModelAttribute(), c.attribute) << c.kind;
    EXPECT_FLOAT_EQ(arms.GetHitRadius(), 130.0f);
    EXPECT_FLOAT_EQ(arms.GetHitSubRadius(), 80.0f);
    EXPECT_FLOAT_EQ(arms.GetBodyHeight(), 240.0f);
    // The body class stays 0 although the row says 5, while height and shape parameter do come
    // from the row.
    EXPECT_EQ(arms.GetBodyClass(), 0);
    EXPECT_FLOAT_EQ(arms.GetShapeParam2(), 12.0f);
  }
}

TEST_F(NonPersonStatusTest, ArmsCrewFollowsTheRecordAndTheArmysCrewTest) {
  BindUnit(31, 61);
  Row(61)->flags |= 0x8u << 8;  // record byte 61, bit 3: crewed arms
  struct Case {
    bool ready;
    int32_t costume;
  } cases[] = {{true, 0}, {false, 2}};
  for (const Case& c : cases) {
    // Setup turns the crew answer into a costume, 0 for ready and 2 for not ready, so the flag has
    // to be set first.
    crewReady = c.ready;
    CActModuleStatusArms arms;
    arms.kind = 43;
    arms.index = 31;
    arms.Setup();
    EXPECT_EQ(arms.GetCostumeId(), c.costume);
    EXPECT_EQ(IsArmsCrewReady(&arms), c.ready);
    arms.Reset();
    EXPECT_EQ(arms.crewMode, -1);
    EXPECT_EQ(arms.GetCostumeId(), 0);
    // Reset drops the crew mode to -1, which counts as not ready even in the case where the army
    // hook still answers true.
    EXPECT_FALSE(IsArmsCrewReady(&arms));
  }
  // The same bit in the next flag byte is no crew.
  BindUnit(32, 62);
  Row(62)->flags |= 0x8u << 16;
  CActModuleStatusArms uncrewed;
  uncrewed.kind = 43;
  uncrewed.index = 32;
  uncrewed.Setup();
  EXPECT_EQ(uncrewed.crewFlags, 0);
  // crewReady is still false from the last case above, which would give costume 2 to crewed arms.
  // The 0 shows that uncrewed arms do not take that costume.
  EXPECT_EQ(uncrewed.GetCostumeId(), 0);
}

// A behaviour module that aims at a set yaw.
class YawBehavior : public CActModuleBehaviorBase {
 public:
  float GetAimYaw() override { return yaw; }
  float yaw = 0.0f;
};
using YawActor = CActDataTmpl<FakeAction, FakeCollision, FakeInput, FakeModel, FakeMotion, FakePosition, FakeEffect,
                              YawBehavior, FakeStatus>;

TEST_F(NonPersonStatusTest, ArmsShapeParamFourIsTheOwnersAimYaw) {
  CActModuleStatusArms arms;
  EXPECT_EQ(arms.GetShapeParam4(), 0.0f);  // no owner
  auto owner = std::make_unique<YawActor>();
  owner->behaviour.yaw = -0.75f;
  arms.owner = owner.get();
  EXPECT_FLOAT_EQ(arms.GetShapeParam4(), -0.75f);
  // The yaw is changed after the first question and the new value comes back at once: the
  // parameter is asked of the owner each time, not kept.
  owner->behaviour.yaw = 1.5f;
  EXPECT_FLOAT_EQ(arms.GetShapeParam4(), 1.5f);
  // Animals and vehicles keep the neutral answer.
  CActModuleStatusVehicle vehicle;
  vehicle.owner = owner.get();
  EXPECT_EQ(vehicle.GetShapeParam4(), 0.0f);
  // The owner is declared after arms and so is destroyed before it. Clearing the raw pointers
  // keeps the modules from holding a dangling owner when they are destroyed.
  arms.owner = nullptr;
  vehicle.owner = nullptr;
}

TEST_F(NonPersonStatusTest, ArmsOperatorSlotComesFromItsFlags) {
  CActModuleStatusArms arms;
  EXPECT_EQ(GetArmsOperatorSlot(&arms), -1);
  EXPECT_EQ(GetArmsOperatorSlot(nullptr), -1);
  CActDataBase* op = PlaceTestActor(manager_, 0, 21);
  ASSERT_NE(op, nullptr);
  arms.operatorLink.Remember(op);
  // A remembered operator is not enough: without one of its slot flags there is no slot. Flag 0x2
  // then gives slot 1 and flag 0x1 gives slot 0.
  EXPECT_EQ(GetArmsOperatorSlot(&arms), -1);
  op->GetStatus()->SetFlags(0x2, 0);
  EXPECT_EQ(GetArmsOperatorSlot(&arms), 1);
  op->GetStatus()->SetFlags(0x1, 0);
  EXPECT_EQ(GetArmsOperatorSlot(&arms), 0);
}

}  // namespace
