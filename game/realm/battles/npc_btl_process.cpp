/*
 * Steps the sieges of the influences' campaigns one influence at a time and carries out the
 * conquests that follow. StartNpcBattles only sets the request; OnUpdate then drives a state
 * machine that calls TryAdvanceNpcSiege per influence and NpcBattleResolve in the update after a
 * siege completes. Both may open a message, which parks the machine until OnNpcBattleMessageClosed
 * sets the closed state. Sets of lands travel between the steps as a bit mask, with bit n for land
 * n. The order inside NpcBattleResolve matters, because later steps read names, holders and
 * influences that the conquest itself changes.
 */
#include "game/realm/battles/npc_btl_process.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/format_text.h"
#include "engine/core/shared_random.h"
#include "game/app/frame.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/clamped_counter.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/player_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_campaigns.h"
#include "game/realm/realm_influence_changes.h"
#include "game/realm/realm_officer_lists.h"
#include "game/realm/screens/realm_captions.h"
#include "game/realm/screens/realm_text_lookups.h"
#include "game/ui/list_sort/list_sort.h"
#include "game/ui/sprite_text.h"

namespace {

// These two are rows of the parameter table read with GetParameterAInt, not the threshold or the
// goodwill change themselves.
constexpr int32_t kSiegeThresholdParam = 153;
constexpr int32_t kGoodwillParam = 42;
constexpr int32_t kMaxInfluenceOfficers = 60;

constexpr int32_t kRowShieldBroken = 2316;
constexpr int32_t kRowConquest = 2283;
constexpr int32_t kRowLandTaken = 2282;
constexpr int32_t kRowInfluenceFell = 2292;
// First of ten consecutive title rows: the holder's position is added to it, so position 1 gives
// row 524. Position 4, a lord, would give 527, the same row a taken residence names directly.
constexpr int32_t kRowPositionTitles = 523;
constexpr int32_t kRowResidenceTaken = 527;

constexpr int32_t kPositionRuler = 1;
constexpr int32_t kPositionLord = 4;
constexpr int32_t kPositionFallenHolder = 5;
constexpr int32_t kPositionBandLeader = 7;
constexpr int32_t kPositionCount = 10;
// A lord with more followers than his lands plus this may break away, one
// time in two.
constexpr int32_t kBreakAwayMargin = 3;
// A draw of 0..9 that comes out below 5 lets the lord go, which is five cases in ten.
constexpr uint32_t kBreakAwayDraw = 10;
constexpr uint32_t kBreakAwayBelow = 5;

// The land map's show and hide transitions.
constexpr int32_t kMapShowKind = 6;
constexpr int32_t kMapHideKind = 19;

// The kind decides which lands fall, which texts are filled in, what becomes of the officers when
// the player is involved, and which message opens.
enum ConquestKind : int32_t { kCapitalFall = 0, kResidenceTaken = 1, kLandTaken = 2 };

CNpcBtlProcess* Self(void* process) { return static_cast<CNpcBtlProcess*>(process); }

bool IsInfluenceIndex(int32_t influence) { return IsRealmInfluence(influence); }
bool IsLandIndex(int32_t land) { return IsRealmLand(land); }
InfluenceRecord* Influence(int32_t influence) { return GetRealmInfluence(influence); }
OfficerRecord* PersonRecord(int32_t officer) { return GetRealmPersonOfficer(officer); }

// The land's siege progress is the byte the other rules call its
// development level: it restarts when the land changes hands.
uint8_t* SiegeProgress(int32_t land) {
  LandRecord* record = GetLandRecord(land);
  return record != nullptr ? &record->bytes[0] : nullptr;
}

// The land is its holder's capital: the holder is an officer, not a lord,
// and the land is his influence's ruler's.
bool IsHeldCapital(int32_t land, int32_t holder) {
  return IsLandIndex(land) && IsOfficer(holder) && GetOfficerPosition(holder) != kPositionLord &&
         GetInfluenceCapitalLand(GetOfficerInfluence(holder)) == land;
}

// The player's influence when it is one, else -1.
int32_t PlayerInfluence() {
  // Callers compare the result with influence indices that can be -1 themselves, so they must also
  // test that one side is not negative before treating a match as the player's.
  const int32_t influence = GetPlayerOfficerValue();
  return IsInfluenceIndex(influence) ? influence : -1;
}

// The loss comes in as a positive count and is negated here; the counter's own clamp limits the
// result. An influence without a record, such as that of a land nobody held, loses nothing.
void TakeTroops(int32_t influence, int32_t loss) {
  if (InfluenceRecord* record = Influence(influence)) AddClampedCounterSecond(&record->resources, -loss);
}

// Text longer than the buffer is cut and still terminated; a null text becomes an empty one.
void CopyText(char* buffer, const char* text) {
  std::snprintf(buffer, kNpcBtlTextBytes, "%s", text != nullptr ? text : "");
}

// Opens the map with only the given lands glowing; lands 3 and 7 arrive as 8 + 128 = 136.
void ShowLands(CNpcBtlProcess* process, uint32_t lands) {
  CLandMap& map = process->landMap;
  map.Activate(kMapShowKind);
  map.largeMap = 1;
  map.markAdjacentToPlayer = 0;
  map.view.showLandIcons = 0;
  map.view.showArrows = 0;
  SetLandMaskAll(&map, true);
  // The highlight stays on the conquered lands instead of following the
  // map's cursor land.
  map.highlightMode = 1;
  map.view.glowLands = lands & kLandMapAllLands;
}

// Formats and opens a message 100 pixels above the bottom of the screen
// with its close callback. Without a frame to show it there is nothing to
// wait for: the callback runs at once, so a sweep never waits forever.
void OpenProcessMessage(CNpcBtlProcess* process, int32_t row, const char* const* args, int32_t count,
                        CFrame::Callback callback) {
  // The low bit of the running count picks the buffer, so message 0 uses buffer 0, message 1
  // buffer 1 and message 2 buffer 0 again.
  char* text = process->messageTexts[process->messageCount & 1];
  ++process->messageCount;
  (void)FormatTextWithTexts(text, kNpcBtlTextBytes, GetSystemText(row), args, count);
  // When the callback runs here it may itself open the next message, so a fallen capital can pass
  // through both of its messages before this call returns. Callers must have set their state
  // beforehand.
  if (!ShowCenteredMessage(text, CaptionOwner{process, callback})) callback(process);
}

// ------------------------------------------------------ the conquest's steps

int32_t CountLinkedOfficers(int32_t officer) {
  // Walks the whole officer table, so the cost is one full pass for each lord tested.
  int32_t count = 0;
  for (int32_t i = 0; i <= kLastOfficer; ++i) count += GetOfficerLinkedOfficer(i) == officer ? 1 : 0;
  return count;
}

int32_t CountHeldLands(int32_t officer) {
  int32_t count = 0;
  for (int32_t land = 0; land < kLandCount; ++land) count += GetLandHolder(land) == officer ? 1 : 0;
  return count;
}

// Lets overgrown lords of a falling influence found their own. NpcBattleResolve runs this before
// it collects the lands, so that lands no longer counted to the defender by then are not taken.
void BreakAwayLords(int32_t defender) {
  int32_t lords[kLordTableEntries];
  int32_t count = 0;
  const int32_t player = GetPlayerOfficerIndex();
  for (int32_t i = 0; i < kLordTableEntries; ++i) {
    const LordTableEntry* entry = GetLordTableEntry(i);
    const int32_t officer = entry != nullptr ? entry->officer : -1;
    // The candidates are gathered before anything changes, so posts given up in the second loop
    // cannot disturb the walk over the table. The player is left out and so never breaks away by
    // himself.
    if (IsOfficer(officer) && officer != player && GetOfficerInfluence(officer) == defender) lords[count++] = officer;
  }
  for (int32_t i = 0; i < count; ++i) {
    const int32_t lord = lords[i];
    // A lord with 2 lands stays with up to 5 followers and becomes a candidate at 6. The draw
    // below is made only for candidates, so this test also decides how often the shared generator
    // steps.
    if (CountLinkedOfficers(lord) <= CountHeldLands(lord) + kBreakAwayMargin) continue;
    if (RandomInt(kBreakAwayDraw) >= kBreakAwayBelow) continue;
    const int32_t founded = CreateInfluenceForOfficer(lord);
    // If no influence could be founded, the lord stays as he was; nothing of his has been changed
    // yet.
    if (founded < 0) continue;
    SetOfficerPosition(lord, kPositionRuler);
    // Followers are found by their link to the lord and go with him into the new influence.
    for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
      if (GetOfficerLinkedOfficer(officer) == lord) ChangeOfficerInfluence(officer, founded, -1);
    }
    // The old influence's member slots must not keep naming a lord who now rules elsewhere.
    if (InfluenceRecord* old = Influence(defender)) {
      for (int16_t& slot : old->members) {
        if (slot == lord) slot = -1;
      }
    }
    LeaveLordPosts(lord);
    SetOfficerInfluence(lord, founded);
    // A ruler follows nobody, so his link to his former ruler is cut.
    GetRealmOfficer(lord)->live.link = -1;
  }
}

