/*
 * Offers the player a weapon, an item or a stratagem from a follower, the ruler, the companion or
 * a partner. Each handler first asks for a giver, where -1 means nobody is eligible; OfferGiftOf
 * then lists what that giver can pass on, and OfferGift draws one entry, puts the event forward
 * and fills its slots only if the offer succeeds. Depending on the giver, eligibility rests on the
 * player's position, friendship, merit and turn counts. The draws step the shared generator, so
 * moving a check past a draw changes later random results.
 */
#include "game/realm/events/gift_events.h"

#include "engine/core/shared_random.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/weapon_record.h"
#include "game/realm/events/companion_events.h"
#include "game/realm/events/event_handler_steps.h"
#include "game/realm/events/strategy_event_rules.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/realm_officer_filters.h"
#include "game/realm/realm_utility_routines.h"

namespace {

// Parameter rows, not the thresholds themselves; they are read through EventParameter or
// EventRatio.
constexpr int32_t kParamRulerFriendship = 30;
constexpr int32_t kParamFollowerFriendship = 31;
constexpr int32_t kParamMeritHalf = 34;
constexpr int32_t kParamMeritPost2 = 35;
constexpr int32_t kParamMeritPost3 = 36;
constexpr int32_t kParamMeritLord = 37;

constexpr int32_t kGiftItems = 46;  // items 0..45 are given
constexpr int32_t kGiftStratagems = 128;
constexpr int32_t kGiftWeaponFlag = 3;
constexpr int32_t kTeacherFriendship = 10;
constexpr int32_t kGiftLordPosition = 4;
constexpr uint32_t kStratagemPeriod = 36;
constexpr uint32_t kWeaponPeriod = 120;

// Indexes into the event state's officerSlots; 14 to 16 hold the gift's id instead of an officer.
constexpr int32_t kGiftSlotGiver = 0;
constexpr int32_t kGiftSlotItem = 14;
constexpr int32_t kGiftSlotWeapon = 15;
constexpr int32_t kGiftSlotStratagem = 16;

// A gift list: room for every weapon the events consider.
struct GiftList {
  // Stratagem and item lists share this array, so the limit must not fall below 128, the most
  // stratagems a list can hold.
  int32_t ids[kUnownedWeaponIdLimit];
  int32_t count = 0;
};

// Null when the officer has no record. It also serves for the player and the ruler, so callers
// test the result before reading counters or rank.
const OfficerStateBlock* GiverLive(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr ? &record->live : nullptr;
}

// The stratagems `giver` knows and the player's officer does not, in
// ascending order; none without either record.
void ListStratagemsToTeach(GiftList* list, int32_t giver) {
  const OfficerStateBlock* from = GiverLive(giver);
  const OfficerStateBlock* to = GiverLive(GetPlayerOfficerIndex());
  list->count = 0;
  if (from == nullptr || to == nullptr) return;
  for (int32_t s = 0; s < kGiftStratagems; ++s) {
    if (TestOfficerFlag128(from, s) && !TestOfficerFlag128(to, s)) list->ids[list->count++] = s;
  }
}

void ListUnownedItems(GiftList* list) {
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  list->count = 0;
  for (int32_t item = 0; item < kGiftItems; ++item) {
    if (!TestOwnedEquipItem(player, item)) list->ids[list->count++] = item;
  }
}

// The weapon type of the officer's character; -1 without one, which
// matches no weapon.
int32_t CharacterWeaponType(int32_t officer) {
  if (!IsOfficer(officer)) return -1;
  const CharacterRecord* character =
      GetCharacterRecord(static_cast<const CharacterTable*>(GetCharacterTable()), GetRootOfficerCharacter(officer));
  return character != nullptr ? GetWeaponTypeOf(character) : -1;
}

// The weapons of the giver's character type with a grade in
// lowest..highest that can be given and that the player does not own, in
// ascending order.
void ListWeaponsToGive(GiftList* list, int32_t giver, int32_t lowest, int32_t highest) {
  list->count = 0;
  const int32_t type = CharacterWeaponType(giver);
  WeaponTable* weapons = GetWeaponTable();
  if (type < 0 || weapons == nullptr) return;
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  for (int32_t id = 0; id < kUnownedWeaponIdLimit; ++id) {
    const WeaponRecord* weapon = GetWeaponRecord(weapons, id);
    if (GetWeaponType(weapon) != type || !TestWeaponRecordFlag(weapon, kGiftWeaponFlag)) continue;
    const int32_t grade = GetWeaponGrade(weapon);
    if (grade < lowest || grade > highest || TestOwnedWeapon(player, id)) continue;
    list->ids[list->count++] = id;
  }
}

bool HasStratagemToTeach(int32_t giver) {
  GiftList list;
  ListStratagemsToTeach(&list, giver);
  return list.count > 0;
}

bool HasWeaponToGive(int32_t giver, int32_t lowest, int32_t highest) {
  GiftList list;
  ListWeaponsToGive(&list, giver, lowest, highest);
  return list.count > 0;
}

// What a teacher (a partner or the companion) can pass on.
bool CanTeach(int32_t teacher) { return HasStratagemToTeach(teacher) || HasWeaponToGive(teacher, 4, 5); }

// The stamp is set and the turns since it are a whole number of periods.
bool PassesPeriod(uint32_t stamp, uint32_t period) { return stamp != 0 && (EventTurn() - stamp) % period == 0; }

// The teacher's weapon: the first non-empty list of the unowned weapons
// of grade 4, then 5, of the player's character type, then of the
// teacher's.
void ListTeachersWeapons(GiftList* list, int32_t teacher) {
  list->count = 0;
  for (const int32_t officer : {GetPlayerOfficerIndex(), teacher}) {
    const int32_t type = CharacterWeaponType(officer);
    for (const int32_t grade : {4, 5}) {
      // Each call replaces the count, so lists are not merged: grade 5 is tried only when grade 4
      // gave nothing, and the teacher's type only when the player's gave nothing in both grades.
      list->count = ListUnownedWeapons(list->ids, type, grade);
      if (list->count > 0) return;
    }
  }
}

// Picks the gift (no draw for one), offers `id` with the giver's way of
// life and writes the gift's slot, and slot 0 when `namesGiver`. Nothing
// for an empty list or a giver outside 0..2102.
void OfferGift(StrategyEventContext* context, int32_t id, int32_t giver, bool namesGiver, int32_t slot,
               const GiftList& gifts) {
  // Leaving before the draw keeps the shared generator unstepped when there is nothing to give.
  if (!IsOfficer(giver) || gifts.count == 0) return;
  // The gift is drawn before the event is offered, so an offer that fails has already used up the
  // draw. Swapping the two would change the random sequence.
  const int32_t gift = gifts.ids[RandomInt(static_cast<uint32_t>(gifts.count))];
  if (!OfferStrategyEvent(GetOfficerPersonalValue(giver), context, id, false)) return;
  if (namesGiver) context->state.officerSlots[kGiftSlotGiver] = giver;
  context->state.officerSlots[slot] = gift;
}

// Chooses both the way the list is built and the slot the gift goes to; the two weapon kinds share
// slot 15.
enum class GiftKind { kStratagem, kItem, kWeapon, kTaughtWeapon };

// The giver's gift list of that kind (a follower's or the ruler's weapon
// is of grade 0..3), then OfferGift; nothing for a giver outside 0..2102.
void OfferGiftOf(StrategyEventContext* context, int32_t id, int32_t giver, bool namesGiver, GiftKind kind) {
  // The giver searches report failure as -1, which ends here before any list is built.
  if (!IsOfficer(giver)) return;
  GiftList gifts;
  switch (kind) {
    case GiftKind::kStratagem:
      ListStratagemsToTeach(&gifts, giver);
      break;
    case GiftKind::kItem:
      ListUnownedItems(&gifts);
      break;
    case GiftKind::kWeapon:
      ListWeaponsToGive(&gifts, giver, 0, 3);
      break;
    case GiftKind::kTaughtWeapon:
      ListTeachersWeapons(&gifts, giver);
      break;
  }
  const int32_t slot = kind == GiftKind::kStratagem ? kGiftSlotStratagem
                       : kind == GiftKind::kItem    ? kGiftSlotItem
                                                    : kGiftSlotWeapon;
  OfferGift(context, id, giver, namesGiver, slot, gifts);
}

// The ruler of the player's influence once his reward is due; -1 before.
int32_t RewardingRuler() { return IsRulerRewardDue() ? GetOfficerRulerOfInfluence(GetPlayerOfficerIndex()) : -1; }

int32_t TeachingCompanion(int32_t id) {
  return CompanionCanTeach(id) ? GetSecondOfficer(GetRealmPlayerRecord()) : -1;
}

}  // namespace

