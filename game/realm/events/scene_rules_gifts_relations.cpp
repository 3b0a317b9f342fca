/*
 * Plays out the scenes that give the player gifts, display or move resources, and shift amity or
 * alliances between influences. Each rule takes officers, item ids and the amount from the event
 * context and writes speakers and numbers into the direction request. The gift rules share one
 * table that ties the pending event to a gift kind and a giver. The relation and alliance rules go
 * through ChangeMutualAmity and FormAlliance, which edit the relation entries of both influences
 * and do nothing when either index is outside the realm's records. So a true result means that the
 * scene plays, not that any state has changed.
 */
#include "game/realm/events/scene_rules_gifts_relations.h"

#include <algorithm>
#include <cstdint>

#include "game/data/state/clamped_counter.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/events/direction_scene_request.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/influence_transfers.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_influence_changes.h"
#include "game/realm/realm_services.h"

namespace {

// Indices into the context's slots. One slot array carries officers and gift ids alike, so slots
// 14 to 16 hold an item number where slots 0 and 1 hold an officer.
constexpr int32_t kGiftRuleSlotPartner = 1;
constexpr int32_t kGiftRuleSlotEquipItem = 14;
constexpr int32_t kGiftRuleSlotWeapon = 15;
constexpr int32_t kGiftRuleSlotStratagem = 16;
constexpr int32_t kGiftRuleStratagems = 128;
constexpr int32_t kAllianceRuleAmity = 10;
// The influence bytes an envoy of an alliance scene may carry: past the 40
// records come the bytes of the realm's special groups, whose scene plays
// without any alliance being made.
constexpr int32_t kAllianceEnvoyInfluenceLast = 48;
constexpr int32_t kTributeRuleAmity = 10;
constexpr int32_t kGrievanceRuleAmity = -5;
// Parameter rows.
constexpr int32_t kRuleParamAllianceTerm = 6;
constexpr int32_t kRuleParamAllianceMerit = 64;
constexpr int32_t kRuleParamSceneAmity = 83;
constexpr int32_t kRuleParamTributeAmityFirst = 222;
constexpr int32_t kRuleParamGrievanceAmity = 224;
constexpr int32_t kRuleParamTributeAmitySecond = 227;
// The tribute's second amity step divides the raw entries by this.
constexpr int32_t kTributeRuleAmityDivisor = -1000;

int32_t GiftRuleSlot(const StrategyEventContext* context, int32_t slot) { return GetEventOfficerSlot(context, slot); }

void SetGiftRuleSpeakers(DirectionSceneRequest* request, int32_t first, int32_t second) {
  request->firstOfficer = first;
  request->secondOfficer = second;
}

// Goes from slot to officer to influence. The result can be -1, so it may only be passed on to
// code that checks the range, as ChangeMutualAmity and FormAlliance do.
int32_t GiftRuleSlotInfluence(const StrategyEventContext* context, int32_t slot) {
  return GetOfficerInfluence(GiftRuleSlot(context, slot));
}

// The amity byte of a's entry towards b; null unless both are 0..39.
int8_t* AmityByte(int32_t a, int32_t b) {
  InfluenceRecord* record = GetRealmInfluence(a);
  // The record lookup vouches for a only, so b needs its own range test before it is used to pick
  // an entry.
  RelationEntry* entry = record != nullptr && IsRealmInfluence(b) ? GetInfluenceRelation(record, b) : nullptr;
  // Amity is signed although the entry's bytes are not read that way elsewhere in the cast: a
  // stored 0xFB stands for -5. The pointer leads into the record itself, so a write through it
  // takes effect at once.
  return entry != nullptr ? reinterpret_cast<int8_t*>(&entry->byte3) : nullptr;
}

// Clears a's campaign when its target land is held for b.
void DropCampaignAgainst(int32_t a, int32_t b) {
  InfluenceRecord* record = GetRealmInfluence(a);
  if (record == nullptr) return;
  // Byte 1 is the campaign's target land. It may name no land at all, hence the IsRealmLand test
  // before the holder is looked up.
  const int32_t target = GetInfluenceLandByte(&record->state, 1);
  if (IsRealmLand(target) && GetLandHolderInfluence(target) == b) ClearInfluenceCampaign(a);
}

// ------------------------------------------------------------------ gifts

enum class SceneGiftKind { kWeapon, kEquipItem, kStratagem };
// kPlayerSpeaks and kNone both give a giver of -1. They differ only in GrantSceneGift, which makes
// the player the first speaker for kPlayerSpeaks and leaves that place empty for the rest.
enum class SceneGiftGiver { kPlayerSpeaks, kNone, kLinkedOfficer, kSlot0, kInfluenceRuler, kSecondOfficer };

struct SceneGiftEvent {
  int32_t event;
  SceneGiftKind kind;
  SceneGiftGiver giver;
};

// Each event has one row and one kind, so the order of the rows has no effect. A gift rule run for
// an event without a row of its kind refuses: event 42 grants an equipment item but no weapon.
constexpr SceneGiftEvent kSceneGiftEvents[] = {
    {33, SceneGiftKind::kEquipItem, SceneGiftGiver::kPlayerSpeaks},
    {36, SceneGiftKind::kWeapon, SceneGiftGiver::kLinkedOfficer},
    {37, SceneGiftKind::kStratagem, SceneGiftGiver::kLinkedOfficer},
    {40, SceneGiftKind::kStratagem, SceneGiftGiver::kSlot0},
    {41, SceneGiftKind::kWeapon, SceneGiftGiver::kInfluenceRuler},
    {42, SceneGiftKind::kEquipItem, SceneGiftGiver::kInfluenceRuler},
    {43, SceneGiftKind::kStratagem, SceneGiftGiver::kInfluenceRuler},
    {46, SceneGiftKind::kStratagem, SceneGiftGiver::kNone},
    {47, SceneGiftKind::kWeapon, SceneGiftGiver::kSecondOfficer},
    {48, SceneGiftKind::kEquipItem, SceneGiftGiver::kSecondOfficer},
    {49, SceneGiftKind::kStratagem, SceneGiftGiver::kSecondOfficer},
    {52, SceneGiftKind::kStratagem, SceneGiftGiver::kSlot0},
};

// The giver the event names, -1 for none; false when its condition fails.
bool FindSceneGiftGiver(const StrategyEventContext* context, SceneGiftGiver giver, int32_t* officer) {
  const RealmPlayerRecord* record = GetRealmPlayerRecord();
  const int32_t player = GetPlayerOfficerIndex();
  switch (giver) {
    case SceneGiftGiver::kPlayerSpeaks:
    case SceneGiftGiver::kNone: *officer = -1; return true;
    // The player index is tested before his link is read. A failed test leaves -1, which IsOfficer
    // then turns into a refusal.
    case SceneGiftGiver::kLinkedOfficer:
      *officer = IsOfficer(player) ? GetOfficerLinkedOfficer(player) : -1;
      return record != nullptr && IsOfficer(*officer);
    case SceneGiftGiver::kSlot0: *officer = GiftRuleSlot(context, 0); return IsOfficer(*officer);
    case SceneGiftGiver::kInfluenceRuler:
      // GetPlayerOfficerValue asks for a valid player's officer with a
      // person; the ruler of a missing influence is -1.
      *officer = GetInfluenceRuler(GetPlayerOfficerValue());
      return IsOfficer(*officer);
    case SceneGiftGiver::kSecondOfficer:
      *officer = GetSecondOfficer(record);
      return record != nullptr && IsOfficer(*officer);
  }
  return false;
}

// The bound is exclusive. The 0 after the switch belongs to no kind and would make the caller's
// range test refuse every item.
int32_t SceneGiftLimit(SceneGiftKind kind) {
  switch (kind) {
    case SceneGiftKind::kWeapon: return kRealmWeaponIds;
    case SceneGiftKind::kEquipItem: return kRealmEquipItems;
    case SceneGiftKind::kStratagem: return kGiftRuleStratagems;
  }
  return 0;
}

int32_t SceneGiftSlot(SceneGiftKind kind) {
  switch (kind) {
    case SceneGiftKind::kWeapon: return kGiftRuleSlotWeapon;
    case SceneGiftKind::kEquipItem: return kGiftRuleSlotEquipItem;
    case SceneGiftKind::kStratagem: return kGiftRuleSlotStratagem;
  }
  return kGiftRuleSlotWeapon;
}

// The id goes into the request field of its kind so that the scene can show it, and then to the
// grant routine. The field is filled even when the grant finds no place to record the gift.
void RecordSceneGift(SceneGiftKind kind, int32_t item, DirectionSceneRequest* request) {
  switch (kind) {
    case SceneGiftKind::kWeapon:
      request->weapon = item;
      GrantPlayerWeapon(item);
      return;
    case SceneGiftKind::kEquipItem:
      request->equipItem = item;
      GrantPlayerEquipItem(item);
      return;
    case SceneGiftKind::kStratagem:
      request->stratagem = item;
      GrantPlayerStratagem(item);
      return;
  }
}

// Finds the row, then the giver, then the item, and writes only once all three hold, so a refusal
// leaves the request and the player's belongings as they were. Example: event 41 with ruler 7 and
// slot 15 = 120 sets the speakers to (-1, 7), shows weapon 120 and grants it.
bool GrantSceneGift(const StrategyEventContext* context, DirectionSceneRequest* request, SceneGiftKind kind) {
  const SceneGiftEvent* gift = nullptr;
  for (const SceneGiftEvent& row : kSceneGiftEvents) {
    if (row.event == context->state.pendingEvent && row.kind == kind) {
      gift = &row;
      break;
    }
  }
  int32_t giver = -1;
  if (gift == nullptr || !FindSceneGiftGiver(context, gift->giver, &giver)) return false;
  const int32_t item = GiftRuleSlot(context, SceneGiftSlot(kind));
  if (item < 0 || item >= SceneGiftLimit(kind)) return false;
  SetGiftRuleSpeakers(request, gift->giver == SceneGiftGiver::kPlayerSpeaks ? GetPlayerOfficerIndex() : -1, giver);
  RecordSceneGift(kind, item, request);
  return true;
}

// ------------------------------------------------------- resource displays

int32_t SceneShownAmount(const StrategyEventContext* context) {
  // This amount is only displayed, so an excess is cut to the limit: 1,200,000 shows as 999,999.
  // SceneTributeAmount treats the same word differently.
  const int32_t amount = context->state.goldAmount;
  return amount < kCounterMin ? kCounterMin : (amount > kCounterMax ? kCounterMax : amount);
}

// The amount word when it is a purse amount, else nothing moves.
int32_t SceneTributeAmount(const StrategyEventContext* context) {
  const int32_t amount = context->state.goldAmount;
  // An amount out of range is dropped whole, not cut to the limit, so 1,200,000 transfers 0.
  return amount >= kCounterMin && amount <= kCounterMax ? amount : 0;
}

// One amount goes to all three resources, and a negative one takes them away. The influence is not
// tested here, so callers check IsRealmInfluence first.
void AddToTributePurse(int32_t influence, int32_t amount) {
  CounterBlock* purse = GetInfluencePurse(influence);
  AddClampedCounterFirst(purse, amount);
  AddClampedCounterSecond(purse, amount);
  AddClampedCounterThird(purse, amount);
}

// (the player, slot 0) once slot 0 holds an officer, then the amity of the
// player's influence and slot 0's moved by each step in turn.
bool ScenePlayerGrievance(const StrategyEventContext* context, DirectionSceneRequest* request, int32_t first,
                     int32_t second) {
  if (!IsOfficer(GiftRuleSlot(context, 0))) return false;
  SetGiftRuleSpeakers(request, GetPlayerOfficerIndex(), GiftRuleSlot(context, 0));
  const int32_t player = GetPlayerOfficerValue();
  // The two steps must stay separate because each is clamped by itself. From -126, a step of -5
  // stops at -128 and +3 then gives -125, while a single step of -2 would end at -128.
  ChangeMutualAmity(player, GiftRuleSlotInfluence(context, 0), first);
  ChangeMutualAmity(player, GiftRuleSlotInfluence(context, 0), second);
  return true;
}

// Reads the same parameter row as FormAlliance, so the term shown is the term that is set.
void ShowSceneAllianceTerm(DirectionSceneRequest* request) {
  request->firstNumber = GetParameterAInt(kRuleParamAllianceTerm);
  request->secondNumber = 0;
}

}  // namespace

