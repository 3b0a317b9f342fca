/*
 * Decides whether the player's officer is offered a gift or a request, and which one. Each handler
 * checks the player's standing, collects candidates into a local array, picks one and writes its
 * number into the context only after OfferStrategyEvent accepts. The two gifts from a superior
 * share OpenSuperiorGate for the conditions and OfferSuperiorGift for the pick and the offer.
 * Picks and draws happen at different points among the tests, so reordering them changes which
 * draws are made.
 */
#include "game/realm/events/personal_gain_events.h"

#include "game/data/state/character_record.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/weapon_record.h"
#include "game/realm/events/event_handler_steps.h"
#include "game/realm/events/strategy_event_rules.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/land_request_assignment.h"
#include "game/realm/realm_officer_filters.h"

namespace {

constexpr int32_t kParamFindLandValue = 18;
constexpr int32_t kParamSuperiorFriendship = 30;
constexpr int32_t kParamRequestChance = 127;

constexpr int32_t kFoundItems = 46;  // items 0..45 can be found
// An item's chance is this base less its byte1, measured against a draw out of kItemChanceDraw.
constexpr int32_t kItemChanceBase = 11;
constexpr int32_t kItemChanceDraw = 20;
constexpr int32_t kGiftWeapons = 4416;  // weapons 0..4415 can be handed down
constexpr int32_t kGiftWeaponGrades = 4;
constexpr int32_t kWeaponPresentFlag = 3;
constexpr int32_t kStratagems = 128;
constexpr int32_t kStratagemLand = 15;
constexpr int32_t kLandStratagems[] = {24, 41};
constexpr int32_t kRequestSlots = kRealmCalendarLands * kRealmCalendarSlotsPerLand;

// Indexes into the context's officerSlots, which holds item, weapon, stratagem and request numbers
// as well as officers.
constexpr int32_t kSlotOfficer = 0;
constexpr int32_t kSlotSecondOfficer = 1;
constexpr int32_t kSlotRequest = 13;
constexpr int32_t kSlotItem = 14;
constexpr int32_t kSlotWeapon = 15;
constexpr int32_t kSlotStratagem = 16;

const OfficerRecord* PlayerRecord() { return GetRealmOfficer(GetPlayerOfficerIndex()); }

bool KnowsStratagem(const OfficerRecord* officer, int32_t stratagem) {
  // A null officer knows nothing, so a missing teacher leaves event 37 without candidates.
  return officer != nullptr && TestOfficerFlag128(&officer->live, stratagem);
}

// The superior gate of events 36 and 37: the player serves a lord as an
// ordinary member, the lord's friendship is high enough, and it is a turn
// of gifts. The lord, or -1 when the gate is shut.
int32_t OpenSuperiorGate() {
  const int32_t position = EventPlayerPosition();
  if (position != 5 && position != 6) return -1;
  const int32_t superior = GetOfficerLinkedOfficer(GetPlayerOfficerIndex());
  if (!IsOfficer(superior) || GetOfficerPosition(superior) != 4) return -1;
  // The comparison is unsigned: a negative parameter would turn into a huge number and shut the
  // gate for any friendship.
  if (GetRealmOfficer(superior)->live.rank < static_cast<uint32_t>(EventParameter(kParamSuperiorFriendship))) {
    return -1;
  }
  return IsEventTurn(10, 5) ? superior : -1;
}

// A gift picked from the candidates, offered with the superior's way of
// life and written to `slot`; nothing without candidates.
void OfferSuperiorGift(StrategyEventContext* context, int32_t id, int32_t superior, int32_t slot,
                       const int32_t* candidates, int32_t count) {
  if (count == 0) return;
  const int32_t gift = PickRandomFromList(candidates, count);
  if (OfferStrategyEvent(GetOfficerPersonalValue(superior), context, id, false)) context->state.officerSlots[slot] = gift;
}

// Whether the requester's position is one the request kind's officer
// class admits.
bool ClassAdmits(int32_t officerClass, int32_t position) {
  // Positions 0, 2 and 3 appear under no class, so requesters holding them are turned away
  // whatever the kind of request.
  switch (officerClass) {
    case 0:
      return position == 7 || position == 8 || position == 9;
    case 1:
      return position == 5 || position == 6;
    case 2:
      return position == 4;
    case 3:
      return position == 1;
    default:
      return false;
  }
}

}  // namespace

void HandleStrategyEvent33(StrategyEventContext* context) {
  const LandRecord* land = GetLandRecord(GetPlayerLand());
  if (land == nullptr || GetLandAdjustment(land) < EventParameter(kParamFindLandValue)) return;
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  int32_t unowned[kFoundItems];
  int32_t count = 0;
  for (int32_t item = 0; item < kFoundItems; ++item) {
    if (!TestOwnedEquipItem(player, item)) unowned[count++] = item;
  }
  if (count == 0) return;
  // The item is picked before the turn test, so this step runs on turns that offer nothing as
  // well.
  const int32_t item = PickRandomFromList(unowned, count);
  if (!IsEventTurn(10, 5)) return;
  const EquipItemRecord* record = GetTable128Entry(static_cast<const EquipItemTable*>(GetEquipItemTable()), item);
  // Without the item's record nothing can be found; the draw is made all
  // the same, as for any item whose chance is 0.
  const int32_t rank = record != nullptr ? record->byte1 : kItemChanceBase;
  // A byte1 of 3 gives 11 - 3 = 8, so draws 0 to 7 out of 20 succeed. From 11 upwards the chance
  // is held at 0 and no draw can pass.
  const int32_t chance = kItemChanceBase - rank > 0 ? kItemChanceBase - rank : 0;
  if (static_cast<int32_t>(EventDraw(kItemChanceDraw)) >= chance) return;
  // No officer gives the item, so -1 stands where the superior's gifts pass his personal value.
  if (OfferStrategyEvent(-1, context, 33, false)) context->state.officerSlots[kSlotItem] = item;
}

