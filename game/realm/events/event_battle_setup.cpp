/*
 * Fills the shared battle set-up for strategy events: who stands in which slot, with which flags,
 * troops and troop share, and how each side is named, coloured and led. Scene rules read the
 * event's officer slots, apply realm changes where the event has them and call SetUpEventBattle,
 * which serves the scripted battles from tables and passes other events to SetUpOtherEventBattle;
 * the invasion has its own entry because it needs three officers. A side is usually gathered into
 * an EbList, ordered, written through an EbWriter and closed by EbFinish. Where sides could share
 * officers, the second picker is given the first side's record.
 */
#include "game/realm/events/event_battle_setup.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "game/data/state/battle_setup.h"
#include "game/data/state/clamped_counter.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/battle_command_setups.h"
#include "game/realm/battle_member_lists.h"
#include "game/realm/battle_member_record.h"
#include "game/realm/command_definition.h"
#include "game/realm/event_battle_preparation.h"
#include "game/realm/events/direction_scene_request.h"
#include "game/realm/events/scene_rules_gifts_relations.h"
#include "game/realm/events/strategy_event_rules.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_campaigns.h"
#include "game/realm/realm_influence_changes.h"
#include "game/realm/realm_officer_filters.h"
#include "game/realm/realm_officer_lists.h"
#include "game/ui/list_sort/list_sort.h"

namespace {

// A candidate list holds every officer once, with a spare entry.
constexpr int32_t kEbListRoom = kOfficerCount + 1;
// Last slots are inclusive: filling up to 7 leaves room for eight slots, 0 to 7, with the player,
// the empty slot and the leader counted among them.
constexpr int32_t kEbSide0LastSlot = 7;
constexpr int32_t kEbSide1LastSlot = 9;
// Set by EbFinish on every slot the writer passed in a scripted battle, the empty and the skipped
// ones too.
constexpr uint8_t kEbFinalFlags = kEventMemberFlag1 | kEventMemberFlag4;
// Officers 0 to 99 form the first tier. The same bound keeps them off side 1 of event 213.
constexpr int32_t kEbFirstTierEnd = 99;
// Highest colour EbWriteLabel passes on; -1 is accepted as well, and other values leave the side's
// colour as it was.
constexpr int32_t kEbLastColour = 12;
// The scripted battles' common header.
constexpr uint8_t kEbScriptedBattleType = 11;
constexpr int8_t kEbScriptedRuleA = 2;
constexpr int8_t kEbScriptedRuleB = 0;
constexpr int32_t kEbScriptedMode = 10;
// Event 213's named officers.
constexpr int32_t kEb213Rival = 785;
// The influences of officers 271 and 168 send men to side 1 only while these two rule them, see
// EbInfluenceRuledBy.
constexpr int32_t kEb213Ally271 = 271;
constexpr int32_t kEb213Ally168 = 168;
// Whoever is in play in officer 122's influence is kept off side 1, even when that influence is
// the rival's or an ally's.
constexpr int32_t kEb213Barred122 = 122;
// When the player is officer 28, side 0 gets no separate empty commander slot, so the named
// officers start at slot 2 instead of slot 3.
constexpr int32_t kEb213Player28 = 28;
constexpr int32_t kEb213Repeated = 23;
// Gets slot 4 of side 1 while he is in play in the rival's influence and is not the player;
// otherwise the first listed candidate takes it.
constexpr int32_t kEb213Slot4 = 510;
// Placed on side 0 in this order ahead of the ordinary candidates, whatever influence they serve,
// unless they are in the rival's.
constexpr int32_t kEb213Named[] = {5, 25, 70, 365, 588};
constexpr int32_t kEb213Side0Last = 6;
constexpr int32_t kEb213Side1Last = 13;

// ------------------------------------------------------------ officer terms

bool EbHasPerson(int32_t officer) { return EventBattleOfficerHasPerson(officer); }
int32_t EbInfluence(int32_t officer) { return GetEventBattleInfluence(officer); }
int32_t EbRuler(int32_t officer) { return GetEventBattleRuler(officer); }

// No officer is linked to one outside 0..2102: a side without a ruler
// draws nobody's followers, and rulers, whose word is -1, stay out.
bool EbIsLinkedTo(int32_t officer, int32_t to) { return IsOfficer(to) && GetOfficerLinkedOfficer(officer) == to; }

// Officers in play of a realm influence; an influence outside 0..39 has
// none (officers without influence are not one influence).
bool EbInPlayOf(int32_t officer, int32_t influence) {
  // The range check comes first so that two values of -1, an officer without influence and an
  // influence that was not found, do not count as a match.
  return IsRealmInfluence(influence) && IsOfficerInPlay(officer) && GetOfficerInfluence(officer) == influence;
}

// ------------------------------------------------------------ the orders

int32_t EbTier(int32_t officer) {
  // The first tier is tested before the created range, so officer 42 gives 0, a created officer 1
  // and the remaining ones 2.
  if (officer >= 0 && officer <= kEbFirstTierEnd) return 0;
  return officer >= kFirstCreatedOfficer && officer <= kLastCreatedOfficer ? 1 : 2;
}

// Ranks an officer by tier first and by position second. An officer of 0 to 99 gets 3 whatever his
// position, so officer 50 in position 1 still gets 3, while officer 150 in position 1 gets 4.
int32_t EbStanding(int32_t officer) {
  if (officer >= 0 && officer <= kEbFirstTierEnd) return 3;
  switch (GetOfficerPosition(officer)) {
    case 1: return 4;
    case 2: return 2;
    case 3: return 1;
    default: return 0;
  }
}

// Tier and position compare with >, the other orders with <. Low tier and position numbers
// therefore end up at the same end of a sorted list as high standings, levels, stats, troops and
// friendships. Turning one operator round reverses who gets the first slots.
bool CompareOfficerTier(const int32_t* a, const int32_t* b) { return EbTier(*a) > EbTier(*b); }
bool CompareOfficerPositionAbove(const int32_t* a, const int32_t* b) {
  return GetOfficerPosition(*a) > GetOfficerPosition(*b);
}
bool CompareOfficerStanding(const int32_t* a, const int32_t* b) { return EbStanding(*a) < EbStanding(*b); }

// This and the three readers below count a missing record as 0, so the comparators can be given
// any id without a check of their own.
int32_t EbLevel(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr ? record->live.level : 0;
}
int32_t EbBattleStat(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr ? record->live.statW4 : 0;
}
int32_t EbTroops(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr ? record->live.counters.counter1 : 0;
}
// Friendship is kept in the field named rank, the same one EbAddInfluenceFriendship changes. The
// field named level is read by EbLevel.
int32_t EbFriendship(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr ? record->live.rank : 0;
}
bool CompareOfficerTroops(const int32_t* a, const int32_t* b) { return EbTroops(*a) < EbTroops(*b); }
bool CompareOfficerFriendship(const int32_t* a, const int32_t* b) { return EbFriendship(*a) < EbFriendship(*b); }
bool CompareOfficerLevel(const int32_t* a, const int32_t* b) { return EbLevel(*a) < EbLevel(*b); }
bool CompareOfficerBattleStat(const int32_t* a, const int32_t* b) { return EbBattleStat(*a) < EbBattleStat(*b); }

// ------------------------------------------------------------ lists and records

struct EbList {
  // Only the first `count` entries hold values; the rest are left uninitialised, so nothing may
  // read past `count`.
  int32_t ids[kEbListRoom];
  int32_t count = 0;

  void Add(int32_t officer) {
    // An entry beyond the room is dropped silently. One pass over the officers cannot fill the
    // list, but Add does not look for duplicates, and a list gathered into twice can hold an
    // officer twice.
    if (count < kEbListRoom) ids[count++] = officer;
  }
  bool Has(int32_t officer) const { return std::find(ids, ids + count, officer) != ids + count; }
  // Takes the officer out, keeping the order; false when absent.
  bool Take(int32_t officer) {
    int32_t* end = ids + count;
    int32_t* found = std::find(ids, end, officer);
    if (found == end) return false;
    // Moves the tail one place to the left. The ranges overlap, which std::copy allows here
    // because the target starts before the source.
    std::copy(found + 1, end, found);
    --count;
    return true;
  }
};

// Looks through every slot of the record, not just the ones a writer filled, so it also finds the
// helper the invasion puts in slot 8.
bool EbRecordHolds(const BattleMemberRecord& record, int32_t officer) {
  for (const BattleMemberSlot& slot : record.slots) {
    if (slot.officer == officer) return true;
  }
  return false;
}

// Shuffled, then one stable pass per comparator: the last decides first.
void EbOrder(EbList* list, std::initializer_list<IdOrder> orders) {
  // Lists of none or one need no order and leave before the shuffle. For longer ones the shuffle
  // decides between officers that every comparator finds equal, so such ties fall differently from
  // one battle to the next.
  if (list->count < 2) return;
  ShuffleIds(list->count, list->ids);
  // Because the sort is stable, a later pass keeps the earlier order among equals. With level,
  // tier, position, battle stat the stat decides, then position, then tier, then level.
  for (const IdOrder order : orders) StableSortIds(list->ids, list->count, order, false);
}

// Writes slots from slot 0 upward; `next` is the first slot not written.
struct EbWriter {
  BattleMemberRecord* record;
  int32_t next = 0;