// ------------------------------------------------------- amity and alliances

void ChangeMutualAmity(int32_t a, int32_t b, int32_t amount) {
  // Both bytes are found before either is written, so a relation never moves on one side alone.
  // The sides are clamped separately and need not be equal: 120 and 100 raised by 10 become 127
  // and 110.
  int8_t* towardsB = AmityByte(a, b);
  int8_t* towardsA = AmityByte(b, a);
  if (towardsB == nullptr || towardsA == nullptr) return;
  AddClampedByte(towardsB, amount);
  AddClampedByte(towardsA, amount);
}

// Unlike ChangeMutualAmity this evens out the two sides. The clamp works on the full integer
// before the narrowing cast, which would otherwise turn 200 into -56.
void SetMutualAmity(int32_t a, int32_t b, int32_t value) {
  int8_t* towardsB = AmityByte(a, b);
  int8_t* towardsA = AmityByte(b, a);
  if (towardsB == nullptr || towardsA == nullptr) return;
  *towardsB = *towardsA = static_cast<int8_t>(std::clamp(value, INT8_MIN, static_cast<int32_t>(INT8_MAX)));
}

void FormAlliance(int32_t a, int32_t b) {
  // Tested before anything else so that the term and the campaigns also stay untouched for the
  // special group bytes 40..48, which FormAllianceBetweenInfluences lets through.
  if (!IsRealmInfluence(a) || !IsRealmInfluence(b)) return;
  ChangeMutualAmity(a, b, kAllianceRuleAmity);
  SetInfluenceSecondRelation(a, b, GetParameterAInt(kRuleParamAllianceTerm));
  // Either side may be marching on the other, so the check runs both ways. A campaign against a
  // third influence goes on.
  DropCampaignAgainst(a, b);
  DropCampaignAgainst(b, a);
}

