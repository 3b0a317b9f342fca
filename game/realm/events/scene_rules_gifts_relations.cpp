#include "game/realm/events/scene_rules_gifts_relations.h"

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

constexpr int32_t kSlotPartner = 1;
constexpr int32_t kSlotEquipItem = 14;
constexpr int32_t kSlotWeapon = 15;
constexpr int32_t kSlotStratagem = 16;
constexpr int32_t kStratagems = 128;
constexpr int32_t kAllianceAmity = 10;
constexpr int32_t kTributeAmity = 10;
constexpr int32_t kGrievanceAmity = -5;
// Parameter rows.
constexpr int32_t kParamAllianceTerm = 6;
constexpr int32_t kParamAllianceMerit = 64;
constexpr int32_t kParamSceneAmity = 83;
constexpr int32_t kParamTributeAmityFirst = 222;
constexpr int32_t kParamGrievanceAmity = 224;
constexpr int32_t kParamTributeAmitySecond = 227;
// The tribute's second amity step divides the raw entries by this.
constexpr int32_t kTributeAmityDivisor = -1000;

int32_t EventSlot(const StrategyEventContext* context, int32_t slot) { return GetEventOfficerSlot(context, slot); }

void SetSpeakers(DirectionSceneRequest* request, int32_t first, int32_t second) {
  request->firstOfficer = first;
  request->secondOfficer = second;
}

int32_t SlotInfluence(const StrategyEventContext* context, int32_t slot) {
  return GetOfficerInfluence(EventSlot(context, slot));
}

// The amity byte of a's entry towards b; null unless both are 0..39.
int8_t* Amity(int32_t a, int32_t b) {
  InfluenceRecord* record = GetRealmInfluence(a);
  RelationEntry* entry = record != nullptr && IsRealmInfluence(b) ? GetInfluenceRelation(record, b) : nullptr;
  return entry != nullptr ? reinterpret_cast<int8_t*>(&entry->byte3) : nullptr;
}

// Clears a's campaign when its target land is held for b.
void DropCampaignAgainst(int32_t a, int32_t b) {
  InfluenceRecord* record = GetRealmInfluence(a);
  if (record == nullptr) return;
  const int32_t target = GetInfluenceLandByte(&record->state, 1);
  if (IsRealmLand(target) && GetLandHolderInfluence(target) == b) ClearInfluenceCampaign(a);
}

// ------------------------------------------------------------------ gifts

enum class GiftKind { kWeapon, kEquipItem, kStratagem };
enum class GiftGiver { kPlayerSpeaks, kNone, kLinkedOfficer, kSlot0, kInfluenceRuler, kSecondOfficer };

struct GiftEvent {
  int32_t event;
  GiftKind kind;
  GiftGiver giver;
};

constexpr GiftEvent kGiftEvents[] = {
    {33, GiftKind::kEquipItem, GiftGiver::kPlayerSpeaks},
    {36, GiftKind::kWeapon, GiftGiver::kLinkedOfficer},
    {37, GiftKind::kStratagem, GiftGiver::kLinkedOfficer},
    {40, GiftKind::kStratagem, GiftGiver::kSlot0},
    {41, GiftKind::kWeapon, GiftGiver::kInfluenceRuler},
    {42, GiftKind::kEquipItem, GiftGiver::kInfluenceRuler},
    {43, GiftKind::kStratagem, GiftGiver::kInfluenceRuler},
    {46, GiftKind::kStratagem, GiftGiver::kNone},
    {47, GiftKind::kWeapon, GiftGiver::kSecondOfficer},
    {48, GiftKind::kEquipItem, GiftGiver::kSecondOfficer},
    {49, GiftKind::kStratagem, GiftGiver::kSecondOfficer},
    {52, GiftKind::kStratagem, GiftGiver::kSlot0},
};

// The giver the event names, -1 for none; false when its condition fails.
bool FindGiver(const StrategyEventContext* context, GiftGiver giver, int32_t* officer) {
  const RealmPlayerRecord* record = GetRealmPlayerRecord();
  const int32_t player = GetPlayerOfficerIndex();
  switch (giver) {
    case GiftGiver::kPlayerSpeaks:
    case GiftGiver::kNone: *officer = -1; return true;
    case GiftGiver::kLinkedOfficer:
      *officer = IsOfficer(player) ? GetOfficerLinkedOfficer(player) : -1;
      return record != nullptr && IsOfficer(*officer);
    case GiftGiver::kSlot0: *officer = EventSlot(context, 0); return IsOfficer(*officer);
    case GiftGiver::kInfluenceRuler:
      // GetPlayerOfficerValue asks for a valid player's officer with a
      // person; the ruler of a missing influence is -1.
      *officer = GetInfluenceRuler(GetPlayerOfficerValue());
      return IsOfficer(*officer);
    case GiftGiver::kSecondOfficer:
      *officer = GetSecondOfficer(record);
      return record != nullptr && IsOfficer(*officer);
  }
  return false;
}

