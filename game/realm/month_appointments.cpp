/*
 * Sorts each influence's merit entries and gives its vacant posts to the best officers that
 * qualify. RunMonthAppointments calls the rules in a fixed order. Four of them are a `prepare` and
 * an `appoint` step handed to RunRule, which picks the blocks and lets FindCandidate sort and
 * search them. An appointment must keep several places in step: the month's block, the influence
 * record, the lord table, the land holders and the officers' own position, link and land. Each
 * rule reads what the earlier ones wrote there, so the order of calls decides who is still free
 * for a later post.
 */
#include "game/realm/month_appointments.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/core/shared_random.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/record_text_getters.h"
#include "game/realm/history_entries.h"
#include "game/realm/month_end_rules.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_influence_changes.h"
#include "game/realm/realm_land_lists.h"
#include "game/realm/realm_officer_filters.h"
#include "game/realm/realm_officer_lists.h"
#include "game/realm/realm_record_routines.h"
#include "game/realm/realm_residence_rules.h"
#include "game/ui/list_sort/list_sort.h"

namespace {

constexpr int32_t kPositionRuler = 1;
constexpr int32_t kPositionPost2 = 2;
constexpr int32_t kPositionPost3 = 3;
constexpr int32_t kPositionLord = 4;
constexpr int32_t kPositionSenior = 5;
constexpr int32_t kPositionJunior = 6;
constexpr int32_t kLastPosition = 9;
constexpr uint32_t kTieDraw = 50;
constexpr int32_t kCompanionEntries = 8;
// AppointLandLord fills the most places: the head, both post holders and every lord slot.
// AddExcluded drops an officer without notice once the list is full, so this must be at least
// three more than kMonthLordSlots.
constexpr int32_t kExcludedMost = 8;

using Key = uint32_t (*)(const MonthMeritEntry& entry);

// Copies the bytes out instead of casting the pointer, so the sorter can move plain 32-byte
// records and the comparison still reads typed fields.
MonthMeritEntry Entry(const SortRecord32* record) {
  MonthMeritEntry entry;
  std::memcpy(&entry, record, sizeof entry);
  return entry;
}

// A rule must use the same key for its sort order and for its threshold test. FindCandidate stops
// at the first entry below the threshold, which is right only when the list descends by that very
// key.
uint32_t SumKey(const MonthMeritEntry& entry) { return entry.meritA + entry.meritB; }
uint32_t AKey(const MonthMeritEntry& entry) { return entry.meritA; }
uint32_t BKey(const MonthMeritEntry& entry) { return entry.meritB; }

// Full ties are settled by a draw, so asking twice about the same pair may give two answers, and
// every such question uses up a number of the shared random sequence. Sorting the same block again
// can therefore order tied officers differently.
bool GoesAfter(const SortRecord32* l, const SortRecord32* r, Key key) {
  const MonthMeritEntry left = Entry(l);
  const MonthMeritEntry right = Entry(r);
  const bool leftNone = left.officer < 0;
  const bool rightNone = right.officer < 0;
  // Two entries without an officer count as equal here. This returns before any key is read or any
  // number is drawn for them.
  if (leftNone || rightNone) return leftNone && !rightNone;
  if (key(left) != key(right)) return key(left) < key(right);
  if (left.tieKey != right.tieKey) return left.tieKey < right.tieKey;
  const int32_t player = GetPlayerOfficerIndex();
  if (left.officer == player) return false;
  if (right.officer == player) return true;
  return NextRandom() % kTieDraw != 0;
}

// Sorts the used entries through a scratch copy and writes them back; entries past the count stay
// as they are. The block copies rely on an entry being exactly as large as a sort record.
void SortBlock(InfluenceMeritList* block, Record32Order order) {
  const int32_t count = MonthMeritEntryCount(*block);
  // The sorter takes the last index, not the count. Without this return an empty block would pass
  // 0 - 1, which wraps to the largest unsigned value.
  if (count < 2) return;
  SortRecord32 records[kMonthMeritEntries];
  SortRecord32 work[kMonthMeritEntries];
  std::memcpy(records, block->entries, sizeof(MonthMeritEntry) * static_cast<size_t>(count));
  MergeSortRecords32(0, static_cast<uint32_t>(count - 1), records, work, order, false);
  std::memcpy(block->entries, records, sizeof(MonthMeritEntry) * static_cast<size_t>(count));
}

// What one rule asks of the common walk.
struct RuleWalk {
  Record32Order order;
  Key key;
  int32_t thresholdRow;
  int32_t excluded[kExcludedMost];
  int32_t excludedCount;
  bool (*accept)(int32_t officer);
  int32_t influence;  // the block's
};

// Sorts the block and returns the place of the first entry at or above the
// threshold that the rule may appoint; -1 none.
int32_t FindCandidate(InfluenceMeritList* block, const RuleWalk& walk) {
  SortBlock(block, walk.order);
  const uint32_t threshold = static_cast<uint32_t>(GetParameterAInt(walk.thresholdRow));
  const int32_t count = MonthMeritEntryCount(*block);
  for (int32_t i = 0; i < count; ++i) {
    const MonthMeritEntry& entry = block->entries[i];
    // The order is highest first, so nothing after this entry can reach the threshold. With a
    // threshold of 500 and keys 900, 620, 480, the first two are tested for the post; if both are
    // refused, the third ends the search with -1.
    if (walk.key(entry) < threshold) return -1;
    const int32_t officer = entry.officer;
    // An officer dismissed since the record was made is in play elsewhere.
    if (officer < 0 || !IsOfficerInPlay(officer) || GetOfficerInfluence(officer) != walk.influence) continue;
    bool excluded = false;
    for (int32_t j = 0; j < walk.excludedCount; ++j) excluded = excluded || walk.excluded[j] == officer;
    // A refused officer does not end the search; the next one down gets a chance. In the
    // succession, where only the player is accepted, better rated officers are passed over until
    // the player's entry or the threshold is reached.
    if (excluded || (walk.accept != nullptr && !walk.accept(officer))) continue;
    return i;
  }
  return -1;
}

// A block without a head officer is left out on either side, so the rules can rely on a valid
// head.
bool SelectsBlock(const InfluenceMeritList& block, int32_t influence, bool playerSide) {
  return IsOfficer(block.headOfficer) && (influence == GetPlayerOfficerValue()) == playerSide;
}

// The player rules the influence: the rules that fill its posts wait.
bool PlayerRulesIt(int32_t influence) {
  return influence == GetPlayerOfficerValue() && GetOfficerPosition(GetPlayerOfficerIndex()) == kPositionRuler;
}

void MarkAppointed(MonthMeritEntry* entry, int32_t position) {
  entry->position = position;
  entry->promoted = 1;
}

// The common frame of the four appointment rules: per selected block, the
// walk built by `prepare` (false: the block takes no part), the candidate
// reported or appointed by `appoint` (false: the rule stops).
template <typename Prepare, typename Appoint>
bool RunRule(MonthStatisticsRecord* record, bool playerSide, bool checkOnly, bool skipPlayer, Prepare prepare,
             Appoint appoint) {
  if (record == nullptr) return false;
  const int32_t player = GetPlayerOfficerIndex();
  bool any = false;
  for (int32_t influence = 0; influence < kMonthStatisticsInfluences; ++influence) {
    InfluenceMeritList* block = &record->influences[influence];
    if (!SelectsBlock(*block, influence, playerSide)) continue;
    RuleWalk walk{};
    walk.influence = influence;
    if (!prepare(influence, *block, &walk)) continue;
    // A check leaves the record as it was, so it walks a copy.
    InfluenceMeritList copy;
    // Outside checking mode the block itself is sorted, so a place found in `list` is also valid
    // in `block`, and the new order stays in the record. A check leaves the record alone but may
    // still draw random numbers for ties.
    InfluenceMeritList* list = block;
    if (checkOnly) {
      copy = *block;
      list = &copy;
    }
    const int32_t at = FindCandidate(list, walk);
    if (at < 0) continue;
    const int32_t officer = list->entries[at].officer;
    if (checkOnly) {
      any = any || officer == player;
      continue;
    }
    if (officer == player && skipPlayer) continue;
    any = true;
    if (!appoint(influence, block, &block->entries[at])) break;
  }
  return any;
}

void AddExcluded(RuleWalk* walk, int32_t officer) {
  if (IsOfficer(officer) && walk->excludedCount < kExcludedMost) walk->excluded[walk->excludedCount++] = officer;
}

bool PlayerMayInherit(int32_t officer) {
  if (officer != GetPlayerOfficerIndex()) return false;
  const int32_t position = GetOfficerPosition(officer);
  return (position == kPositionPost2 || position == kPositionPost3) && IsOfficer(GetOfficerRulerOfInfluence(officer));
}

// Makes the heir ruler in place of the old head, who leaves the influence. The old head, the
// heir's post and the influence are read first, because the steps below overwrite them.
void Succeed(InfluenceMeritList* block, MonthMeritEntry* entry) {
  const int32_t old = block->headOfficer;
  const int32_t heir = entry->officer;
  const int32_t post = GetOfficerPosition(heir);
  InfluenceRecord* influence = GetRealmInfluence(GetOfficerInfluence(heir));
  OfficerRecord* oldRecord = GetRealmOfficer(old);
  if (influence == nullptr || oldRecord == nullptr) return;
  // Must come before the leader changes: it looks up the influence's present ruler and moves the
  // heir to that ruler's land. It also clears the heir's post word in the block, but not the
  // influence record's field, which is cleared below.
  DetachOfficerFromPost(heir, block);
  for (int32_t land = 0; land < kLandCount; ++land) {
    // Only lands held by the old head himself pass on; a land held by one of the lords keeps its
    // holder.
    if (GetLandHolder(land) == old) SetLandHolder(land, heir);
  }
  influence->leader = static_cast<int16_t>(heir);
  if (post == kPositionPost2) influence->second = -1;
  if (post == kPositionPost3) influence->third = -1;
  oldRecord->live.state = 0;
  oldRecord->live.officerClass = -1;
  oldRecord->live.influence = -1;
  oldRecord->live.extra = -1;
  SetOfficerPosition(heir, kPositionRuler);
  // The detaching above may have linked the heir to the old head. Unless that link is cut before
  // the followers are listed, the heir would be found among them and linked to himself.
  SetOfficerLinkOfficer(heir, -1);
  block->headOfficer = heir;
  MarkAppointed(entry, kPositionRuler);
  int32_t followers[kOfficerCount];
  int32_t count = ListOfficersWithLinked(followers, old);
  if (count > kRealmOfficerListLimit) count = kRealmOfficerListLimit;
  for (int32_t i = 0; i < count; ++i) SetOfficerLinkOfficer(followers[i], heir);
  RemoveFromCompanionList(old);
}

// The post-2 and post-3 rules differ in key, threshold and post.
bool AppointPost(MonthStatisticsRecord* record, bool playerSide, bool checkOnly, bool skipPlayer, int32_t post) {
  const bool second = post == kPositionPost2;
  return RunRule(
      record, playerSide, checkOnly, skipPlayer,
      [second](int32_t influence, const InfluenceMeritList& block, RuleWalk* walk) {
        // A filled post is left alone, so this rule never replaces a holder.
        if (IsOfficer(second ? block.position2Holder : block.position3Holder) || PlayerRulesIt(influence)) return false;
        walk->order = second ? &CompareEntriesByScoreA : &CompareEntriesByScoreB;
        walk->key = second ? &AKey : &BKey;
        walk->thresholdRow = second ? kParamPosition2Merit : kParamPosition3Merit;
        // The head and the holder of the other post cannot be chosen, but lords can. A lord who is
        // chosen gives up his followers and his lord slot in DetachOfficerFromPost.
        AddExcluded(walk, block.headOfficer);
        AddExcluded(walk, second ? block.position3Holder : block.position2Holder);
        return true;
      },
      [second, post](int32_t influence, InfluenceMeritList* block, MonthMeritEntry* entry) {
        const int32_t officer = entry->officer;
        DetachOfficerFromPost(officer, block);
        SetOfficerPosition(officer, post);
        if (InfluenceRecord* record = GetRealmInfluence(influence)) {
          (second ? record->second : record->third) = static_cast<int16_t>(officer);
        }
        (second ? block->position2Holder : block->position3Holder) = officer;
        MarkAppointed(entry, post);
        return true;
      });
}

// The first land the head holds besides its own; -1 none.
int32_t LordLand(int32_t head) {
  const int32_t own = GetOfficerLand(head);
  for (int32_t land = 0; land < kLandCount; ++land) {
    if (GetLandHolder(land) == head && land != own) return land;
  }
  return -1;
}

bool IsPlayerCircle(int32_t officer) {
  return IsPlayerPartnerOfficer(officer) || IsSecondOfficer(officer) || officer == kRealmOfficer1700;
}

// Steps rather than a share: 4 candidates give 1 follower, 5 give 2, 9 still give 2 and 10 give 5.
// The result never exceeds the number of candidates.
int32_t FollowersToTake(int32_t candidates) {
  if (candidates <= 0) return 0;
  if (candidates <= 4) return 1;
  if (candidates <= 9) return 2;
  return 5;
}

// Moves some of the ruler's linked officers in positions 5 and 6 to the new leader, drawn by a
// shuffle. The leader is still linked to the ruler at this point, but his position 4 keeps him out
// of the candidates.
void TakeFollowers(int32_t leader, int32_t ruler) {
  int32_t linked[kOfficerCount];
  int32_t count = ListOfficersWithLinked(linked, ruler);
  if (count > kRealmOfficerListLimit) count = kRealmOfficerListLimit;
  const bool rulerIsPlayer = ruler == GetPlayerOfficerIndex();
  int32_t candidates[kRealmOfficerListLimit];
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t officer = linked[i];
    // When the player is the ruler, his own circle stays with him and is not counted as
    // candidates, so it does not raise the number taken either.
    if (rulerIsPlayer && IsPlayerCircle(officer)) continue;
    const int32_t position = GetOfficerPosition(officer);
    if (position == kPositionSenior || position == kPositionJunior) candidates[n++] = officer;
  }
  const int32_t take = FollowersToTake(n);
  ShuffleIndexList(candidates, candidates, n);
  if (leader == GetPlayerOfficerIndex()) {
    // The player's own partners and second officer come along first.
    std::stable_partition(candidates, candidates + n,
                          [](int32_t officer) { return IsPlayerPartnerOfficer(officer) || IsSecondOfficer(officer); });
  }
  // The followers are sent to where the leader stands now, so the caller must have moved him to
  // his new land first.
  const int32_t land = GetOfficerLand(leader);
  for (int32_t i = 0; i < take && i < n; ++i) {
    SetOfficerLinkOfficer(candidates[i], leader);
    SetOfficerLand(candidates[i], land);
  }
}

}  // namespace