// --------------------------------------------------------------------- gifts

bool GrantWeaponScene(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  return GrantSceneGift(context, request, SceneGiftKind::kWeapon);
}

bool GrantEquipItemScene(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  return GrantSceneGift(context, request, SceneGiftKind::kEquipItem);
}

bool GrantStratagemScene(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  return GrantSceneGift(context, request, SceneGiftKind::kStratagem);
}

// ---------------------------------------------------------- resource displays

bool ShowAmountAsSecondResource(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  // Slot 0 is not required here: the scene plays even when the slot holds no officer.
  SetGiftRuleSpeakers(request, GiftRuleSlot(context, 0), -1);
  GetRealmServices().showDirectionResources(0, SceneShownAmount(context), 0);
  return true;
}

bool ShowAmountAsAllResources(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  SetGiftRuleSpeakers(request, GiftRuleSlot(context, 0), -1);
  const int32_t amount = SceneShownAmount(context);
  GetRealmServices().showDirectionResources(amount, amount, amount);
  return true;
}

// -------------------------------------------------- tribute and relation rules

bool GiveTributeToOfficerInfluence(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  if (!IsOfficer(GiftRuleSlot(context, 0))) return false;
  const int32_t payer = GetPlayerOfficerValue();
  const int32_t receiver = GiftRuleSlotInfluence(context, 0);
  const int32_t amount = SceneTributeAmount(context);
  ChangeMutualAmity(receiver, payer, kTributeRuleAmity);
  // Each side is tested on its own, so a payer outside the realm's records does not stop the
  // receiver from gaining, nor the other way round.
  if (IsRealmInfluence(receiver)) AddToTributePurse(receiver, amount);
  if (IsRealmInfluence(payer)) AddToTributePurse(payer, -amount);
  // The entries are in thousandths, and each quotient is cut towards zero before the subtraction.
  // Raw values of -1500 and 600 give 1 - 0 = 1, where dividing their difference once would give 2.
  // The step comes after the +10 and is clamped separately from it.
  ChangeMutualAmity(receiver, payer,
                    GetParameterAThousandths(kRuleParamTributeAmityFirst) / kTributeRuleAmityDivisor -
                        GetParameterAThousandths(kRuleParamTributeAmitySecond) / kTributeRuleAmityDivisor);
  SetGiftRuleSpeakers(request, GetPlayerOfficerIndex(), GiftRuleSlot(context, 0));
  request->firstNumber = context->state.goldAmount;
  request->secondNumber = 0;
  return true;
}