// An officer without a person record compares as neither lower nor higher, which keeps the null
// records from being read.
bool LevelBelow(const int32_t* left, const int32_t* right) {
  const OfficerRecord* a = PersonRecord(*left);
  const OfficerRecord* b = PersonRecord(*right);
  return a != nullptr && b != nullptr && a->live.level < b->live.level;
}
// Higher position numbers sort to the front, so a ruler, position 1, comes near the end and is
// among the last to be released.
bool PositionAbove(const int32_t* left, const int32_t* right) {
  const OfficerRecord* a = PersonRecord(*left);
  const OfficerRecord* b = PersonRecord(*right);
  return a != nullptr && b != nullptr && a->live.officerClass > b->live.officerClass;
}

// An attacker above 60 officers in play lets the surplus go: the lowest
// posts first, among equals the lower tiers, then the lower levels.
void ReleaseSurplusOfficers(int32_t influence) {
  static int32_t list[kOfficerCount];
  const int32_t count = ListAllInfluenceOfficersInPlay(list, influence);
  if (count <= kMaxInfluenceOfficers) return;
  // The sorts run from the least to the most important key: each is stable, so the earlier order
  // survives among equals and the position, sorted last, decides first.
  StableSortIds(list, count, &LevelBelow, true);
  StableSortIds(list, count, &CompareOfficerIdClass, true);
  StableSortIds(list, count, &PositionAbove, true);
  // With 65 officers the first 5 of the sorted list are released and 60 remain.
  for (int32_t i = 0; i < count - kMaxInfluenceOfficers; ++i) ReleaseOfficerFromInfluence(list[i]);
}

