// The appointment window over a small influence: what the post list shows
// and where its cursor goes, which officers each post's candidate list
// offers (and that the appointment rules accept every one of them), what
// decide, cancel, removal and done do to the realm records, the land
// states of a member post, and the refusals on bad ids.
//
// Influence 2 is ruled by the player (officer 40) from land 0 and holds
// lands 0, 1 and 2. Officer 30 is its marshal, 31 its strategist; officer
// 10 holds member post 0, lands 1 and 2 and stands in land 1, followed by
// 11. Officers 20 (position 5) and 21 (position 6) stand in land 0.
// Officer 50 serves influence 3 (land 5); officer 22 of influence 2 is not
// in play.

#include "game/realm/screens/dominy_command_appointment_ctrl_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/frame_timer.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/realm/prefect_appointment.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/screens/dominy_command_appointment_bushou_sel.h"
#include "game/realm/realm_influence_changes.h"
#include "game/realm/realm_list_predicates.h"
#include "game/ui/list_data_base.h"
#include "game/realm/realm_services.h"
#include "game/ui/shared_ui_records.h"
#include "tests/game/realm/realm_world.h"
#include "tests/support/scoped_services.h"

namespace appointment_window_test {

// Builds a small influence in the realm records and works the appointment window by sending event
// numbers to its handlers, with cursors set by writing the list fields. The handlers heed the
// window's step, so a test walks from the posts to a candidate list and, for a member post, on to
// the land choice. Choices change the live records at once. The first snapshot, taken in Start
// before the window opens, is the state a cancel returns to and the one that changes are measured
// against. Other tests call the appointment rules and the single controls directly.
constexpr int32_t kInfluence = 2;
constexpr int32_t kPlayer = 40;
constexpr int32_t kMarshal = 30;
constexpr int32_t kStrategist = 31;
constexpr int32_t kPrefect = 10;
constexpr int32_t kFollower = 11;
constexpr int32_t kPlain = 20;
constexpr int32_t kReserve = 21;
constexpr int32_t kAway = 22;
constexpr int32_t kForeign = 50;

// The detail panel the realm services hand out, and the one given back.
class FakePanel : public IOfficerDetailPanel {
 public:
  CDominyWindowBase* Window() override { return &window; }
  void ShowOfficer(int32_t officer, int32_t, int32_t mode) override {
    // An id that is no officer leaves the last one shown in place, while the mode is recorded
    // either way.
    if (IsOfficer(officer)) shown = officer;
    lastMode = mode;
  }
  // A member of the panel, so the child window that the selection links in lives exactly as long
  // as the panel does.
  CDominyWindowBase window;
  int32_t shown = -1;
  int32_t lastMode = -1;
};

using realm_world::InfluenceAt;
using realm_world::JoinAs;

// SetUp builds only the records and Start sets up the window, so a test can change the records in
// between and have the snapshot include the change.
class AppointmentWindow : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    realm_world::PlayerRulesAlone(kInfluence, kPlayer, 0);
    InfluenceRecord* record = InfluenceAt(kInfluence);
    // The arguments are the officer, his influence, his position, the land he stands in and the
    // officer he follows. The positions used are 2 marshal, 3 strategist, 4 member post, 5 plain
    // officer and 6 reserve.
    JoinAs(kMarshal, kInfluence, 2, 0, kPlayer);
    JoinAs(kStrategist, kInfluence, 3, 0, kPlayer);
    // A post is kept in two places, the influence's own word and the officer's position, and the
    // world has to set both so that they agree.
    record->second = kMarshal;
    record->third = kStrategist;
    JoinAs(kPrefect, kInfluence, 4, 1, kPlayer);
    record->members[0] = kPrefect;
    // He stands in land 1 and holds land 2 from there. Being away from land 2 is what later lets
    // it be given to another holder.
    GetLandRecord(1)->rulingOfficer = kPrefect;
    GetLandRecord(2)->rulingOfficer = kPrefect;
    JoinAs(kFollower, kInfluence, 5, 1, kPrefect);
    JoinAs(kPlain, kInfluence, 5, 0, kPlayer);
    JoinAs(kReserve, kInfluence, 6, 0, kPlayer);
    JoinAs(kAway, kInfluence, 5, 0, kPlayer);
    // His record still names influence 2, land 0 and the player. It is the state of 0 alone that
    // takes him out of play and off the lists.
    realm_world::OfficerAt(kAway)->live.state = 0;
    // Gives influence 3 its ruler 60 in land 5, so that there is a foreign land and a foreign
    // officer to be refused.
    realm_world::RuleFrom(3, 60, 5);
    JoinAs(kForeign, 3, 5, 5, 60);
  }

  // The window as the command opens it.
  void Start() {
    window.SetUp();
    // Set before Open, which has to know the influence: the post rows and the second snapshot are
    // expected to be filled from it afterwards.
    window.prefect.influence = kInfluence;
    TakeAppointmentSnapshot(&window.snapshots[0], kInfluence);
    window.opened = 0;
    // The listener gets the counter's address as its object, so each end of the command adds one
    // to finished.
    SetWindowCallback(&window, &finished, [](void* count) { ++*static_cast<int32_t*>(count); });
    window.Open(1, 0, 0);
  }
  static std::vector<int32_t> Listed(const CDominyCommandAppointmentBushouSel& selection) {
    return Listed(selection.list);
  }
  static std::vector<int32_t> Listed(const CUiAppointmentInfluenceBushouListDerivedWin& list) {
    const CUiListBase* data = list.Data();
    // Only the first count ids of the sequence are in use, in the order the list shows them.
    return std::vector<int32_t>(data->sequence, data->sequence + data->count);
  }
  // The candidate list's cursor onto `officer`.
  static void PointAt(CDominyCommandAppointmentBushouSel& selection, int32_t officer) {
    PointAt(selection.list, officer);
  }
  static void PointAt(CUiAppointmentInfluenceBushouListDerivedWin& list, int32_t officer) {
    CUiListBase* data = list.Data();
    for (int32_t i = 0; i < data->count; ++i) {
      if (data->sequence[i] != officer) continue;
      // With the first visible row at 0 the cursor can be the index in the sequence itself. The
      // visible ids are then copied again, since the old ones belonged to the former scroll
      // position.
      data->top = 0;
      data->cursor = i;
      UiListBase::CopyVisibleIds(data);
      return;
    }
    // Leaves only this helper; the test goes on with the cursor where it was.
    FAIL() << "officer " << officer << " is not listed";
  }
  // Puts the cursor on a post row and sends decide. A refused row leaves the step unchanged and
  // nothing is checked here, so a caller that depends on the list being open asserts the step
  // itself.
  void Choose(int32_t row) {
    window.positionSel.cursorRow = row;
    window.OnPostEvent(1);
  }
  // The marshal and strategist steps share one list, while a member post has its own inside the
  // prefect window. The answer depends on the current step, so Choose has to come first.
  CDominyCommandAppointmentBushouSel& Candidates() {
    return window.step == kAppointmentStepPrefect ? window.prefectWindow.selection : window.postSel;
  }

  static inline std::vector<FakePanel*> panels_;
  static inline std::vector<IOfficerDetailPanel*> released_;
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm_;
  // The lambda runs while this member is initialised: after realm_, whose table it writes to, and
  // before the window, which therefore never meets the former panel functions. The bool only gives
  // the initialiser a place.
  bool panelsInstalled_ = [this] {
    panels_.clear();
    released_.clear();
    realm_->createOfficerDetailPanel = []() -> IOfficerDetailPanel* {
      panels_.push_back(new FakePanel);
      return panels_.back();
    };
    realm_->destroyOfficerDetailPanel = [](IOfficerDetailPanel* panel) {
      // Kept for counting only. The panel is deleted on the next line, so the stored pointer must
      // not be followed.
      released_.push_back(panel);
      delete panel;
    };
    return true;
  }();
  // Declared after realm_ and so destroyed before it: the window gives its panels back while the
  // replaced destroy function is still installed.
  CDominyCommandAppointmentCtrlWindow window;
  int32_t finished = 0;
};