bool AdjustMutualRelation(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  return ScenePlayerGrievance(context, request, kGrievanceRuleAmity, GetParameterAInt(kRuleParamGrievanceAmity));
}

bool LowerMutualRelation(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  // A second step of 0 leaves the amities where the first step put them.
  return ScenePlayerGrievance(context, request, kGrievanceRuleAmity, 0);
}

bool RaiseMutualRelation(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  // The player's influence plays no part here, and neither slot is required. When one of the
  // officers has no realm influence the amities stay put and the scene still plays.
  SetGiftRuleSpeakers(request, GiftRuleSlot(context, 0), -1);
  ChangeMutualAmity(GiftRuleSlotInfluence(context, 0), GiftRuleSlotInfluence(context, kGiftRuleSlotPartner),
                    GetParameterAInt(kRuleParamSceneAmity));
  return true;
}

// ------------------------------------------------------------ alliance rules

bool FormAllianceWithOfficerInfluence(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  if (!IsOfficer(GiftRuleSlot(context, 0))) return false;
  SetGiftRuleSpeakers(request, GetPlayerOfficerIndex(), GiftRuleSlot(context, 0));
  ShowSceneAllianceTerm(request);
  FormAlliance(GetPlayerOfficerValue(), GiftRuleSlotInfluence(context, 0));
  return true;
}

