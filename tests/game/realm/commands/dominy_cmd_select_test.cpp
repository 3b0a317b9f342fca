// The selection command: its walk through the steps (forward enters and
// activates, back only activates, a step kind without a class is passed
// over), its end by decide or cancel with the owner's listener, the rate
// from the definition's terms, the plate's roll and the hand-over to the
// command built afterwards.

#include "game/realm/commands/dominy_cmd_select.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/app/game_system.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/work_record220.h"
#include "game/realm/command_definition.h"
#include "game/realm/commands/shop_commands.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_turn_commands.h"
#include "game/ui/shared_ui_records.h"
#include "tests/game/app/idle_frame.h"
#include "tests/game/realm/commands/random_draw.h"
#include "tests/game/realm/realm_world.h"

namespace {

constexpr int32_t kRow = 21;
constexpr int32_t kOfficer = 70;

// A step that counts how the selection drives it.
class CountingStep : public CDominyCmdElemBase {
 public:
  explicit CountingStep(int32_t argument_) : CDominyCmdElemBase(3), argument(argument_) {}
  void Enter() override { ++entered; }
  void Activate() override { ++activated; }
  int32_t argument;
  int32_t entered = 0;
  int32_t activated = 0;
};

// Kinds 3 and 4 have a class; the others none.
CDominyCmdElemBase* BuildCountingStep(int32_t kind, int32_t argument, void* area) {
  if (kind != 3 && kind != 4) return nullptr;
  return new (area) CountingStep(argument);
}

struct Listener {
  int32_t decided = 0;
  int32_t cancelled = 0;
  static void OnDecided(void* l) { ++static_cast<Listener*>(l)->decided; }
  static void OnCancelled(void* l) { ++static_cast<Listener*>(l)->cancelled; }
};

using command_draws::SeedForDraw;

class CommandSelection : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    selection_ = std::make_unique<CDominyCmdSelect>();
    selection_->buildStep = &BuildCountingStep;
  }
  static uint8_t* Row() { return reinterpret_cast<uint8_t*>(GetWorkRecord220(GetWorkRecord220Table(), kRow)); }
  static void Word(int32_t at, int32_t v) { std::memcpy(Row() + at, &v, sizeof(v)); }
  static void Steps(int32_t a, int32_t b, int32_t c) {
    const int32_t kinds[3] = {a, b, c};
    for (int32_t i = 0; i < 3; ++i) {
      Word(48 + 20 * i, kinds[i]);
      Word(52 + 20 * i, 10 + i);  // the argument
    }
  }
  // The plate, a base rate and up to four terms (kind, source a, source b,
  // weight), the bonus source.
  static void Rate(int32_t base, std::vector<RateTerm> terms, int32_t bonus = -1) {
    Row()[32] |= 1;
    for (int32_t t = 0; t < 4; ++t) {
      const RateTerm term = t < static_cast<int32_t>(terms.size()) ? terms[t] : RateTerm{-1, 0, 0, 0};
      std::memcpy(Row() + 168 + 4 * t, &term, sizeof(term));
    }
    Row()[184] = static_cast<uint8_t>(base);
    Row()[185] = static_cast<uint8_t>(bonus);
  }
  CountingStep* Step(int32_t i) { return static_cast<CountingStep*>(selection_->steps[i]); }
  void Start() {
    StartSelection(selection_.get(), kRow, &listener_, &Listener::OnDecided, &Listener::OnCancelled);
  }
  std::unique_ptr<CDominyCmdSelect> selection_;
  Listener listener_;
};