int32_t GiftLimit(GiftKind kind) {
  switch (kind) {
    case GiftKind::kWeapon: return kRealmWeaponIds;
    case GiftKind::kEquipItem: return kRealmEquipItems;
    case GiftKind::kStratagem: return kStratagems;
  }
  return 0;
}

int32_t GiftSlot(GiftKind kind) {
  switch (kind) {
    case GiftKind::kWeapon: return kSlotWeapon;
    case GiftKind::kEquipItem: return kSlotEquipItem;
    case GiftKind::kStratagem: return kSlotStratagem;
  }
  return kSlotWeapon;
}

void RecordGift(GiftKind kind, int32_t item, DirectionSceneRequest* request) {
  RealmPlayerRecord* record = GetRealmPlayerRecord();
  switch (kind) {
    case GiftKind::kWeapon:
      request->weapon = item;
      SetWeaponFlag(item, record, true);
      return;
    case GiftKind::kEquipItem:
      request->equipItem = item;
      SetEquipmentItemFlag(item, record, true);
      return;
    case GiftKind::kStratagem:
      request->stratagem = item;
      if (OfficerRecord* officer = GetRealmOfficer(GetPlayerOfficerIndex())) {
        SetOfficerFlag128(&officer->live, item, true);
      }
      return;
  }
}

bool GrantGift(const StrategyEventContext* context, DirectionSceneRequest* request, GiftKind kind) {
  const GiftEvent* gift = nullptr;
  for (const GiftEvent& row : kGiftEvents) {
    if (row.event == context->state.pendingEvent && row.kind == kind) {
      gift = &row;
      break;
    }
  }
  int32_t giver = -1;
  if (gift == nullptr || !FindGiver(context, gift->giver, &giver)) return false;
  const int32_t item = EventSlot(context, GiftSlot(kind));
  if (item < 0 || item >= GiftLimit(kind)) return false;
  SetSpeakers(request, gift->giver == GiftGiver::kPlayerSpeaks ? GetPlayerOfficerIndex() : -1, giver);
  RecordGift(kind, item, request);
  return true;
}

// ------------------------------------------------------- resource displays

int32_t ShownAmount(const StrategyEventContext* context) {
  const int32_t amount = context->state.counters[0];
  return amount < kCounterMin ? kCounterMin : (amount > kCounterMax ? kCounterMax : amount);
}

// The amount word when it is a purse amount, else nothing moves.
int32_t TributeAmount(const StrategyEventContext* context) {
  const int32_t amount = context->state.counters[0];
  return amount >= kCounterMin && amount <= kCounterMax ? amount : 0;
}

void AddToPurse(int32_t influence, int32_t amount) {
  CounterBlock* purse = GetInfluencePurse(influence);
  AddClampedCounterFirst(purse, amount);
  AddClampedCounterSecond(purse, amount);
  AddClampedCounterThird(purse, amount);
}

// (the player, slot 0) once slot 0 holds an officer, then the amity of the
// player's influence and slot 0's moved by each step in turn.
bool PlayerGrievance(const StrategyEventContext* context, DirectionSceneRequest* request, int32_t first,
                     int32_t second) {
  if (!IsOfficer(EventSlot(context, 0))) return false;
  SetSpeakers(request, GetPlayerOfficerIndex(), EventSlot(context, 0));
  const int32_t player = GetPlayerOfficerValue();
  ChangeMutualAmity(player, SlotInfluence(context, 0), first);
  ChangeMutualAmity(player, SlotInfluence(context, 0), second);
  return true;
}

void ShowAllianceTerm(DirectionSceneRequest* request) {
  request->firstNumber = GetParameterAInt(kParamAllianceTerm);
  request->secondNumber = 0;
}

}  // namespace

// ------------------------------------------------------- amity and alliances