  void Put(int32_t officer, uint8_t flags = 0) {
    // A full record ignores further officers, and `next` stays at the slot count, so callers can
    // use it as a loop bound.
    if (next >= kBattleMemberSlots) return;
    BattleMemberSlot& slot = record->slots[next++];
    // An id that is no officer is stored as -1 but still uses up the slot. The callers rely on
    // this to leave places empty on purpose with Put(-1).
    slot.officer = static_cast<int16_t>(IsOfficer(officer) ? officer : -1);
    // Flags are added to what the slot already has. Set-ups that need a flag absent must clear it
    // before their pickers run, and flags set beforehand survive.
    slot.role |= flags;
  }
  // Passes over slots without writing them. They still count as written for EbFinish, which gives
  // them the final flags.
  void Skip(int32_t slots) { next = std::min(next + slots, kBattleMemberSlots); }
  void Fill(const EbList& list, int32_t from, int32_t lastSlot) {
    // `from` is an index into the list and `lastSlot` an inclusive slot number. If `next` is
    // already past `lastSlot`, nothing is written.
    for (int32_t i = from; i < list.count && next <= lastSlot; ++i) Put(list.ids[i]);
  }
};

// The player's own opening: slot 0 the player, slot 1 empty; the commander
// flag on slot 0 when `leader` is the player, else on an empty slot 2.
void EbPutPlayerOpening(EbWriter* writer, int32_t leader) {
  const int32_t player = GetPlayerOfficerIndex();
  // The mark has to be set before EbFinish, which turns only marks of -1 into 0 and so leaves this
  // 1 alone.
  writer->record->slots[0].playerMark = 1;
  writer->Put(player, leader == player ? kEventMemberCommander : 0);
  writer->Put(-1);
  // With another leader the opening covers three slots, otherwise two, so what follows starts at
  // slot 3 or at slot 2.
  if (leader != player) writer->Put(-1, kEventMemberCommander);
}

// Closes a record once its slots are written: marks and troops for the officers in the first
// `written` slots, then the scores with the side's troop share, then the final flags if asked for.
// Slots from `written` on are left untouched, so an officer added there later needs his mark and
// troops set by hand.
void EbFinish(BattleMemberRecord* record, int32_t written, float share, bool finalFlags) {
  for (int32_t i = 0; i < written; ++i) {
    BattleMemberSlot& slot = record->slots[i];
    if (!IsOfficer(slot.officer)) continue;
    if (slot.playerMark == -1) slot.playerMark = 0;
    slot.troops = static_cast<int16_t>(GetOfficerStrengthScore(slot.officer));
  }
  ComputeBattleMemberScores(record, share);
  if (!finalFlags) return;
  for (int32_t i = 0; i < written; ++i) record->slots[i].role |= kEbFinalFlags;
}

// ------------------------------------------------------------ the scripted sides

enum class EbCandidates : uint8_t { kLinkedToRuler, kNotLinkedTo };
// kTierThenPosition sorts by tier and then by position, which makes position the stronger key;
// tier only separates officers of equal position.
enum class EbScriptedOrder : uint8_t { kTier, kTierThenPosition, kStanding };

// One side of one scripted battle. `excluded` officers are never candidates, while `held` officers
// are placed first in the order given, provided they are candidates. `notLinkedTo` is read only
// with kNotLinkedTo.
struct EbScriptedSide {
  int32_t event;
  int32_t side;
  EbCandidates candidates;
  int32_t notLinkedTo;
  int32_t excluded[3];
  int32_t held[3];
  EbScriptedOrder order;
  int32_t slots;  // side 0: the slots skipped; side 1: the start slot
};

// Fills unused places in the rules. Candidates run from 0 upward, so a -1 in `excluded` never
// matches anybody.
constexpr int32_t kEbNone = -1;
// Reading 203, side 0: everybody with a person who is not linked to officer 35, without officer 9,
// with 14 and 4 placed first, the rest by standing, and one slot left out after the player's
// opening.
constexpr EbScriptedSide kEbScriptedSides[] = {
    {201, 0, EbCandidates::kNotLinkedTo, 37, {37, kEbNone, kEbNone}, {14, 9, 4}, EbScriptedOrder::kTierThenPosition, 0},
    {201, 1, EbCandidates::kLinkedToRuler, kEbNone, {kEbNone, kEbNone, kEbNone}, {582, 551, kEbNone}, EbScriptedOrder::kTier, 1},
    {203, 0, EbCandidates::kNotLinkedTo, 35, {9, kEbNone, kEbNone}, {14, 4, kEbNone}, EbScriptedOrder::kStanding, 1},
    {203, 1, EbCandidates::kLinkedToRuler, kEbNone, {16, 212, kEbNone}, {3, kEbNone, kEbNone}, EbScriptedOrder::kTier, 3},
    {205, 0, EbCandidates::kLinkedToRuler, kEbNone, {11, kEbNone, kEbNone}, {45, kEbNone, kEbNone}, EbScriptedOrder::kTier, 1},
    {205, 1, EbCandidates::kLinkedToRuler, kEbNone, {241, kEbNone, kEbNone}, {kEbNone, kEbNone, kEbNone}, EbScriptedOrder::kTier, 2},
    {207, 0, EbCandidates::kLinkedToRuler, kEbNone, {kEbNone, kEbNone, kEbNone}, {kEbNone, kEbNone, kEbNone}, EbScriptedOrder::kTier, 0},
    {207, 1, EbCandidates::kLinkedToRuler, kEbNone, {13, 25, kEbNone}, {5, 8, kEbNone}, EbScriptedOrder::kTier, 3},
    {209, 0, EbCandidates::kLinkedToRuler, kEbNone, {13, 25, kEbNone}, {5, 8, kEbNone}, EbScriptedOrder::kTier, 2},
    {209, 1, EbCandidates::kLinkedToRuler, kEbNone, {kEbNone, kEbNone, kEbNone}, {kEbNone, kEbNone, kEbNone}, EbScriptedOrder::kTier, 1},
    {211, 0, EbCandidates::kLinkedToRuler, kEbNone, {47, kEbNone, kEbNone}, {49, kEbNone, kEbNone}, EbScriptedOrder::kTier, 1},
    {211, 1, EbCandidates::kLinkedToRuler, kEbNone, {60, 40, 44}, {kEbNone, kEbNone, kEbNone}, EbScriptedOrder::kTier, 3},
};

// Null for an event and side without a rule, which makes PickScriptedEventMembers refuse. Event
// 213 has no entries here because it has pickers of its own.
const EbScriptedSide* FindScriptedSide(int32_t event, int32_t side) {
  for (const EbScriptedSide& entry : kEbScriptedSides) {
    if (entry.event == event && entry.side == side) return &entry;
  }
  return nullptr;
}

// Collects a side's candidates in id order. The player is left out because the opening places him,
// and whoever `otherSide` already holds is left out so that he does not fight on both sides.
void EbGatherScripted(const EbScriptedSide& rule, int32_t officer, const BattleMemberRecord* otherSide, EbList* list) {
  const int32_t player = GetPlayerOfficerIndex();
  const int32_t ruler = EbRuler(officer);
  const int32_t* excludedEnd = std::end(rule.excluded);
  for (int32_t o = 0; o <= kLastOfficer; ++o) {
    if (!EbHasPerson(o) || o == player || std::find(rule.excluded, excludedEnd, o) != excludedEnd) continue;
    if (otherSide != nullptr && EbRecordHolds(*otherSide, o)) continue;
    // kNotLinkedTo also lets through officers linked to nobody, rulers among them, and reaches
    // across all influences. With kLinkedToRuler, an officer without a ruler gives an empty list.
    const bool passes = rule.candidates == EbCandidates::kLinkedToRuler ? EbIsLinkedTo(o, ruler)
                                                                        : !EbIsLinkedTo(o, rule.notLinkedTo);
    if (passes) list->Add(o);
  }
}

}  // namespace

// ---------------------------------------------------------- the member pickers