TEST_F(CommandSelection, StepsGoForwardAndBackAndTheLastDecideEndsIt) {
  Steps(3, 9, 4);
  Start();
  ASSERT_NE(Step(0), nullptr);
  EXPECT_EQ(selection_->steps[1], nullptr) << "kind 9 has no class";
  ASSERT_NE(Step(2), nullptr);
  EXPECT_EQ(selection_->stepCount, 2);
  EXPECT_EQ(Step(0)->argument, 10);
  EXPECT_EQ(Step(2)->stepIndex, 2);
  EXPECT_EQ(Step(2)->owner, selection_.get());
  EXPECT_EQ(Step(0)->entered, 1);
  EXPECT_EQ(Step(0)->activated, 1);
  EXPECT_EQ(selection_->rateValue, 100.0f) << "no plate";

  Step(0)->ConfirmStep();
  EXPECT_EQ(selection_->currentStep, 2) << "the step without a class is passed over";
  EXPECT_EQ(Step(2)->entered, 1);
  Step(2)->BackOutOfStep();
  EXPECT_EQ(selection_->currentStep, 0);
  EXPECT_EQ(Step(0)->entered, 1) << "going back does not enter again";
  EXPECT_EQ(Step(0)->activated, 2);
  EXPECT_EQ(listener_.decided + listener_.cancelled, 0);

  Step(0)->ConfirmStep();
  Step(2)->ConfirmStep();
  EXPECT_EQ(listener_.decided, 1);
  EXPECT_EQ(listener_.cancelled, 0);
  EXPECT_EQ(selection_->ended, 1);
  EXPECT_EQ(selection_->cancelled, 0);
  EXPECT_TRUE(selection_->IsSucceeded()) << "without the plate the selection succeeds";
}

TEST_F(CommandSelection, CancellingTheFirstStepEndsItCancelled) {
  Steps(4, -1, -1);
  Start();
  Step(0)->BackOutOfStep();
  EXPECT_EQ(listener_.cancelled, 1);
  EXPECT_EQ(listener_.decided, 0);
  EXPECT_EQ(selection_->ended, 1);
  EXPECT_EQ(selection_->cancelled, 1);
}

TEST_F(CommandSelection, ASelectionWithoutAnyStepGivesTheOwnerItsCancel) {
  for (bool withBuilder : {true, false}) {
    listener_ = Listener{};
    Steps(9, 2, -1);
    selection_->buildStep = withBuilder ? &BuildCountingStep : nullptr;
    Start();
    EXPECT_EQ(listener_.cancelled, 1) << withBuilder;
    EXPECT_EQ(selection_->ended, 1);
    EXPECT_EQ(selection_->cancelled, 1);
  }
}

TEST_F(CommandSelection, TheRateComesFromTheTermsOnceTheLastStepIsActive) {
  Serve(kOfficer, 3);
  GetRealmOfficer(kOfficer)->live.rank = 5;  // term 3: 25 / 100
  Steps(3, 4, -1);
  struct Case {
    int32_t base;
    std::vector<RateTerm> terms;
    int32_t bonus;
    int32_t personalValue;
    float rate;
  };
  const Case cases[] = {
      {30, {{-1, 0, 0, 20}}, -1, 0, 50.0f},                  // an unknown kind adds its whole weight
      {30, {{3, 5, 0, 40}}, -1, 0, 40.0f},                   // the officer chosen in step 0
      {30, {{3, 6, 0, 40}}, -1, 0, 30.0f},                   // no officer in step 1: 0
      {90, {{-1, 0, 0, 50}}, -1, 0, 100.0f},                 // clamped
      {10, {{-1, 0, 0, -50}}, -1, 0, 0.0f},
      {50, {}, 5, 7, 70.0f},                                  // the bonus officer
      {95, {}, 5, 7, 100.0f},                                 // never above 100
      {50, {}, 5, 6, 50.0f},
  };
  for (const Case& c : cases) {
    Rate(c.base, c.terms, c.bonus);
    GetRealmOfficer(kOfficer)->master.byteG = static_cast<int8_t>(c.personalValue);
    Start();
    selection_->elementResults[0].officer = kOfficer;
    EXPECT_EQ(selection_->ComputeSelectionRate(), 255.0f) << "unknown until the last step";
    Step(0)->ConfirmStep();
    EXPECT_FLOAT_EQ(selection_->rateValue, c.rate) << c.base;
    EXPECT_EQ(selection_->successPlate.rate, static_cast<int32_t>(c.rate));
  }
}

