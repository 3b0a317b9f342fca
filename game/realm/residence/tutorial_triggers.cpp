/*
 * Decides from the realm's state which unseen tutorials are due and hands them to the residence
 * frame. Each trigger first gives up when the frame is missing or busy, then works out its
 * tutorial ids and passes them on. The decision functions change nothing in the realm, and no code
 * here sets a seen bit, so a tutorial stays due until its bit is set elsewhere. The installation
 * puts the triggers into the realm services and the strategy command rules, through which the turn
 * and the command menu reach them.
 */
#include "game/realm/residence/tutorial_triggers.h"

#include <algorithm>

#include "game/data/state/counter_block.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_refresh_flags.h"
#include "game/realm/realm_residence_rules.h"
#include "game/realm/realm_services.h"
#include "game/realm/residence/residence_turn_controller.h"
#include "game/realm/strategy_ctrl/strategy_command_rules.h"

namespace {

constexpr int32_t kInfluences = 40;
constexpr int32_t kLands = 24;
// The alliance tutorial, and the one on campaigning against a large
// influence (one holding more than two lands).
constexpr int32_t kAllianceTutorial = 56;
constexpr int32_t kCampaignLandsTutorial = 71;
constexpr int32_t kSmallInfluenceLands = 2;
constexpr int32_t kCloseFriendship = 5;
constexpr int32_t kPoorFriendship = 2;
// The test is strictly greater, so each counter must reach 1000.
constexpr int32_t kPurseComfort = 999;
constexpr int32_t kPlanCommand = 62;
constexpr int32_t kHintCategory = 5;
constexpr int32_t kHintTutorial = 67;
constexpr int32_t kAllianceCommand = 49;

// The due list being built.
struct DueList {
  // The caller's array, not owned; it must have room for kTutorialDueCapacity entries, the only
  // bound Add checks.
  int32_t* ids;
  int32_t count = 0;

  // Adds an unseen tutorial; true when it was added.
  bool Add(int32_t tutorial) {
    // The range is tested here because IsTutorialSeen reports an id outside it as unseen.
    // Duplicates are not looked for; the callers' branches offer an id at most once per list.
    if (count >= kTutorialDueCapacity || tutorial < 0 || tutorial >= kTutorialIds || IsTutorialSeen(tutorial)) {
      return false;
    }
    ids[count++] = tutorial;
    return true;
  }
};

IResidenceScene* Frame() {
  const ResidenceTurnController* c = GetResidenceTurnController();
  return c != nullptr ? c->windows.frame : nullptr;
}

// -1 without a realm record or a valid player officer. It matches no position case or range below,
// so tutorials tied to a position then drop out.
int32_t PlayerPosition() {
  if (GetRealmPlayerRecord() == nullptr) return -1;
  const int32_t officer = GetPlayerOfficerIndex();
  return IsOfficer(officer) ? GetOfficerPosition(officer) : -1;
}

int32_t PlayerInfluence() {
  if (GetRealmPlayerRecord() == nullptr) return -1;
  const int32_t officer = GetPlayerOfficerIndex();
  return IsOfficer(officer) ? GetOfficerInfluence(officer) : -1;
}

// Guards the indexing of the influence table's records and relations, and sorts out the -1 of
// PlayerInfluence.
bool IsInfluence(int32_t influence) { return influence >= 0 && influence < kInfluences; }

// Another officer in the realm (state neither 0 nor 2) with a friendship
// above 5, of the player's gender or of the other one.
bool HasCloseOfficer(bool sameGender) {
  const OfficerRecord* player = GetPlayerRealmOfficer();
  if (player == nullptr) return false;
  const int32_t self = GetPlayerOfficerIndex();
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    const OfficerRecord* other = GetRealmOfficer(officer);
    // The player is skipped because his own record would always match his own gender.
    if (officer == self || other == nullptr || other->live.state == 0 || other->live.state == 2) continue;
    if (other->live.rank <= kCloseFriendship) continue;
    // Comparing the equality with sameGender serves both searches: differing bytes give false,
    // which matches when sameGender is false.
    if ((other->master.byteD == player->master.byteD) == sameGender) return true;
  }
  return false;
}

// Some influence's army targets a land the player's influence holds.
bool IsPlayerLandTargeted() {
  const InfluenceTable* table = GetInfluenceTable();
  const int32_t influence = PlayerInfluence();
  if (table == nullptr || !IsInfluence(influence)) return false;
  for (const InfluenceRecord& record : table->records) {
    // The army record's second land byte is the land it is aimed at.
    const int32_t land = record.state.landBytes[1];
    if (land >= 0 && land < kLands && GetLandHolderInfluence(land) == influence) return true;
  }
  return false;
}