// ------------------------------------------------------------ the post list

TEST_F(AppointmentWindow, ThePostRowsShowEachPostWithItsLandFollowersAndLands) {
  Start();
  const AppointmentPostRows& rows = window.postRows;
  // The count is the number of lands the influence holds, which limits how far the cursor may go.
  // It is not the number of filled posts, though both are 3 here.
  EXPECT_EQ(rows.count, 3);
  EXPECT_EQ(rows.rows[0].officer, kMarshal);
  EXPECT_EQ(rows.rows[1].officer, kStrategist);
  EXPECT_EQ(rows.rows[2].officer, kPrefect);
  EXPECT_EQ(rows.rows[2].land, 1);
  EXPECT_EQ(rows.rows[2].minions, 1) << "officer 11 follows him";
  EXPECT_EQ(rows.rows[2].lands, 2);
  for (int32_t row = 3; row < kAppointmentPostRows; ++row) EXPECT_EQ(rows.rows[row].officer, -1) << row;
  EXPECT_EQ(window.step, kAppointmentStepPosts);
  EXPECT_EQ(window.inputChild, &window.positionSel);
  EXPECT_EQ(window.snapshots[1].influence, kInfluence);
  // The kinds are the position numbers of the posts: one marshal, one strategist and five member
  // posts.
  const int32_t kinds[] = {2, 3, 4, 4, 4, 4, 4};
  for (int32_t row = 0; row < kAppointmentPostRows; ++row) EXPECT_EQ(window.positionSel.rowKinds[row], kinds[row]);

  // A post word that is no officer is a vacant row; a bad influence
  // gives no rows at all.
  InfluenceAt(kInfluence)->third = 2103;
  FillAppointmentPostRows(&window.postRows, kInfluence);
  EXPECT_EQ(window.postRows.rows[1].officer, -1);
  // 40 is no influence. The rows filled by the call before have to be wiped as well, so row 0 no
  // longer shows the marshal.
  FillAppointmentPostRows(&window.postRows, 40);
  EXPECT_EQ(window.postRows.count, 0);
  EXPECT_EQ(window.postRows.rows[0].officer, -1);
  // A null target is accepted; the call only has to return.
  FillAppointmentPostRows(nullptr, kInfluence);
}

// A vacant row shows its name column only; a filled one its land and
// numbers too. The candidate line shows nothing past the officers.
TEST_F(AppointmentWindow, AVacantRowShowsNoLandOrNumbers) {
  Start();
  window.positionSel.DrawContents();
  EXPECT_FALSE(window.positionSel.header.frame.IsHidden());
  EXPECT_FALSE(window.positionSel.header.headings[2].IsHidden());
  // Row 2 is officer 10's member post and row 3 the first member post without a holder.
  const AppointmentPostRowPrims& filled = window.positionSel.rowPrims[2];
  const AppointmentPostRowPrims& vacant = window.positionSel.rowPrims[3];
  EXPECT_FALSE(filled.land.IsHidden());
  EXPECT_FALSE(filled.minions.IsHidden());
  EXPECT_FALSE(filled.lands.IsHidden());
  EXPECT_FALSE(vacant.name.IsHidden());
  EXPECT_TRUE(vacant.land.IsHidden());
  EXPECT_TRUE(vacant.minions.IsHidden());
  EXPECT_TRUE(vacant.lands.IsHidden());

  CUiLineAppointmentBushouSelect line;
  // Old texts are put in so that the check shows Update clearing them for an id that is no
  // officer, rather than leaving the last officer's name.
  line.name = "stale";
  line.landName = "stale";
  line.item = static_cast<BUSHOU_ID>(2103);
  line.Update();
  EXPECT_STREQ(line.name, "");
  EXPECT_STREQ(line.landName, "");
}

// Every row gets its 552 x 52 panel at its own place; only the cursor
// row lights its two highlight frames, and they follow the cursor.
TEST_F(AppointmentWindow, EveryRowHasAPanelAndOnlyTheCursorRowIsLit) {
  Start();
  window.positionSel.cursorRow = 1;
  window.positionSel.DrawContents();
  for (int32_t row = 0; row < kAppointmentPostRows; ++row) {
    const CPrimStretch9* frames = window.positionSel.rowPrims[row].frames;
    EXPECT_FALSE(frames[0].IsHidden()) << row;
    EXPECT_FLOAT_EQ(frames[0].x0, window.positionSel.x) << row;
    // The rows start 35 below the top of the list, under the heading, so row 2 lies at 35 + 76 =
    // 111. At a pitch of 38 the 52 high panels overlap their neighbours by 14.
    EXPECT_FLOAT_EQ(frames[0].y0, window.positionSel.y + 35.0f + 38.0f * static_cast<float>(row)) << row;
    EXPECT_FLOAT_EQ(frames[0].x1 - frames[0].x0, 552.0f) << row;
    EXPECT_FLOAT_EQ(frames[0].y1 - frames[0].y0, 52.0f) << row;
    EXPECT_EQ(frames[1].IsHidden(), row != 1) << row;
    EXPECT_EQ(frames[2].IsHidden(), row != 1) << row;
  }
  // Drawn a second time on the same primitives: the row that was lit has to be hidden again, not
  // just the new one shown.
  window.positionSel.cursorRow = 0;
  window.positionSel.DrawContents();
  EXPECT_FALSE(window.positionSel.rowPrims[0].frames[1].IsHidden());
  EXPECT_TRUE(window.positionSel.rowPrims[1].frames[1].IsHidden());
}

// The cursor row's top frame pulses: the blink moves on with each step
// of the screen by the frame ticks, round 60, and the pulse follows it.
TEST_F(AppointmentWindow, TheCursorRowsPulseFollowsTheFrameTicks) {
  Start();
  CDominyCommandAppointmentPositionSel& list = window.positionSel;
  // Each update now counts as 2 ticks, which shows that the blink moves by ticks and not by calls.
  ASSERT_TRUE(SetFrameRate(2));
  list.blink = 0;
  list.DrawContents();
  PrimColor resting{};
  // Copied out as bytes before the later draw writes the same primitive again.
  std::memcpy(&resting, &list.rowPrims[0].frames[2].colour, sizeof(resting));
  for (int32_t step = 0; step < 31; ++step) list.OnUpdate();
  EXPECT_EQ(list.blink, 2) << "31 steps of 2 ticks: 62, once round the 60";
  for (int32_t step = 0; step < 7; ++step) list.OnUpdate();
  // The frame rate is shared beyond this window, so it goes back to 1 before another test can meet
  // it.
  ASSERT_TRUE(SetFrameRate(1));
  // Seven more steps of 2 ticks: 2 + 14 = 16.
  EXPECT_EQ(list.blink, 16);
  list.DrawContents();
  EXPECT_NE(std::memcmp(&resting, &list.rowPrims[0].frames[2].colour, sizeof(resting)), 0)
      << "the pulse moved with the blink";
}