TEST_F(CommandSelection, TheStrengthShareWeighsAnInfluencesOfficersAgainstItsLands) {
  // Influence 3: two officers in play with stat words 2,000 and 3,000, one
  // out of play (not counted), one holder without a person (its land is
  // not counted).
  Serve(80, 3);
  Serve(81, 3);
  Serve(82, 3, 2);
  Serve(83, 3);
  SetRootOfficerPerson(83, -1);
  GetRealmOfficer(80)->live.statW4 = 2000;
  GetRealmOfficer(81)->live.statW4 = 3000;
  GetRealmOfficer(82)->live.statW4 = 9000;
  GetRealmOfficer(83)->live.statW4 = 9000;
  Steps(4, -1, -1);
  struct Case {
    int32_t landsHeld;
    int32_t kind;
    int32_t influence;
    float rate;
  };
  const Case cases[] = {
      {0, 5, 3, 5.0f},     // 5,000 / (10,000 x 10): no land counts as ten
      {1, 5, 3, 50.0f},    // 5,000 / 10,000
      {2, 5, 3, 25.0f},
      {2, 6, 3, 75.0f},    // the complement
      {1, 5, 40, 0.0f},    // no influence above 39
      {1, 6, -1, 100.0f},  // no influence chosen: share 0
  };
  for (const Case& c : cases) {
    for (int32_t land = 0; land < kLandCount; ++land) GetLandRecord(land)->rulingOfficer = -1;
    for (int32_t land = 0; land < c.landsHeld; ++land) GetLandRecord(land)->rulingOfficer = 80;
    GetLandRecord(10)->rulingOfficer = 83;
    Rate(0, {{static_cast<int8_t>(c.kind), 2, 0, 100}});
    Start();
    selection_->elementResults[0].influence = c.influence;
    Step(0)->ConfirmStep();
    EXPECT_FLOAT_EQ(selection_->rateValue, c.rate) << c.landsHeld << " " << c.kind << " " << c.influence;
  }
  // A share above 1 is clamped before its weight.
  GetRealmOfficer(81)->live.statW4 = 60000;
  EXPECT_FLOAT_EQ(GetInfluenceStrengthShare(3), 6.2f);
  Rate(0, {{5, 2, 0, 40}});
  Start();
  selection_->elementResults[0].influence = 3;
  Step(0)->ConfirmStep();
  EXPECT_FLOAT_EQ(selection_->rateValue, 40.0f);
}