// Moves to the attacker those of the defender's officers who are on the taken lands; officers
// elsewhere keep their influence here. The cap is checked once at the end, so the surplus is
// chosen from old and new officers together.
void TakeOverOfficers(int32_t defender, int32_t attacker, uint32_t lands) {
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    const OfficerRecord* record = PersonRecord(officer);
    if (record == nullptr || record->live.influence != defender) continue;
    const int32_t land = record->live.extra;
    // The index test must come first: a negative or too large land would make the shift undefined.
    if (IsLandIndex(land) && (lands & (1u << land)) != 0) ChangeOfficerInfluence(officer, attacker, -1);
  }
  if (CountInfluenceOfficersInPlay(attacker) > kMaxInfluenceOfficers) ReleaseSurplusOfficers(attacker);
}

// The beaten player leads a vagabond band of his circle.
void FoundPlayerBand() {
  // Does nothing when no influence could be founded. The caller runs this after the defender's
  // officers have been released, so the player is set up afresh as the band's leader before his
  // household is gathered.
  const int32_t player = GetPlayerOfficerIndex();
  const int32_t band = CreateInfluenceForOfficer(player);
  OfficerRecord* record = PersonRecord(player);
  if (band < 0 || record == nullptr) return;
  record->live.link = -1;
  record->live.officerClass = kPositionBandLeader;
  record->live.influence = static_cast<int8_t>(band);
  GatherPlayerHousehold();
}