void ChangeMutualAmity(int32_t a, int32_t b, int32_t amount) {
  int8_t* towardsB = Amity(a, b);
  int8_t* towardsA = Amity(b, a);
  if (towardsB == nullptr || towardsA == nullptr) return;
  AddClampedByte(towardsB, amount);
  AddClampedByte(towardsA, amount);
}

void FormAlliance(int32_t a, int32_t b) {
  if (!IsRealmInfluence(a) || !IsRealmInfluence(b)) return;
  ChangeMutualAmity(a, b, kAllianceAmity);
  SetInfluenceSecondRelation(a, b, GetParameterAInt(kParamAllianceTerm));
  DropCampaignAgainst(a, b);
  DropCampaignAgainst(b, a);
}

// --------------------------------------------------------------------- gifts

bool GrantWeaponScene(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  return GrantGift(context, request, GiftKind::kWeapon);
}

bool GrantEquipItemScene(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  return GrantGift(context, request, GiftKind::kEquipItem);
}

bool GrantStratagemScene(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  return GrantGift(context, request, GiftKind::kStratagem);
}

// ---------------------------------------------------------- resource displays

bool ShowAmountAsSecondResource(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  SetSpeakers(request, EventSlot(context, 0), -1);
  GetRealmServices().showDirectionResources(0, ShownAmount(context), 0);
  return true;
}

bool ShowAmountAsAllResources(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  SetSpeakers(request, EventSlot(context, 0), -1);
  const int32_t amount = ShownAmount(context);
  GetRealmServices().showDirectionResources(amount, amount, amount);
  return true;
}

// -------------------------------------------------- tribute and relation rules

bool GiveTributeToOfficerInfluence(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  if (!IsOfficer(EventSlot(context, 0))) return false;
  const int32_t payer = GetPlayerOfficerValue();
  const int32_t receiver = SlotInfluence(context, 0);
  const int32_t amount = TributeAmount(context);
  ChangeMutualAmity(receiver, payer, kTributeAmity);
  if (IsRealmInfluence(receiver)) AddToPurse(receiver, amount);
  if (IsRealmInfluence(payer)) AddToPurse(payer, -amount);
  ChangeMutualAmity(receiver, payer,
                    GetParameterAThousandths(kParamTributeAmityFirst) / kTributeAmityDivisor -
                        GetParameterAThousandths(kParamTributeAmitySecond) / kTributeAmityDivisor);
  SetSpeakers(request, GetPlayerOfficerIndex(), EventSlot(context, 0));
  request->firstNumber = context->state.counters[0];
  request->secondNumber = 0;
  return true;
}

bool AdjustMutualRelation(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  return PlayerGrievance(context, request, kGrievanceAmity, GetParameterAInt(kParamGrievanceAmity));
}

bool LowerMutualRelation(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  return PlayerGrievance(context, request, kGrievanceAmity, 0);
}

bool RaiseMutualRelation(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  SetSpeakers(request, EventSlot(context, 0), -1);
  ChangeMutualAmity(SlotInfluence(context, 0), SlotInfluence(context, kSlotPartner),
                    GetParameterAInt(kParamSceneAmity));
  return true;
}

// ------------------------------------------------------------ alliance rules

bool FormAllianceWithOfficerInfluence(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  if (!IsOfficer(EventSlot(context, 0))) return false;
  SetSpeakers(request, GetPlayerOfficerIndex(), EventSlot(context, 0));
  ShowAllianceTerm(request);
  FormAlliance(GetPlayerOfficerValue(), SlotInfluence(context, 0));
  return true;
}

bool FormAllianceBetweenInfluences(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  SetSpeakers(request, EventSlot(context, 0), EventSlot(context, kSlotPartner));
  // GetOfficerInfluence is -1 for an officer without a person.
  const int32_t a = SlotInfluence(context, 0);
  const int32_t b = SlotInfluence(context, kSlotPartner);
  if (!IsRealmInfluence(a) || !IsRealmInfluence(b)) return false;
  FormAlliance(a, b);
  return true;
}

bool FormAllianceForPlayer(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  SetSpeakers(request, EventSlot(context, 0), EventSlot(context, kSlotPartner));
  ShowAllianceTerm(request);
  FormAlliance(GetPlayerOfficerValue(), SlotInfluence(context, kSlotPartner));
  if (OfficerRecord* record = GetRealmOfficer(EventSlot(context, 0))) {
    AddOfficerCounterB(&record->live.counterB, &record->live.sumB, GetParameterAInt(kParamAllianceMerit));
  }
  return true;
}