TEST_F(CommandSelection, EachTermReadsTheOfficerOrInfluenceOfItsSources) {
  // Influence 3 ruled by 73 holds lands 0..4, influence 4 ruled by 72 holds
  // land 10 and is the player's (officer 71). Step 0 chose officer 70,
  // influence 3 and land 10. Merits are picked so each square root is a
  // clean tenth.
  for (int32_t land = 0; land < kLandCount; ++land) GetLandRecord(land)->rulingOfficer = -1;
  realm_world::RuleFrom(3, 73, 0);
  for (int32_t land = 1; land <= 4; ++land) GetLandRecord(land)->rulingOfficer = 73;
  realm_world::RuleFrom(4, 72, 10);
  realm_world::JoinAs(71, 4, 5, 10, 72);
  SetRealmPlayerOfficer(Player(), 71);
  Serve(kOfficer, 3);
  GetRealmOfficer(kOfficer)->live.total = 250;
  GetRealmOfficer(kOfficer)->live.counterB = 640;
  GetRealmOfficer(71)->live.total = 90;
  GetRealmOfficer(72)->live.total = 160;
  GetRealmOfficer(73)->live.total = 490;
  realm_world::InfluenceAt(3)->relations[4].relation = 5;
  Steps(4, -1, -1);
  struct Case {
    int8_t kind;
    int8_t a;
    int8_t b;
    float rate;
  };
  const Case cases[] = {
      {0, 5, 0, 50.0f},    // merit root of the officer chosen in step 0
      {1, 5, 0, 50.0f},    // its complement
      {2, 5, 0, 80.0f},    // root of its counter B
      {0, 0, 0, 30.0f},    // the player's officer
      {0, 1, 0, 40.0f},    // the ruler of the player's influence
      {0, 2, 0, 70.0f},    // the ruler of the influence chosen in step 0
      {0, 6, 0, 0.0f},     // step 1 chose nobody
      {0, 8, 0, 0.0f},     // a land source names no officer
      {7, 2, 1, 40.0f},    // sqrt(5 - 1) / 5
      {7, 8, 2, 40.0f},    // the influence of land 10's holder against influence 3
      {7, 0, 1, 20.0f},    // no influence holds no land: sqrt(1) / 5
      {10, 2, 1, 100.0f},  // influence 3 keeps a relation towards 4
      {10, 1, 2, 0.0f},    // but not 4 towards 3
      {10, 5, 1, 0.0f},    // an officer source names no influence
  };
  for (const Case& c : cases) {
    Rate(0, {{c.kind, c.a, c.b, 100}});
    Start();
    selection_->elementResults[0].officer = kOfficer;
    selection_->elementResults[0].influence = 3;
    selection_->elementResults[0].land = 10;
    Step(0)->ConfirmStep();
    EXPECT_NEAR(selection_->rateValue, c.rate, 1e-3f)
        << "kind " << int{c.kind} << " sources " << int{c.a} << ", " << int{c.b};
  }
}

TEST_F(CommandSelection, ThePlateRollsDrawAtMostTheRate) {
  Steps(4, -1, -1);
  struct Case {
    int32_t base;
    uint32_t draw;
    bool succeeded;
  };
  for (const Case& c : {Case{0, 0, true}, Case{0, 1, false}, Case{40, 40, true}, Case{40, 41, false}}) {
    Rate(c.base, {});
    Start();
    SetRandomSeed(SeedForDraw(c.draw));
    Step(0)->ConfirmStep();
    EXPECT_EQ(selection_->IsSucceeded(), c.succeeded) << c.base << " against " << c.draw;
  }
}

TEST_F(CommandSelection, ANewSelectionStartsFromEmptyResults) {
  // What an earlier selection chose must neither feed the next one's rate
  // nor reach the command built after it.
  Serve(kOfficer, 3);
  GetRealmOfficer(kOfficer)->live.rank = 5;  // term 3: 25 / 100
  Steps(4, -1, -1);
  Start();
  selection_->elementResults[0].amounts[0] = 30;
  selection_->elementResults[1].officer = kOfficer;
  selection_->elementResults[1].land = 5;
  selection_->elementResults[2].extraIds[1] = 4;
  selection_->elementResults[2].value = 9;
  selection_->elementResults[2].members.slots[0].officer = kOfficer;
  Step(0)->ConfirmStep();

  Rate(30, {{3, 6, 0, 40}});  // the officer chosen in step 1, which has no step now
  Start();
  for (const ElementResult& r : selection_->elementResults) {
    EXPECT_EQ(r.amounts[0], 0);
    EXPECT_EQ(r.officer, -1);
    EXPECT_EQ(r.land, -1);
    EXPECT_EQ(r.extraIds[1], -1);
    EXPECT_EQ(r.value, 0);
    EXPECT_EQ(r.members.slots[0].officer, -1);
  }
  Step(0)->ConfirmStep();
  EXPECT_FLOAT_EQ(selection_->rateValue, 30.0f) << "no officer chosen in step 1";
  CDominyCmdMessage command;
  TakeSelection(selection_.get(), &command);
  EXPECT_EQ(command.elementResults[1].land, -1);
  EXPECT_EQ(command.elementResults[2].value, 0);
}