// A holder who lost his residence to or against the player stays in his influence, but gives up
// his followers, moves to his ruler's land and is linked to the ruler directly. Without a person
// record, an influence or a ruler he is left unchanged.
void FallBackToRuler(int32_t holder) {
  const int32_t ruler = GetOfficerRulerOfInfluence(holder);
  if (PersonRecord(holder) == nullptr || !IsInfluenceIndex(GetOfficerInfluence(holder)) || !IsOfficer(ruler)) return;
  ReassignOfficerFollowers(holder);
  SetOfficerLand(holder, GetOfficerLand(ruler));
  GetRealmOfficer(holder)->live.link = static_cast<int16_t>(ruler);
  SetOfficerPosition(holder, kPositionFallenHolder);
}

// Both directions are kept separately, each side's record holding an entry for the other, so both
// are changed. The parameter is added, not subtracted: its sign decides the direction.
void LowerGoodwill(int32_t a, int32_t b) {
  InfluenceRecord* first = Influence(a);
  InfluenceRecord* second = Influence(b);
  if (first == nullptr || second == nullptr) return;
  const int32_t change = GetParameterAInt(kGoodwillParam);
  AddClampedByte(reinterpret_cast<int8_t*>(&first->relations[b].byte3), change);
  AddClampedByte(reinterpret_cast<int8_t*>(&second->relations[a].byte3), change);
}

// Drops a campaign as soon as one of its land bytes names a taken land. The attacker's own
// finished campaign names its target and so ends here too.
void ClearCampaignsOnLands(uint32_t lands) {
  for (int32_t i = 0; i < kInfluenceCount; ++i) {
    InfluenceRecord* record = Influence(i);
    if (record == nullptr || !IsOfficer(record->leader)) continue;
    for (const int8_t land : record->state.landBytes) {
      if (IsLandIndex(land) && (lands & (1u << land)) != 0) {
        ClearInfluenceCampaign(i);
        // The campaign whose bytes this loop reads has just been cleared, and one clearing is
        // enough.
        break;
      }
    }
  }
}

}  // namespace

// --------------------------------------------------------------- the process

void CNpcBtlProcess::SetUp() {
  ctrlState = kNpcBtlIdle;
  influenceIndex = 0;
  landMap.SetUp();
  // SetUp may run again on the same process; the map is added as a child only once.
  if (!IsChild(&landMap)) AddChild(&landMap);
  landMap.x = kNpcBtlMapX;
  landMap.y = kNpcBtlMapY;
  // The map's opening and closing animations take the map's own rectangle as pivot, so its width
  // and height must already be set up.
  for (CWindowAnim* part : {&landMap.freezePart, &landMap.showPart}) {
    part->pivotX = kNpcBtlMapX;
    part->pivotY = kNpcBtlMapY;
    part->pivotWidth = landMap.width;
    part->pivotHeight = landMap.height;
  }
}