// The plan command's definition allows the player's position and its
// availability test passes.
bool IsPlanCommandAvailable(int32_t position) {
  const StrategyCommandRules& rules = GetStrategyCommandRules();
  StrategyCommandInfo info;
  // The position is checked before the shift below, which is defined only for 0 to 31; position 3,
  // for example, tests mask bit 8. The info is read only after getCommand has succeeded in filling
  // it.
  if (position < 0 || position > 31 || !rules.getCommand(kPlanCommand, &info)) return false;
  return (info.positionMask & (1u << position)) != 0 && rules.isCommandAvailable(kPlanCommand);
}

// Another officer in play of the player's influence whose friendship with
// the player is poor.
bool HasPoorFriendshipInInfluence() {
  const int32_t influence = PlayerInfluence();
  if (!IsInfluence(influence)) return false;
  const int32_t self = GetPlayerOfficerIndex();
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    if (officer == self || !IsOfficerInPlay(officer) || GetOfficerInfluence(officer) != influence) continue;
    const OfficerRecord* record = GetRealmOfficer(officer);
    if (record != nullptr && record->live.rank < kPoorFriendship) return true;
  }
  return false;
}

bool IsPurseComfortable() {
  const CounterBlock* purse = GetPlayerPurse();
  // A missing purse counts as not comfortable, so tutorial 70 can still fall due.
  return purse != nullptr && purse->counter0 > kPurseComfort && purse->counter1 > kPurseComfort &&
         purse->counter2 > kPurseComfort;
}

bool HasRunningAlliance() {
  const InfluenceTable* table = GetInfluenceTable();
  const int32_t influence = PlayerInfluence();
  if (table == nullptr || !IsInfluence(influence)) return false;
  for (int32_t other = 0; other < kInfluences; ++other) {
    // Only the player's own row of relations is read; a nonzero byte2 towards one other influence
    // is enough.
    if (other != influence && table->records[influence].relations[other].byte2 != 0) return true;
  }
  return false;
}

void PlayerPhaseTutorials(DueList* due) {
  const int32_t month = GetMonthCounter();
  const int32_t position = PlayerPosition();
  if (month != 0) {
    switch (position) {
      case 1: due->Add(0); break;
      case 2:
      case 3: due->Add(1); break;
      case 4:
        // Tutorial 10 comes only together with the position's own tutorial: once 2 has been seen,
        // this case adds nothing, even if 10 is still unseen.
        if (due->Add(2)) due->Add(10);
        break;
      case 5:
      case 6:
        if (due->Add(3)) due->Add(10);
        break;
      case 7:
      case 8:
      case 9: due->Add(4); break;
      default: break;
    }
  }
  // The order of the calls is the order in the queue. If unseen, month 1 gives 50, month 2 gives 9
  // and 50, and month 3 gives 8, 9 and 50.
  if (month > 2) due->Add(8);
  if (month > 1) due->Add(9);
  if (month > 0) due->Add(50);
  if (month > 1) {
    if ((RealmRefreshFlags() & kRealmRefreshVirtueBand) != 0) due->Add(51);
    if (HasCloseOfficer(true)) due->Add(52);
    // Add would refuse a seen tutorial anyway; asking first saves the scan over all officers.
    if (!IsTutorialSeen(53) && HasCloseOfficer(false)) due->Add(53);
    // The threat to the player's lands is the one thing this month.
    if (IsPlayerLandTargeted() && due->Add(54)) return;
  }
  // Also reached when 54 was refused as already seen, so a lasting threat does not hold back 68 to
  // 70 for good. These three do not depend on the month.
  if (IsPlanCommandAvailable(position)) due->Add(68);
  if (position >= 1 && position <= 3 && HasPoorFriendshipInInfluence()) due->Add(69);
  if (position >= 1 && position <= 4 && !IsPurseComfortable()) due->Add(70);
}

// The ids are locals of the triggers and valid only until the call returns. An empty list never
// reaches the frame and gives false.
bool Queue(const int32_t* ids, int32_t count) {
  IResidenceScene* frame = Frame();
  return frame != nullptr && count > 0 && frame->QueueTutorials(ids, count);
}

// A missing frame counts as busy, so the triggers stop before any list is built.
bool IsBusy() {
  IResidenceScene* frame = Frame();
  return frame == nullptr || frame->IsTutorialBusy();
}

}  // namespace

// ------------------------------------------------------------ the decisions ---

bool IsTutorialSeen(int32_t tutorial) {
  return IsTutorialEntryMarked(tutorial, SelectProgressCopy(GetGameProgressData(), false));
}