// The last row the cursor reaches equals the land count, up to row 6. Three lands give rows 0 to
// 3, the marshal, the strategist and two member posts, while nine lands still end at 6. The flag
// tells a fresh press from a held one, and only a fresh press goes round the ends.
TEST_F(AppointmentWindow, TheCursorReachesOneRowMoreThanTheLandsAndWrapsOnlyOnAFreshPress) {
  struct Case {
    int32_t lands;
    int32_t lastRow;
  };
  const Case cases[] = {{0, 0}, {1, 1}, {3, 3}, {6, 6}, {9, 6}};
  CDominyCommandAppointmentPositionSel list;
  AppointmentPostRows rows;
  list.SetUp();
  // The list reads its row count through this pointer, so changing the local rows is enough to
  // change the limit for each case.
  list.rows = &rows;
  for (const Case& c : cases) {
    rows.count = c.lands;
    list.cursorRow = 0;
    EXPECT_FALSE(list.OnUp(false)) << c.lands << ": held up stays on row 0";
    EXPECT_EQ(list.cursorRow, 0);
    // With no lands the first and the last row are the same, so even a fresh press moves nothing
    // and is answered false.
    EXPECT_EQ(list.OnUp(true), c.lastRow > 0) << c.lands;
    EXPECT_EQ(list.cursorRow, c.lastRow) << c.lands;
    EXPECT_FALSE(list.OnDown(false)) << c.lands << ": held down stays on the last row";
    EXPECT_EQ(list.cursorRow, c.lastRow);
    EXPECT_EQ(list.OnDown(true), c.lastRow > 0) << c.lands;
    EXPECT_EQ(list.cursorRow, 0) << c.lands;
  }
  list.rows = nullptr;
  EXPECT_FALSE(list.OnDown(true)) << "no rows: only row 0";
}

TEST_F(AppointmentWindow, RemoveNeedsAnOfficerAndFollowersNeedAMemberPost) {
  Start();
  struct Case {
    int32_t row;
    bool remove;     // pad bit 20
    bool followers;  // pad bit 23
  };
  // Rows 0 and 1 hold officers who can be removed but have no followers window. Row 2 is a filled
  // member post and takes both buttons; row 3 can be reached but is vacant and takes neither.
  const Case cases[] = {{0, true, false}, {1, true, false}, {2, true, true}, {3, false, false}};
  for (const Case& c : cases) {
    window.positionSel.cursorRow = c.row;
    EXPECT_EQ(window.positionSel.OnPadBit20(true), c.remove) << c.row;
    EXPECT_EQ(window.positionSel.OnPadBit23(true), c.followers) << c.row;
  }
}

// ------------------------------------------------------ the candidate lists

TEST_F(AppointmentWindow, EachPostListsOnlyOfficersTheRulesAccept) {
  struct Case {
    const char* post;
    bool excludeMarshal;
    bool excludeStrategist;
    // The one member post holder the list lets through, or -1 for none.
    int32_t allowedPrefect;
    int32_t row;  // the post the candidate takes
    std::vector<int32_t> listed;
  };
  // A list keeps the present holder of its own post and drops the holders of the others: the
  // marshal's list has 30 but neither 31 nor 10, and the list for a vacant member post has no post
  // holder at all.
  const Case cases[] = {
      {"marshal", false, true, -1, 0, {kMarshal, kFollower, kPlain, kReserve}},
      {"strategist", true, false, -1, 1, {kStrategist, kFollower, kPlain, kReserve}},
      {"member post of 10", true, true, kPrefect, 2, {kPrefect, kFollower, kPlain, kReserve}},
      {"vacant member post", true, true, -1, 3, {kFollower, kPlain, kReserve}},
  };
  Start();
  for (const Case& c : cases) {
    ConfigureAppointmentList(&window.postSel, c.excludeMarshal, c.excludeStrategist, c.allowedPrefect);
    EXPECT_EQ(Listed(window.postSel), c.listed) << c.post;
    for (const int32_t officer : c.listed) {
      // Each candidate is tried from the same state. The snapshot taken here is laid back after
      // the try, or the first appointment would change what the rules say about the next officer.
      AppointmentSnapshot before;
      TakeAppointmentSnapshot(&before, kInfluence);
      bool accepted = false;
      if (c.row >= kAppointmentFirstPrefectRow) {
        PrefectAppointment change;
        change.influence = kInfluence;
        change.post = c.row - kAppointmentFirstPrefectRow;
        // The present holder passes for his own post whatever the rule answers, since choosing him
        // again changes nothing.
        accepted = AppointPrefect(&change, officer) || officer == c.allowedPrefect;
      } else {
        accepted = AppointMarshalOrStrategist(kInfluence, c.row, officer, window.snapshots[0]);
      }
      EXPECT_TRUE(accepted) << c.post << ": " << officer;
      ApplyRealmLayout(before);
    }
  }
  // The player, the ruler, another influence's officer and one not in play
  // are never offered, and the rules refuse them too.
  for (const int32_t officer : {kPlayer, kForeign, kAway}) {
    EXPECT_FALSE(AppointMarshalOrStrategist(kInfluence, 0, officer, window.snapshots[0])) << officer;
  }
}

TEST_F(AppointmentWindow, TheListPredicatesTakeAnyId) {
  using namespace UiFilteringFunc;
  struct Case {
    int32_t officer;
    bool notRuler, notMarshal, notStrategist, prefectOrSelected, notLand0;
  };
  // The last column is about where an officer stands: 10 is in land 1 and passes, while the
  // player, 30 and 31 are in land 0. The ids -1 and 2103 pass every predicate, so a pass does not
  // prove that an id is an officer.
  const Case cases[] = {
      {kPlayer, false, true, true, true, false},  {kMarshal, true, false, true, true, false},
      {kStrategist, true, true, false, true, false}, {kPrefect, true, true, true, false, true},
      {-1, true, true, true, true, true},          {2103, true, true, true, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsPositionNotEmperorOrRuler(c.officer, 0), c.notRuler) << c.officer;
    EXPECT_EQ(IsPositionNotMarshal(c.officer, 0), c.notMarshal) << c.officer;
    EXPECT_EQ(IsPositionNotStrategist(c.officer, 0), c.notStrategist) << c.officer;
    EXPECT_EQ(IsNotPrefectOrSelectBushou(c.officer, -1), c.prefectOrSelected) << c.officer;
    EXPECT_EQ(IsNotLandBushou(c.officer, 0), c.notLand0) << c.officer;
    EXPECT_TRUE(IsNotLandBushou(c.officer, -1)) << c.officer << ": land -1 lets every officer pass";
  }
  // Naming him as the selected officer lifts the exclusion, in line with the list for his own
  // post, which offers him.
  EXPECT_TRUE(IsNotPrefectOrSelectBushou(kPrefect, kPrefect));
  EXPECT_TRUE(Community::IsInInfluenceNotPlayer(kPlain, kInfluence));
  EXPECT_FALSE(Community::IsInInfluenceNotPlayer(kPlayer, kInfluence));
  EXPECT_FALSE(Community::IsInInfluenceNotPlayer(kAway, kInfluence));
  EXPECT_FALSE(Community::IsInInfluenceNotPlayer(kForeign, kInfluence));
  // Here 40 is a number beyond the influences, not officer 40.
  EXPECT_FALSE(Community::IsInInfluenceNotPlayer(kPlain, 40));
}

// ---------------------------------------------- decide, cancel, remove, done