// Returns 0 without a player record or for a slot out of range, which PassesPeriod reads as no
// stamp.
int32_t GetPartnerTurnStamp(int32_t slot) {
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (player == nullptr || slot < 0 || slot >= kRealmPartnerSlots) return 0;
  return player->player.pairValues[slot];
}

// Narrows the active officers to those linked to the player, then to those reaching the level in
// row 31, then to those with something to give, and picks from the rest. A player whose position
// is not 4 gets -1.
int32_t PickFollowerForGift(int32_t id) {
  const int32_t self = GetPlayerOfficerIndex();
  if (EventPlayerPosition() != kGiftLordPosition) return -1;
  int32_t followers[kOfficerCount];
  int32_t count = ListActiveOfficers(followers);
  FilterOfficersLinkedTo(followers, &count, self, followers, count);
  if (count == 0) return -1;
  FilterOfficersByMinLevel(followers, &count, EventParameter(kParamFollowerFriendship), followers, count);
  // Passes on turns 10, 15, 20 and so on. The test comes before the pick, so other turns cost no
  // draw.
  if (count == 0 || !IsEventTurn(10, 5)) return -1;
  // Walking from the end means a removal does not disturb the entries still to be visited.
  for (int32_t i = count - 1; i >= 0; --i) {
    const int32_t follower = followers[i];
    // Event 39 has no test here because the item list depends on what the player owns, not on the
    // follower.
    const bool empty = (id == 38 && !HasWeaponToGive(follower, 0, 3)) || (id == 40 && !HasStratagemToTeach(follower));
    if (empty) RemoveFromIndexList(followers, &count, follower);
  }
  return PickOfficerForEvent(id, followers, count);
}