void CNpcBtlProcess::OnUpdate() {
  switch (ctrlState) {
    case kNpcBtlRequested:
      influenceIndex = 0;
      ctrlState = kNpcBtlScanning;
      return;
    case kNpcBtlScanning:
      // Influences without a visible result are passed over within one update; the loop ends at a
      // completed siege, an opened message or the last influence.
      for (;;) {
        if (TryAdvanceNpcSiege(this, influenceIndex)) {
          ctrlState = kNpcBtlSiegeCompleted;
          return;
        }
        // A message opened (or, without a screen, already closed).
        if (ctrlState != kNpcBtlScanning) return;
        if (++influenceIndex >= kInfluenceCount) {
          ctrlState = kNpcBtlSwept;
          return;
        }
      }
    case kNpcBtlSiegeCompleted:
      // The state moves on before the messages open: a message that cannot
      // be shown closes at once and its callback's state must stand.
      ctrlState = kNpcBtlMessage;
      if (InfluenceRecord* record = Influence(influenceIndex)) NpcBattleResolve(this, &record->state, influenceIndex);
      return;
    case kNpcBtlMessageClosed:
      // The influence whose message was closed is finished, so the walk resumes with the next one;
      // after index 39 it becomes 40 and the sweep ends.
      ++influenceIndex;
      ctrlState = influenceIndex > kInfluenceCount - 1 ? kNpcBtlSwept : kNpcBtlScanning;
      return;
    case kNpcBtlSwept: ctrlState = kNpcBtlIdle; return;
    default: return;  // idle, or a message open
  }
}

const char* CNpcBtlProcess::LastMessage() const {
  // The count is already past the last message: after three messages it is 3, and (3 - 1) & 1
  // finds buffer 0.
  return messageCount > 0 ? messageTexts[(messageCount - 1) & 1] : "";
}

// ---------------------------------------------------------- the sweep's rules

void StartNpcBattles(CNpcBtlProcess* process) {
  if (process == nullptr) return;
  process->ctrlState = kNpcBtlRequested;
  RevalidateCampaignArmies();
}

bool TryAdvanceNpcSiege(CNpcBtlProcess* process, int32_t influence) {
  InfluenceRecord* record = Influence(influence);
  // The second count of the campaign state being 0 is taken as having no campaign.
  if (record == nullptr || !IsOfficer(record->leader) || record->state.counts[1] == 0) return false;
  return AdvanceNpcSiege(process, &record->state, influence == PlayerInfluence());
}

bool AdvanceNpcSiege(CNpcBtlProcess* process, InfluenceState* campaign, bool attackerIsPlayer) {
  if (process == nullptr || campaign == nullptr) return false;
  const int32_t target = campaign->landBytes[kCampaignTargetLand];
  const int32_t holder = IsLandIndex(target) ? GetLandHolder(target) : -1;
  const int32_t player = PlayerInfluence();
  if (!attackerIsPlayer && player >= 0) {
    // The final contest: with only the player left beside one other side,
    // the computer does not take the last capital for itself.
    int32_t sides[3];
    int32_t count = 0;
    // A third distinct side is enough to know the rule does not apply, so the walk stops there and
    // the array never needs more than three entries.
    for (int32_t land = 0; land < kLandCount && count < 3; ++land) {
      const int32_t side = GetLandHolderInfluence(land);
      if (std::find(sides, sides + count, side) == sides + count) sides[count++] = side;
    }
    // Returning before the gain is computed leaves the progress and both sides' troops untouched.
    // Lands other than a held capital can still be attacked.
    if (count == 2 && (sides[0] == player || sides[1] == player) && IsHeldCapital(target, holder)) return false;
  }
  const int32_t defender = GetOfficerInfluence(holder);
  int32_t attackerLoss = 0;
  int32_t defenderLoss = 0;
  const int32_t gain = ComputeSiegeGain(campaign, &attackerLoss, &defenderLoss);

  const uint32_t threshold = static_cast<uint32_t>(GetParameterAInt(kSiegeThresholdParam));
  uint8_t* progressByte = SiegeProgress(target);
  uint32_t progress = (progressByte != nullptr ? *progressByte : 0u) + static_cast<uint32_t>(gain);
  // The excess is dropped: with a threshold of 100, progress 90 and a gain of 25 give 100, not
  // 115.
  if (progress > threshold) progress = threshold;
  // A threshold beyond the byte still completes by the full count; the
  // byte keeps its largest value instead of wrapping.
  if (progressByte != nullptr) *progressByte = static_cast<uint8_t>(progress > 255u ? 255u : progress);
  // The full count decides, not the stored byte. With a threshold of 300 the byte stops at 255,
  // and a later step must gain at least 45 to complete. A target without a land record never
  // completes.
  bool completed = progressByte != nullptr && progress >= threshold;

  // The test clears the specialty as it asks for it, so it must run only once the siege is
  // complete; an unfinished siege leaves the shield standing.
  if (completed && ClearLandFacilityKind7(target)) {
    if (defender >= 0 && defender == player) {
      ShowLands(process, 1u << target);
      // The changed state is what stops the walk in OnUpdate, since this function still returns
      // false for an absorbed siege.
      process->ctrlState = kNpcBtlMessage;
      OpenProcessMessage(process, kRowShieldBroken, nullptr, 0, &OnNpcBattleMessageClosed);
    }
    *progressByte = static_cast<uint8_t>(threshold - 1u);
    completed = false;
  }
  // Losses are charged after the outcome is settled, so a step that completes the siege or breaks
  // a shield costs both sides as well.
  const int32_t leader = campaign->stateOfficer;
  if (PersonRecord(leader) != nullptr) TakeTroops(GetOfficerInfluence(leader), attackerLoss);
  TakeTroops(defender, defenderLoss);
  return completed;
}

