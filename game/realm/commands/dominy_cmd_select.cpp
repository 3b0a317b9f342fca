/*
 * Walks the player through a command's choice steps, keeps a success rate current and hands the
 * choices to the command that will run. StartSelection loads the step descriptors and listeners
 * and calls Execute, which builds the steps and enters the first; the step callbacks then move
 * currentStep until Finish tells a listener. Steps, rate and hand-over share elementResults, which
 * Execute clears, so TakeSelection has to run before the next selection starts. buildStep must be
 * set beforehand, or no step is built and the selection ends cancelled.
 */
#include "game/realm/commands/dominy_cmd_select.h"

// Sections: the steps, the selection, the rate, the hand-over.

#include <cmath>
#include <cstring>

#include "engine/core/shared_random.h"
#include "game/app/frame.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/command_definition.h"
#include "game/realm/commands/shop_commands.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_command_routines.h"
#include "game/realm/realm_command_rules.h"
#include "game/realm/realm_officer_lists.h"
#include "game/realm/realm_record_routines.h"

namespace {

// Window show kinds: the plate comes and goes.
constexpr int32_t kPlateShow = 1;
constexpr int32_t kPlateHide = 13;
constexpr float kMaxRate = 100.0f;
constexpr float kPersonalBonus = 20.0f;
constexpr int32_t kBonusPersonalValue = 7;
constexpr int32_t kLastTermKind = 10;
constexpr int32_t kLastRateSource = 10;
// The strength share's scale, and the lands an influence without any
// counts as holding.
constexpr float kStrengthPerLand = 10000.0f;
constexpr int32_t kLandsWithoutHolding = 10;

CDominyCmdSelect* Self(void* selection) { return static_cast<CDominyCmdSelect*>(selection); }

float Clamp(float v, float low, float high) { return v < low ? low : (v > high ? high : v); }

}  // namespace

// ------------------------------------------------------------------ the steps

CDominyCmdSelect::CDominyCmdSelect() : CDominyCmdBase(0) {
  std::memset(stepSlots, 0, sizeof(stepSlots));
  for (int32_t i = 0; i < kCommandSteps; ++i) resultSlots[i] = &elementResults[i];
}

CDominyCmdSelect::~CDominyCmdSelect() { DestroySteps(); }

void CDominyCmdSelect::DestroySteps() {
  for (CDominyCmdElemBase*& step : steps) {
    // Steps are built in the memory of stepSlots, so only the destructor is run and nothing is
    // deleted. Clearing the pointer keeps a later call from destroying the same step twice.
    if (step != nullptr) step->~CDominyCmdElemBase();
    step = nullptr;
  }
}

void CDominyCmdSelect::ActivateStep(CDominyCmdElemBase* step) {
  step->Activate();
  if (CurrentFrame() == nullptr) return;
  step->keyHelpWindow.Activate(kPlateShow);
  step->keyHelpWindow.key = step->helpMessage;
}

namespace {

// The built step after (or before) index i; -1 when none. A step kind
// without a class leaves a gap that the walk passes over.
int32_t NextStep(const CDominyCmdSelect& s, int32_t i) {
  for (int32_t n = i + 1; n < kCommandSteps; ++n) {
    if (s.steps[n] != nullptr) return n;
  }
  return -1;
}

int32_t PreviousStep(const CDominyCmdSelect& s, int32_t i) {
  for (int32_t n = i - 1; n >= 0; --n) {
    if (s.steps[n] != nullptr) return n;
  }
  return -1;
}

}  // namespace

// -------------------------------------------------------------- the selection