// Compares the sum of the player's two counters with a bar that depends on position; positions
// other than 2, 3 and 4 never qualify. The ruler's rank must also reach row 30.
bool IsRulerRewardDue() {
  const int32_t self = GetPlayerOfficerIndex();
  const int32_t position = EventPlayerPosition();
  if (position != 2 && position != 3 && position != kGiftLordPosition) return false;
  const OfficerStateBlock* ruler = GiverLive(GetOfficerRulerOfInfluence(self));
  if (ruler == nullptr || static_cast<int32_t>(ruler->rank) < EventParameter(kParamRulerFriendship)) return false;
  const OfficerStateBlock* player = GiverLive(self);
  if (player == nullptr) return false;
  const uint32_t a = player->counterA;
  const uint32_t b = player->counterB;
  const uint32_t merit = a + b;
  bool earned = false;
  if (position == kGiftLordPosition) {
    // The larger counter chooses the row, and equal counters take row 35. With counters 600 and
    // 400, row 35 at 900 and row 37 at 500, the bar is 900 / 1.5 + 500 = 1100, so a merit of 1000
    // falls short.
    const float post = a >= b ? EventRatio(kParamMeritPost2) : EventRatio(kParamMeritPost3);
    earned = static_cast<double>(merit) >= static_cast<double>(post) / 1.5 + EventRatio(kParamMeritLord);
  } else {
    const int32_t post = EventParameter(position == 2 ? kParamMeritPost2 : kParamMeritPost3);
    // Row 34 is halved as an integer: with 500 for the post and 301 in row 34 the bar is 500 + 150
    // = 650. The comparison is unsigned, so a negative bar would turn into a huge one.
    earned = merit >= static_cast<uint32_t>(post + EventParameter(kParamMeritHalf) / 2);
  }
  return earned && IsEventTurn(10, 5);
}