bool FormAllianceBetweenInfluences(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  // Written ahead of the influence test, so a refused scene leaves these speakers in the request.
  SetGiftRuleSpeakers(request, GiftRuleSlot(context, 0), GiftRuleSlot(context, kGiftRuleSlotPartner));
  // GetOfficerInfluence is -1 for an officer without a person.
  const int32_t a = GiftRuleSlotInfluence(context, 0);
  const int32_t b = GiftRuleSlotInfluence(context, kGiftRuleSlotPartner);
  const auto isEnvoyInfluence = [](int32_t i) { return i >= 0 && i <= kAllianceEnvoyInfluenceLast; };
  // This range is wider than the one FormAlliance accepts. With influences 3 and 45 the scene
  // plays and no relation changes; with -1 on either side it is refused.
  if (!isEnvoyInfluence(a) || !isEnvoyInfluence(b)) return false;
  FormAlliance(a, b);
  return true;
}

bool FormAllianceForPlayer(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  SetGiftRuleSpeakers(request, GiftRuleSlot(context, 0), GiftRuleSlot(context, kGiftRuleSlotPartner));
  ShowSceneAllianceTerm(request);
  // The alliance joins the player's influence to that of slot 1. Slot 0 speaks and earns the merit
  // below, but his own influence is not involved.
  FormAlliance(GetPlayerOfficerValue(), GiftRuleSlotInfluence(context, kGiftRuleSlotPartner));
  // The merit does not depend on whether the alliance took hold. The counter and its sum are
  // passed together so that they stay in step.
  if (OfficerRecord* record = GetRealmOfficer(GiftRuleSlot(context, 0))) {
    AddOfficerCounterB(&record->live.counterB, &record->live.sumB, GetParameterAInt(kRuleParamAllianceMerit));
  }
  return true;
}