TEST_F(AppointmentWindow, ChoosingACandidateFillsThePostAndReturnsToThePosts) {
  Start();
  Choose(0);
  ASSERT_EQ(window.step, kAppointmentStepMarshal);
  EXPECT_EQ(window.inputChild, &window.postSel);
  PointAt(Candidates(), kReserve);
  // The choice goes into the records at once, without waiting for done, so the checks can read
  // them straight away.
  window.OnCandidateEvent(1);
  EXPECT_EQ(window.step, kAppointmentStepPosts);
  EXPECT_EQ(InfluenceAt(kInfluence)->second, kReserve);
  EXPECT_EQ(GetOfficerPosition(kReserve), 2);
  EXPECT_EQ(GetOfficerPosition(kMarshal), 5) << "the former marshal is a plain officer";
  EXPECT_EQ(window.postRows.rows[0].officer, kReserve) << "the rows are refilled";

  // The former marshal stood at 6 when the command began: he goes back
  // to 6 when he leaves the post again.
  Choose(0);
  PointAt(Candidates(), kPlain);
  window.OnCandidateEvent(1);
  // He is listed at 6 in the first snapshot and returns to it. Officer 30 was listed at the
  // marshal's position and so became a plain officer at 5.
  EXPECT_EQ(GetOfficerPosition(kReserve), 6);

  // A member post: the chosen officer takes it with the lands and the
  // followers of its officer.
  Choose(2);
  ASSERT_EQ(window.step, kAppointmentStepPrefect);
  // The window keeps the former holder, since his lands and followers pass to the new one.
  EXPECT_EQ(window.prefectWindow.prefectOfficer, kPrefect);
  PointAt(Candidates(), kFollower);
  window.OnCandidateEvent(1);
  // Rows 0 and 1 are the single posts, so row 2 is member index 0.
  EXPECT_EQ(InfluenceAt(kInfluence)->members[0], kFollower);
  EXPECT_EQ(GetLandHolder(1), kFollower);
  EXPECT_EQ(GetOfficerPosition(kPrefect), 5);
  // Then his land: he took land 1 with the post, so it is his own.
  ASSERT_EQ(window.step, kAppointmentStepLand);
  EXPECT_EQ(window.inputChild, &window.prefectWindow.landSel);
  // The cursor land is written directly; the decide that follows sends him to that land.
  window.prefectWindow.landSel.map.cursorLand = 1;
  window.OnLandEvent(1);
  EXPECT_EQ(window.step, kAppointmentStepPosts);
  EXPECT_EQ(GetOfficerLand(kFollower), 1);
  EXPECT_TRUE(HasAppointmentChanged(window.snapshots[0]));
}

// A vacant member post's new holder governs a land of the influence whose
// holder stands elsewhere; cancelling the land takes the post back.
// The land choice shows the cursor land's pages beside the map; they
// leave the children when the prefect window is torn down.
TEST_F(AppointmentWindow, TheLandChoiceShowsTheCursorLandsPages) {
  Start();
  // Row 3 is the first vacant member post and, with three lands, also the last row that can be
  // chosen.
  Choose(3);
  ASSERT_EQ(window.step, kAppointmentStepPrefect);
  PointAt(Candidates(), kPlain);
  window.OnCandidateEvent(1);
  ASSERT_EQ(window.step, kAppointmentStepLand);
  CDominyCommandAppointmentLandSel& landSel = window.prefectWindow.landSel;
  EXPECT_TRUE(landSel.regionA.IsShown());
  EXPECT_TRUE(landSel.regionC.IsShown());
  EXPECT_EQ(landSel.regionA.land, landSel.map.cursorLand);
  // Filled for whatever land the cursor is on, so the comparison does not depend on which land the
  // map starts with.
  RegionItemsData expected;
  FillRegionItems(&expected, landSel.map.cursorLand);
  for (int32_t i = 0; i < kRegionStratagemSlots; ++i) {
    EXPECT_EQ(landSel.regionC.data.stratagems[i], expected.stratagems[i]) << i;
  }
  // Torn down by hand while the objects still exist, so that their links can be looked at. Only
  // the pages leave; the map stays a child.
  window.prefectWindow.TearDown();
  EXPECT_FALSE(landSel.IsChild(&landSel.regionA));
  EXPECT_FALSE(landSel.IsChild(&landSel.regionC));
  EXPECT_TRUE(landSel.IsChild(&landSel.map));
}

TEST_F(AppointmentWindow, TheNewHoldersLandMustBeOneTheInfluenceCanGive) {
  Start();
  Choose(3);
  ASSERT_EQ(window.step, kAppointmentStepPrefect);
  PointAt(Candidates(), kPlain);
  window.OnCandidateEvent(1);
  ASSERT_EQ(window.step, kAppointmentStepLand);
  // The post is filled before the land is chosen, which is why backing out of the land choice has
  // to empty it again.
  EXPECT_EQ(InfluenceAt(kInfluence)->members[1], kPlain);
  EXPECT_EQ(window.prefectWindow.landSel.map.cursorLand, 0) << "the player's land";
  EXPECT_TRUE(IsLandSelectable(&window.prefectWindow.landSel.map.view, 2));
  EXPECT_FALSE(IsLandSelectable(&window.prefectWindow.landSel.map.view, 5)) << "another influence's land";

  struct Case {
    int32_t land;
    bool placed;
  };
  // The player stands in land 0, land 5 is another influence's, 9 is none of this influence's and
  // -1 is no land. Land 2 is held by officer 10, who stands in land 1, so it can be given. It
  // comes last because accepting it ends the land step.
  const Case cases[] = {{0, false}, {5, false}, {9, false}, {-1, false}, {2, true}};
  for (const Case& c : cases) {
    window.prefectWindow.landSel.map.cursorLand = c.land;
    window.OnLandEvent(1);
    EXPECT_EQ(window.step, c.placed ? kAppointmentStepPosts : kAppointmentStepLand) << c.land;
  }
  EXPECT_EQ(GetLandHolder(2), kPlain);
  EXPECT_EQ(GetOfficerLand(kPlain), 2);
  EXPECT_EQ(GetLandHolder(0), kPlayer) << "the refused lands stay their holders'";

  // A row beyond what the lands allow is never chosen.
  window.positionSel.cursorRow = 4;
  // With three lands row 3 is the last one, so a decide on row 4 is ignored even though the cursor
  // was forced there.
  window.OnPostEvent(1);
  EXPECT_EQ(window.step, kAppointmentStepPosts);

  // Once more with a fourth land, backing out of the land this time.
  GetLandRecord(6)->rulingOfficer = kPlayer;
  // Counts the lands again. Without it the rows would still say three, and row 4 would be refused
  // as before.
  window.Refresh();
  Choose(4);
  PointAt(Candidates(), kReserve);
  window.OnCandidateEvent(1);
  ASSERT_EQ(window.step, kAppointmentStepLand);
  // Cancel goes back one step, to the candidate list, and undoes only this appointment; officer 21
  // gets his 6 back.
  window.OnLandEvent(2);
  EXPECT_EQ(window.step, kAppointmentStepPrefect);
  EXPECT_EQ(InfluenceAt(kInfluence)->members[2], -1);
  EXPECT_EQ(GetOfficerPosition(kReserve), 6);
  EXPECT_EQ(window.inputChild, &window.prefectWindow);
}

TEST_F(AppointmentWindow, PlacingTheNewHolderMovesOnlyFollowersTheCancelCanPutBack) {
  // Officer 22 is out of play, so no snapshot lists him; his record says he
  // follows officer 20, who is about to become a member post holder.
  realm_world::OfficerAt(kAway)->live.link = kPlain;
  // The link was set first, so the snapshot is taken with it already in place.
  Start();
  Choose(3);
  PointAt(Candidates(), kPlain);
  window.OnCandidateEvent(1);
  window.prefectWindow.landSel.map.cursorLand = 2;
  window.OnLandEvent(1);
  ASSERT_EQ(GetOfficerLand(kPlain), 2);
  // Had he moved along to land 2, the cancel below would leave him there, since the snapshot has
  // no entry to bring him back by.
  EXPECT_EQ(GetOfficerLand(kAway), 0);
  window.OnPostEvent(2);
  EXPECT_EQ(GetOfficerLand(kAway), 0);
  EXPECT_EQ(GetOfficerLand(kPlain), 0);
}