bool PickScriptedEventMembers(BattleMemberRecord* record, int32_t event, int32_t side, int32_t officer,
                              const BattleMemberRecord* otherSide) {
  const EbScriptedSide* rule = FindScriptedSide(event, side);
  if (record == nullptr || rule == nullptr) return false;
  EbList list;
  EbGatherScripted(*rule, officer, otherSide, &list);
  EbList held;
  for (const int32_t h : rule->held) {
    // Taking a held officer out of the list proves he is a candidate and prevents him from being
    // placed a second time by the later fill. One who is excluded, the player or on the other side
    // is simply passed over.
    if (h != kEbNone && list.Take(h)) held.Add(h);
  }
  switch (rule->order) {
    case EbScriptedOrder::kTier: EbOrder(&list, {&CompareOfficerTier}); break;
    case EbScriptedOrder::kTierThenPosition:
      EbOrder(&list, {&CompareOfficerTier, &CompareOfficerPositionAbove});
      break;
    case EbScriptedOrder::kStanding: EbOrder(&list, {&CompareOfficerStanding}); break;
  }
  EbWriter writer{record};
  int32_t lastSlot = kEbSide1LastSlot;
  if (side == 0) {
    // The opening takes two or three slots and the rule's skip comes on top. In event 203, which
    // skips one, the officers start at slot 4 under another leader and at slot 3 when the player
    // leads, and end at slot 7.
    EbPutPlayerOpening(&writer, EbRuler(officer));
    writer.Skip(rule->slots);
    lastSlot = kEbSide0LastSlot;
  } else {
    writer.Put(-1, kEventMemberCommander);
    // Slot 0 is already used by the empty commander place, hence the minus one. A start slot of 3
    // skips slots 1 and 2, which leaves slots 3 to 9 for seven officers.
    writer.Skip(rule->slots - 1);
  }
  // Held officers go first and share the same last slot with the rest, so each one placed costs
  // the ordered list a place.
  writer.Fill(held, 0, lastSlot);
  writer.Fill(list, 0, lastSlot);
  EbFinish(record, writer.next, 1.0f, true);
  return true;
}

namespace {

bool EbIsEvent213Named(int32_t officer) {
  return std::find(std::begin(kEb213Named), std::end(kEb213Named), officer) != std::end(kEb213Named);
}

// Side 0 of event 213: the player, an empty slot, usually an empty commander slot, the named
// officers and then men of the player's influence by tier. If the player serves the rival's
// influence, the candidate list stays empty, since the rival's men are left out.
void EbPickEvent213Side0(BattleMemberRecord* record) {
  const int32_t player = GetPlayerOfficerIndex();
  const int32_t own = EbInfluence(player);
  const int32_t rival = EbInfluence(kEb213Rival);
  EbList list;
  for (int32_t o = 0; o <= kLastOfficer; ++o) {
    // Officer 23 holds three places on side 1.
    if (o == player || o == kEb213Repeated || !EbInPlayOf(o, own) || EbInPlayOf(o, rival) || EbIsEvent213Named(o)) {
      continue;
    }
    const int32_t position = GetOfficerPosition(o);
    // Holders of positions 1 to 4 stay out of the ordinary candidates. The named officers are not
    // tested for this.
    if (position >= 1 && position <= 4) continue;
    list.Add(o);
  }
  EbOrder(&list, {&CompareOfficerTier});
  EbWriter writer{record};
  record->slots[0].playerMark = 1;
  writer.Put(player);
  writer.Put(-1);
  if (player != kEb213Player28) writer.Put(-1, kEventMemberCommander);
  for (const int32_t named : kEb213Named) {
    // These are not held to the last slot 6. With all five present they take slots 3 to 7, or 2 to
    // 6 when the player is officer 28, and either way the fill below adds nobody. With two of them
    // from slot 3, slots 5 and 6 are left for the list.
    if (named != player && IsOfficerInPlay(named) && !EbInPlayOf(named, rival)) writer.Put(named);
  }
  writer.Fill(list, 0, kEb213Side0Last);
  EbFinish(record, writer.next, 1.0f, true);
}

// The influence an officer rules (position 1), or -1.
int32_t EbInfluenceRuledBy(int32_t officer) {
  return GetOfficerPosition(officer) == 1 ? EbInfluence(officer) : -1;
}

// Side 0's officers are no candidates: the allies' influences may be the
// player's own, and an officer fights on one side.
void EbPickEvent213Side1(BattleMemberRecord* record, const BattleMemberRecord* side0) {
  const int32_t player = GetPlayerOfficerIndex();
  const int32_t rival = EbInfluence(kEb213Rival);
  const int32_t barred = EbInfluence(kEb213Barred122);
  // An influence named twice (an ally that is the rival's own) is listed
  // once: an officer takes one place in a battle.
  int32_t influences[] = {rival, EbInfluenceRuledBy(kEb213Ally271), EbInfluenceRuledBy(kEb213Ally168)};
  // A repeated influence becomes -1, which EbInPlayOf treats as having no officers. Rival 4 with
  // allies 4 and 7 gives 4, -1, 7; rival 4 with allies 7 and 7 gives 4, 7, -1.
  if (influences[2] == influences[0] || influences[2] == influences[1]) influences[2] = -1;
  if (influences[1] == influences[0]) influences[1] = -1;
  EbList list;
  for (const int32_t influence : influences) {
    for (int32_t o = 0; o <= kLastOfficer; ++o) {
      if (!EbInPlayOf(o, influence) || EbInPlayOf(o, barred)) continue;
      // Officers 23 and 510 are left out because they are placed directly below; leaving them in
      // could place them again.
      if (o == player || o == kEb213Player28 || o == kEb213Rival || o == kEb213Repeated || o == kEb213Slot4) continue;
      // Nobody from 0 to 99 fights on this side as an ordinary candidate. Without a side 0 record
      // the second test is dropped.
      if (o <= kEbFirstTierEnd || (side0 != nullptr && EbRecordHolds(*side0, o))) continue;
      list.Add(o);
    }
  }
  EbOrder(&list, {&CompareOfficerTier});
  EbWriter writer{record};
  writer.Put(-1, kEventMemberCommander);
  // Slots 1 to 3 all hold officer 23, without a test whether he is in play.
  for (int32_t i = 0; i < 3; ++i) writer.Put(kEb213Repeated);
  int32_t from = 0;
  // Officer 510 cannot be on side 0 as well in this case, because side 0 leaves out everyone in
  // the rival's influence.
  if (kEb213Slot4 != player && EbInPlayOf(kEb213Slot4, rival)) {
    writer.Put(kEb213Slot4);
  } else if (list.count > 0) {
    // Moving `from` on keeps the officer used for slot 4 from being written again by the fill,
    // which starts at slot 5.
    writer.Put(list.ids[from++]);
  } else {
    // Keeps slot 4 in use even without a candidate.
    writer.Put(-1);
  }
  writer.Fill(list, from, kEb213Side1Last);
  EbFinish(record, writer.next, 1.0f, true);
}

}  // namespace

// Side 1 should be picked after side 0 and be given its record; `side0` may be null, and then no
// officer is held back on its account. A null record or a side other than 0 and 1 answers false
// with nothing written.
bool PickEvent213Members(BattleMemberRecord* record, int32_t side, const BattleMemberRecord* side0) {
  if (record == nullptr || (side != 0 && side != 1)) return false;
  if (side == 0) {
    EbPickEvent213Side0(record);
  } else {
    EbPickEvent213Side1(record, side0);
  }
  return true;
}

// ------------------------------------------------------------------ the set-ups

namespace {

// A marker in the name column that asks for the name of the officer's influence. It must stay
// different from the name indices used in the table.
constexpr int32_t kEbNameOfInfluence = 100;

struct EbSideLabel {
  int32_t name;  // a name index, -1, or kEbNameOfInfluence
  int32_t colour;
  bool rulerLeads;  // the leader is ruler(officer), else -1
};

// `land` is written as a signed byte, so -1 stands for no land there. The two labels are in side
// order, and they are independent of how the member pickers choose the side's leader.
struct EbScriptedBattle {
  int32_t event;
  int32_t stage;
  int32_t secondWord;
  int32_t land;
  EbSideLabel labels[2];
};

constexpr EbScriptedBattle kEbScriptedBattles[] = {
    {201, 10, 10, 10, {{7, 5, false}, {6, 4, false}}},
    {203, 12, 5, 5, {{8, 4, true}, {-1, 5, true}}},
    {205, 14, 7, 7, {{-1, 0, true}, {-1, 4, true}}},
    {207, 17, 16, 16, {{kEbNameOfInfluence, 0, true}, {8, 1, true}}},
    {209, 16, 16, 16, {{8, 1, true}, {kEbNameOfInfluence, 0, true}}},
    {211, 30, 20, 20, {{-1, 0, true}, {-1, 4, true}}},
    {213, 120, 140, -1, {{7, 1, false}, {kEbNameOfInfluence, 5, false}}},
};

void EbWriteLabel(BattleSetup* setup, int32_t side, const EbSideLabel& label, int32_t officer) {
  if (label.name == kEbNameOfInfluence) {
    int32_t name = -1;
    // When the influence has no name to give, the side's name in the set-up stays as it was.
    if (GetInfluenceNameIndex(EbInfluence(officer), &name)) SetSideNameId(setup, side, name);
  } else {
    SetSideNameId(setup, side, label.name);
  }
  if (label.colour >= -1 && label.colour <= kEbLastColour) SetSideColour(setup, side, 0, label.colour);
  // Written in both cases, so a leader left from an earlier battle does not remain. For event 213
  // SetUpEventBattle replaces side 1's value afterwards.
  SetSideOfficer(setup, side, label.rulerLeads ? EbRuler(officer) : -1);
}

}  // namespace