// ----------------------------------------------------------------- sort order

bool CompareEntriesByScoreSum(const SortRecord32* left, const SortRecord32* right) {
  return GoesAfter(left, right, &SumKey);
}
bool CompareEntriesByScoreA(const SortRecord32* left, const SortRecord32* right) {
  return GoesAfter(left, right, &AKey);
}
bool CompareEntriesByScoreB(const SortRecord32* left, const SortRecord32* right) {
  return GoesAfter(left, right, &BKey);
}

// ---------------------------------------------------------- appointment rules

bool TryPlayerSuccession(MonthStatisticsRecord* record, bool playerSide, bool checkOnly, bool skipPlayer) {
  return RunRule(
      record, playerSide, checkOnly, skipPlayer,
      [](int32_t, const InfluenceMeritList& block, RuleWalk* walk) {
        const int32_t head = block.headOfficer;
        // The heir must hold position 2 or 3, so a block with both vacant cannot give one.
        if (!IsOfficer(block.position2Holder) && !IsOfficer(block.position3Holder)) return false;
        // The player is never made to succeed himself or an officer of his own circle.
        if (head == GetPlayerOfficerIndex() || IsPlayerCircle(head)) return false;
        walk->order = &CompareEntriesByScoreSum;
        walk->key = &SumKey;
        walk->thresholdRow = kParamSuccessionMerit;
        walk->accept = &PlayerMayInherit;
        return true;
      },
      [](int32_t, InfluenceMeritList* block, MonthMeritEntry* entry) {
        Succeed(block, entry);
        return true;
      });
}