TEST_F(CommandSelection, TheBuiltCommandTakesTheResultsTheRollAndTheReward) {
  Steps(4, -1, -1);
  Word(120, 5);
  Word(124, 6);
  Word(128, 7);
  Rate(100, {});
  Start();
  selection_->elementResults[0].influence = 8;
  selection_->elementResults[2].amounts[1] = 40;
  Step(0)->ConfirmStep();
  CDominyCmdMessage command;
  command.succeeded = 0;
  TakeSelection(selection_.get(), &command);
  EXPECT_EQ(command.elementResults[0].influence, 8);
  EXPECT_EQ(command.elementResults[2].amounts[1], 40);
  EXPECT_EQ(command.succeeded, 1) << "rolled with the selection's rate of 100";
  EXPECT_EQ(command.ownReward[0], 5);
  EXPECT_EQ(command.ownReward[2], 7);
  EXPECT_EQ(command.useOwnReward, 1);
}

TEST_F(CommandSelection, AFacilityBuildTakesItsLandSlotPlantAndInfluence) {
  // Land of step 0, location slot of step 1, plant of step 2; each kept
  // only within its range, the influence only while the player is in play.
  struct Case {
    int32_t land;
    int32_t slot;
    int32_t plant;
    bool playerInPlay;
    int32_t wantLand;
    int32_t wantSlot;
    int32_t wantPlant;
    int32_t wantInfluence;
  };
  const Case cases[] = {
      {5, 1, 3, true, 5, 1, 3, 3},
      {23, 0, 7, true, 23, 0, 7, 3},
      {24, 2, 8, true, -1, -1, -1, 3},  // out of range: left unset
      {-1, -1, -1, false, -1, -1, -1, -1},
  };
  for (const Case& c : cases) {
    Serve(kOfficer, 3, c.playerInPlay ? 1 : 0);
    SetRealmPlayerOfficer(Player(), kOfficer);
    Steps(4, -1, -1);
    Start();
    selection_->elementResults[0].land = c.land;
    selection_->elementResults[1].extraIds[0] = c.slot;
    selection_->elementResults[2].extraIds[1] = c.plant;
    CDominyCmdBuildPlant build;
    TakeSelection(selection_.get(), &build);
    EXPECT_EQ(build.facilityLand, c.wantLand) << c.land;
    EXPECT_EQ(build.facilitySlot, c.wantSlot) << c.slot;
    EXPECT_EQ(build.facilityKind, c.wantPlant) << c.plant;
    EXPECT_EQ(build.facilityInfluence, c.wantInfluence) << c.playerInPlay;
  }
}

}  // namespace