namespace {
// The land (53), campaign (87) and player-ruler (114) battles.
bool SetUpOtherEventBattle(int32_t event, int32_t a, int32_t b);
}  // namespace

// Entry for every event battle but the invasion. A scripted event is set up from its table row and
// answers true; other events get the answer of SetUpOtherEventBattle. What `a` and `b` stand for
// depends on the event: for the scripted ones they belong to side 0 and side 1, for the land
// battle it is the other way round.
bool SetUpEventBattle(int32_t event, int32_t a, int32_t b) {
  BattleSetup* setup = GetBattleSetup();
  const EbScriptedBattle* battle = nullptr;
  for (const EbScriptedBattle& entry : kEbScriptedBattles) {
    if (entry.event == event) battle = &entry;
  }
  if (battle == nullptr) return SetUpOtherEventBattle(event, a, b);
  if (setup == nullptr) return false;
  SetBattleType(setup, kEbScriptedBattleType);
  SetSetupParamFirstWord(setup, battle->stage);
  SetSetupParamSecondWord(setup, battle->secondWord);
  SetSetupParamByte(setup, 1, static_cast<int8_t>(battle->land));
  SetSetupParamByteA(setup, kEbScriptedRuleA);
  SetSetupParamByteB(setup, kEbScriptedRuleB);
  for (int32_t side = 0; side < kBattleSides; ++side) SetSideSmallByte(setup, side, kEbScriptedMode);
  BattleMemberRecord records[2];
  // The records start on the stack without defined contents, and the pickers add role bits and
  // compare marks with -1, so both must be initialised before either picker runs.
  for (BattleMemberRecord& record : records) InitBattleMemberRecord(&record);
  if (event == 213) {
    PickEvent213Members(&records[0], 0);
    // Side 0 must be complete before this call, which reads it to leave its officers out.
    PickEvent213Members(&records[1], 1, &records[0]);
  } else {
    PickScriptedEventMembers(&records[0], event, 0, a);
    // Side 0 may take officers from every influence: side 1 leaves them out.
    PickScriptedEventMembers(&records[1], event, 1, b, &records[0]);
  }
  WriteBattleMembersToSetup(&records[0], &records[1]);
  // Event 213 ignores `a` and `b`. Its -1 for side 0 is never looked up, because that label has a
  // fixed name and no ruler as leader.
  const int32_t officers[2] = {event == 213 ? -1 : a, event == 213 ? kEb213Rival : b};
  for (int32_t side = 0; side < kBattleSides; ++side) {
    EbWriteLabel(setup, side, battle->labels[side], officers[side]);
  }
  if (event == 213) {
    // The rival's side is led by officer 785 only while his influence
    // shows no name of its own.
    int32_t name = -1;
    const bool named = GetInfluenceNameIndex(EbInfluence(kEb213Rival), &name) && name >= 0;
    // Has to follow the label loop, which has just written -1 as this side's leader.
    SetSideOfficer(setup, 1, named ? -1 : kEb213Rival);
  }
  // Only the first and the last scripted battle show the sides' looks: the
  // player's influence against the rival's in 213, a's against b's in 201.
  if (event == 201) SetBattleSideLooks(EbInfluence(a), EbInfluence(b));
  // The same two influences also decide the members above, so player and rival must not change
  // influence in between.
  if (event == 213) SetBattleSideLooks(EbInfluence(GetPlayerOfficerIndex()), EbInfluence(kEb213Rival));
  return true;
}

// ------------------------------------------------------------------ the scene rules

bool FillPairAndSetUpBattle(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  const int32_t a = GetEventOfficerSlot(context, 0);
  const int32_t b = GetEventOfficerSlot(context, 1);
  request->firstOfficer = a;
  request->secondOfficer = b;
  SetUpEventBattle(context->state.pendingEvent, a, b);
  return true;
}

// Takes the event from the rule's parameter instead of the pending event, leaves the request alone
// and passes on whether a battle was set up.
bool SetUpEventBattleOfEvent(StrategyEventContext* context, DirectionSceneRequest*, int32_t event) {
  return SetUpEventBattle(event, GetEventOfficerSlot(context, 0), GetEventOfficerSlot(context, 1));
}

// ------------------------------------------------------ the land, ruler and campaign battles