void CDominyCmdSelect::Execute() {
  // The step windows are members of the steps, so those of an earlier walk have to leave the
  // parent before DestroySteps ends them.
  selectWindow.ClearChildren();
  const WorkRecord220* row = GetCommandDefinition(commandId);
  if (row != nullptr) {
    const CommandDefinitionFields def = ReadCommandDefinition(row);
    for (int32_t i = 0; i < kCommandPurseAmounts; ++i) {
      selectionCost[i] = def.cost[i];
      selectionReward[i] = def.reward[i];
    }
    showsPlate = def.showsSuccessPlate ? 1 : 0;
  }
  CFrame* frame = CurrentFrame();
  if (frame != nullptr) (void)frame->AttachWindow(&selectWindow);
  ended = 0;
  cancelled = 0;
  // The one selection serves every command: what an earlier walk chose
  // would otherwise feed this one's rate and reach the command built after
  // it, wherever this walk has no step to choose again.
  for (ElementResult& result : elementResults) {
    result.value = 0;
    InitElementResult(&result);
  }
  DestroySteps();
  int32_t count = 0;
  for (int32_t i = 0; i < kCommandSteps; ++i) {
    if (stepKinds[i] == -1 || buildStep == nullptr) continue;
    CDominyCmdElemBase* step = buildStep(stepKinds[i], stepArguments[i], stepSlots[i]);
    if (step == nullptr) continue;
    steps[i] = step;
    ++count;
    // SetUpStep runs before the step has its command id, index and owner, so set-up code cannot
    // rely on them; Enter and Activate can.
    step->SetUpStep();
    step->helpMessage = stepHelpMessages[i];
    step->commandId = commandId;
    step->decided = WindowHandler{this, &OnStepDecided};
    step->cancelled = WindowHandler{this, &OnStepCancelled};
    step->rateChanged = WindowHandler{this, &RefreshSelectionRate};
    step->stepIndex = i;
    step->owner = this;
    const StepDescriptorFields descriptor =
        row != nullptr ? ReadStepDescriptor(row, i) : StepDescriptorFields{-1, 0, {-1, -1, -1}, 0, 0};
    for (int32_t p = 0; p < kStepPanels; ++p) step->panelKinds[p] = descriptor.panelKinds[p];
    selectWindow.AddCtrlChild(&step->stepWindow);
  }
  if (showsPlate != 0) {
    selectWindow.AddChild(&successPlate);
    successPlate.x = kSuccessPlateX;
    successPlate.y = kSuccessPlateY;
    successPlate.Activate(kPlateShow);
  }
  stepCount = count;
  const int32_t first = NextStep(*this, -1);
  if (first < 0) {
    // Nothing to ask: the owner takes the player back instead of waiting
    // for a step that never comes.
    Finish(true);
    return;
  }
  currentStep = first;
  selectWindow.Open(1, 0, 0);
  selectWindow.SetInputChild(&steps[first]->stepWindow);
  steps[first]->Enter();
  ActivateStep(steps[first]);
  // For a command with a plate this gives the unknown rate while a further step is built; with a
  // single step the rate is computed at once from the results as they stand.
  RefreshSelectionRate(this);
}

void CDominyCmdSelect::Finish(bool cancelledByPlayer) {
  if (showsPlate != 0) successPlate.Deactivate(kPlateHide);
  if (CFrame* frame = CurrentFrame()) frame->DetachWindow(&selectWindow);
  // The window is detached and the outcome stored before the listener is called, so the listener
  // finds a finished selection; nothing here touches the object after that call.
  ended = 1;
  cancelled = cancelledByPlayer ? 1 : 0;
  const WindowHandler& listener = cancelledByPlayer ? onCancelled : onDecided;
  if (listener.object != nullptr) listener.Call();
}

void CDominyCmdSelect::OnStepDecided(void* selection) {
  CDominyCmdSelect* s = Self(selection);
  // The step's result feeds the rate, so it is recomputed before the draw. On the last step no
  // built step follows, and the rate is then a real percentage.
  RefreshSelectionRate(s);
  const int32_t next = NextStep(*s, s->currentStep);
  if (next < 0) {
    if (s->showsPlate != 0) {
      const uint32_t draw = NextRandom() % 100;
      // The draw is 0..99 and the rate loses its fraction first: 60.9 counts as 60, and a draw of
      // 60 still succeeds.
      s->selectionSucceeded = static_cast<int32_t>(draw) <= static_cast<int32_t>(s->rateValue) ? 1 : 0;
    } else {
      s->selectionSucceeded = 1;
    }
    s->Finish(false);
    return;
  }
  s->currentStep = next;
  s->steps[next]->Enter();
  s->ActivateStep(s->steps[next]);
  s->selectWindow.SetInputChild(&s->steps[next]->stepWindow);
  RefreshSelectionRate(s);
}

void CDominyCmdSelect::OnStepCancelled(void* selection) {
  CDominyCmdSelect* s = Self(selection);
  const int32_t previous = PreviousStep(*s, s->currentStep);
  if (previous >= 0) {
    s->selectWindow.SetInputChild(&s->steps[previous]->stepWindow);
    // currentStep moves before the refresh because the rate depends on whether a built step
    // follows it; going back from the last step makes a plate's rate unknown again.
    s->currentStep = previous;
    // Going back skips Enter, so the earlier step reopens with the state it already had instead of
    // reading it afresh.
    s->ActivateStep(s->steps[previous]);
    RefreshSelectionRate(s);
    return;
  }
  s->Finish(true);
}