int32_t PickPartnerWhoCanTeach(int32_t id) {
  if (!HasPartnerInPlay()) return -1;
  int32_t candidates[kRealmPartnerSlots];
  int32_t count = 0;
  for (int32_t slot = 0; slot < kRealmPartnerSlots; ++slot) {
    const int32_t partner = GetPartnerSlot(slot);
    const OfficerStateBlock* live = GiverLive(partner);
    // The rank must be exactly 10 and the state 1. Candidates are packed together, so an index in
    // this list need not match the partner slot.
    if (live != nullptr && live->state == 1 && live->rank == kTeacherFriendship) candidates[count++] = partner;
  }
  const uint32_t period = id == 50 ? kWeaponPeriod : kStratagemPeriod;
  for (int32_t slot = 0; slot < kRealmPartnerSlots; ++slot) {
    // Stamps belong to slots, so the loop walks the slots and removes by officer id rather than by
    // list index.
    if (!PassesPeriod(static_cast<uint32_t>(GetPartnerTurnStamp(slot)), period)) {
      RemoveFromIndexList(candidates, &count, GetPartnerSlot(slot));
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    // The lowest slot that qualifies wins, without a draw.
    if (CanTeach(candidates[i])) return candidates[i];
  }
  return -1;
}

bool CompanionCanTeach(int32_t id) {
  const int32_t companion = GetSecondOfficer(GetRealmPlayerRecord());
  if (!IsOfficer(companion) || !IsOfficerInPlay(companion)) return false;
  const OfficerStateBlock* live = GiverLive(companion);
  if (live->rank != kTeacherFriendship || live->state != 1) return false;
  // Event 47 waits for multiples of 120 turns since the stamp, other ids for multiples of 36.
  const uint32_t period = id == 47 ? kWeaponPeriod : kStratagemPeriod;
  return PassesPeriod(static_cast<uint32_t>(GetCompanionTurnStamp()), period) && CanTeach(companion);
}

void HandleStrategyEvent38(StrategyEventContext* context) {
  OfferGiftOf(context, 38, PickFollowerForGift(38), true, GiftKind::kWeapon);
}

void HandleStrategyEvent39(StrategyEventContext* context) {
  // The items are listed only after the follower is picked, so a player who owns all 46 gets no
  // offer even when a follower was found.
  OfferGiftOf(context, 39, PickFollowerForGift(39), true, GiftKind::kItem);
}

void HandleStrategyEvent40(StrategyEventContext* context) {
  // The search has already dropped followers with no stratagem to teach, so the list for the
  // chosen one has entries.
  OfferGiftOf(context, 40, PickFollowerForGift(40), true, GiftKind::kStratagem);
}

void HandleStrategyEvent41(StrategyEventContext* context) {
  // Passing false leaves slot 0 as it was; only the gift's slot is written.
  OfferGiftOf(context, 41, RewardingRuler(), false, GiftKind::kWeapon);
}

void HandleStrategyEvent42(StrategyEventContext* context) {
  OfferGiftOf(context, 42, RewardingRuler(), false, GiftKind::kItem);
}

void HandleStrategyEvent43(StrategyEventContext* context) {
  OfferGiftOf(context, 43, RewardingRuler(), false, GiftKind::kStratagem);
}

void HandleStrategyEvent47(StrategyEventContext* context) {
  OfferGiftOf(context, 47, TeachingCompanion(47), false, GiftKind::kTaughtWeapon);
}

void HandleStrategyEvent49(StrategyEventContext* context) {
  // A companion who qualified through a weapon alone yields an empty stratagem list, and no event
  // is offered.
  OfferGiftOf(context, 49, TeachingCompanion(49), false, GiftKind::kStratagem);
}

void HandleStrategyEvent50(StrategyEventContext* context) {
  // The partner is written to slot 0, which records which of the partner slots' officers is
  // giving.
  OfferGiftOf(context, 50, PickPartnerWhoCanTeach(50), true, GiftKind::kTaughtWeapon);
}

void HandleStrategyEvent52(StrategyEventContext* context) {
  OfferGiftOf(context, 52, PickPartnerWhoCanTeach(52), true, GiftKind::kStratagem);
}