// Officer 20 takes over member post 0 from officer 10. Follower 11 is in play and goes over to the
// new holder, while officer 22 keeps his link to 10, and after the cancel both follow 10 as
// before.
TEST_F(AppointmentWindow, ReplacingAHolderHandsOnOnlyFollowersTheCancelCanPutBack) {
  realm_world::OfficerAt(kAway)->live.link = kPrefect;
  Start();
  Choose(2);
  PointAt(Candidates(), kPlain);
  window.OnCandidateEvent(1);
  ASSERT_EQ(GetOfficerLinkedOfficer(kFollower), kPlain);
  EXPECT_EQ(GetOfficerLinkedOfficer(kAway), kPrefect);
  // Land 1 came to officer 20 with the post, so it can be chosen as his own. The land step has to
  // be finished first, because a cancel sent to the posts counts only while the posts are the
  // step.
  window.prefectWindow.landSel.map.cursorLand = 1;
  window.OnLandEvent(1);
  ASSERT_EQ(window.step, kAppointmentStepPosts);
  window.OnPostEvent(2);
  EXPECT_EQ(GetOfficerLinkedOfficer(kFollower), kPrefect);
  EXPECT_EQ(GetOfficerLinkedOfficer(kAway), kPrefect);
}

TEST_F(AppointmentWindow, TheLandMapTakesEveryDecide) {
  CDominyCommandAppointmentLandSel::CAppointLandMap map;
  map.mode = 1;
  // The map takes a decide on each of these lands, wherever they belong. Whether a land can be
  // given is settled afterwards in OnLandEvent, which refuses land 5 in the test above.
  for (const int32_t land : {0, 5, 23}) {
    map.cursorLand = land;
    EXPECT_FALSE(map.IsDecideRefused()) << land;
    EXPECT_TRUE(map.OnDecide()) << land;
  }
  EXPECT_TRUE(map.OnPadBit20(true));
  // The same button without the flag set is not taken.
  EXPECT_FALSE(map.OnPadBit20(false));
  EXPECT_TRUE(map.OnPadBit23(true));
  EXPECT_TRUE(map.OnPadBit3());
  EXPECT_FALSE(map.OnPadBit0());
}

TEST_F(AppointmentWindow, CancelInAListChangesNothingAndCancelOnThePostsPutsAllBack) {
  Start();
  Choose(1);
  PointAt(Candidates(), kPlain);
  window.OnCandidateEvent(2);
  EXPECT_EQ(window.step, kAppointmentStepPosts);
  EXPECT_EQ(InfluenceAt(kInfluence)->third, kStrategist);
  // Pointing at a candidate writes only to the list; the records are untouched until a decide.
  EXPECT_FALSE(HasAppointmentChanged(window.snapshots[0]));

  Choose(1);
  PointAt(Candidates(), kPlain);
  window.OnCandidateEvent(1);
  ASSERT_EQ(InfluenceAt(kInfluence)->third, kPlain);
  // The same event number as in the list, but on the posts it ends the whole command, tells the
  // listener and restores the records.
  window.OnPostEvent(2);
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(window.IsCancelled());
  EXPECT_EQ(InfluenceAt(kInfluence)->third, kStrategist);
  EXPECT_EQ(GetOfficerPosition(kPlain), 5);
  EXPECT_EQ(GetOfficerPosition(kStrategist), 3);
  EXPECT_FALSE(HasAppointmentChanged(window.snapshots[0]));
}

TEST_F(AppointmentWindow, RemovingAMemberPostHandsHisLandsAndFollowersToHisLeader) {
  Start();
  window.positionSel.cursorRow = 2;
  // These are message answers, where 3 is no and 2 is yes. As an event on the posts 2 would be
  // cancel.
  window.AnswerRemoveMessage(3);
  EXPECT_EQ(InfluenceAt(kInfluence)->members[0], kPrefect) << "a no keeps him";
  window.AnswerRemoveMessage(2);
  EXPECT_EQ(InfluenceAt(kInfluence)->members[0], -1);
  EXPECT_EQ(GetOfficerPosition(kPrefect), 5);
  EXPECT_EQ(GetOfficerLand(kPrefect), 0) << "he stands in the player's land";
  // Both of his lands pass to the officer he follows, here the player, and so does his follower
  // 11.
  EXPECT_EQ(GetLandHolder(1), kPlayer);
  EXPECT_EQ(GetLandHolder(2), kPlayer);
  EXPECT_EQ(GetOfficerLinkedOfficer(kFollower), kPlayer);
  EXPECT_EQ(window.postRows.rows[2].officer, -1);
  window.AnswerRemoveMessage(2);  // a vacant row: nothing
  EXPECT_EQ(GetOfficerPosition(kPrefect), 5);

  window.positionSel.cursorRow = 0;
  window.AnswerRemoveMessage(2);
  EXPECT_EQ(InfluenceAt(kInfluence)->second, -1);
  EXPECT_FALSE(RemoveOfficerFromPost(kInfluence, kPlain, window.snapshots[0])) << "he holds no post";
  // A number that is no influence and then an id that is no officer: both are refused before any
  // post is touched.
  EXPECT_FALSE(RemoveOfficerFromPost(40, kStrategist, window.snapshots[0]));
  EXPECT_FALSE(RemoveOfficerFromPost(kInfluence, -1, window.snapshots[0]));
}

TEST_F(AppointmentWindow, UnassigningAPostKeepsAReserveAtSixAndRefreshesThePlayersList) {
  Start();
  // The marshal was listed at 6 when the command began: he goes back to 6.
  for (AppointmentSnapshotEntry& entry : window.snapshots[0].entries) {
    // The snapshot is changed and not the officer, because the removal looks up there which
    // position he falls back to.
    if (entry.officer == kMarshal) entry.position = 6;
  }
  window.postRows.rows[0].officer = 777;  // a stale row the refresh must replace
  EXPECT_TRUE(UnassignOfficerPost(kMarshal, &window));
  EXPECT_EQ(InfluenceAt(kInfluence)->second, -1);
  EXPECT_EQ(GetOfficerPosition(kMarshal), 6);
  EXPECT_EQ(window.postRows.rows[0].officer, -1);
  EXPECT_TRUE(UnassignOfficerPost(kStrategist, &window));
  // The snapshot lists him at the strategist's position. Only an officer listed at 6 goes back to
  // 6, so he becomes a plain officer at 5.
  EXPECT_EQ(GetOfficerPosition(kStrategist), 5);
  EXPECT_EQ(window.postRows.rows[1].officer, -1);

  window.postRows.rows[2].officer = 777;
  EXPECT_FALSE(UnassignOfficerPost(kPlain, &window)) << "he holds no post";
  EXPECT_EQ(window.postRows.rows[2].officer, 777) << "a refused removal refreshes nothing";
  // Without a window there is no snapshot to go by, so even a real post holder is left in his
  // post.
  EXPECT_FALSE(UnassignOfficerPost(kPrefect, nullptr));
  EXPECT_EQ(InfluenceAt(kInfluence)->members[0], kPrefect);

  RefreshInfluenceMemberList(&window);
  EXPECT_EQ(window.postRows.rows[2].officer, kPrefect);
  // Without an influence every row is vacant.
  window.prefect.influence = -1;
  RefreshInfluenceMemberList(&window);
  for (const AppointmentPostRow& row : window.postRows.rows) EXPECT_EQ(row.officer, -1);
  // A null window is accepted; the call only has to return.
  RefreshInfluenceMemberList(nullptr);
}