void CDominyCmdSelect::RefreshSelectionRate(void* selection) {
  CDominyCmdSelect* s = Self(selection);
  s->rateValue = s->ComputeSelectionRate();
  s->successPlate.SetRate(static_cast<int32_t>(s->rateValue));
}

// ------------------------------------------------------------------ the rate

namespace {

int32_t PlayerInfluence() { return GetPlayerOfficerValue(); }

int32_t ChosenOfficer(const ElementResult* results, int32_t step) { return results[step].officer; }
int32_t ChosenInfluence(const ElementResult* results, int32_t step) { return results[step].influence; }
int32_t ChosenLand(const ElementResult* results, int32_t step) { return results[step].land; }

// Source 0 is the player, 1 the ruler of his influence, 2..4 the ruler of the influence chosen in
// step 0..2, and 5..7 the officer chosen in step 0..2, so 6 reads results[1].officer. Sources
// 8..10 stand for lands and give -1.
int32_t SelectRateOfficer(const ElementResult* results, int32_t source) {
  switch (source) {
    case 0: return GetPlayerOfficerIndex();
    case 1: return GetInfluenceRuler(PlayerInfluence());
    case 2:
    case 3:
    case 4: return GetInfluenceRuler(ChosenInfluence(results, source - 2));
    case 5:
    case 6:
    case 7: return ChosenOfficer(results, source - 5);
    default: return -1;
  }
}

// Reads the same source numbers as influences: 8..10 take the holder of the land chosen in step
// 0..2, so 9 reads results[1].land. Sources that name an officer directly (0 and 5..7) give -1.
int32_t SelectRateInfluence(const ElementResult* results, int32_t source) {
  switch (source) {
    case 1: return PlayerInfluence();
    case 2:
    case 3:
    case 4: return ChosenInfluence(results, source - 2);
    case 8:
    case 9:
    case 10: return GetLandHolderInfluence(ChosenLand(results, source - 8));
    default: return -1;
  }
}

// A term's value before its clamp to 0..1.
float TermValue(const ElementResult* results, const RateTerm& term) {
  const int32_t oa = SelectRateOfficer(results, term.sourceA);
  const int32_t ob = SelectRateOfficer(results, term.sourceB);
  const int32_t fa = SelectRateInfluence(results, term.sourceA);
  const int32_t fb = SelectRateInfluence(results, term.sourceB);
  switch (term.kind) {
    case 0: return GetFirstCounterFactor(oa);
    case 1: return 1.0f - GetFirstCounterFactor(oa);
    case 2: return GetThirdCounterFactor(oa);
    case 3: return GetFriendshipSquareFactor(oa);
    case 4: return CalcPersonalityCompatibility(oa, ob);
    case 5: return GetInfluenceStrengthShare(fa);
    case 6: return 1.0f - GetInfluenceStrengthShare(fa);
    case 7: {
      // The gap counts the same whichever side holds more, and the root flattens it: 9 lands
      // against 5 give 2 / 5 = 0.4, and a gap of 25 or more reaches 1 after the caller's clamp.
      const int32_t difference = CountInfluenceLands(fa) - CountInfluenceLands(fb);
      return std::sqrt(static_cast<float>(difference < 0 ? -difference : difference)) / 5.0f;
    }
    case 8: return CalcTraitSumFactor(oa);
    case 9: return CalcTraitTwoWeight(oa);
    case 10: return fa >= 0 && fb >= 0 && IsInfluenceRelationSet(fa, fb) ? 1.0f : 0.0f;
    default: return 1.0f;
  }
}

}  // namespace

// Adds up statW4 over the influence's officers in play and divides by 10,000 per land held. A sum
// of 60,000 over 4 lands gives 1.5: the share is not capped here, so callers that need 0..1 must
// clamp it, as the rate terms do.
float GetInfluenceStrengthShare(int32_t influence) {
  if (influence < 0 || influence >= kRealmInfluenceCount) return 0.0f;
  int32_t officers[kRealmOfficerListLimit];
  const int32_t count = ListInfluenceOfficersInPlay(officers, influence);
  uint32_t strength = 0;
  for (int32_t i = 0; i < count; ++i) {
    const OfficerRecord* record = GetRealmOfficer(officers[i]);
    if (record != nullptr) strength += record->live.statW4;
  }
  const int32_t lands = CountInfluenceLands(influence);
  // The substitute count also keeps the division below from having a zero divisor.
  const float landsCounted = static_cast<float>(lands != 0 ? lands : kLandsWithoutHolding);
  return static_cast<float>(strength) / (kStrengthPerLand * landsCounted);
}