bool AppointPosition2(MonthStatisticsRecord* record, bool playerSide, bool checkOnly, bool skipPlayer) {
  return AppointPost(record, playerSide, checkOnly, skipPlayer, kPositionPost2);
}

bool AppointPosition3(MonthStatisticsRecord* record, bool playerSide, bool checkOnly, bool skipPlayer) {
  return AppointPost(record, playerSide, checkOnly, skipPlayer, kPositionPost3);
}

bool AppointLandLord(MonthStatisticsRecord* record, bool playerSide, bool checkOnly, bool skipPlayer) {
  // The lord table is shared by all influences. When it is full nobody can become a lord, so no
  // block needs sorting.
  if (FindFreeFollowerPost() < 0) return false;
  return RunRule(
      record, playerSide, checkOnly, skipPlayer,
      [](int32_t influence, const InfluenceMeritList& block, RuleWalk* walk) {
        if (block.lordCount >= kMonthLordSlots || LordLand(block.headOfficer) < 0 || PlayerRulesIt(influence)) {
          return false;
        }
        walk->order = &CompareEntriesByScoreSum;
        walk->key = &SumKey;
        walk->thresholdRow = kParamLandLordMerit;
        AddExcluded(walk, block.headOfficer);
        AddExcluded(walk, block.position2Holder);
        AddExcluded(walk, block.position3Holder);
        for (const int32_t lord : block.lordSlots) AddExcluded(walk, lord);
        return true;
      },
      [](int32_t, InfluenceMeritList* block, MonthMeritEntry* entry) {
        const int32_t officer = entry->officer;
        // Checked in the prepare step to exist, so this is a real land and not -1, which
        // MakeOfficerLeader would take as a request to draw one.
        const int32_t land = LordLand(block->headOfficer);
        DetachOfficerFromPost(officer, block);
        MakeOfficerLeader(officer, land, true);
        // Only an officer that did become the land's leader is counted as a
        // lord of the month.
        if (GetOfficerPosition(officer) == kPositionLord) {
          for (int32_t& slot : block->lordSlots) {
            if (IsOfficer(slot)) continue;
            slot = officer;
            ++block->lordCount;
            break;
          }
          MarkAppointed(entry, kPositionLord);
        }
        // This appointment may have used the last shared post; then the influences with higher
        // numbers get no lord in this run.
        return FindFreeFollowerPost() >= 0;
      });
}

