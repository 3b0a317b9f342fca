#pragma once
// StepWorld: a small realm with a parameter file for the selection steps'
// tests, one definition row whose step descriptors the tests write, a
// selection to own the step and a step area to build it in.
//
// Influence 0: the player 10 (position 4, land 3), ruler 20, posts 21
// (2), 22 (3), 23 (4), common officers 24 (5), 25 (6); the player's
// second officer 11 (5). Influence 1: ruler 40, officer 41 (5) in land 7.
// Free officer 60 (position 9) in land 3; officer 30 without a person.
// Land levels run 0..9 (row 153 is 10). Parameter rows 193 and 192 (the
// hire costs) are 40 and 30; the facility price rows 195..198 are 10, 1.5,
// 0 and 2 (199 and 200 are left 0).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>

#include "game/data/state/influence_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/work_record220.h"
#include "game/realm/command_definition.h"
#include "game/realm/commands/command_step_factory.h"
#include "game/realm/commands/dominy_cmd_select.h"
#include "game/realm/realm_accessors.h"
#include "tests/game/realm/realm_param_world.h"

namespace step_world {

constexpr int32_t kStepRow = 30;
// The hire-cost rows (thousandths): A 40, B 30 for a full trait sum.
constexpr int32_t kStepCostA = 40;
constexpr int32_t kStepCostB = 30;

struct StepArea {
  alignas(16) uint8_t bytes[kStepSlotBytes];
};

struct Listener {
  int32_t decided = 0;
  int32_t cancelled = 0;
  static void OnDecided(void* l) { ++static_cast<Listener*>(l)->decided; }
  static void OnCancelled(void* l) { ++static_cast<Listener*>(l)->cancelled; }
};

class StepWorld : public realm_world::RealmParamWorld {
 protected:
  void SetUp() override {
    RealmParamWorld::SetUp();
    Start({{153, 10000}, {193, kStepCostA * 1000}, {192, kStepCostB * 1000}, {195, 10000}, {196, 1500}, {197, 0},
           {198, 2000}});
    // Influence 0: the player 10 (position 4, land 3), ruler 20, posts
    // 21 (2), 22 (3), 23 (4), common officers 24 (5), 25 (6); the player's
    // second officer 11 (5). Influence 1: ruler 40, officer 41 (5) in land
    // 7. Free officer 60 (position 9) in land 3; officer 30 without a
    // person.
    for (auto [officer, influence, position, land] :
         {Place{10, 0, 4, 3}, Place{11, 0, 5, 3}, Place{20, 0, 1, 1}, Place{21, 0, 2, 1}, Place{22, 0, 3, 2},
          Place{23, 0, 4, 3}, Place{24, 0, 5, 3}, Place{25, 0, 6, 2}, Place{40, 1, 1, 7}, Place{41, 1, 5, 7},
          Place{60, -1, 9, 3}}) {
      Serve(officer, influence);
      SetOfficerPosition(officer, position);
      SetOfficerLand(officer, land);
    }
    SetRootOfficerPerson(30, -1);
    SetPlayerOfficer(10);
    SetSecondOfficer(GetRealmPlayerRecord(), 11);
    SetInfluenceLeader(GetInfluenceRecord(GetInfluenceTable(), 0), 20);
    SetInfluenceLeader(GetInfluenceRecord(GetInfluenceTable(), 1), 40);
    std::memset(Row(), 0, sizeof(WorkRecord220));
    selection_ = std::make_unique<CDominyCmdSelect>();
    selection_->commandId = kStepRow;
  }
  void TearDown() override {
    DropStep();
    RealmParamWorld::TearDown();
  }
  struct Place {
    int32_t officer, influence, position, land;
  };

  static uint8_t* Row() { return reinterpret_cast<uint8_t*>(GetWorkRecord220(GetWorkRecord220Table(), kStepRow)); }
  static void Word(int32_t at, int32_t v) { std::memcpy(Row() + at, &v, sizeof(v)); }
  // Descriptor i: its kind, its options and its three panel kinds.
  static void Descriptor(int32_t i, int32_t kind, uint32_t options, int8_t p0 = -1, int8_t p1 = -1, int8_t p2 = -1) {
    Word(48 + 20 * i, kind);
    Row()[48 + 20 * i + 8] = static_cast<uint8_t>(p0);
    Row()[48 + 20 * i + 9] = static_cast<uint8_t>(p1);
    Row()[48 + 20 * i + 10] = static_cast<uint8_t>(p2);
    Word(48 + 20 * i + 16, static_cast<int32_t>(options));
  }

  // The step of `kind` in mode `mode` as the selection's step `index`,
  // set up and entered.
  CDominyCmdElemBase* EnterStep(int32_t kind, int32_t mode, uint32_t options = 0, int32_t index = 0) {
    Descriptor(index, kind, options, 2, 3, 4);
    step_ = BuildCommandStep(kind, mode, area_->bytes);
    EXPECT_NE(step_, nullptr);
    step_->SetUpStep();
    step_->commandId = selection_->commandId;
    step_->stepIndex = index;
    step_->owner = selection_.get();
    step_->decided = WindowHandler{&listener_, &Listener::OnDecided};
    step_->cancelled = WindowHandler{&listener_, &Listener::OnCancelled};
    for (int32_t p = 0; p < 3; ++p) step_->panelKinds[p] = ReadStepDescriptor(GetCommandDefinition(kStepRow), index).panelKinds[p];
    step_->Enter();
    return step_;
  }
  // The step destroyed, so the next can be built in its area.
  void DropStep() {
    if (step_ != nullptr) step_->~CDominyCmdElemBase();
    step_ = nullptr;
  }
  static std::set<int32_t> Listed(const CUiListBase* data) {
    return std::set<int32_t>(data->sequence, data->sequence + std::max(data->count, 0));
  }
  static bool Refused(const CUiListBase* data, int32_t id) { return TestListBit(*data, data->disabledBits, id); }

  std::unique_ptr<StepArea> area_ = std::make_unique<StepArea>();
  std::unique_ptr<CDominyCmdSelect> selection_;
  CDominyCmdElemBase* step_ = nullptr;
  Listener listener_;
};

}  // namespace step_world