TEST_F(AppointmentWindow, CancelAfterARemovalGivesTheLordPostBack) {
  // Entered before Start so that the snapshot records the lord post together with the
  // appointments.
  GetLordTableEntry(3)->officer = kPrefect;
  Start();
  window.positionSel.cursorRow = 2;
  window.AnswerRemoveMessage(2);
  ASSERT_EQ(GetLordTableEntry(3)->officer, -1) << "the removal frees his lord post";
  EXPECT_TRUE(HasAppointmentChanged(window.snapshots[0]));
  // Undoes the removal as a whole: the member post, the lord table entry and everything else the
  // snapshot compares.
  window.OnPostEvent(2);
  EXPECT_EQ(InfluenceAt(kInfluence)->members[0], kPrefect);
  EXPECT_EQ(GetLordTableEntry(3)->officer, kPrefect);
  EXPECT_FALSE(HasAppointmentChanged(window.snapshots[0]));
}

TEST_F(AppointmentWindow, RemovingAMemberPostLeavesFollowersOutOfPlayAsTheyAre) {
  realm_world::OfficerAt(kAway)->live.link = kPrefect;
  // This reads as land 2 below. It keeps him apart from the player's land 0, so being moved there
  // with the others would show.
  realm_world::OfficerAt(kAway)->live.extra = 2;
  Start();
  window.positionSel.cursorRow = 2;
  window.AnswerRemoveMessage(2);
  // Follower 11 is in play and passes to the player, which shows that the removal did hand
  // followers on.
  ASSERT_EQ(GetOfficerLinkedOfficer(kFollower), kPlayer);
  EXPECT_EQ(GetOfficerLinkedOfficer(kAway), kPrefect);
  EXPECT_EQ(GetOfficerLand(kAway), 2);
  window.OnPostEvent(2);
  EXPECT_EQ(GetOfficerLinkedOfficer(kAway), kPrefect);
  EXPECT_EQ(GetOfficerLinkedOfficer(kFollower), kPrefect);
}

TEST_F(AppointmentWindow, DoneConfirmsTheMemberPostsAndFinishes) {
  Start();
  window.OnPostEvent(11);
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(window.IsCancelled());
  bool listed = false;
  // Which entry he gets is left open; being found in one of them is enough.
  for (int32_t e = 0; e < kLordTableEntries; ++e) listed = listed || GetLordTableEntry(e)->officer == kPrefect;
  EXPECT_TRUE(listed);
}

TEST_F(AppointmentWindow, BadChoicesAreRefusedAndLeaveTheListOpen) {
  Start();
  Choose(0);
  // The list's cursor on nothing (an emptied list).
  CUiListBase* data = Candidates().list.Data();
  // Emptied directly in the list data, so decide finds no officer under the cursor. The step and
  // the marshal have to stay as they are.
  data->count = 0;
  window.OnCandidateEvent(1);
  EXPECT_EQ(window.step, kAppointmentStepMarshal);
  EXPECT_EQ(InfluenceAt(kInfluence)->second, kMarshal);

  struct Case {
    int32_t influence, row, officer;
  };
  // Officers 31 and 10 hold other posts, row 2 is a member post, which this rule does not fill,
  // and row -1 is none. 41 is no influence, 2103 no officer, and the player rules the influence
  // himself.
  const Case refused[] = {{kInfluence, 0, kStrategist}, {kInfluence, 1, kPrefect}, {kInfluence, 2, kPlain},
                          {kInfluence, -1, kPlain},      {41, 0, kPlain},           {kInfluence, 0, 2103},
                          {kInfluence, 0, kPlayer}};
  for (const Case& c : refused) {
    EXPECT_FALSE(AppointMarshalOrStrategist(c.influence, c.row, c.officer, window.snapshots[0]))
        << c.influence << " " << c.row << " " << c.officer;
  }
  // One comparison after the whole loop is enough: it fails if a refused call left a trace in the
  // records.
  EXPECT_FALSE(HasAppointmentChanged(window.snapshots[0]));
  // Naming the present holder again is accepted but changes nothing, unlike the refusals above.
  EXPECT_TRUE(AppointMarshalOrStrategist(kInfluence, 0, kMarshal, window.snapshots[0])) << "his own post";
  EXPECT_FALSE(HasAppointmentChanged(window.snapshots[0]));
}

TEST_F(AppointmentWindow, EventsOutsideTheirStepDoNothing) {
  Start();
  window.OnCandidateEvent(1);  // no list open
  // The step is forced without opening a list, which is enough to make the post handler ignore a
  // done that would otherwise finish the command.
  window.step = kAppointmentStepMarshal;
  window.OnPostEvent(11);  // the post list is not the step
  EXPECT_EQ(finished, 0);
  EXPECT_FALSE(HasAppointmentChanged(window.snapshots[0]));
}

// The help line names what the cursor row's post asks for on the posts,
// and what each later step asks for.
TEST_F(AppointmentWindow, TheHelpLineFollowsTheStepAndThePostRow) {
  Start();
  // The help goes to a shared guide bar, which has to exist for this test and is destroyed again
  // at its end.
  ASSERT_TRUE(CreateGuideBar());
  struct Case {
    int32_t step;
    int32_t row;
    int32_t help;
  };
  // On the posts the row decides: the two single posts, a filled member post and a vacant one. The
  // candidate and land steps share one line, and the followers step uses the same line as the
  // single posts.
  const Case cases[] = {
      {kAppointmentStepPosts, 0, kAppointmentHelpPost},        {kAppointmentStepPosts, 1, kAppointmentHelpPost},
      {kAppointmentStepPosts, 2, kAppointmentHelpMemberPost},  {kAppointmentStepPosts, 3, kAppointmentHelpVacant},
      {kAppointmentStepStrategist, 0, kAppointmentHelpChoose}, {kAppointmentStepMarshal, 0, kAppointmentHelpChoose},
      {kAppointmentStepPrefect, 2, kAppointmentHelpChoose},    {kAppointmentStepLand, 2, kAppointmentHelpChoose},
      {kAppointmentStepMinions, 2, kAppointmentHelpPost},
  };
  for (const Case& c : cases) {
    window.step = c.step;
    window.positionSel.cursorRow = c.row;
    // Reset before each call, so the id found afterwards was set by this case and not left by the
    // one before.
    GetGuideBar()->ownerId = -1;
    window.ShowStepHelp();
    EXPECT_EQ(GetGuideBar()->ownerId, c.help) << "step " << c.step << " row " << c.row;
  }
  window.step = kAppointmentStepCancelQuestion;
  GetGuideBar()->ownerId = -1;
  window.ShowStepHelp();
  EXPECT_EQ(GetGuideBar()->ownerId, -1) << "the cancel question keeps the line it has";
  DestroyGuideBar();
}