bool PromotePosition6Officers(MonthStatisticsRecord* record, bool playerSide, bool checkOnly, bool skipPlayer) {
  return PromoteByMerit(record, playerSide, checkOnly, skipPlayer);
}

// ------------------------------------------------------------ the month's run

bool RunMonthAppointments(MonthStatisticsRecord* record, int32_t out[3], bool playerSide, bool skipPlayer) {
  if (record == nullptr || out == nullptr) return false;
  const int32_t player = GetPlayerOfficerIndex();
  // Taken before the rules run, since they may change both the player's position and the ruler.
  // After a succession out[2] still names the former ruler.
  if (record->positionChangeRecorded == 0) {
    out[0] = IsOfficer(player) ? GetOfficerPosition(player) : -1;
    out[1] = -1;
    const int32_t ruler = GetInfluenceRuler(GetPlayerOfficerValue());
    out[2] = IsOfficer(ruler) ? ruler : -1;
  }
  bool any = false;
  // The call stands left of `||` so that every rule runs; with `any` first, one success would skip
  // the rest. The order matters too: a new holder of position 2 is already in the block and so
  // excluded from position 3 and from the lords. After a succession the player rules, and the
  // rules for those posts pass his influence over.
  any = TryPlayerSuccession(record, playerSide, false, skipPlayer) || any;
  any = AppointPosition2(record, playerSide, false, skipPlayer) || any;
  any = AppointPosition3(record, playerSide, false, skipPlayer) || any;
  any = AppointLandLord(record, playerSide, false, skipPlayer) || any;
  any = PromotePosition6Officers(record, playerSide, false, skipPlayer) || any;
  if (record->positionChangeRecorded != 0) {
    for (int32_t i = 0; i < 3; ++i) out[i] = record->positionChange[i];
  } else {
    out[1] = -1;
    const int32_t influence = GetPlayerOfficerValue();
    if (IsRealmInfluence(influence)) {
      const InfluenceMeritList& block = record->influences[influence];
      for (int32_t i = 0; i < MonthMeritEntryCount(block); ++i) {
        // MarkAppointed has written any new position into the entry. A player without an entry
        // leaves -1 here, and no event is written below.
        if (block.entries[i].officer == player) out[1] = block.entries[i].position;
      }
    }
    for (int32_t i = 0; i < 3; ++i) record->positionChange[i] = out[i];
  }
  if (out[1] >= 0 && out[1] <= kLastPosition && out[1] != out[0] && IsOfficer(out[2])) {
    AddOfficerEventEntry(GetMonthCounter(), GetOfficerName(GetRealmOfficer(out[2])), out[2], out[1]);
  }
  return any;
}