void HandleStrategyEvent36(StrategyEventContext* context) {
  const int32_t superior = OpenSuperiorGate();
  if (superior < 0) return;
  const CharacterRecord* character =
      GetCharacterRecord(static_cast<const CharacterTable*>(GetCharacterTable()), GetRootOfficerCharacter(superior));
  // The superior's character, not the player's, sets the weapon type; without a character record
  // the type is -1 and the event ends.
  const int32_t type = character != nullptr ? GetWeaponTypeOf(character) : -1;
  WeaponTable* weapons = GetWeaponTable();
  if (type < 0 || weapons == nullptr) return;
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  // Sized for every id the loop visits, so the list cannot overflow even if all of them qualify.
  int32_t candidates[kGiftWeapons];
  int32_t count = 0;
  for (int32_t id = 0; id < kGiftWeapons; ++id) {
    const WeaponRecord* weapon = GetWeaponRecord(weapons, id);
    const int32_t grade = GetWeaponGrade(weapon);
    if (GetWeaponType(weapon) != type || !TestWeaponRecordFlag(weapon, kWeaponPresentFlag)) continue;
    // Keeps grades 0 to 3 that the player does not own yet; a weapon already owned is never handed
    // down again.
    if (grade < 0 || grade >= kGiftWeaponGrades || TestOwnedWeapon(player, id)) continue;
    candidates[count++] = id;
  }
  OfferSuperiorGift(context, 36, superior, kSlotWeapon, candidates, count);
}

void HandleStrategyEvent37(StrategyEventContext* context) {
  const int32_t superior = OpenSuperiorGate();
  if (superior < 0) return;
  const OfficerRecord* player = PlayerRecord();
  // The teacher is found through the player's identity index, which for
  // an officer that is its own person names the superior again.
  const OfficerRecord* teacher = player != nullptr ? GetRealmOfficer(GetOfficerLinkedOfficer(player->index)) : nullptr;
  int32_t candidates[kStratagems];
  int32_t count = 0;
  for (int32_t stratagem = 0; stratagem < kStratagems; ++stratagem) {
    // Only what the teacher knows and the player lacks can be taught; once nothing is left,
    // OfferSuperiorGift returns without an offer.
    if (KnowsStratagem(teacher, stratagem) && !KnowsStratagem(player, stratagem)) candidates[count++] = stratagem;
  }
  OfferSuperiorGift(context, 37, superior, kSlotStratagem, candidates, count);
}

void HandleStrategyEvent46(StrategyEventContext* context) {
  const int32_t officer = GetPlayerOfficerIndex();
  if (EventPlayerPosition() != 1 || !IsOfficer(officer) || GetLandHolder(kStratagemLand) != officer) return;
  const OfficerRecord* player = PlayerRecord();
  // Must hold as many entries as kLandStratagems; a third stratagem there needs a larger array
  // here.
  int32_t missing[2];
  int32_t count = 0;
  for (const int32_t stratagem : kLandStratagems) {
    if (!KnowsStratagem(player, stratagem)) missing[count++] = stratagem;
  }
  // The draw comes last, so it is made only on a fitting turn with something still missing, and
  // only a 0 out of 20 goes on.
  if (count == 0 || !IsEventTurn(10, 5) || EventDraw(20) != 0) return;
  const int32_t stratagem = PickRandomFromList(missing, count);
  if (OfferStrategyEvent(-1, context, 46, false)) context->state.officerSlots[kSlotStratagem] = stratagem;
}

void HandleStrategyEvent56(StrategyEventContext* context) {
  const int32_t position = EventPlayerPosition();
  if (position != 7 && position != 9) return;
  const RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  if (calendar == nullptr) return;
  const int32_t land = GetPlayerLand();
  // Parallel arrays: entry n of both describes the same request. An officer with several matching
  // requests appears once for each, which raises the odds that he is picked.
  int32_t requesters[kRequestSlots];
  int32_t slots[kRequestSlots];
  int32_t count = 0;
  for (int32_t d = 0; d < kRealmCalendarLands; ++d) {
    for (int32_t c = 0; c < kRealmCalendarSlotsPerLand; ++c) {
      const LandRequestFields request = ReadLandRequest(&calendar->slots[d][c]);
      const int32_t requester = request.requester;
      // The requester must be in play and in the player's land now; the land `d` under which the
      // request is filed is not compared.
      if (!IsOfficer(requester) || !IsOfficerInPlay(requester) || GetOfficerLand(requester) != land) continue;
      if (!IsLandRequestSet(&calendar->slots[d][c])) continue;
      if (!ClassAdmits(GetLandRequestOfficerClass(request.requestKind), GetOfficerPosition(requester))) continue;
      requesters[count] = requester;
      // Land and slot are packed into one number: with 8 slots per land, land 3 and slot 2 give
      // 26. The event's slot 13 receives it in this form.
      slots[count++] = d * kRealmCalendarSlotsPerLand + c;
    }
  }
  if (count == 0) return;
  // A single candidate is taken without a draw. With more, the index is drawn before the chance
  // test, so the draw is made even when that test then fails.
  const int32_t pick = count < 2 ? 0 : static_cast<int32_t>(EventDraw(count));
  if (!EventChance(EventParameter(kParamRequestChance))) return;
  if (!OfferStrategyEvent(-1, context, 56, false)) return;
  context->state.officerSlots[kSlotOfficer] = requesters[pick];
  context->state.officerSlots[kSlotSecondOfficer] = GetPlayerOfficerIndex();
  context->state.officerSlots[kSlotRequest] = slots[pick];
}