float CDominyCmdSelect::ComputeSelectionRate() const {
  const WorkRecord220* row = GetCommandDefinition(commandId);
  if (row == nullptr || !ReadCommandDefinition(row).showsSuccessPlate) return kMaxRate;
  // Terms can read the results of any step, so no figure is given while a built step is still
  // ahead.
  if (NextStep(*this, currentStep) >= 0) return kRateUnknown;
  const RateFields fields = ReadRateFields(row);
  float sum = 0.0f;
  for (const RateTerm& term : fields.terms) {
    const bool known = term.kind >= 0 && term.kind <= kLastTermKind;
    // Clamping keeps a term from moving the rate by more than its weight, and an unknown kind adds
    // its full weight. A base of 20 with weights 50 at 0.4 and 30 at 1 makes 20 + 20 + 30 = 70.
    const float value = known ? Clamp(TermValue(elementResults, term), 0.0f, 1.0f) : 1.0f;
    sum += static_cast<float>(term.weight) * value;
  }
  float rate = Clamp(static_cast<float>(fields.base) + sum, 0.0f, kMaxRate);
  if (fields.bonusSource >= 0 && fields.bonusSource <= kLastRateSource) {
    const int32_t officer = SelectRateOfficer(elementResults, fields.bonusSource);
    if (officer >= 0 && GetOfficerPersonalValue(officer) == kBonusPersonalValue) {
      // The bonus comes after the clamp and is capped again: 70 becomes 90, but 95 becomes 100. A
      // bonus source that yields no officer leaves the rate alone.
      rate = rate + kPersonalBonus > kMaxRate ? kMaxRate : rate + kPersonalBonus;
    }
  }
  return rate;
}

// ------------------------------------------------------------- the hand-over

void StartSelection(CDominyCmdSelect* selection, int32_t k, void* owner, void (*decided)(void*),
                    void (*cancelled)(void*)) {
  if (selection == nullptr) return;
  selection->commandId = k;
  const WorkRecord220* row = GetCommandDefinition(k);
  for (int32_t i = 0; i < kCommandSteps; ++i) {
    const StepDescriptorFields d = row != nullptr ? ReadStepDescriptor(row, i) : StepDescriptorFields{-1, 0, {}, -1, 0};
    selection->stepKinds[i] = d.kind;
    selection->stepArguments[i] = d.argument;
    selection->stepHelpMessages[i] = d.helpMessage;
  }
  // The listeners are set before Execute, which calls onCancelled before it returns when there is
  // no step to ask.
  selection->onDecided = WindowHandler{owner, decided};
  selection->onCancelled = WindowHandler{owner, cancelled};
  selection->Execute();
}

void TakeSelection(const CDominyCmdSelect* selection, CDominyCmdBase* command) {
  if (selection == nullptr || command == nullptr) return;
  for (int32_t i = 0; i < kCommandSteps; ++i) command->elementResults[i] = selection->elementResults[i];
  if (command->kind == kCommandKindBuildPlant) {
    // The facility build reads its own fields, not the element results:
    // the land of step 0, the location slot of step 1 and the plant of
    // step 2, for the influence the player serves. Each setter keeps only
    // a value in its range.
    auto* build = static_cast<CDominyCmdBuildPlant*>(command);
    build->SetFacilityLand(selection->elementResults[0].land);
    build->SetFacilitySlot(selection->elementResults[1].extraIds[0]);
    build->SetFacilityKind(selection->elementResults[2].extraIds[1]);
    // With the player's officer out of play, the build keeps the influence it already had.
    if (IsOfficerInPlay(GetPlayerOfficerIndex())) build->SetFacilityInfluence(GetPlayerOfficerValue());
  }
  (void)command->RollSuccess(selection->rateValue);
  // These amounts start as the definition's reward, and a resource step with option 3 replaces
  // them by the reward for the units bought, so they are copied from the selection and not read
  // from the definition again.
  for (int32_t i = 0; i < kCommandPurseAmounts; ++i) command->ownReward[i] = selection->selectionReward[i];
  command->useOwnReward = 1;
}