namespace {

// A step that records the protocol's calls in order.
class ProtocolStep : public CDominyCmdElemBase {
 public:
  ProtocolStep() : CDominyCmdElemBase(4) {}
  void StoreChoice() override { calls.push_back("store"); }
  void ShowPanel(bool show) override { calls.push_back(show ? "show" : "hide"); }
  void RefreshPanels() override { calls.push_back("refresh"); }
  std::vector<const char*> calls;
};

struct Callbacks {
  std::vector<const char*>* calls;
  static void Decided(void* c) { static_cast<Callbacks*>(c)->calls->push_back("decided"); }
  static void Cancelled(void* c) { static_cast<Callbacks*>(c)->calls->push_back("cancelled"); }
  static void Rate(void* c) { static_cast<Callbacks*>(c)->calls->push_back("rate"); }
};

TEST(CommandStepProtocol, EventsReachTheStepAndTheSelectionInOrder) {
  ProtocolStep step;
  Callbacks callbacks{&step.calls};
  step.decided = WindowHandler{&callbacks, &Callbacks::Decided};
  step.cancelled = WindowHandler{&callbacks, &Callbacks::Cancelled};
  step.rateChanged = WindowHandler{&callbacks, &Callbacks::Rate};
  step.panelKinds[0] = 2;
  step.panelKinds[1] = 8;  // no panel
  step.panelKinds[2] = 3;
  step.CountPanels();
  EXPECT_EQ(step.panelCount, 2);

  struct Case {
    int32_t code;
    std::vector<std::string> calls;
    int32_t panel;
  };
  const Case cases[] = {
      {kStepEventDecide, {"hide", "store", "decided"}, 0},
      {kStepEventCancel, {"hide", "cancelled"}, 0},
      {kStepEventPanelButton, {"hide", "show"}, 1},
      {kStepEventPanelButton, {"hide", "show"}, 0},
      {14, {"store", "refresh", "rate"}, 0},
      {kStepEventDecideCheck, {}, 0},  // nothing refused
      {7, {}, 0},
  };
  for (const Case& c : cases) {
    step.calls.clear();
    step.HandleStepEvent(c.code);
    EXPECT_EQ(std::vector<std::string>(step.calls.begin(), step.calls.end()), c.calls) << c.code;
    EXPECT_EQ(step.currentPanel, c.panel) << c.code;
  }

  // With one panel the button changes nothing; without a panel a decide
  // hides none.
  step.panelKinds[2] = -1;
  step.CountPanels();
  step.calls.clear();
  step.HandleStepEvent(kStepEventPanelButton);
  EXPECT_TRUE(step.calls.empty());
  step.panelKinds[0] = -1;
  step.CountPanels();
  step.HandleStepEvent(kStepEventDecide);
  EXPECT_EQ(std::vector<std::string>(step.calls.begin(), step.calls.end()),
            (std::vector<std::string>{"store", "decided"}));
}

// The screen guide offers the panel button only while a step has two or
// more panels; kinds outside 0..7 count as none.
TEST_F(CommandSelection, TheGuideOffersThePanelButtonOnlyWithTwoPanels) {
  ASSERT_TRUE(CreateScreenGuide());
  IdleFrame screen;
  GetGameSystem()->currentFrame.store(&screen);
  struct Case {
    int32_t kinds[kStepPanels];
    int32_t count;
    int32_t entry;
  };
  const Case cases[] = {
      {{-1, 8, 99}, 0, kStepGuideSinglePanel},
      {{2, -1, 8}, 1, kStepGuideSinglePanel},
      {{2, 3, -1}, 2, kStepGuidePanels},
      {{0, 7, 5}, 3, kStepGuidePanels},
  };
  for (const Case& c : cases) {
    ProtocolStep step;
    for (int32_t p = 0; p < kStepPanels; ++p) step.panelKinds[p] = c.kinds[p];
    GetScreenGuide()->entry = -1;
    step.CountPanels();
    EXPECT_EQ(step.panelCount, c.count) << c.kinds[0] << " " << c.kinds[1] << " " << c.kinds[2];
    EXPECT_EQ(GetScreenGuide()->entry, c.entry) << c.kinds[0] << " " << c.kinds[1] << " " << c.kinds[2];
    // Without a panel the button shows nothing.
    step.HandleStepEvent(kStepEventPanelButton);
    EXPECT_EQ(step.calls.empty(), c.count <= 1);
  }
  GetGameSystem()->currentFrame.store(nullptr);
  DestroyScreenGuide();
}

TEST_F(CommandSelection, StepOptionsAreTheBitsOfTheStepsDescriptor) {
  Steps(3, 4, -1);
  Word(48 + 20 * 1 + 16, 1 << 3);
  Start();
  ASSERT_NE(Step(1), nullptr);
  EXPECT_TRUE(Step(1)->HasStepOption(3));
  EXPECT_FALSE(Step(1)->HasStepOption(2));
  EXPECT_FALSE(Step(0)->HasStepOption(3)) << "step 0 has its own mask";
  Step(1)->stepIndex = 3;
  EXPECT_FALSE(Step(1)->HasStepOption(3));
  Step(1)->stepIndex = 1;
  Step(1)->commandId = 100;
  EXPECT_FALSE(Step(1)->HasStepOption(3)) << "no definition row";
}

}  // namespace