// The panel beside a candidate list follows its cursor and closes with it;
// each list gives its panel back when the window goes.
TEST_F(AppointmentWindow, TheDetailPanelFollowsTheCandidateCursor) {
  Start();
  // The cast holds because the installed create function hands out no other kind of panel.
  FakePanel* panel = static_cast<FakePanel*>(window.postSel.detail.panel);
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(window.postSel.IsChild(&panel->window));
  Choose(0);
  EXPECT_TRUE(panel->window.IsShown());
  // The marshal comes first in his own list, so he is the one shown when it opens.
  EXPECT_EQ(panel->shown, kMarshal);
  EXPECT_EQ(panel->lastMode, 2);
  PointAt(Candidates(), kPlain);
  // PointAt only writes the list data. Event 14 is what tells the window that the cursor moved and
  // makes it pass the officer to the panel.
  window.OnCandidateEvent(14);
  EXPECT_EQ(panel->shown, kPlain);
  window.OnCandidateEvent(2);
  EXPECT_EQ(panel->window.showPart.kind, kAppointmentDetailCloseKind) << "closing";
  EXPECT_EQ(panels_.size(), 3u) << "the marshal list, the member post list and the followers";
  // Closing a list keeps its panel for the next opening; nothing is given back while the window
  // lives.
  EXPECT_TRUE(released_.empty());
}

TEST_F(AppointmentWindow, ThePanelsGoBackWithTheWindow) {
  {
    // The fixture's own window is never set up in this test, so the panels counted are this one's
    // alone. The block ends its life before the counts are read.
    CDominyCommandAppointmentCtrlWindow alone;
    alone.SetUp();
    alone.SetUp();  // a second set-up takes no second panel
  }
  EXPECT_EQ(panels_.size(), 3u);
  EXPECT_EQ(released_.size(), 3u);
}

// ------------------------------------------------------------ land states

TEST_F(AppointmentWindow, EachLandIsOwnHeldElsewhereHeldThereOrForeign) {
  // A second post holder who stands in land 3 and also holds land 4, so that both states appear
  // for someone other than the officer asked about.
  JoinAs(kPlain, kInfluence, 4, 3, kPlayer);
  GetLandRecord(3)->rulingOfficer = kPlain;
  GetLandRecord(4)->rulingOfficer = kPlain;  // he stands in land 3
  int32_t states[kLandCount];
  FillAppointLandStates(states, kInfluence, kPrefect);
  struct Case {
    int32_t land, state;
  };
  // Seen for officer 10: he stands in land 1 and holds it, while land 2 is his too but he is away
  // from it. Lands 0 and 3 have their holders standing there, the holder of 4 is in 3, and land 6
  // was given to nobody.
  const Case cases[] = {{0, kAppointLandHolderThere}, {1, kAppointLandOwn},        {2, kAppointLandHolderAway},
                        {3, kAppointLandHolderThere}, {4, kAppointLandHolderAway}, {5, kAppointLandForeign},
                        {6, kAppointLandForeign}};
  for (const Case& c : cases) EXPECT_EQ(states[c.land], c.state) << c.land;
  // A number that is no influence makes every land foreign; the array is still filled completely.
  FillAppointLandStates(states, 40, kPrefect);
  for (const int32_t state : states) EXPECT_EQ(state, kAppointLandForeign);
  FillAppointLandStates(nullptr, kInfluence, kPrefect);
}

// ------------------------------------------------------------ the followers

std::vector<int32_t> SlotOfficers(const CDominyCommandAppointMinionSlotSel& slots) {
  // Empty slots are kept as -1, so an index in the result is the slot number.
  std::vector<int32_t> officers;
  for (const MinionSlot& slot : slots.slots.slots) officers.push_back(slot.officer);
  return officers;
}

TEST_F(AppointmentWindow, TheFollowersWindowOpensOnAMemberPostOnly) {
  Start();
  window.positionSel.cursorRow = 0;
  // Event 4 asks for the followers window. The marshal's row does not open it, so the posts stay
  // the step.
  window.OnPostEvent(4);
  EXPECT_EQ(window.step, kAppointmentStepPosts);
  window.positionSel.cursorRow = 2;
  window.OnPostEvent(4);
  ASSERT_EQ(window.step, kAppointmentStepMinions);
  EXPECT_EQ(window.inputChild, &window.minionSel);
  CDominyCommandAppointMinionSel& minions = window.minionSel;
  // Slot 0 is the superior himself and his followers start at slot 1; -1 marks an empty slot.
  EXPECT_EQ(SlotOfficers(minions.slotSel),
            (std::vector<int32_t>{kPrefect, kFollower, -1, -1, -1, -1, -1, -1, -1, -1}));
  // The candidates: the influence's plain officers, no post holder.
  EXPECT_EQ(Listed(minions.list), (std::vector<int32_t>{kFollower, kPlain, kReserve}));

  minions.OnSlotEvent(2);
  // The flag tells the two ways out apart: 1 after a cancel and 0 after done.
  EXPECT_EQ(minions.list.resultFlag, 1);
  EXPECT_EQ(window.step, kAppointmentStepPosts);
  EXPECT_EQ(window.inputChild, &window.positionSel);
  window.positionSel.cursorRow = 2;
  window.OnPostEvent(4);
  // Done in the followers window closes only that window. On the posts the same number would
  // finish the command.
  minions.OnSlotEvent(11);
  EXPECT_EQ(minions.list.resultFlag, 0);
  EXPECT_EQ(window.step, kAppointmentStepPosts);
  EXPECT_EQ(finished, 0) << "the appointment goes on";
}

TEST_F(AppointmentWindow, TheSlotCursorAndButtons) {
  CDominyCommandAppointMinionSlotSel slots;
  // Fills the table straight from the records, so the slots can be tried without the window around
  // them.
  ASSERT_GT(BuildOfficerLinkTable(kPrefect, &slots.slots), 0);
  EXPECT_FALSE(slots.OnDecide()) << "slot 0 is the superior";
  EXPECT_FALSE(slots.OnUp(false));
  // A fresh press goes round from slot 0 to the last slot, 9; the held one before it did not move.
  EXPECT_TRUE(slots.OnUp(true));
  EXPECT_EQ(slots.cursorSlot, 9);
  EXPECT_TRUE(slots.OnDecide()) << "an empty slot may be filled";
  EXPECT_FALSE(slots.OnPadBit20(true)) << "nobody to release";
  EXPECT_FALSE(slots.OnDown(false)) << "held down stays on slot 9";
  EXPECT_TRUE(slots.OnDown(true));
  EXPECT_EQ(slots.cursorSlot, 0);
  EXPECT_FALSE(slots.OnPadBit20(true)) << "the superior is no follower";
  // Slot 1 holds follower 11, the only kind of slot where release is taken, and then only with the
  // flag set.
  slots.cursorSlot = 1;
  EXPECT_TRUE(slots.OnPadBit20(true));
  EXPECT_FALSE(slots.OnPadBit20(false));
}

// Filled or empty, every slot shows its 368 x 52 panel one row pitch
// below the last; only the cursor slot lights its highlight frames.
TEST_F(AppointmentWindow, EverySlotHasAPanelAndOnlyTheCursorSlotIsLit) {
  Start();
  CDominyCommandAppointMinionSlotSel slots;
  ASSERT_GT(BuildOfficerLinkTable(kPrefect, &slots.slots), 0);
  ASSERT_LT(slots.slots.slots[9].officer, 0) << "the last slot must be empty for this case";
  // The cursor goes onto the empty slot, so that the highlight is shown not to depend on an
  // officer being there.
  slots.cursorSlot = 9;
  slots.DrawContents();
  for (int32_t slot = 0; slot < kMinionSlotCount; ++slot) {
    const CPrimStretch9* frames = slots.rowPrims[slot].frames;
    EXPECT_FALSE(frames[0].IsHidden()) << slot;
    EXPECT_FLOAT_EQ(frames[0].x0, slots.x) << slot;
    // There is no heading here, so slot 0 starts at the top of the control and slot 9 lies 342
    // below it.
    EXPECT_FLOAT_EQ(frames[0].y0, slots.y + 38.0f * static_cast<float>(slot)) << slot;
    EXPECT_FLOAT_EQ(frames[0].x1 - frames[0].x0, 368.0f) << slot;
    EXPECT_FLOAT_EQ(frames[0].y1 - frames[0].y0, 52.0f) << slot;
    EXPECT_EQ(frames[1].IsHidden(), slot != 9) << slot;
    EXPECT_EQ(frames[2].IsHidden(), slot != 9) << slot;
  }
  EXPECT_TRUE(slots.rowPrims[9].name.IsHidden()) << "an empty slot shows no name";
  slots.cursorSlot = 0;
  slots.DrawContents();
  EXPECT_FALSE(slots.rowPrims[0].frames[1].IsHidden());
  EXPECT_TRUE(slots.rowPrims[9].frames[1].IsHidden());
}