namespace {

constexpr int32_t kEbCampaignMembers = kInfluenceOfficerListCount;
// The leader flags are the ruler flags plus flag 1. Which set a slot gets differs between the
// battles, so they are not interchangeable.
constexpr uint8_t kEbLeaderFlags = kEventMemberFlag1 | kEventMemberCommander | kEventMemberFlag4;
constexpr uint8_t kEbRulerFlags = kEventMemberCommander | kEventMemberFlag4;
// Six slots, 0 to 5, instead of eight for the defenders when the campaign land's value is not 0.
constexpr int32_t kEbSiegedLastSlot = 5;
constexpr int32_t kEbLandBattle = 53;
constexpr int32_t kEbCampaignBattle = 87;
constexpr int32_t kEbPlayerRulerBattle = 114;
// The opponent of event 114 comes from this event slot, not from slots 0 or 1.
constexpr int32_t kEbPlayerRulerOpponentSlot = 3;

// The officers with a person linked to `ruler`, but the player and the
// officers named.
void EbGatherLinked(EbList* list, int32_t ruler, std::initializer_list<int32_t> excluded = {}) {
  const int32_t player = GetPlayerOfficerIndex();
  for (int32_t o = 0; o <= kLastOfficer; ++o) {
    if (!EbHasPerson(o) || o == player || !EbIsLinkedTo(o, ruler)) continue;
    if (std::find(excluded.begin(), excluded.end(), o) != excluded.end()) continue;
    list->Add(o);
  }
}

// Slot 0 the player with `playerFlags` (and the commander flag when he is
// the leader), slot 1 empty, slot 2 the leader unless he is the player.
void EbPutOwnOpening(EbWriter* writer, int32_t leader, uint8_t playerFlags, uint8_t leaderFlags = kEbLeaderFlags) {
  // Unlike EbPutPlayerOpening, this one puts the leader himself into slot 2. The callers keep him
  // out of their candidates or draw only officers linked to him, so that he is not written again.
  const int32_t player = GetPlayerOfficerIndex();
  writer->record->slots[0].playerMark = 1;
  writer->Put(player, static_cast<uint8_t>(playerFlags | (leader == player ? kEventMemberCommander : 0)));
  writer->Put(-1);
  if (leader != player) writer->Put(leader, leaderFlags);
}

// Slot 0 the ruler with `flags`, then the list up to `lastSlot`.
void EbPutRulerSide(BattleMemberRecord* record, int32_t ruler, uint8_t flags, const EbList& list, int32_t lastSlot) {
  // A ruler of -1 leaves slot 0 empty but still flagged, and the list then begins at slot 1 as
  // usual.
  EbWriter writer{record};
  writer.Put(ruler, flags);
  writer.Fill(list, 0, lastSlot);
  EbFinish(record, writer.next, 1.0f, false);
}

// A land without a record counts as 0, which gives the campaign's defenders the full eight slots.
int32_t EbLandValue(int32_t land) {
  const LandRecord* record = GetLandRecord(land);
  return record != nullptr ? record->bytes[0] : 0;
}

// Side 0 of event 53 fights under b's ruler. Battle stat weighs most in the order, then position,
// tier and level.
void EbPickLandBattleSide0(BattleMemberRecord* record, int32_t b, int32_t land) {
  const int32_t ruler = EbRuler(b);
  EbList list;
  EbGatherLinked(&list, ruler);
  EbOrder(&list, {&CompareOfficerLevel, &CompareOfficerTier, &CompareOfficerPositionAbove, &CompareOfficerBattleStat});
  EbWriter writer{record};
  EbPutOwnOpening(&writer, ruler, kEventMemberFlag4);
  // A higher land band means fewer companions: band 0 fills up to slot 7, band 2 only up to slot
  // 5.
  writer.Fill(list, 0, kEbSide0LastSlot - GetLandLevelBand(land));
  // Comes after the fill because it works on the officers already in the record.
  MarkPlayerCircleMembers(record, kEventMemberFlag1);
  EbFinish(record, writer.next, 1.0f, false);
}

// Slot 0 ruler(officer) with `flags`, then his followers in the given
// order up to `lastSlot`.
void EbPickRulerSide(BattleMemberRecord* record, int32_t officer, std::initializer_list<IdOrder> orders,
                     uint8_t flags, int32_t lastSlot) {
  // An officer without a ruler gives an empty side, since EbGatherLinked finds nobody linked to
  // -1.
  const int32_t ruler = EbRuler(officer);
  EbList list;
  EbGatherLinked(&list, ruler);
  EbOrder(&list, orders);
  EbPutRulerSide(record, ruler, flags, list, lastSlot);
}

// Side 0 of event 114: the player, his ruler in slot 2, then the holders of the influence's second
// and third posts, then the other followers.
void EbPickPlayerRulerSide0(BattleMemberRecord* record, int32_t a) {
  const int32_t player = GetPlayerOfficerIndex();
  const int32_t ruler = EbRuler(a);
  const InfluenceRecord* influence = GetRealmInfluence(EbInfluence(a));
  const int32_t post2 = influence != nullptr ? influence->second : -1;
  const int32_t post3 = influence != nullptr ? influence->third : -1;
  EbList list;
  // Both post holders are placed by hand below and so must not be candidates too. Without an
  // influence the posts are -1 and exclude nobody.
  EbGatherLinked(&list, ruler, {post2, post3});
  EbOrder(&list, {&CompareOfficerLevel, &CompareOfficerTier, &CompareOfficerPositionAbove, &CompareOfficerBattleStat});
  EbWriter writer{record};
  EbPutOwnOpening(&writer, ruler, kEventMemberFlag1 | kEventMemberFlag4);
  for (const int32_t post : {post2, post3}) {
    // The player may hold one of these posts himself. He already stands in slot 0, so his post
    // then takes no slot.
    if (IsOfficer(post) && post != player) writer.Put(post);
  }
  writer.Fill(list, 0, kEbSide0LastSlot);
  MarkPlayerCircleMembers(record, kEventMemberFlag1);
  EbFinish(record, writer.next, 1.0f, false);
}

// Side 0 of event 87 is not gathered and sorted like the others. It takes the officers stored in
// the influence's campaign state, in their stored order.
void EbPickCampaignSide0(BattleMemberRecord* record, int32_t a) {
  const int32_t player = GetPlayerOfficerIndex();
  const InfluenceRecord* influence = GetRealmInfluence(EbInfluence(a));
  int32_t leader = influence != nullptr ? influence->state.stateOfficer : -1;
  // Without an influence, or with a leader who is no longer in play, the player leads, and the
  // opening then ends at slot 1 with the commander flag on slot 0.
  if (leader < 0 || !IsOfficerInPlay(leader)) leader = player;
  EbWriter writer{record};
  EbPutOwnOpening(&writer, leader, kEventMemberFlag1 | kEventMemberFlag4);
  for (int32_t i = 0; influence != nullptr && i < kEbCampaignMembers; ++i) {
    if (writer.next > kEbSide0LastSlot) break;
    const int32_t member = influence->state.officers[i];
    // Empty entries and officers out of play are passed over without costing a slot, so those who
    // remain close up.
    if (member >= 0 && IsOfficerInPlay(member)) writer.Put(member);
  }
  EbFinish(record, writer.next, 1.0f, false);
}

// Name, colour and the ruler as leader; a side of no influence keeps them.
void EbLabelsFromInfluence(BattleSetup* setup, int32_t side, int32_t influence) {
  if (!IsRealmInfluence(influence)) return;
  WriteSideInfluenceLabels(setup, side, influence);
  SetSideOfficer(setup, side, GetInfluenceRuler(influence));
}

// Gives -1 for an id that is no officer instead of asking for its land.
int32_t EbOfficerLand(int32_t officer) { return IsOfficer(officer) ? GetOfficerLand(officer) : -1; }

// The battle is fought over a's land, but b's influence is side 0 and a's is side 1. Members,
// labels and the looks set by the caller must all keep this exchange.
void EbSetUpLandBattle(BattleSetup* setup, BattleMemberRecord* records, int32_t a, int32_t b) {
  const int32_t land = EbOfficerLand(a);
  WriteEventBattleHeader(setup, 5, 1, land, 2, 0, 2, 2);
  for (int32_t side = 0; side < kBattleSides; ++side) {
    // The writer only adds role bits, so flag 1 has to be cleared before the pickers run.
    // Afterwards it comes back only where MarkPlayerCircleMembers sets it.
    for (BattleMemberSlot& slot : records[side].slots) slot.role &= static_cast<uint8_t>(~kEventMemberFlag1);
  }
  EbPickLandBattleSide0(&records[0], b, land);
  EbPickRulerSide(&records[1], a, {&CompareOfficerLevel, &CompareOfficerTier, &CompareOfficerBattleStat},
                  kEbRulerFlags, kEbSide0LastSlot);
  WriteBattleMembersToSetup(&records[0], &records[1]);
  EbLabelsFromInfluence(setup, 0, EbInfluence(b));
  EbLabelsFromInfluence(setup, 1, EbInfluence(a));
}

// Here a's influence is side 0 and b's is side 1, and the battle takes place in b's land.
void EbSetUpPlayerRulerBattle(BattleSetup* setup, BattleMemberRecord* records, int32_t a, int32_t b) {
  WriteEventBattleHeader(setup, 0, 0, EbOfficerLand(b), 0, 1, 2, 2);
  EbPickPlayerRulerSide0(&records[0], a);
  EbPickRulerSide(&records[1], b,
                  {&CompareOfficerLevel, &CompareOfficerTier, &CompareOfficerPositionAbove, &CompareOfficerBattleStat},
                  kEventMemberCommander, kEbSide0LastSlot);
  WriteBattleMembersToSetup(&records[0], &records[1]);
  EbLabelsFromInfluence(setup, 0, EbInfluence(a));
  EbLabelsFromInfluence(setup, 1, EbInfluence(b));
}

void EbSetUpCampaignBattle(BattleSetup* setup, BattleMemberRecord* records, int32_t a, int32_t b) {
  // The place is the campaign target of a's influence, not the land where either officer stands.
  const int32_t land = GetInfluenceCampaignLand(EbInfluence(a));
  WriteEventBattleHeader(setup, 0, 0, land, 2, 0, 2, 2);
  EbPickCampaignSide0(&records[0], a);
  // The defenders of a besieged land are fewer.
  EbPickRulerSide(&records[1], b, {&CompareOfficerLevel, &CompareOfficerTier, &CompareOfficerBattleStat},
                  kEbLeaderFlags, EbLandValue(land) != 0 ? kEbSiegedLastSlot : kEbSide0LastSlot);
  // Can only be asked once the records are filled, because it compares the officers placed with
  // all those in play.
  if (InfluenceHasReserves(a, &records[0])) SetSideSmallByte(setup, 0, 1);
  if (InfluenceHasReserves(b, &records[1])) SetSideSmallByte(setup, 1, 1);
  WriteBattleMembersToSetup(&records[0], &records[1]);
  EbLabelsFromInfluence(setup, 0, EbInfluence(a));
  EbLabelsFromInfluence(setup, 1, EbInfluence(b));
}

constexpr int32_t kEbStandOffBattle = 75;
constexpr int32_t kEbOwnInfluenceBattle = 106;
constexpr int32_t kEbParamFriendship = 59;
constexpr int32_t kEbSlot0VirtueRow = 53;
constexpr int32_t kEbOwnInfluenceVirtueRow = 46;

// parts / whole; a whole of no officers gives `none`.
float EbShare(int32_t parts, int32_t whole, float none) {
  // The test on `whole` keeps an influence without officers from dividing by zero; each caller
  // chooses the answer for that case.
  return whole > 0 ? static_cast<float>(parts) / static_cast<float>(whole) : none;
}

int32_t EbCountHeld(const BattleMemberRecord& record, int32_t slots) {
  int32_t held = 0;
  for (int32_t i = 0; i < slots; ++i) held += IsOfficer(record.slots[i].officer) ? 1 : 0;
  return held;
}

// Side 1 of event 75 is led by b himself, not by his ruler, and only officers linked to b follow
// him. Its troop share is the part of b's influence that stands on this side.
void EbPickStandOffSide1(BattleMemberRecord* record, int32_t b) {
  EbList list;
  EbGatherLinked(&list, b);
  EbOrder(&list, {&CompareOfficerStanding});
  EbWriter writer{record};
  writer.Put(b, kEbRulerFlags);
  writer.Fill(list, 0, kEbSide0LastSlot);
  const int32_t written = writer.next;
  // Counts officers and not slots, so an empty place does not raise the share. Five officers out
  // of twenty give 0.25.
  EbFinish(record, written, EbShare(EbCountHeld(*record, written), CountInfluenceOfficers(EbInfluence(b)), 1.0f),
           false);
}

// The ruler takes slot 2 and is no candidate: an officer fights in one
// place.
void EbPickStandOffSide0(BattleMemberRecord* record, int32_t a, const BattleMemberRecord& side1) {
  const int32_t player = GetPlayerOfficerIndex();
  const int32_t ruler = EbRuler(a);
  const int32_t influence = EbInfluence(a);
  EbList list;
  for (int32_t o = 0; o <= kLastOfficer; ++o) {
    // Side 1 must be picked first: b's followers can belong to a's influence too, and whoever is
    // already with b is dropped here.
    if (o == player || o == ruler || !EbInPlayOf(o, influence) || EbRecordHolds(side1, o)) continue;
    list.Add(o);
  }
  EbOrder(&list, {&CompareOfficerStanding});
  EbWriter writer{record};
  EbPutOwnOpening(&writer, ruler, kEventMemberFlag4, kEbRulerFlags);
  writer.Fill(list, 0, kEbSide0LastSlot);
  MarkPlayerCircleMembers(record, kEventMemberFlag1);
  const int32_t officers = CountInfluenceOfficers(influence);
  // The share is what side 1 leaves of a's influence. With 20 officers and 5 of them on side 1 it
  // is 15 / 20 = 0.75, which completes b's 0.25 when both belong to the same influence.
  EbFinish(record, writer.next, EbShare(officers - EbCountHeld(side1, kEbSide0LastSlot + 1), officers, 0.0f), false);
}

// Tells whether an officer in play is the second officer, officer 1700 or, while a partner is in
// play, one of the partners. Side 0 of event 106 places these directly.
bool EbIsCircleInPlay(int32_t officer, bool partnerInPlay) {
  if (!IsOfficerInPlay(officer)) return false;
  if (IsSecondOfficer(officer) || officer == kRealmOfficer1700) return true;
  return partnerInPlay && IsPlayerPartnerOfficer(officer);
}

// Returns the side's troop share. The influence's ruler leads the other
// side and is no candidate here: an officer fights on one side.
float EbPickOwnInfluenceSide0(BattleMemberRecord* record, int32_t influence) {
  const int32_t player = GetPlayerOfficerIndex();
  const int32_t ruler = GetInfluenceRuler(influence);
  const RealmPlayerRecord* playerRecord = GetRealmPlayerRecord();
  const bool partnerInPlay = HasPartnerInPlay();
  const int32_t least = GetParameterAInt(kEbParamFriendship);
  EbList list;
  for (int32_t o = 0; o <= kLastOfficer; ++o) {
    // The circle is left out of the candidates because it is placed ahead of them and is not put
    // through the friendship filter.
    if (o == player || o == ruler || !EbInPlayOf(o, influence) || EbIsCircleInPlay(o, partnerInPlay)) continue;
    list.Add(o);
  }
  // The parameter's low byte is the friendship asked for.
  FilterOfficersByMinLevel(list.ids, &list.count, least, list.ids, list.count);
  EbOrder(&list, {&CompareOfficerTroops, &CompareOfficerFriendship, &CompareOfficerLevel, &CompareOfficerPositionAbove});
  EbWriter writer{record};
  record->slots[0].playerMark = 1;
  writer.Put(player, kEbLeaderFlags);
  writer.Put(-1);
  const int32_t companion = playerRecord != nullptr ? playerRecord->secondOfficer : -1;
  // Companion, officer 1700 and partners follow in this fixed order from slot 2, and the sorted
  // officers get what is left up to slot 7.
  if (IsOfficerInPlay(companion)) writer.Put(companion);
  if (IsOfficerInPlay(kRealmOfficer1700)) writer.Put(kRealmOfficer1700);
  for (int32_t slot = 0; partnerInPlay && slot < kRealmPartnerSlots; ++slot) {
    if (IsOfficerInPlay(GetPartnerSlot(slot))) writer.Put(GetPartnerSlot(slot));
  }
  writer.Fill(list, 0, kEbSide0LastSlot);
  MarkPlayerCircleMembers(record, kEventMemberFlag1);
  const float share = EbShare(writer.next, CountInfluenceOfficers(EbInfluence(player)), 1.0f);
  EbFinish(record, writer.next, share, false);
  // The other side works with the remainder, so this value has to be passed on to
  // EbPickOwnInfluenceSide1.
  return share;
}

// The player's circle stands on side 0 whatever its friendship, so side
// 0's officers are no candidates here: an officer fights on one side.
void EbPickOwnInfluenceSide1(BattleMemberRecord* record, int32_t b, float share, const BattleMemberRecord& side0) {
  const int32_t player = GetPlayerOfficerIndex();
  const int32_t ruler = EbRuler(b);
  const int32_t influence = EbInfluence(b);
  const int32_t least = GetParameterAInt(kEbParamFriendship);
  EbList list;
  for (int32_t o = 0; o <= kLastOfficer; ++o) {
    // The record of side 0 must be complete at this point. It keeps circle members with low
    // friendship from being gathered for the ruler.
    if (o == player || o == ruler || !EbInPlayOf(o, influence) || EbRecordHolds(side0, o)) continue;
    list.Add(o);
  }
  FilterOfficersByFriendshipBelow(list.ids, &list.count, least, list.ids, list.count);
  EbOrder(&list, {&CompareOfficerLevel, &CompareOfficerTier, &CompareOfficerBattleStat});
  EbWriter writer{record};
  writer.Put(ruler, kEbRulerFlags);
  writer.Fill(list, 0, kEbSide0LastSlot);
  // A share of 0.25 on side 0 leaves 0.75 here. The lower bound of 0 matters when side 0's share
  // exceeds 1, as it can in a small influence.
  EbFinish(record, writer.next, std::max(1.0f - share, 0.0f), false);
}

void EbSetUpStandOffBattle(BattleSetup* setup, BattleMemberRecord* records, int32_t a, int32_t b) {
  WriteEventBattleHeader(setup, 3, 1, EbOfficerLand(b), 2, 0, 2, 0);
  // The order counts: side 0 needs side 1's record both to leave its officers out and to work out
  // its own share.
  EbPickStandOffSide1(&records[1], b);
  EbPickStandOffSide0(&records[0], a, records[1]);
  WriteBattleMembersToSetup(&records[0], &records[1]);
  EbLabelsFromInfluence(setup, 0, EbInfluence(a));
  SetSideNameId(setup, 1, -1);
  // Side 1 has no name and takes colour 1, or 0 if side 0 already has 1. Side 0's labels must be
  // written before, because its colour is read here.
  SetSideColour(setup, 1, 0, GetSideColour(setup, 0, 0) == 1 ? 0 : 1);
  SetSideOfficer(setup, 1, b);
}

void EbSetUpOwnInfluenceBattle(BattleSetup* setup, BattleMemberRecord* records, int32_t a, int32_t b) {
  WriteEventBattleHeader(setup, 6, 0, EbOfficerLand(a), 2, 0, 2, 0);
  constexpr uint8_t kCleared = kEventMemberFlag1 | kEventMemberFlag4;
  for (int32_t side = 0; side < kBattleSides; ++side) {
    // Flags 1 and 4 are cleared on every slot before the pickers add their own, since a writer
    // never removes a role bit.
    for (BattleMemberSlot& slot : records[side].slots) slot.role &= static_cast<uint8_t>(~kCleared);
  }
  // Side 0 is drawn from b's influence, the one being split, and b's ruler leads side 1.
  const float share = EbPickOwnInfluenceSide0(&records[0], EbInfluence(b));
  EbPickOwnInfluenceSide1(&records[1], b, share, records[0]);
  WriteBattleMembersToSetup(&records[0], &records[1]);
  const int32_t own = EbInfluence(a);
  if (IsRealmInfluence(own)) {
    // Side 0 shows no name but keeps the colour and ruler of a's influence. Without a realm
    // influence its labels stay as they were.
    SetSideNameId(setup, 0, -1);
    int32_t colour = -1;
    if (GetInfluenceColourIndex(own, &colour)) SetSideColour(setup, 0, 0, colour);
    SetSideOfficer(setup, 0, GetInfluenceRuler(own));
  }
  EbLabelsFromInfluence(setup, 1, EbInfluence(b));
}

constexpr int32_t kEbBreakAwayBattle = 76;
constexpr int32_t kEbBreakAwayLandSlot = 10;
constexpr int32_t kEbParamBreakAwayAmity = 122;

// Slot 2 is the new ruler's; a ruler who is the player keeps slot 0 and
// slot 2 stays empty: an officer fights in one place.
void EbPickBreakAwaySide0(BattleMemberRecord* record, int32_t a) {
  const int32_t player = GetPlayerOfficerIndex();
  const int32_t ruler = EbRuler(a);
  EbList list;
  EbGatherLinked(&list, ruler);
  EbOrder(&list, {&CompareOfficerStanding});
  EbWriter writer{record};
  record->slots[0].playerMark = 1;
  writer.Put(player, ruler == player ? kEventMemberCommander : 0);
  writer.Put(-1);
  // Takes slot 2 in both cases, so the followers start at slot 3 whether or not the player is the
  // ruler.
  writer.Put(ruler == player ? -1 : ruler, ruler == player ? 0 : kEventMemberCommander);
  writer.Fill(list, 0, kEbSide0LastSlot);
  EbFinish(record, writer.next, 1.0f, false);
}

void EbSetUpBreakAwayBattle(BattleSetup* setup, BattleMemberRecord* records, int32_t a, int32_t b) {
  WriteEventBattleHeader(setup, 2, 1, EbOfficerLand(a), 2, 0, 10, 10);
  for (int32_t side = 0; side < kBattleSides; ++side) {
    // Set before the pickers run. Because Put adds its flags, the bit stays on every slot of both
    // sides, empty ones included.
    for (BattleMemberSlot& slot : records[side].slots) slot.role |= kEventMemberFlag1;
  }
  EbPickBreakAwaySide0(&records[0], a);
  EbPickRulerSide(&records[1], b, {&CompareOfficerStanding}, kEventMemberCommander, kEbSide0LastSlot);
  WriteBattleMembersToSetup(&records[0], &records[1]);
  EbLabelsFromInfluence(setup, 0, EbInfluence(a));
  EbLabelsFromInfluence(setup, 1, EbInfluence(b));
}

// Slot 0 founds an influence of his own and takes the officers of his
// former influence who stand in the land of slot 10 with him; the land
// becomes his, and slot 1's influence and the new one get the amity of
// parameter 122. Without a new influence nobody moves. The former
// influence's ruler stays: it would be left with a ruler serving another.
void EbBreakAway(const StrategyEventContext* context, int32_t leader, int32_t opponent) {
  // The former influence and its ruler must be read before the leader moves; afterwards
  // EbInfluence(leader) would name the new one.
  const int32_t former = EbInfluence(leader);
  const int32_t formerRuler = GetInfluenceRuler(former);
  const int32_t land = GetEventOfficerSlot(context, kEbBreakAwayLandSlot);
  const int32_t created = CreateInfluenceForOfficer(leader);
  if (IsRealmInfluence(created)) {
    ChangeOfficerInfluence(leader, created, 1);
    for (int32_t o = 0; o <= kLastOfficer; ++o) {
      // The loop walks officer ids and not a member list, so moving an officer does not disturb
      // it. Each officer is tested against the former influence just before he would move.
      if (o == leader || o == formerRuler || !EbInPlayOf(o, former) || GetOfficerLand(o) != land) continue;
      ChangeOfficerInfluence(o, created, -1);
    }
    SetMutualAmity(EbInfluence(opponent), created, GetParameterAInt(kEbParamBreakAwayAmity));
  }
  // A slot 10 that holds no land changes no holder.
  if (IsRealmLand(land)) SetLandHolder(land, leader);
}

constexpr int32_t kEbInvasionBattle = 105;
constexpr int32_t kEbInvasionVirtueRow = 45;
// One past the last slot of the normal fill, so the helper does not take anybody's place.
constexpr int32_t kEbInvasionHelperSlot = 8;
constexpr int32_t kEbFriendshipLowest = 1;
constexpr int32_t kEbFriendshipTop = 10;

// The officers with a person linked to `to`, but the player, officer 1700,
// the second officer and the partners; each also goes on `excluded` when
// one is given.
void EbGatherInvasionHelpers(EbList* list, int32_t to, EbList* excluded) {
  const int32_t player = GetPlayerOfficerIndex();
  for (int32_t o = 0; o <= kLastOfficer; ++o) {
    if (!EbHasPerson(o) || o == player || o == kRealmOfficer1700 || !EbIsLinkedTo(o, to)) continue;
    if (IsSecondOfficer(o) || IsPlayerPartnerOfficer(o)) continue;
    list->Add(o);
    // Every follower goes on `excluded`, also those who later find no slot, so a follower left
    // over does not turn up on the opposing side.
    if (excluded != nullptr) excluded->Add(o);
  }
}

// min(T, K + 1) of the T officers of the player's influence go with him
// (K: his followers and his circle in play).
int32_t EbInvasionShareOf(int32_t officers) {
  const int32_t player = GetPlayerOfficerIndex();
  const int32_t k = (IsOfficer(player) ? CountOfficersWithLinked(player) : 0) + CountPlayerCircleInPlay();
  // With 20 officers and K = 7, eight go with the player. With only 5 officers and the same K the
  // result is 5, which keeps the share from passing 1.
  return std::min(officers, k + 1);
}

// Fills side 0 of event 105 and collects in `excluded`, which must not be null, everyone side 1
// may not use. The helper is chosen last, after the rest of the side has been finished.
void EbPickInvasionSide0(BattleMemberRecord* record, int32_t c, EbList* excluded) {
  const int32_t player = GetPlayerOfficerIndex();
  const int32_t own = EbInfluence(player);
  EbList list;
  EbGatherInvasionHelpers(&list, player, excluded);
  EbOrder(&list, {&CompareOfficerTier});
  EbWriter writer{record};
  record->slots[0].playerMark = 1;
  writer.Put(player, kEbLeaderFlags);
  writer.Put(-1);
  // The player can still belong to the opponent's influence, and side 1 has no player test of its
  // own, so it depends on this entry.
  excluded->Add(player);
  const RealmPlayerRecord* playerRecord = GetRealmPlayerRecord();
  const int32_t companion = playerRecord != nullptr ? playerRecord->secondOfficer : -1;
  if (IsOfficer(companion) && IsOfficerInPlay(companion)) {
    writer.Put(companion);
    excluded->Add(companion);
  }
  if (IsOfficerInPlay(kRealmOfficer1700)) {
    writer.Put(kRealmOfficer1700);
    excluded->Add(kRealmOfficer1700);
  }
  for (int32_t slot = 0; HasPartnerInPlay() && slot < kRealmPartnerSlots; ++slot) {
    const int32_t partner = GetPartnerSlot(slot);
    if (!IsOfficer(partner)) continue;
    writer.Put(partner);
    excluded->Add(partner);
  }
  writer.Fill(list, 0, kEbSide0LastSlot);
  MarkPlayerCircleMembers(record, kEventMemberFlag1);
  for (int32_t i = 0; i < writer.next; ++i) {
    BattleMemberSlot& slot = record->slots[i];
    // Marks the officers on this side who come from another influence than the player's. The
    // helper in slot 8 is not reached, since he is placed later.
    if (IsOfficer(slot.officer) && EbInfluence(slot.officer) != own) slot.role |= kEventMemberFlag4;
  }
  const int32_t officers = CountInfluenceOfficers(own);
  EbFinish(record, writer.next, EbShare(EbInvasionShareOf(officers), officers, 1.0f), false);
  // Slot 8: the best of both gatherings by level, taken even when he
  // already holds a place on this side; he goes on `excluded` so that he
  // is not on the other side as well.
  EbGatherInvasionHelpers(&list, EbRuler(c), nullptr);
  // Tier is the last pass and so decides first; level only chooses between officers of the same
  // tier.
  EbOrder(&list, {&CompareOfficerLevel, &CompareOfficerTier});
  if (list.count == 0) return;
  BattleMemberSlot& helper = record->slots[kEbInvasionHelperSlot];
  helper.officer = static_cast<int16_t>(list.ids[0]);
  helper.playerMark = 0;
  // EbFinish has already run and covered only the writer's slots, so mark and troops are set here
  // by hand.
  helper.troops = static_cast<int16_t>(GetOfficerStrengthScore(list.ids[0]));
  excluded->Add(list.ids[0]);
}

void EbPickInvasionSide1(BattleMemberRecord* record, int32_t b, const EbList& excluded) {
  const int32_t ruler = EbRuler(b);
  const int32_t influence = EbInfluence(b);
  EbList list;
  for (int32_t o = 0; o <= kLastOfficer; ++o) {
    if (o == ruler || !EbInPlayOf(o, influence) || excluded.Has(o)) continue;
    list.Add(o);
  }
  EbOrder(&list, {&CompareOfficerTier});
  EbWriter writer{record};
  writer.Put(ruler, kEbLeaderFlags);
  writer.Fill(list, 0, kEbSide0LastSlot);
  const int32_t officers = CountInfluenceOfficers(influence);
  // The counterpart of side 0's share: with 20 officers of whom 8 leave, this side gets 12 / 20 =
  // 0.6. If all of them leave, it gets 0.
  EbFinish(record, writer.next, EbShare(officers - EbInvasionShareOf(officers), officers, 1.0f), false);
}

void EbSetUpInvasionBattle(BattleSetup* setup, BattleMemberRecord* records, int32_t a, int32_t b, int32_t c) {
  WriteEventBattleHeader(setup, 8, 1, EbOfficerLand(a), 2, 0, 2, 2);
  EbList excluded;
  // Side 0 has to be picked first, because it fills the list side 1 is checked against.
  EbPickInvasionSide0(&records[0], c, &excluded);
  EbPickInvasionSide1(&records[1], b, excluded);
  if (InfluenceHasReserves(a, &records[1])) SetSideSmallByte(setup, 1, 1);
  WriteBattleMembersToSetup(&records[0], &records[1]);
  EbLabelsFromInfluence(setup, 0, EbInfluence(a));
  EbLabelsFromInfluence(setup, 1, EbInfluence(b));
}

// Every officer in play of the influence changes friendship by `amount`,
// kept within 1..10.
void EbAddInfluenceFriendship(int32_t influence, int32_t amount) {
  for (int32_t o = 0; o <= kLastOfficer; ++o) {
    if (!EbInPlayOf(o, influence)) continue;
    OfficerRecord* record = GetRealmOfficer(o);
    // The sum is formed as an int and limited before it goes back into the byte, so a loss cannot
    // wrap round: 2 - 5 becomes 1, and 9 + 3 becomes 10.
    record->live.rank = static_cast<uint8_t>(std::clamp(record->live.rank + amount, kEbFriendshipLowest, kEbFriendshipTop));
  }
}

// A command definition row's virtue change to an officer; none without
// the table.
void EbAddCommandVirtue(int32_t officer, int32_t row) {
  const WorkRecord220* definition = GetCommandDefinition(row);
  OfficerRecord* record = GetRealmOfficer(officer);
  if (definition == nullptr || record == nullptr) return;
  // Changes the officer's score through the clamped add, so a gain or a loss stays within that
  // counter's limits.
  AddClampedScore(&record->live.score, ReadCommandDefinition(definition).virtueGain);
}

}  // namespace