void NpcBattleResolve(CNpcBtlProcess* process, InfluenceState* campaign, int32_t attacker) {
  if (process == nullptr || campaign == nullptr) return;
  const int32_t target = campaign->landBytes[kCampaignTargetLand];
  const int32_t holderWord = GetLandHolder(target);
  const int32_t holder = IsOfficer(holderWord) ? holderWord : -1;
  const int32_t defender = GetOfficerInfluence(holder);
  const int32_t ruler = GetInfluenceRuler(attacker);

  // Kept in a variable because the lands change hands below, after which the same question would
  // get another answer.
  const bool capitalFall = IsHeldCapital(target, holder);
  if (capitalFall) BreakAwayLords(defender);

  ConquestKind kind = kLandTaken;
  uint32_t lands = 0;
  if (capitalFall) {
    kind = kCapitalFall;
    for (int32_t land = 0; land < kLandCount; ++land) {
      // Every land still counted to the defender falls with the capital, whichever of his officers
      // holds it.
      if (defender >= 0 && GetLandHolderInfluence(land) == defender) lands |= 1u << land;
    }
    const int32_t position = GetOfficerPosition(holder);
    CopyText(process->firstText, FormatInfluenceName(attacker));
    CopyText(process->secondText,
             position >= 0 && position < kPositionCount ? GetSystemText(kRowPositionTitles + position) : "");
    CopyText(process->holderText, GetOfficerNameAlt(holder));
    CopyText(process->defenderText, FormatInfluenceName(defender));
  } else if (holder >= 0 && GetOfficerLand(holder) == target) {
    kind = kResidenceTaken;
    for (int32_t land = 0; land < kLandCount; ++land) {
      if (GetLandHolder(land) == holder) lands |= 1u << land;
    }
    CopyText(process->firstText, FormatInfluenceName(attacker));
    CopyText(process->secondText, GetSystemText(kRowResidenceTaken));
    CopyText(process->holderText, GetOfficerNameAlt(holder));
  } else {
    if (IsLandIndex(target)) lands = 1u << target;
    CopyText(process->firstText, GetLandName(target));
    CopyText(process->secondText, FormatInfluenceName(attacker));
  }
  for (int32_t land = 0; land < kLandCount; ++land) {
    if ((lands & (1u << land)) == 0) continue;
    SetLandHolder(land, ruler);
    // The next siege of the land starts from nothing instead of inheriting the finished one's
    // progress.
    if (uint8_t* progress = SiegeProgress(land)) *progress = 0;
  }

  // Read before officers are released or a band is founded, so it still names the player's old
  // influence in the checks further down.
  const int32_t player = PlayerInfluence();
  const bool playerInvolved = player >= 0 && (attacker == player || defender == player);
  // Between computer influences the officers on the taken lands change sides. With the player on
  // either side they do not: a fallen capital releases the whole defending influence, a taken
  // residence sends its holder back to his ruler, and a single land moves nobody.
  if (!playerInvolved) {
    // A land nobody held brings no officers with it.
    if (IsInfluenceIndex(defender)) TakeOverOfficers(defender, attacker, lands);
  } else if (kind == kCapitalFall) {
    for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
      if (GetOfficerInfluence(officer) == defender) ReleaseOfficerFromInfluence(officer);
    }
    if (defender == player && CountPlayerCircleInPlay() != 0) FoundPlayerBand();
  } else if (kind == kResidenceTaken) {
    FallBackToRuler(holder);
  }

  ShowLands(process, lands);
  // The arguments point into the process's own buffers, which were filled before any influence is
  // destroyed.
  const char* const args[3] = {process->firstText, process->secondText, process->holderText};
  switch (kind) {
    case kCapitalFall: OpenProcessMessage(process, kRowConquest, args, 3, &ShowInfluenceFallMessage); break;
    case kResidenceTaken: OpenProcessMessage(process, kRowConquest, args, 3, &OnNpcBattleMessageClosed); break;
    case kLandTaken: OpenProcessMessage(process, kRowLandTaken, args, 2, &OnNpcBattleMessageClosed); break;
  }

  // Needs the defender's record, so it comes before the influence is destroyed. For a land nobody
  // held there is no second record and nothing changes.
  LowerGoodwill(attacker, defender);
  if (capitalFall) {
    DestroyInfluence(defender);
    if (defender >= 0 && defender == player) {
      // Written after a band may have been founded, so the land recorded is the one the player has
      // at this point.
      AddChronicleConquestEntry(IsOfficer(ruler) ? GetOfficerNameAlt(ruler) : "", ruler, GetPlayerLand());
    }
  }
  ClearCampaignsOnLands(lands);
}