int32_t FindPlayerAppointment(MonthStatisticsRecord* record) {
  using Rule = bool (*)(MonthStatisticsRecord*, bool, bool, bool);
  const Rule rules[] = {&TryPlayerSuccession, &AppointPosition2, &AppointPosition3, &AppointLandLord,
                        &PromotePosition6Officers};
  for (int32_t i = 0; i < 5; ++i) {
    // Nothing is appointed between the checks, so each rule judges the posts as they stand now. A
    // result of 3, for example, means that rules 1 and 2 do not pick the player but
    // AppointPosition3 does.
    if (rules[i](record, true, true, false)) return i + 1;
  }
  return -1;
}

// -------------------------------------------------------------------- changes

void DetachOfficerFromPost(int32_t officer, InfluenceMeritList* block) {
  if (!IsOfficer(officer)) return;
  if (block != nullptr) {
    int32_t* words[3 + kMonthLordSlots] = {&block->headOfficer, &block->position3Holder, &block->position2Holder};
    for (int32_t i = 0; i < kMonthLordSlots; ++i) words[3 + i] = &block->lordSlots[i];
    for (int32_t* word : words) {
      if (*word != officer) continue;
      *word = -1;
      break;
    }
  }
  const int32_t ruler = GetOfficerRulerOfInfluence(officer);
  // The ruler himself must not be linked to himself, so he gets -1, as does an officer whose
  // influence has no ruler.
  const bool led = GetRealmPersonOfficer(officer) != nullptr && IsOfficer(ruler) && ruler != officer;
  SetOfficerLinkOfficer(officer, led ? ruler : -1);
  if (IsOfficer(ruler)) SetOfficerLand(officer, GetOfficerLand(ruler));
  if (GetOfficerPosition(officer) == kPositionLord) {
    ReassignOfficerFollowers(officer);
    SetOfficerPosition(officer, kPositionSenior);
    if (block != nullptr && block->lordCount > 0) --block->lordCount;
  }
}