// True when the officer's influence has more officers in play than the record holds: 12 in play
// with 8 placed gives true, 8 with 8 gives false. Slots held by officers of other influences do
// not count. No record or no realm influence answers false.
bool InfluenceHasReserves(int32_t officer, const BattleMemberRecord* record) {
  const int32_t influence = EbInfluence(officer);
  if (record == nullptr || !IsRealmInfluence(influence)) return false;
  int32_t held = 0;
  for (const BattleMemberSlot& slot : record->slots) {
    if (EbHasPerson(slot.officer) && GetOfficerInfluence(slot.officer) == influence) ++held;
  }
  int32_t inPlay = 0;
  for (int32_t o = 0; o <= kLastOfficer; ++o) inPlay += EbInPlayOf(o, influence) ? 1 : 0;
  return inPlay > held;
}

namespace {

bool SetUpOtherEventBattle(int32_t event, int32_t a, int32_t b) {
  BattleSetup* setup = GetBattleSetup();
  if (setup == nullptr) return false;
  // Unknown events are refused before the set-up is touched. A new battle has to be added here as
  // well as in the switch, whose default is event 114. The invasion is not accepted here, since it
  // needs a third officer.
  if (event != kEbLandBattle && event != kEbCampaignBattle && event != kEbPlayerRulerBattle &&
      event != kEbStandOffBattle && event != kEbOwnInfluenceBattle && event != kEbBreakAwayBattle) {
    return false;
  }
  BattleMemberRecord records[2];
  for (BattleMemberRecord& record : records) InitBattleMemberRecord(&record);
  switch (event) {
    case kEbLandBattle: EbSetUpLandBattle(setup, records, a, b); break;
    case kEbCampaignBattle: EbSetUpCampaignBattle(setup, records, a, b); break;
    case kEbStandOffBattle: EbSetUpStandOffBattle(setup, records, a, b); break;
    case kEbOwnInfluenceBattle: EbSetUpOwnInfluenceBattle(setup, records, a, b); break;
    case kEbBreakAwayBattle: EbSetUpBreakAwayBattle(setup, records, a, b); break;
    default: EbSetUpPlayerRulerBattle(setup, records, a, b); break;
  }
  // The looks follow the sides' influences, which the land battle swaps.
  if (event == kEbLandBattle) {
    SetBattleSideLooks(EbInfluence(b), EbInfluence(a));
  } else {
    SetBattleSideLooks(EbInfluence(a), EbInfluence(b));
  }
  return true;
}

}  // namespace