TEST_F(AppointmentWindow, ReleasingAndAssigningFollowers) {
  Start();
  window.positionSel.cursorRow = 2;
  window.OnPostEvent(4);
  CDominyCommandAppointMinionSel& minions = window.minionSel;

  // Assigning to a filled slot first sends its follower to the ruler.
  minions.slotSel.cursorSlot = 1;
  // Decide on a slot hands the pad to the candidate list; the slot stays under the cursor as the
  // target of the choice.
  minions.OnSlotEvent(1);
  ASSERT_EQ(minions.inputChild, &minions.list);
  PointAt(minions.list, kPlain);
  minions.OnCandidateEvent(1);
  EXPECT_EQ(minions.inputChild, &minions.slotSel);
  EXPECT_EQ(GetOfficerLinkedOfficer(kFollower), kPlayer);
  // The land goes with the link: 11 moves to the player's land 0, and 20 to land 1, where officer
  // 10 stands.
  EXPECT_EQ(GetOfficerLand(kFollower), 0);
  EXPECT_EQ(GetOfficerLinkedOfficer(kPlain), kPrefect);
  EXPECT_EQ(GetOfficerLand(kPlain), 1);
  EXPECT_EQ(SlotOfficers(minions.slotSel)[1], kPlain);

  // Releasing the slot's follower; an empty slot releases nobody.
  minions.OnSlotEvent(3);
  EXPECT_EQ(GetOfficerLinkedOfficer(kPlain), kPlayer);
  EXPECT_EQ(GetOfficerLand(kPlain), 0);
  EXPECT_EQ(SlotOfficers(minions.slotSel)[1], -1);
  // The slot is empty by now, so a second release finds nobody.
  minions.OnSlotEvent(3);
  minions.slotSel.cursorSlot = 0;
  minions.OnSlotEvent(1);
  EXPECT_EQ(minions.inputChild, &minions.slotSel) << "slot 0 opens no list";

  // Cancel in the list changes nothing.
  minions.slotSel.cursorSlot = 2;
  minions.OnSlotEvent(1);
  PointAt(minions.list, kReserve);
  minions.OnCandidateEvent(2);
  EXPECT_EQ(GetOfficerLinkedOfficer(kReserve), kPlayer);
  EXPECT_EQ(minions.inputChild, &minions.slotSel);
}

TEST_F(AppointmentWindow, AFollowerOutOfPlayStaysWhereACancelCouldNotPutHimBack) {
  realm_world::OfficerAt(kAway)->live.link = kPrefect;
  Start();
  window.positionSel.cursorRow = 2;
  window.OnPostEvent(4);
  CDominyCommandAppointMinionSel& minions = window.minionSel;
  // The slots are filled from the links, so an officer out of play does appear here, although the
  // candidate lists leave him out.
  ASSERT_EQ(SlotOfficers(minions.slotSel)[2], kAway);
  minions.slotSel.cursorSlot = 2;
  minions.OnSlotEvent(3);
  // The release is refused for him: no snapshot entry could restore his link if the command were
  // cancelled.
  EXPECT_EQ(GetOfficerLinkedOfficer(kAway), kPrefect);

  minions.OnSlotEvent(1);
  PointAt(minions.list, kPlain);
  minions.OnCandidateEvent(1);
  // The new follower is linked although the officer shown in that slot could not be sent away, so
  // both now follow officer 10.
  EXPECT_EQ(GetOfficerLinkedOfficer(kPlain), kPrefect);
  EXPECT_EQ(GetOfficerLinkedOfficer(kAway), kPrefect);
  // The rule refuses him itself, so callers other than the window meet the same answer.
  EXPECT_FALSE(ReleaseMinionToRuler(kAway));
}

TEST_F(AppointmentWindow, TheFollowerRulesRefuseBadIds) {
  struct Case {
    int32_t superior, replaced, candidate;
  };
  // The candidates refused are the superior himself, a foreign officer, one out of play and an id
  // that is no officer. The superiors refused are one out of play and none at all.
  const Case refused[] = {{kPrefect, -1, kPrefect}, {kPrefect, -1, kForeign}, {kPrefect, -1, kAway},
                          {kAway, -1, kPlain},       {-1, -1, kPlain},         {kPrefect, -1, 2103}};
  for (const Case& c : refused) {
    EXPECT_FALSE(AssignMinion(c.superior, c.replaced, c.candidate)) << c.superior << " " << c.candidate;
  }
  EXPECT_EQ(GetOfficerLinkedOfficer(kPlain), kPlayer);
  EXPECT_FALSE(ReleaseMinionToRuler(-1));
  EXPECT_FALSE(ReleaseMinionToRuler(2103));
  // A follower whose influence has no ruler follows nobody.
  InfluenceAt(kInfluence)->leader = -1;
  // The release still succeeds with no ruler to go to: his link becomes -1 and, with no new land
  // to move to, he stays in land 1.
  EXPECT_TRUE(ReleaseMinionToRuler(kFollower));
  EXPECT_EQ(GetOfficerLinkedOfficer(kFollower), -1);
  EXPECT_EQ(GetOfficerLand(kFollower), 1);
}

// The officer list's head: its one entry stays as built and shows no
// text; the framed caption is laid out anew before every draw.
TEST(AppointmentListIndex, TheEntryStaysEmptyAndTheCaptionIsLaidOutEachFrame) {
  CUiAppointmentBushouListIndex index;
  index.SetUp();
  ASSERT_EQ(index.entryCount, 1);
  // Taken after set-up and compared after each draw, to show that the entry does not move with the
  // index.
  const float builtX = index.entries[0].x;
  const float builtY = index.entries[0].y;
  const float builtWidth = index.entries[0].width;
  for (int32_t frame = 0; frame < 2; ++frame) {
    // Hidden before each draw, so that being shown afterwards can only come from that draw and not
    // from the frame before.
    index.heading.frame.SetHidden(true);
    index.heading.text.SetHidden(true);
    index.x = 10.0f;
    index.y = 20.0f;
    DrawListIndex(&index);
    EXPECT_FALSE(index.heading.frame.IsHidden()) << frame;
    EXPECT_FALSE(index.heading.text.IsHidden()) << frame;
    const char* text = index.entries[0].text;
    // No text may be either a null pointer or an empty string; the pointer is tested first so that
    // null is not read.
    EXPECT_TRUE(text == nullptr || *text == '\0') << frame;
    EXPECT_FLOAT_EQ(index.entries[0].x, builtX);
    EXPECT_FLOAT_EQ(index.entries[0].y, builtY);
    EXPECT_FLOAT_EQ(index.entries[0].width, builtWidth);
  }
}

}  // namespace appointment_window_test