int32_t FindFreeFollowerPost() {
  for (int32_t i = 0; i < kLordTableEntries; ++i) {
    const LordTableEntry* entry = GetLordTableEntry(i);
    if (entry != nullptr && !IsOfficer(entry->officer)) return i;
  }
  return -1;
}

// Every condition is tested before the first change, so a refusal leaves all records untouched. It
// is not reported; AppointLandLord finds out by looking at the officer's position afterwards.
void MakeOfficerLeader(int32_t officer, int32_t land, bool takeFollowers) {
  OfficerRecord* record = GetRealmPersonOfficer(officer);
  if (record == nullptr) return;
  const int32_t influence = GetOfficerInfluence(officer);
  InfluenceRecord* influenceRecord = GetRealmInfluence(influence);
  // With a single land there would be none left to give besides the ruler's capital.
  if (influenceRecord == nullptr || CountInfluenceLands(influence) < 2) return;
  const int32_t post = FindFreeFollowerPost();
  if (post < 0) return;
  const int32_t ruler = GetInfluenceRuler(influence);
  const int32_t capital = GetOfficerLand(ruler);
  int32_t chosen = -1;
  if (land == -1) {
    int32_t lands[kLandCount];
    int32_t count = 0;
    for (int32_t l = 0; l < kLandCount; ++l) {
      if (GetLandHolderInfluence(l) == influence && l != capital) lands[count++] = l;
    }
    ShuffleIndexList(lands, lands, count);
    for (int32_t i = 0; i < count && chosen < 0; ++i) {
      // The shuffled list also holds lands of the influence's lords, so the first one held by the
      // ruler himself is taken. The capital was left out when the list was built.
      if (GetLandHolder(lands[i]) == ruler) chosen = lands[i];
    }
    if (chosen < 0) return;
  } else {
    if (land == capital || !IsRealmLand(land) || GetLandHolder(land) != ruler) return;
    chosen = land;
  }
  const int32_t position = GetOfficerPosition(officer);
  // The old post is given up first, so that the influence record does not name the officer both as
  // post holder and as lord.
  if (position == kPositionPost2 || position == kPositionPost3) {
    SetOfficerPosition(officer, kPositionSenior);
    (position == kPositionPost2 ? influenceRecord->second : influenceRecord->third) = -1;
  } else if (position == kPositionLord) {
    SetOfficerPosition(officer, kPositionSenior);
    ReassignOfficerFollowers(officer);
  }
  SetOfficerPosition(officer, kPositionLord);
  for (int16_t& slot : influenceRecord->members) {
    if (slot != -1) continue;
    slot = static_cast<int16_t>(officer);
    break;
  }
  if (LordTableEntry* entry = GetLordTableEntry(post)) entry->officer = static_cast<int16_t>(officer);
  SetOfficerLinkOfficer(officer, ruler);
  SetOfficerLand(officer, chosen);
  SetLandHolder(chosen, officer);
  // Comes last because TakeFollowers reads the leader's position and land, both set just above.
  if (takeFollowers) TakeFollowers(officer, ruler);
}

void RemoveFromCompanionList(int32_t officer) {
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (player == nullptr || !IsOfficer(officer)) return;
  int16_t* list = player->officerList;
  for (int32_t i = 0; i < kCompanionEntries; ++i) {
    if (list[i] != officer) continue;
    // Found at place 2, the five entries 3 to 7 move down by one and place 7 becomes -1. Found at
    // place 7, nothing moves and only the last entry is cleared.
    std::memmove(list + i, list + i + 1, sizeof(int16_t) * static_cast<size_t>(kCompanionEntries - i - 1));
    list[kCompanionEntries - 1] = -1;
    return;
  }
}