// Sets up event 105 with a's influence as side 0 and b's as side 1; the followers of c's ruler are
// only candidates for the helper's slot.
bool SetUpInvasionEventBattle(int32_t a, int32_t b, int32_t c) {
  BattleSetup* setup = GetBattleSetup();
  if (setup == nullptr) return false;
  BattleMemberRecord records[2];
  for (BattleMemberRecord& record : records) InitBattleMemberRecord(&record);
  EbSetUpInvasionBattle(setup, records, a, b, c);
  SetBattleSideLooks(EbInfluence(a), EbInfluence(b));
  return true;
}

bool SetUpPlayerRulerBattle(StrategyEventContext* context, DirectionSceneRequest*, int32_t) {
  // The player's ruler stands for side 0, whose slot 0 the player takes. The answer is true
  // whether or not a battle was set up.
  SetUpEventBattle(kEbPlayerRulerBattle, EbRuler(GetPlayerOfficerIndex()),
                   GetEventOfficerSlot(context, kEbPlayerRulerOpponentSlot));
  return true;
}

bool FillOfficerAndSetUpLandBattle(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  const int32_t a = GetEventOfficerSlot(context, 0);
  // Refuses before the request or the set-up is changed. Slot 1 is not tested, and only the first
  // officer is written to the request.
  if (!IsOfficer(a)) return false;
  request->firstOfficer = a;
  SetUpEventBattle(kEbLandBattle, a, GetEventOfficerSlot(context, 1));
  return true;
}