int32_t BuildDueTutorials(int32_t context, int32_t due[kTutorialDueCapacity]) {
  if (due == nullptr) return 0;
  // Callers may read past the count and find -1, also for a context that has no tutorials.
  std::fill(due, due + kTutorialDueCapacity, -1);
  DueList list{due};
  const int32_t position = PlayerPosition();
  switch (context) {
    case kTutorialContextPlayerPhase: PlayerPhaseTutorials(&list); break;
    case kTutorialContextCouncil:
      if (position == 1) list.Add(57);
      if (position >= 2 && position <= 4) list.Add(58);
      break;
    case 2: list.Add(59); break;
    case 3: list.Add(6); break;
    case kTutorialContextTurnEnd:
      if ((RealmRefreshFlags() & kRealmRefreshLifeTitleShown) != 0) list.Add(5);
      break;
    case 5: list.Add(7); break;
    default: break;
  }
  return list.count;
}

// Gives the id whether or not it has been seen; ShowCommandTutorial makes that test. Command 62
// shares tutorial 68 with the player phase, so one seen bit silences both.
int32_t CommandTutorial(int32_t command) {
  switch (command) {
    case 8: return 60;
    case 9: return 61;
    case 10: return 62;
    case 11: return 63;
    case 23: return 64;
    case kAllianceCommand: return HasRunningAlliance() ? kAllianceTutorial : -1;
    case 50: return 66;
    case 52: return 65;
    case kPlanCommand: return 68;
    default: return -1;
  }
}

int32_t BuildCampaignTutorialHints(uint32_t lands, int32_t due[kCampaignHints]) {
  if (due == nullptr) return 0;
  std::fill(due, due + kCampaignHints, -1);
  int32_t count = 0;
  if (!IsTutorialSeen(kAllianceTutorial) && HasRunningAlliance()) due[count++] = kAllianceTutorial;
  if (!IsTutorialSeen(kCampaignLandsTutorial)) {
    for (int32_t land = 0; land < kLands; ++land) {
      // The shift binds tighter than the mask: lands = 5 looks at lands 0 and 2. Bits from 24 up
      // are ignored.
      if ((lands >> land & 1u) == 0) continue;
      const int32_t holder = GetLandHolderInfluence(land);
      // A land whose holder is no valid influence is passed over before its lands are counted. A
      // holder of 3 lands qualifies, one of 2 does not.
      if (IsInfluence(holder) && CountInfluenceLands(holder) > kSmallInfluenceLands) {
        due[count++] = kCampaignLandsTutorial;
        // One qualifying land is enough. Stopping here also keeps the count within the two entries
        // of the array.
        break;
      }
    }
  }
  return count;
}

// ------------------------------------------------------------- the triggers ---

bool ShowCampaignTutorialHints(uint32_t lands) {
  if (IsBusy()) return false;
  int32_t due[kCampaignHints];
  return Queue(due, BuildCampaignTutorialHints(lands, due));
}

bool ShowTutorials(int32_t context) {
  if (IsBusy()) return false;
  int32_t due[kTutorialDueCapacity];
  return Queue(due, BuildDueTutorials(context, due));
}

bool ShowCommandTutorial(int32_t command) {
  if (IsBusy()) return false;
  const int32_t tutorial = CommandTutorial(command);
  // The -1 of a command without a tutorial must be caught first, since it would read as unseen.
  if (tutorial < 0 || IsTutorialSeen(tutorial)) return false;
  return Queue(&tutorial, 1);
}

bool ShowCategoryHint(int32_t category) {
  // IsBusy stands first because it also proves that the frame exists, which the call below relies
  // on.
  if (IsBusy() || category != kHintCategory || IsTutorialSeen(kHintTutorial)) return false;
  return Frame()->ShowTutorialNow(kHintTutorial);
}

// --------------------------------------------------------- the installation ---

namespace {

// Static storage keeps both sets alive after the installation returns, as they are handed over by
// pointer.
RealmServices g_realm;
StrategyCommandRules g_commandRules;

}  // namespace

// Each set is fetched, changed in two members and put back, so what was installed earlier
// survives. An installer that fetched its copy before this call and installs it afterwards would
// drop the triggers again.
void InstallTutorialTriggers() {
  g_realm = GetRealmServices();
  g_realm.showTutorials = &ShowTutorials;
  g_realm.showCampaignTutorialHints = &ShowCampaignTutorialHints;
  InstallRealmServices(&g_realm);
  g_commandRules = GetStrategyCommandRules();
  g_commandRules.showCategoryHint = [](int32_t c) { (void)ShowCategoryHint(c); };
  g_commandRules.showCommandTutorial = [](int32_t k) { (void)ShowCommandTutorial(k); };
  InstallStrategyCommandRules(&g_commandRules);
}