// ------------------------------------------------------ the message callbacks

void ShowInfluenceFallMessage(void* process) {
  CNpcBtlProcess* self = Self(process);
  if (self == nullptr) return;
  const char* const args[1] = {self->defenderText};
  // The map stays open and the state unchanged between the two messages; only closing this second
  // one lets the sweep go on.
  OpenProcessMessage(self, kRowInfluenceFell, args, 1, &OnNpcBattleMessageClosed);
}

void OnNpcBattleMessageClosed(void* process) {
  CNpcBtlProcess* self = Self(process);
  if (self == nullptr) return;
  // Reached after the last message of an influence. The sweep moves on at the next update, not
  // inside this callback.
  self->landMap.Deactivate(kMapHideKind);
  self->ctrlState = kNpcBtlMessageClosed;
}

// -------------------------------------------------------------- the chronicle

void AddChronicleConquestEntry(const char* name, int32_t officer, int32_t land) {
  RealmPlayerRecord* record = GetRealmPlayerRecord();
  if (record == nullptr) return;
  PlayerBlock* block = &record->player;
  for (int32_t entry = 0; entry < kPlayerBlockListEntries; ++entry) {
    // The land doubles as the mark of a used entry, so an entry counts as used once the valid land
    // is written below.
    if (IsLandIndex(GetPlayerBlockField(block, PLAYER_BLOCK_LIST_B_FOURTH, entry))) continue;
    const int32_t month = GetMonthCounter();
    // A month, officer or land out of range is skipped on its own; the other fields of the entry
    // are still written.
    if (month >= 0 && month <= 999) SetPlayerBlockField(block, PLAYER_BLOCK_LIST_B_FIRST, month, entry);
    SetPlayerBlockText(block, PLAYER_BLOCK_LIST_B_NAME, name != nullptr ? name : "", entry);
    if (IsOfficer(officer)) SetPlayerBlockField(block, PLAYER_BLOCK_LIST_B_OFFICER, officer, entry);
    if (IsLandIndex(land)) SetPlayerBlockField(block, PLAYER_BLOCK_LIST_B_FOURTH, land, entry);
    return;
  }
}