// Serves the events 75, 76, 87, 105 and 106: checks the officers and the event, names both
// officers in the request, applies the event's realm changes and then sets up the battle. Both
// refusals come before the first change, so a false answer leaves realm and request as they were.
bool SetUpCommandBattle(StrategyEventContext* context, DirectionSceneRequest* request, int32_t) {
  const int32_t a = GetEventOfficerSlot(context, 0);
  const int32_t b = GetEventOfficerSlot(context, 1);
  const int32_t event = context->state.pendingEvent;
  if (!IsOfficer(a) || !IsOfficer(b)) return false;
  if (event != kEbCampaignBattle && event != kEbStandOffBattle && event != kEbOwnInfluenceBattle &&
      event != kEbBreakAwayBattle && event != kEbInvasionBattle) {
    return false;
  }
  // The request keeps the order of the event slots, even for the battles below that exchange the
  // officers or put the player in.
  request->firstOfficer = a;
  request->secondOfficer = b;
  switch (event) {
    case kEbOwnInfluenceBattle:
      EbAddCommandVirtue(GetPlayerOfficerIndex(), kEbOwnInfluenceVirtueRow);
      // The player replaces slot 0 as the first side's officer; slot 1's influence supplies the
      // members of both sides.
      SetUpEventBattle(event, GetPlayerOfficerIndex(), b);
      break;
    case kEbStandOffBattle:
      EbAddCommandVirtue(a, kEbSlot0VirtueRow);
      // Exchanged on purpose: slot 0 is the one who leads side 1 with his own followers, and slot
      // 1's influence forms side 0.
      SetUpEventBattle(event, b, a);
      break;
    case kEbInvasionBattle: {
      const int32_t player = GetPlayerOfficerIndex();
      EbAddCommandVirtue(player, kEbInvasionVirtueRow);
      // Without the command table neither the virtue nor the friendship changes, but the battle is
      // still set up.
      if (const WorkRecord220* definition = GetCommandDefinition(kEbInvasionVirtueRow)) {
        EbAddInfluenceFriendship(EbInfluence(player), ReadCommandDefinition(definition).levelGain);
      }
      // Slot 0 is passed last, as the officer whose ruler's followers may supply the helper.
      SetUpInvasionEventBattle(player, b, a);
      break;
    }
    case kEbBreakAwayBattle:
      // Must come before the set-up, which reads a's ruler, followers and influence and would
      // otherwise still find the former ones.
      EbBreakAway(context, a, b);
      EbAddCommandVirtue(a, kEbSlot0VirtueRow);
      SetUpEventBattle(event, a, b);
      break;
    // Event 87 is the one left over here. It changes no virtue and keeps the slots in order.
    default: SetUpEventBattle(event, a, b); break;
  }
  return true;
}
