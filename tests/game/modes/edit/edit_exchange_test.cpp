// The exchange of edit data: the tag rows, officers and scenarios sent
// through the store and fetched back into a slot or the scenario data, and
// every file a receiver must refuse with its target left as it was.
// Store answers come only through pf::store::RunCallbacks.

#include "game/modes/edit/edit_exchange.h"
#include "game/modes/edit/edit_exchange_windows.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/app/auto_fetch.h"
#include "game/app/edit_table_access.h"
#include "game/app/ranking_manager.h"
#include "game/app/tus_manager.h"
#include "game/data/state/edit_army_record.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_scenario_block.h"
#include "game/data/state/edit_scenario_header.h"
#include "game/data/tables/builtin_text_images.h"
#include "game/data/tables/builtin_text_tables.h"
#include "game/data/tables/text_tables.h"
#include "pf/store.h"
#include "pf/store/backend.h"
#include "platform/testkit/sandbox.h"
#include "platform/testkit/store_script.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/text_arena.h"
#include "tests/game/app/edit_work_fixture.h"
#include "tests/game/ui/queued_range.h"
#include "tests/game/modes/edit/edit_officer_maker.h"
#include "tests/support/scoped_text_arena.h"
#include "tests/support/shown_text.h"

namespace {

using pf::testkit::StoreScript;

// ==================================================================== tags

TEST(EditExchangeTagTest, UploadsCycleTheSpecificValuesAndDownloadsReachAny) {
  // The expected value is what stands behind the pointer after the step, and changed is what
  // StepExchangeTag returns. A refused step returns false and leaves the value as it was, so the
  // refused cases expect their own starting value.
  struct Case {
    int32_t kind, row, value, delta;
    bool upload, wrap;
    int32_t expected;
    bool changed;
  };
  // The value for "any" is the highest of its row: 2 on the officer's first row, 4 on its second,
  // 4 for the army and 5 on the scenario's first row. An upload therefore cycles 0 to 1 on the
  // first officer row, while a download cycles 0 to 2.
  const Case cases[] = {
      {EDIT_EXCHANGE_OFFICER, 0, 1, +1, true, true, 0, true},    // "any" (2) left out of the cycle
      {EDIT_EXCHANGE_OFFICER, 0, 1, +1, false, true, 2, true},   // a download reaches it
      {EDIT_EXCHANGE_OFFICER, 1, 0, -1, true, true, 3, true},    // wraps to the top
      {EDIT_EXCHANGE_OFFICER, 1, 0, -1, true, false, 0, false},  // stays without the wrap
      {EDIT_EXCHANGE_ARMY, 0, 4, +1, false, true, 0, true},
      {EDIT_EXCHANGE_SCENARIO, 0, 5, -1, false, false, 4, true},
      {EDIT_EXCHANGE_SCENARIO, 0, 5, +1, true, true, 4, true},   // "any" in an upload: back into the cycle
      {EDIT_EXCHANGE_SCENARIO, 1, 2, +1, true, true, 3, true},
      {EDIT_EXCHANGE_ARMY, 1, 2, +1, false, true, 2, false},     // no such row
      {EDIT_EXCHANGE_KIND_COUNT, 0, 2, +1, false, true, 2, false},
  };
  for (const Case& c : cases) {
    // StepExchangeTag writes through the pointer, so the constant table entry is copied first and
    // the failure message can still print the value the step began with.
    int32_t value = c.value;
    EXPECT_EQ(StepExchangeTag(c.kind, c.row, &value, c.delta, c.upload, c.wrap), c.changed)
        << c.kind << "/" << c.row << " from " << c.value;
    EXPECT_EQ(value, c.expected) << c.kind << "/" << c.row << " from " << c.value;
  }
  // Texts and starting values of the rows.
  EXPECT_EQ(GetExchangeTagCaptionText(EDIT_EXCHANGE_OFFICER, 0), 593);
  // Value 4 is the last specific value of this row and 5 is its "any"; both have a label. One past
  // "any" has none and yields -1 instead of a text.
  EXPECT_EQ(GetExchangeTagLabelText(EDIT_EXCHANGE_SCENARIO, 0, 4), 18);
  EXPECT_EQ(GetExchangeTagLabelText(EDIT_EXCHANGE_SCENARIO, 0, 5), 579);
  EXPECT_EQ(GetExchangeTagLabelText(EDIT_EXCHANGE_SCENARIO, 0, 6), -1);
  // The army starts on a specific value, 0, where the officer rows and the scenario rows start on
  // "any".
  EXPECT_EQ(GetExchangeTagInitial(EDIT_EXCHANGE_ARMY, 0), 0);
  EXPECT_EQ(GetExchangeTagInitial(EDIT_EXCHANGE_OFFICER, 2), 4);
}

TEST(EditExchangeTagTest, ATagWindowStepsTheRowsAndTheValuesOfItsController) {
  CEditBushouULDLTagSelWin window;
  window.SetUp();
  // Row 0 stands on 1, its last specific value, so a single step right shows whether the upload
  // leaves out "any". Row 2 stands on 0, the edge that the steps to the left need further down.
  int32_t tags[3] = {1, 3, 0};
  window.tags = tags;
  window.upload = 1;
  // The bool tells whether a step may wrap at the edge. It is true here, so 1 goes round to 0; the
  // same call with false would be refused at this edge.
  EXPECT_TRUE(window.OnRight(true));
  EXPECT_EQ(tags[0], 0) << "an upload skips \"any\"";
  EXPECT_FALSE(window.OnUp(false)) << "no wrap on a repeat";
  EXPECT_TRUE(window.OnUp(true));
  EXPECT_EQ(window.row, 2);
  window.enabled[1] = 0;
  // From row 2 the step up would land on row 1, which is disabled, and goes on to row 0. No wrap
  // is needed for that, so it succeeds with false.
  EXPECT_TRUE(window.OnUp(false));
  EXPECT_EQ(window.row, 0) << "a disabled row is passed over";
  // Rows 0 and 1 are now both disabled while the cursor still stands on row 0. Activation has to
  // move it to the first row that can be used.
  window.enabled[0] = 0;
  window.OnActivate();
  EXPECT_EQ(window.row, 2) << "the first enabled row";
  // Without the wrap a step below 0 is refused and the tag keeps its value. With it the upload
  // goes to 3, the top specific value, and not to 4, which is "any" on this row.
  EXPECT_FALSE(window.OnLeft(false));
  EXPECT_EQ(tags[2], 0);
  EXPECT_TRUE(window.OnLeft(true));
  EXPECT_EQ(tags[2], 3);

  CEditScenarioULDLTagSelWin scenario;
  scenario.SetUp();
  EXPECT_FALSE(scenario.OnRight(true)) << "no tag words yet";
  // The window was never told that it is an upload, so it behaves as a download: from 4 the next
  // value is 5, the "any" of the first scenario row.
  int32_t words[2] = {4, 4};
  scenario.tags = words;
  EXPECT_TRUE(scenario.OnRight(true));
  EXPECT_EQ(words[0], 5) << "a download reaches \"any\"";
  // Deciding and cancelling both report success; the active word is what tells them apart, 1 after
  // a decision and 0 after a cancel.
  EXPECT_TRUE(scenario.OnDecide());
  EXPECT_EQ(scenario.active, 1);
  EXPECT_TRUE(scenario.OnCancel());
  EXPECT_EQ(scenario.active, 0);
}

// The army's tag controllers: each hosts its window on its own tag word,
// the upload's cycle leaving "any" out, and ends through its owner with
// what was decided; the word keeps the last choice for the next opening.
TEST(EditExchangeTagTest, ArmyTagControllersEndThroughTheirOwnerWithTheirTag) {
  CEditArmyUpLoadTagSelCtrl up;
  CEditArmyDownLoadTagSelCtrl down;
  int32_t ended = 0;
  // The casts give both pointers the common base type; a braced list of two different pointer
  // types could not be looped over.
  for (CEditULDLTagSelCtrl* ctrl : {static_cast<CEditULDLTagSelCtrl*>(&up), static_cast<CEditULDLTagSelCtrl*>(&down)}) {
    EXPECT_EQ(ctrl->tags[0], 0);
    ctrl->SetUp();
    // Both controllers count into the same variable, so it reads 1 after the upload's decision and
    // 2 after the download's cancel.
    SetWindowCallback(ctrl, &ended, [](void* count) { ++*static_cast<int32_t*>(count); });
  }
  EXPECT_TRUE(up.IsChild(&up.window));
  // The window works on the controller's own tag array and not on a copy. That is why a step in
  // the window can be read from the controller's tags right afterwards.
  EXPECT_EQ(up.window.tags, up.tags);
  EXPECT_EQ(up.window.upload, 1);
  EXPECT_EQ(down.window.upload, 0);
  EXPECT_EQ(up.window.hidden, 1);

  // The first argument opens or closes: 1 shows the window and hands it the input, 0 hides it and
  // leaves the controller without an input child.
  up.Open(1, 0, 0);
  EXPECT_EQ(up.window.hidden, 0);
  EXPECT_EQ(up.inputChild, &up.window);
  EXPECT_TRUE(up.window.OnLeft(true));
  EXPECT_EQ(up.tags[0], 3) << "an upload wraps past \"any\"";
  EXPECT_TRUE(up.window.OnDecide());
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(up.decided, 1);
  up.Open(0, 0, 0);
  EXPECT_EQ(up.window.hidden, 1);
  EXPECT_EQ(up.inputChild, nullptr);

  down.Open(1, 0, 0);
  EXPECT_TRUE(down.window.OnLeft(true));
  EXPECT_EQ(down.tags[0], 4) << "a download reaches \"any\"";
  // A cancel ends through the same callback as a decision, so an owner has to read the decided
  // word to learn which of the two happened.
  EXPECT_TRUE(down.window.OnCancel());
  EXPECT_EQ(ended, 2);
  EXPECT_EQ(down.decided, 0);

  // Opened again: the last choice stands and nothing is decided yet.
  up.Open(1, 0, 0);
  // Opening resets the decided word from 1 to 0 but leaves the tag on 3, where the earlier step
  // had put it.
  EXPECT_EQ(up.tags[0], 3);
  EXPECT_EQ(up.decided, 0);
  // The windows were linked to their controllers by SetUp; TearDown takes them out again before
  // both objects leave the scope.
  up.TearDown();
  down.TearDown();
  EXPECT_FALSE(up.IsChild(&up.window));
}

// The officer and scenario tag controllers: their words start at the
// kind's initial values (officer 2, 4, 4; scenario 5, 4), the upload one
// cycles the specific values only and the download one reaches "any" on
// every row.
TEST(EditExchangeTagTest, OfficerAndScenarioTagControllersHostTheirKindsWindow) {
  CEditBushouUpLoadTagSelCtrl officerUp;
  CEditBushouDownLoadTagSelCtrl officerDown;
  CEditScenarioUpLoadTagSelCtrl scenarioUp;
  CEditScenarioDownLoadTagSelCtrl scenarioDown;
  // Each controller class has its own window member, so the window is given beside the controller
  // through the shared base types. The initial list also carries the number of rows by its length.
  struct Case {
    CEditULDLTagSelCtrl* ctrl;
    CEditULDLTagSelWin* window;
    int32_t kind;
    bool upload;
    std::vector<int32_t> initial;
  };
  const Case cases[] = {
      {&officerUp, &officerUp.window, EDIT_EXCHANGE_OFFICER, true, {2, 4, 4}},
      {&officerDown, &officerDown.window, EDIT_EXCHANGE_OFFICER, false, {2, 4, 4}},
      {&scenarioUp, &scenarioUp.window, EDIT_EXCHANGE_SCENARIO, true, {5, 4}},
      {&scenarioDown, &scenarioDown.window, EDIT_EXCHANGE_SCENARIO, false, {5, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.upload ? " upload" : " download"));
    EXPECT_EQ(c.ctrl->GetKind(), c.kind);
    EXPECT_EQ(c.window->GetKind(), c.kind);
    EXPECT_EQ(c.ctrl->IsUpload(), c.upload);
    // This has to stop the test on a mismatch, because the loop after it indexes the controller's
    // tags by the length of the expected list.
    ASSERT_EQ(c.ctrl->GetRows(), static_cast<int32_t>(c.initial.size()));
    for (size_t r = 0; r < c.initial.size(); ++r) EXPECT_EQ(c.ctrl->tags[r], c.initial[r]);
    c.ctrl->SetUp();
    EXPECT_EQ(c.window->tags, c.ctrl->tags);
    EXPECT_EQ(c.window->upload, c.upload ? 1 : 0);
    int32_t ended = 0;
    SetWindowCallback(c.ctrl, &ended, [](void* count) { ++*static_cast<int32_t*>(count); });
    c.ctrl->Open(1, 0, 0);
    // Every row starts on "any"; one step up wraps to 0 for a download,
    // while an upload, which never names "any", starts again at its top.
    for (int32_t r = 0; r < c.ctrl->GetRows(); ++r) {
      // The tag is set straight in the controller's array and the cursor straight on the window,
      // which places each row on "any" without stepping there. The window sees the new value since
      // it shares the array.
      c.ctrl->tags[r] = GetExchangeTagAny(c.kind, r);
      c.window->row = r;
      EXPECT_TRUE(c.window->OnRight(true));
      // For the first officer row, where "any" is 2, a step up gives 1 in an upload and 0 in a
      // download; for the first scenario row, where it is 5, it gives 4 and 0.
      EXPECT_EQ(c.ctrl->tags[r], c.upload ? GetExchangeTagAny(c.kind, r) - 1 : 0) << "row " << r;
    }
    EXPECT_TRUE(c.window->OnDecide());
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(c.ctrl->decided, 1);
    c.ctrl->Open(0, 0, 0);
    c.ctrl->TearDown();
    EXPECT_FALSE(c.ctrl->IsChild(c.window));
  }
}

// ============================================================ the world

// What the machines asked of the file list, one line each.
class ExchangeRecordingOwner : public IEditExchangeOwner {
 public:
  // The wait sign is kept as a state and not logged, so tests that compare the whole log do not
  // have to list when it came and went.
  void ShowExchangeWait(bool shown) override { waitShown = shown; }
  // Texts and messages get different prefixes, since the machines report through both calls and a
  // test must tell which one was used for a given number.
  void ShowExchangeText(int32_t text) override { log.push_back("text " + std::to_string(text)); }
  void ShowExchangeMessage(int32_t message) override { log.push_back("message " + std::to_string(message)); }
  void DropExchangeFocus() override { log.push_back("drop focus"); }
  void OpenExchangeList(int32_t entries) override { log.push_back("list " + std::to_string(entries)); }
  int32_t GetExchangeSlot() override { return slot; }
  int32_t GetExchangeListLine() override { return line; }
  // One unit of time passes per frame, so a wait given in units can be counted in frames by the
  // tests.
  int32_t GetExchangeTimeStep() override { return 1; }
  bool IsExchangePreviewLoading() override { return false; }
  void ShowExchangePreview(int32_t entry) override { log.push_back("preview " + std::to_string(entry)); }
  // Gives "end upload", "end download" or "end download stored". The last one means that the
  // fetched data was taken over; a cancelled or failed download ends without the suffix.
  void EndExchange(const EditExchangeEnd& end) override {
    log.push_back(std::string("end ") + (end.upload ? "upload" : "download") + (end.stored ? " stored" : ""));
  }

  // Compares whole lines, so asking for "end download" does not match "end download stored".
  // Neither the order nor the number of the calls is checked; tests that need those compare the
  // log itself.
  bool Logged(const std::string& line) const {
    for (const std::string& entry : log) {
      if (entry == line) return true;
    }
    return false;
  }

  std::vector<std::string> log;
  bool waitShown = false;
  // The slot and the list line are the test's side of the conversation: it sets them before a
  // frame, and the machine reads them through the getters when it needs them.
  int32_t slot = 0;
  int32_t line = 0;
};

class EditExchangeTest : public EditWorkFixture {
 protected:
  // The low 32 bits, 0x42, appear as "00000042" in the download list, and the whole id is what a
  // fetched officer or army must carry as its uploader.
  static constexpr pf::store::UserId kOwnUser = 0x1100000000000042ull;
  // Tests that seed several players count upwards from this id. It already lies above the own
  // user's, so no seeded entry can be mistaken for an upload of this machine.
  static constexpr pf::store::UserId kOtherUser = 0x1100000000000077ull;

  // The order matters: the text images are registered before the tables are validated, and the
  // scripted backend is in place before the store starts, so that the managers created last talk
  // to the script.
  void SetUp() override {
    EditWorkFixture::SetUp();
    RegisterBuiltinTextImages();
    ASSERT_TRUE(ValidateBuiltinTextTables());
    script_.SetUser(kOwnUser);
    pf::store::SetBackendForTests(&script_);
    ASSERT_TRUE(pf::store::Init());
    ASSERT_TRUE(CreateStoreManagers());
  }
  // The machine is abandoned while the managers still exist, because that call also ends the
  // ranking manager's download. The rest is taken down in the reverse order of the set-up. An idle
  // machine makes the first call harmless.
  void TearDown() override {
    AbandonExchange(&machine_);
    DestroyStoreManagers();
    ReleaseBuiltinTextTables();
    EditWorkFixture::TearDown();
  }

  // A used officer with a fresh record's values, in no slot.
  static EditOfficerRecord LooseOfficer(const char* name) {
    EditOfficerRecord record;
    // The record is filled with its starting values first; the in-use mark and the name go on top
    // of them and would be lost the other way round.
    EditOfficer::InitWithParts(&record);
    SetEditOfficerInUse(&record.data, true);
    SetEditOfficerName(&record.data, name);
    return record;
  }

  // A used, marked officer with a look of its own in slot n.
  static EditOfficerRecord* MakeOfficer(int32_t n, const char* name) {
    EditOfficerRecord* record = MakeUsedEditOfficer(n, name);
    // The mark and the look are there for the round trip: the flag bit 0x4 must be gone from the
    // fetched officer, while the look word 321 must arrive unchanged.
    record->data.flags |= 0x4;
    record->appearance.lookWords[0] = 321;
    return record;
  }

  // One frame of the file list: the machine's step, then the message pump
  // with the leaderboard step.
  void Frame(void (*step)(EditExchangeMachine*, IEditExchangeOwner*)) {
    // The machine steps before the answers are pumped, so a request made in this step can be
    // answered at the earliest by the pump that follows, and the machine sees the result in the
    // next frame. The manager is optional, as a test may run without one.
    step(&machine_, &owner_);
    pf::store::RunCallbacks();
    if (CRankingManager* ranking = GetRankingManager()) ranking->Step();
  }
  // Frames until the machine has ended or, for a download, offers its list.
  void Run(void (*step)(EditExchangeMachine*, IEditExchangeOwner*), bool untilList = false) {
    // The limit turns a machine that never ends into a failed test instead of a hang. A machine
    // that is already at rest returns without a single frame.
    for (int i = 0; i < 400; ++i) {
      if (machine_.uploadRunning == 0 && machine_.downloadRunning == 0) return;
      // Step 6 is the open list. The check comes before the frame, so the list has been offered
      // but its first preview has not been asked for yet. After a decision the step has left 6,
      // and the same call then waits for a refusal to lead back to the list.
      if (untilList && machine_.downloadStep == 6) return;
      Frame(step);
    }
    ADD_FAILURE() << "the machine did not come to rest";
  }

  // An officer entry of another player on the "any" board, with its file.
  std::string SeedOfficer(const EditOfficerRecord& record, const int32_t* tags,
                          std::vector<uint8_t>* file = nullptr) {
    // The writer takes a record it may change, so it works on a copy of the constant one. Despite
    // its name this function puts nothing on a board: it returns the file's bytes, and the caller
    // hands them to the script.
    EditOfficerRecord copy = record;
    std::vector<uint8_t> bytes(kOfficerExchangeFileBytes);
    EXPECT_TRUE(WriteOfficerExchangeFile(&copy, tags[0], tags[1], tags[2], bytes.data(),
                                         static_cast<int32_t>(bytes.size())));
    if (file != nullptr) *file = bytes;
    // Built from a range and not from a C string, because the file holds zero bytes that would cut
    // it short.
    return std::string(bytes.begin(), bytes.end());
  }
  std::vector<int32_t> OfficerDetails(const EditOfficerRecord& record, const int32_t* tags) {
    EditOfficerRecord copy = record;
    // Starts as all zeros in the full length of a listing, so whatever the builder does not write
    // has a known value. A valid entry needs the same tags here as in its file, as the receiver
    // compares the two.
    std::vector<int32_t> details(kRankingDetails, 0);
    BuildOfficerDetails(&copy.data, tags[0], tags[1], tags[2], details.data());
    return details;
  }

  // The download list's line of a user's entry.
  int32_t LineOf(pf::store::UserId user) const {
    // A line of the list and an entry of the ranking manager share their index. Without a match
    // the result is -1, which is no line.
    for (int32_t i = 0; i < machine_.entryCount; ++i) {
      if (GetRankingManager()->GetEntry(i).user == user) return i;
    }
    return -1;
  }

  // Both records of slot n, work and stored, as bytes.
  static std::vector<uint8_t> SlotBytes(int32_t n) {
    // The work record comes first and the stored one behind it, so a single comparison notices a
    // refused download that touched either of them.
    std::vector<uint8_t> bytes(2 * sizeof(EditOfficerRecord));
    std::memcpy(bytes.data(), GetEditTableOfficer(n), sizeof(EditOfficerRecord));
    std::memcpy(bytes.data() + sizeof(EditOfficerRecord), &GetEditDataBlock()->officers[n], sizeof(EditOfficerRecord));
    return bytes;
  }

  // Members are destroyed in the reverse order of their declaration, so standing before the
  // sandbox is what keeps the script alive longer.
  StoreScript script_;  // outlives the sandbox
  pf::testkit::Sandbox sandbox_;
  // Uploads and downloads share this one machine, which is why a second start is refused until the
  // first has ended.
  EditExchangeMachine machine_;
  ExchangeRecordingOwner owner_;
};

// ================================================================ officers

TEST_F(EditExchangeTest, AnUploadedOfficerIsFetchedBackIntoTheChosenSlot) {
  MakeOfficer(3, "Zhao");
  owner_.slot = 3;
  // Three specific values put the officer on eight boards, since each tag counts once as itself
  // and once as "any". The board numbers are the sums of 25, 5 and 1: 000 has all three on "any"
  // and 031 = 25 + 5 + 1 has none.
  const int32_t tags[3] = {1, 3, 3};
  ASSERT_TRUE(StartExchangeUpload(&machine_, tags, 3));
  EXPECT_FALSE(StartExchangeDownload(&machine_, tags, 3)) << "one machine at a time";
  Run(&UploadEditOfficerStep);
  EXPECT_TRUE(owner_.Logged("text 1342"));
  EXPECT_TRUE(owner_.Logged("end upload"));
  EXPECT_EQ(machine_.uploadStep, kExchangeIdle);
  for (const char* board : {"boads_TW_000", "boads_TW_025", "boads_TW_005", "boads_TW_030", "boads_TW_001",
                            "boads_TW_026", "boads_TW_006", "boads_TW_031"}) {
    EXPECT_EQ(script_.Entries(board).size(), 1u) << board;
  }
  std::string file;
  // The number in the file name goes with the kind of data and not with the slot: officers use 3,
  // armies 4 and scenarios 5, and the army test uploads from slot 2.
  ASSERT_TRUE(script_.UserFile("tusfileTW3.dat", &file));
  ASSERT_EQ(file.size(), kOfficerExchangeFileBytes);
  // The file opens with the three tags, one byte each, and a zero byte. The explicit length of 4
  // keeps that last zero in the expected string.
  EXPECT_EQ(file.substr(0, 4), std::string("\x01\x03\x03\x00", 4));

  // Fetched from the board every upload posts to: all tags "any".
  owner_.log.clear();
  owner_.slot = 9;
  const int32_t any[3] = {2, 4, 4};
  ASSERT_TRUE(StartExchangeDownload(&machine_, any, 3));
  Run(&DownloadEditOfficerStep, true);
  ASSERT_TRUE(owner_.Logged("list 1"));
  EXPECT_STREQ(machine_.entryNames[0], "Zhao");
  ExchangeLineTexts line{};
  ASSERT_TRUE(GetExchangeLineTexts(EDIT_EXCHANGE_OFFICER, &machine_, 0, &line));
  EXPECT_STREQ(line.id, "00000042") << "the low 32 bits of the uploader's id";
  EXPECT_STREQ(line.name, "Zhao");
  // The labels belong to the uploaded tags 1, 3 and 3, not to the "any" values the search was made
  // with.
  EXPECT_EQ(line.tagLabels[0], 581);
  EXPECT_EQ(line.tagLabels[1], 585);
  EXPECT_EQ(line.tagLabels[2], 590);
  EXPECT_FALSE(GetExchangeLineTexts(EDIT_EXCHANGE_OFFICER, &machine_, 1, &line)) << "no second entry";
  // The preview of line n goes into table entry 852 + n, so the first line uses 852 and leaves the
  // chosen slot 9 alone. The loop is bounded so that a missing preview fails the check after it.
  for (int i = 0; i < 20 && !owner_.Logged("preview 852"); ++i) Frame(&DownloadEditOfficerStep);
  EXPECT_TRUE(owner_.Logged("preview 852"));
  EXPECT_STREQ(GetEditTableOfficer(852)->data.name, "Zhao");

  // A line without an entry is refused and the machine stays in its list, so the decision after it
  // still works.
  EXPECT_FALSE(DecideExchangeEntry(&machine_, 1)) << "an empty line";
  ASSERT_TRUE(DecideExchangeEntry(&machine_, 0));
  Run(&DownloadEditOfficerStep);
  EXPECT_TRUE(owner_.Logged("text 1317"));
  EXPECT_TRUE(owner_.Logged("end download stored"));
  const EditOfficerRecord* got = GetEditTableOfficer(9);
  EXPECT_STREQ(got->data.name, "Zhao");
  EXPECT_TRUE(IsEditOfficerInUse(&got->data));
  // This value and the class next to it were not set by the test itself; they come with the made
  // officer and show that the body of the record travels, not just its name.
  EXPECT_EQ(got->data.bodySteps[3], 7);
  EXPECT_EQ(got->data.officerClass, 9);
  // The source officer does have a link, 12, as the last check shows; it is removed from the
  // uploaded copy and not from the record in slot 3.
  EXPECT_EQ(got->data.reference, -1) << "an uploaded officer links no character";
  EXPECT_EQ(got->data.flags & 0x4, 0) << "nor carries a mark";
  EXPECT_EQ(LoadEditBits64(got->data.bitsB), kOwnUser);
  EXPECT_EQ(got->appearance.lookWords[0], 321);
  EXPECT_EQ(std::memcmp(got, &GetEditDataBlock()->officers[9], sizeof *got), 0) << "stored and work record agree";
  EXPECT_EQ(GetEditTableOfficer(3)->data.reference, 12) << "the source slot is not touched";
}

// A crowded board lists its first 100 entries only; a cursor that keeps
// moving shows no preview, and the line it rests on is shown once the wait
// has run out.
TEST_F(EditExchangeTest, ACrowdedBoardListsOneHundredAndPreviewsOnlyWhereTheCursorRests) {
  const int32_t any[3] = {2, 4, 4};
  // One more than the list can hold. The scores fall from 1000 to 900, so no two entries compete
  // for a rank.
  for (int32_t i = 0; i < 101; ++i) {
    const std::string name = "P" + std::to_string(i);
    const EditOfficerRecord record = LooseOfficer(name.c_str());
    script_.SeedEntry("boads_TW_000", kOtherUser + static_cast<pf::store::UserId>(i), 1000 - i,
                      OfficerDetails(record, any), SeedOfficer(record, any));
  }
  ASSERT_TRUE(StartExchangeDownload(&machine_, any, 3));
  Run(&DownloadEditOfficerStep, true);
  ASSERT_TRUE(owner_.Logged("list 100"));
  EXPECT_EQ(machine_.entryCount, 100);
  EXPECT_FALSE(DecideExchangeEntry(&machine_, 100)) << "the 101st entry is not listed";

  // The list opens with its first line's preview due at once.
  Frame(&DownloadEditOfficerStep);
  EXPECT_TRUE(owner_.Logged("preview 852"));
  owner_.log.clear();
  // The cursor moves on every frame: each move starts the wait again.
  for (int32_t line = 1; line <= 30; ++line) {
    owner_.line = line;
    // The machine is told of each move by this call; the owner's line alone would not restart the
    // wait.
    RestartExchangePreview(&machine_);
    Frame(&DownloadEditOfficerStep);
  }
  // A reverse search from position 0 can match at the very start only, so this asks whether the
  // entry begins with "preview".
  for (const std::string& entry : owner_.log) EXPECT_NE(entry.rfind("preview", 0), 0u) << entry;
  // Resting on line 30: shown once the wait of 15 units has passed.
  for (int32_t i = 0; i < kExchangePreviewWait + 2; ++i) Frame(&DownloadEditOfficerStep);
  EXPECT_TRUE(owner_.Logged("preview 882"));
  EXPECT_STREQ(GetEditTableOfficer(882)->data.name, machine_.entryNames[30]);
  // Cancelling asks the machine to stop, and the frames after it carry out the end. No entry
  // counts as chosen then, hence the -1.
  CancelExchangeList(&machine_);
  Run(&DownloadEditOfficerStep);
  EXPECT_TRUE(owner_.Logged("end download"));
  EXPECT_EQ(machine_.chosenEntry, -1);
}

// Each download list heads the columns of its lines on a header frame at
// the index, left to right, with the texts of its kind read on every draw;
// frame and heads go out as one range.
TEST_F(EditExchangeTest, TheDownloadListsHeadTheColumnsOfTheirLines) {
  CEditBushouDLListWin officers;
  CEditArmyDLListWin armies;
  CEditScenarioDLListWin scenarios;
  officers.Bind(&machine_);
  armies.Bind(&machine_);
  scenarios.Bind(&machine_);
  ScopedTextArena arena;
  ASSERT_TRUE(arena.ok());
  // The rows are system text numbers and the columns are distances from the left edge of the
  // index. With the index at 100, the first head is expected at 100 + 36 = 136.
  struct Case {
    CUiIndexBase* index;
    CPrimStretch9* frame;
    CPrimFont* heads;
    std::vector<int32_t> rows;
    std::vector<float> columns;
  };
  const Case cases[] = {
      {&officers.listObject.index, &officers.listObject.index.frame, officers.listObject.index.heads,
       {351, 419, 593, 577, 578}, {36.0f, 283.0f, 401.0f, 476.0f, 573.0f}},
      {&armies.listObject.index, &armies.listObject.index.frame, armies.listObject.index.heads, {351, 419, 578},
       {36.0f, 283.0f, 573.0f}},
      {&scenarios.listObject.index, &scenarios.listObject.index.frame, scenarios.listObject.index.heads,
       {351, 131, 103, 578}, {36.0f, 250.0f, 501.0f, 597.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows[1]);
    EXPECT_EQ(c.index->entryCount, 0) << "the heads are the index's own primitives";
    c.index->x = 100.0f;
    c.index->y = 50.0f;
    Reset2DDrawList();
    c.index->BeforeDraw();
    EXPECT_FALSE(c.frame->IsHidden());
    // The range runs from the frame to one past the last head, which works because the heads are
    // stored directly behind the frame. A member put between them would be drawn along with them.
    EXPECT_TRUE(IsRangeQueued(c.frame, c.heads + c.rows.size()));
    for (size_t i = 0; i < c.rows.size(); ++i) {
      SCOPED_TRACE(c.rows[i]);
      EXPECT_EQ(ShownText(c.heads[i]), std::string(GetSystemText(c.rows[i])));
      EXPECT_FALSE(c.heads[i].IsHidden());
      // A text without glyphs has no first quad to measure, so its position is skipped.
      if (c.heads[i].count > 0) {
        EXPECT_NEAR(c.heads[i].quads[0].x0, 100.0f + c.columns[i], 1.0f);
        // The heads sit 7 below the top of the index, 50 + 7 = 57. Glyphs start at different
        // heights within a line, so the top may lie up to 22 lower.
        EXPECT_GE(c.heads[i].quads[0].y0, 57.0f - 1.0f);
        EXPECT_LT(c.heads[i].quads[0].y0, 57.0f + 22.0f);
      }
    }
  }
  // A full draw list drops the heads for the frame.
  for (int32_t i = Get2DDrawListCount(); i < 1023; ++i) PushDrawEntry(&officers.listObject.index.frame, &officers.listObject.index.frame + 1, 0);
  // The count is taken after the list has been filled up; drawing the index must neither raise it
  // nor replace an entry.
  const int32_t full = Get2DDrawListCount();
  officers.listObject.index.BeforeDraw();
  EXPECT_EQ(Get2DDrawListCount(), full);
  EXPECT_EQ(officers.listObject.lines[9].machine, &machine_) << "the spare line object is bound too";
  EXPECT_EQ(armies.listObject.lines[0].machine, &machine_);
}

// A tag window draws its frame around its rows and the cursor frames on the
// cursor row, all queued with the labels as one range; without tag words
// it shows nothing.
TEST_F(EditExchangeTest, ATagWindowFramesItsRowsAndMarksTheCursorRow) {
  ScopedTextArena arena;
  ASSERT_TRUE(arena.ok());
  CEditBushouULDLTagSelWin officer;
  CEditArmyULDLTagSelWin army;
  officer.SetUp();
  army.SetUp();
  Reset2DDrawList();
  officer.DrawContents();
  EXPECT_TRUE(officer.frame.IsHidden()) << "no tag words yet";
  EXPECT_TRUE(officer.cursorFrames[0].IsHidden());
  EXPECT_EQ(Get2DDrawListCount(), 1) << "the hidden set is still queued as one range";

  struct Case {
    CEditULDLTagSelWin* window;
    int32_t row;
    float height;  // 24 above and below the rows of 40
  };
  int32_t words[3] = {1, 2, 3};
  // The officer window has three rows and the army window one: 24 + 3 * 40 + 24 = 168 and 24 + 40
  // + 24 = 88. The army reads just the first of the shared words.
  const Case cases[] = {{&officer, 0, 168.0f}, {&officer, 2, 168.0f}, {&army, 0, 88.0f}};
  for (const Case& c : cases) {
    // Packs the row count and the cursor row into one number for the failure trace: 30, 32 and 10.
    SCOPED_TRACE(c.window->GetRows() * 10 + c.row);
    c.window->tags = words;
    c.window->x = 97.0f;
    c.window->y = 136.0f;
    c.window->row = c.row;
    Reset2DDrawList();
    c.window->DrawContents();
    EXPECT_FALSE(c.window->frame.IsHidden());
    EXPECT_FLOAT_EQ(c.window->frame.x0, 97.0f);
    EXPECT_FLOAT_EQ(c.window->frame.y0, 136.0f);
    EXPECT_FLOAT_EQ(c.window->frame.y1 - c.window->frame.y0, c.height);
    for (const CPrimStretch9& cursor : c.window->cursorFrames) {
      EXPECT_FALSE(cursor.IsHidden());
      // On the cursor row: 8 above its labels, one row high, inside the frame.
      EXPECT_FLOAT_EQ(cursor.y0, 136.0f + 24.0f + 40.0f * static_cast<float>(c.row) - 8.0f);
      // For cursor row 2 of the officer window the frames run from 136 + 24 + 80 - 8 = 232 to 272,
      // which is still above the lower edge at 136 + 168 = 304.
      EXPECT_FLOAT_EQ(cursor.y1 - cursor.y0, 40.0f);
      EXPECT_GT(cursor.x0, c.window->frame.x0);
      EXPECT_LT(cursor.x1, c.window->frame.x1);
    }
    // The range always ends behind the last value field of the largest window. The army's two
    // spare rows are therefore queued too and have to be hidden, which is checked below.
    EXPECT_TRUE(IsRangeQueued(&c.window->frame, &c.window->values[kExchangeTagRowsMax - 1] + 1));
    EXPECT_FALSE(c.window->captions[c.window->GetRows() - 1].IsHidden());
    if (c.window->GetRows() < kExchangeTagRowsMax) {
      EXPECT_TRUE(c.window->captions[c.window->GetRows()].IsHidden());
    }
  }
}

// After the first refresh the column heads sit at the top of the view and
// the first line 36 below them, in every download list.
TEST_F(EditExchangeTest, TheDownloadListsStartTheirLinesBelowTheHeads) {
  CEditBushouDLListWin officers;
  CEditArmyDLListWin armies;
  CEditScenarioDLListWin scenarios;
  EXPECT_FLOAT_EQ(GetListLayout(kOfficerDownloadLayout).lineWidth, 692.0f);
  EXPECT_FLOAT_EQ(GetListLayout(kArmyDownloadLayout).lineWidth, 692.0f);
  EXPECT_FLOAT_EQ(GetListLayout(kScenarioDownloadLayout).lineWidth, 716.0f);
  for (const ListLayoutValues& layout :
       {GetListLayout(kOfficerDownloadLayout), GetListLayout(kArmyDownloadLayout), GetListLayout(kScenarioDownloadLayout)}) {
    // The heads are laid out 36 above the lines and the tab 35 above them. The first refresh moves
    // everything down by 36, so the heads end at 0, the lines at 36 and the tab at 1.
    EXPECT_FLOAT_EQ(layout.indexY, -36.0f);
    EXPECT_FLOAT_EQ(layout.tabY, -35.0f);
  }
  officers.listObject.UpdateView();
  armies.listObject.UpdateView();
  scenarios.listObject.UpdateView();
  for (const CListViewBase* view :
       {static_cast<const CListViewBase*>(&officers.listObject), static_cast<const CListViewBase*>(&armies.listObject),
        static_cast<const CListViewBase*>(&scenarios.listObject)}) {
    EXPECT_FLOAT_EQ(view->indexOffsetY, 0.0f);
    EXPECT_FLOAT_EQ(view->listOffsetY, 36.0f);
    EXPECT_FLOAT_EQ(view->tabOffsetY, 1.0f);
  }
}

// A download line lays its texts out at the columns of its kind: the
// uploader's id in eight lowercase digits, the name, and each tag's label,
// any value past the named ones showing the last named label.
TEST_F(EditExchangeTest, AnOfficerDownloadLineShowsItsTagsAtTheirColumns) {
  const int32_t tags[3] = {0, 1, 2};
  const EditOfficerRecord good = LooseOfficer("Ma");
  std::vector<int32_t> details = OfficerDetails(good, tags);
  // The listing's officer tags are single bytes at its start. They are changed here while the file
  // and the board keep 0, 1 and 2, so the labels checked below can come from the listing alone.
  auto* bytes = reinterpret_cast<uint8_t*>(details.data());
  bytes[0] = 1;
  bytes[1] = 2;
  bytes[2] = 7;
  // The low half ends in letters, so the text shows that the digits are lowercase and filled up
  // with zeros to eight.
  const pf::store::UserId user = 0x11000000000000FFull;
  script_.SeedEntry(RankingBoardName(OfficerBoardIndex(0, 1, 2)), user, 1, details, SeedOfficer(good, tags));
  ASSERT_TRUE(StartExchangeDownload(&machine_, tags, 3));
  Run(&DownloadEditOfficerStep, true);
  const int32_t entry = LineOf(user);
  ASSERT_GE(entry, 0);
  ExchangeLineTexts texts{};
  ASSERT_TRUE(GetExchangeLineTexts(EDIT_EXCHANGE_OFFICER, &machine_, entry, &texts));
  EXPECT_STREQ(texts.id, "000000ff");
  EXPECT_EQ(texts.tagLabels[0], 581);
  EXPECT_EQ(texts.tagLabels[1], 584);
  EXPECT_EQ(texts.tagLabels[2], 590) << "a value past the named ones";

  ScopedTextArena arena;
  ASSERT_TRUE(arena.ok());
  CUiLineDLEditBushou line;
  line.machine = &machine_;
  line.item = entry;
  line.x = 100.0f;
  line.y = 50.0f;
  line.disabled = true;  // not read: the colour follows the cursor alone
  Reset2DDrawList();
  line.Draw();
  EXPECT_TRUE(IsRangeQueued(&line.fonts[0], &line.fonts[4] + 1));
  // The 0 stands for the centred tag, which has no fixed left edge and is measured by its middle
  // instead. In the next table -1 marks the id and the name, which are not system texts.
  const float left[] = {122.0f, 338.0f, 0.0f, 590.0f, 674.0f};
  const int32_t rows[] = {-1, -1, 581, 584, 590};
  for (int32_t c = 0; c < 5; ++c) {
    SCOPED_TRACE(c);
    EXPECT_FALSE(line.fonts[c].IsHidden());
    if (rows[c] >= 0) {
      EXPECT_EQ(ShownText(line.fonts[c]), std::string(GetSystemText(rows[c])));
    }
    if (left[c] > 0.0f && line.fonts[c].count > 0) {
      EXPECT_NEAR(line.fonts[c].quads[0].x0, left[c], 1.0f);
    }
  }
  EXPECT_EQ(ShownText(line.fonts[0]), std::string("000000ff"));
  // The first tag is centred on its column.
  if (line.fonts[2].count > 0) {
    const GlyphQuad& first = line.fonts[2].quads[0];
    const GlyphQuad& last = line.fonts[2].quads[line.fonts[2].count - 1];
    // The middle is taken between the left edge of the first glyph and the right edge of the last;
    // the wide tolerance allows for the blank space around the glyphs.
    EXPECT_NEAR((first.x0 + last.x1) / 2.0f, 530.0f, 13.0f);
  }

  line.item = entry + 1;
  Reset2DDrawList();
  line.Draw();
  EXPECT_EQ(Get2DDrawListCount(), 0) << "no entry there";

  // The manager set up for another request of fewer entries: the line of
  // an entry past its requested count shows nothing, the earlier ones stay.
  CRankingManager* ranking = GetRankingManager();
  const CRankingManager::DownloadParams before = ranking->GetDownload();
  // The requested count is set to the entry's own index, which puts the entry just past the end.
  // The machine still has its old entry count, so it is the manager's request that hides the line.
  ranking->SetDownloadBoard(before.boardIndex, entry, 0);
  EXPECT_FALSE(GetExchangeLineTexts(EDIT_EXCHANGE_OFFICER, &machine_, entry, &texts));
  line.item = entry;
  Reset2DDrawList();
  line.Draw();
  EXPECT_EQ(Get2DDrawListCount(), 0) << "past the requested count";
  // The entries themselves were not dropped: with the old request restored the same line can be
  // read again.
  ranking->SetDownloadBoard(before.boardIndex, before.requestedCount, before.firstRank);
  EXPECT_TRUE(GetExchangeLineTexts(EDIT_EXCHANGE_OFFICER, &machine_, entry, &texts));
}

TEST_F(EditExchangeTest, AFetchedOfficerThatFailsACheckIsRefusedAndTheSlotKept) {
  const EditOfficerRecord good = LooseOfficer("Ma");
  const int32_t tags[3] = {0, 1, 2};
  // The target slot holds a real officer, so a refused file that was partly stored would be seen
  // as a change to it.
  MakeOfficer(9, "Kept");
  const std::vector<uint8_t> before = SlotBytes(9);

  // Each case damages one thing in an otherwise valid file, so a refusal can be traced to a single
  // check.
  struct Case {
    const char* what;
    void (*damage)(std::vector<uint8_t>* file);
  };
  // The officer record starts at byte 4, behind the tags. Byte 2 is the third tag and no longer
  // matches the listing's 2, byte 6 turns "Ma" into "Xa", and thirteen letters from there leave
  // the name without its closing zero.
  const Case cases[] = {
      {"tag", [](std::vector<uint8_t>* f) { (*f)[2] = 3; }},
      {"name", [](std::vector<uint8_t>* f) { (*f)[6] = 'X'; }},
      {"open name", [](std::vector<uint8_t>* f) { std::memset(f->data() + 6, 'A', 13); }},
      {"not in use", [](std::vector<uint8_t>* f) { (*f)[5] = 0; }},
      {"slider", [](std::vector<uint8_t>* f) { (*f)[4 + 70] = 0xFF; }},
      {"ability", [](std::vector<uint8_t>* f) { (*f)[4 + 120] = 13; }},
      {"short", [](std::vector<uint8_t>* f) { f->resize(100); }},
      // Whole and valid in its first 232 bytes, but not the kind's file.
      {"long", [](std::vector<uint8_t>* f) { f->resize(kOfficerExchangeFileBytes + 1); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> file;
    SeedOfficer(good, tags, &file);
    c.damage(&file);
    // The distance to the start of the table is the case's number, which gives every case a player
    // of its own. Entries of earlier cases stay on the board, and LineOf picks the one meant here.
    const pf::store::UserId user = kOtherUser + static_cast<pf::store::UserId>(&c - cases);
    script_.SeedEntry(RankingBoardName(OfficerBoardIndex(0, 1, 2)), user, 1, OfficerDetails(good, tags),
                      std::string(file.begin(), file.end()));
    // Starting from a fresh machine is possible because the pass before ran to its end;
    // overwriting a running one would lose its buffer.
    machine_ = EditExchangeMachine{};
    owner_.log.clear();
    owner_.slot = 9;
    ASSERT_TRUE(StartExchangeDownload(&machine_, tags, 3));
    Run(&DownloadEditOfficerStep, true);
    ASSERT_EQ(machine_.downloadStep, 6) << c.what;
    ASSERT_TRUE(DecideExchangeEntry(&machine_, LineOf(user))) << c.what;
    Run(&DownloadEditOfficerStep, true);
    EXPECT_EQ(machine_.downloadStep, 6) << c.what << ": back to the list";
    EXPECT_TRUE(owner_.Logged("message 71")) << c.what;
    EXPECT_FALSE(owner_.Logged("text 1317")) << c.what;
    EXPECT_EQ(SlotBytes(9), before) << c.what;
    // A refusal leads back to the list and does not end the download, so the list has to be closed
    // before the next case can start.
    CancelExchangeList(&machine_);
    Run(&DownloadEditOfficerStep);
    EXPECT_TRUE(owner_.Logged("end download")) << c.what;
  }
  // The receiver itself refuses a slot that is no officer file.
  std::vector<uint8_t> file;
  SeedOfficer(good, tags, &file);
  file.resize(kOfficerExchangeBufferBytes);
  const std::vector<int32_t> details = OfficerDetails(good, tags);
  // The check accepts the officer file with zero bytes behind it, up to the buffer's size. It
  // passes here so that the two refusals below can only be due to the slot number.
  EXPECT_TRUE(CheckReceivedOfficerFile(file.data(), static_cast<uint32_t>(file.size()), details.data()));
  EXPECT_FALSE(ReceiveOfficerFile(file.data(), static_cast<uint32_t>(file.size()), details.data(), 850));
  EXPECT_FALSE(ReceiveOfficerFile(file.data(), static_cast<uint32_t>(file.size()), details.data(), -1));
}

TEST_F(EditExchangeTest, AFileListThatGoesAwayMidFetchFreesItsBufferAndTheLateFileLandsNowhere) {
  const EditOfficerRecord good = LooseOfficer("Ma");
  const int32_t tags[3] = {0, 1, 2};
  script_.SeedEntry(RankingBoardName(OfficerBoardIndex(0, 1, 2)), kOtherUser, 1, OfficerDetails(good, tags),
                    SeedOfficer(good, tags));
  MakeOfficer(9, "Kept");
  owner_.slot = 9;
  const std::vector<uint8_t> before = SlotBytes(9);
  ASSERT_TRUE(StartExchangeDownload(&machine_, tags, 3));
  Run(&DownloadEditOfficerStep, true);
  ASSERT_TRUE(DecideExchangeEntry(&machine_, LineOf(kOtherUser)));
  // Set after the list was read, so the delay falls on the file alone and the request is still
  // open after one frame.
  script_.SetLatency(4);
  Frame(&DownloadEditOfficerStep);
  ASSERT_EQ(machine_.downloadStep, 8);
  ASSERT_TRUE(GetTusManager()->IsBusy()) << "the file is still on its way";

  // The buffer is released while the store still owes an answer, so that answer must no longer
  // write to it. The manager stays busy until the answer arrives.
  AbandonExchange(&machine_);
  EXPECT_EQ(machine_.buffer, nullptr);
  EXPECT_EQ(machine_.downloadRunning, 0);
  EXPECT_EQ(machine_.downloadStep, kExchangeIdle);
  EXPECT_FALSE(GetRankingManager()->IsDownloadStarted());
  // Eight pumps are more than the latency of 4. The machine is not stepped any more, so whatever
  // happens here comes from the store's side.
  for (int i = 0; i < 8; ++i) pf::store::RunCallbacks();
  EXPECT_FALSE(GetTusManager()->IsBusy()) << "the late answer still ends the wait";
  EXPECT_EQ(SlotBytes(9), before);
  EXPECT_FALSE(owner_.Logged("end download")) << "no finish for an owner that is gone";

  // The next list of the same screen starts and fetches as usual.
  script_.SetLatency(1);
  // Possible only after the late answer has ended the manager's wait, which the check on IsBusy
  // above has made sure of.
  ASSERT_TRUE(StartExchangeDownload(&machine_, tags, 3));
  Run(&DownloadEditOfficerStep, true);
  ASSERT_TRUE(DecideExchangeEntry(&machine_, LineOf(kOtherUser)));
  Run(&DownloadEditOfficerStep);
  EXPECT_TRUE(owner_.Logged("end download stored"));
  EXPECT_STREQ(GetEditTableOfficer(9)->data.name, "Ma");
  AbandonExchange(&machine_);
  EXPECT_EQ(machine_.buffer, nullptr) << "nothing to do for an idle machine";
}

// ================================================================== armies

TEST_F(EditExchangeTest, AnUploadedArmyIsFetchedBackIntoTheWorkCopy) {
  for (const auto& [slot, name] : {std::pair<int32_t, const char*>{4, "Lead"}, {8, "Second"}}) {
    // The officers go into the stored data as well as the work table, so both agree on who stands
    // in slots 4 and 8.
    GetEditDataBlock()->officers[slot] = *MakeUsedEditOfficer(slot, name);
  }
  EditArmyRecord* army = GetEditTableArmy(2);
  InitEditArmyRecord(army);
  SetEditArmyInUse(army, true);
  ASSERT_TRUE(SetEditArmyName(army, "Host"));
  // The army names its officers by slot: position 0 holds slot 4 and position 1 holds slot 8. The
  // records themselves go into the file beside it.
  SetEditArmyOfficer(army, 0, 4);
  SetEditArmyOfficer(army, 1, 8);
  owner_.slot = 2;
  const int32_t tag = 1;
  ASSERT_TRUE(StartExchangeUpload(&machine_, &tag, 1));
  Run(&UploadEditArmyStep);
  EXPECT_TRUE(owner_.Logged("end upload"));
  std::string file;
  ASSERT_TRUE(script_.UserFile("tusfileTW4.dat", &file));
  ASSERT_EQ(file.size(), kArmyExchangeFileBytes);

  EditArmyPackage* copy = GetEditArmyPackage(GetEditDataBlock());
  ASSERT_NE(copy, nullptr);
  // The work copy is emptied between upload and download, so everything checked below must have
  // come back from the store.
  InitEditArmyPackage(copy);
  owner_.log.clear();
  const int32_t any = 4;
  ASSERT_TRUE(StartExchangeDownload(&machine_, &any, 1));
  Run(&DownloadEditArmyStep, true);
  ASSERT_TRUE(owner_.Logged("list 1"));
  ASSERT_TRUE(DecideExchangeEntry(&machine_, 0));
  Run(&DownloadEditArmyStep);
  EXPECT_TRUE(owner_.Logged("text 1317"));
  EXPECT_TRUE(owner_.Logged("end download stored"));
  EXPECT_STREQ(copy->army.name, "Host");
  // The slot number and the officer's record belong together by position: entry 1 still says 8,
  // and the record at index 1 is "Second".
  EXPECT_EQ(GetEditArmyOfficer(&copy->army, 1), 8);
  EXPECT_STREQ(copy->officers[1].data.name, "Second");
  EXPECT_EQ(GetEditArmyBits(&copy->army, 1), kOwnUser) << "the uploader's id travels with the army";
}

TEST_F(EditExchangeTest, AFetchedArmyThatFailsACheckLeavesTheWorkCopy) {
  EditArmyPackage bad;
  InitEditArmyPackage(&bad);
  SetEditArmyInUse(&bad.army, true);
  ASSERT_TRUE(SetEditArmyName(&bad.army, "Bad"));
  SetEditArmyOfficer(&bad.army, 0, 5);
  bad.officers[0] = *MakeUsedEditOfficer(5, "Lead");
  // Written straight into the field, past the setter the leader went through. The same officer
  // standing twice is all that is wrong with this army.
  bad.army.officers[1] = 5;  // the leader again
  std::vector<uint8_t> file(kArmyExchangeFileBytes);
  // The writer accepts the doubled officer, so it is left to the receiver to refuse it.
  ASSERT_TRUE(WriteArmyExchangeFile(&bad, 1, file.data(), static_cast<int32_t>(file.size())));
  std::vector<int32_t> details(kRankingDetails, 0);
  BuildArmyDetails(&bad, 1, details.data());
  script_.SeedEntry(RankingBoardName(ArmyBoardIndex(1)), kOtherUser, 1, details, std::string(file.begin(), file.end()));

  EditArmyPackage* copy = GetEditArmyPackage(GetEditDataBlock());
  ASSERT_NE(copy, nullptr);
  // The pattern differs from both an empty and a filled package, so even a partly written army
  // would show in the byte comparison.
  std::memset(copy, 0x5A, sizeof(*copy));
  const EditArmyPackage before = *copy;
  const int32_t tag = 1;
  ASSERT_TRUE(StartExchangeDownload(&machine_, &tag, 1));
  Run(&DownloadEditArmyStep, true);
  ASSERT_EQ(machine_.downloadStep, 6);
  ASSERT_TRUE(DecideExchangeEntry(&machine_, LineOf(kOtherUser)));
  Run(&DownloadEditArmyStep, true);
  EXPECT_EQ(machine_.downloadStep, 6) << "back to the list";
  EXPECT_TRUE(owner_.Logged("message 71"));
  EXPECT_FALSE(owner_.Logged("text 1317"));
  EXPECT_EQ(std::memcmp(copy, &before, sizeof(before)), 0);
  CancelExchangeList(&machine_);
  Run(&DownloadEditArmyStep);
  EXPECT_TRUE(owner_.Logged("end download"));
}

TEST_F(EditExchangeTest, MachinesEndCleanlyWhenTheStoreIsAwayOrFails) {
  MakeOfficer(3, "Zhao");
  owner_.slot = 3;
  // The tags stay the same for all the steps below, so the download further down reads a board
  // that none of the failed uploads has reached.
  const int32_t tags[3] = {1, 0, 0};

  // Not logged on: no file, no message.
  script_.SetLoggedOn(false);
  ASSERT_TRUE(StartExchangeUpload(&machine_, tags, 3));
  Run(&UploadEditOfficerStep);
  // The whole log is compared and not searched, which also proves that nothing else was shown.
  EXPECT_EQ(owner_.log, (std::vector<std::string>{"end upload"}));
  std::string file;
  EXPECT_FALSE(script_.UserFile("tusfileTW3.dat", &file));
  script_.SetLoggedOn(true);

  // The share fails: the list gives up its focus and nothing is announced.
  owner_.log.clear();
  // Here the request is accepted and the answer reports the failure; the next step but one has the
  // call itself refused.
  script_.FailNext(StoreScript::Call::kFileShare, StoreScript::Failure::kResult);
  ASSERT_TRUE(StartExchangeUpload(&machine_, tags, 3));
  Run(&UploadEditOfficerStep);
  EXPECT_EQ(owner_.log, (std::vector<std::string>{"drop focus", "end upload"}));
  EXPECT_TRUE(script_.Entries("boads_TW_000").empty());

  // The share refused at once: no answer comes and no file is shared; no
  // board may list an entry whose file cannot be fetched.
  owner_.log.clear();
  // Clears the result that the failed share left in the manager, so the next upload is judged by
  // its own outcome.
  GetTusManager()->ClearResult();
  script_.FailNext(StoreScript::Call::kFileShare, StoreScript::Failure::kAtOnce);
  ASSERT_TRUE(StartExchangeUpload(&machine_, tags, 3));
  Run(&UploadEditOfficerStep);
  EXPECT_EQ(owner_.log, (std::vector<std::string>{"drop focus", "end upload"}));
  EXPECT_TRUE(script_.Entries("boads_TW_000").empty());

  // An unused slot uploads nothing.
  owner_.log.clear();
  GetTusManager()->ClearResult();
  // No officer was made in slot 4. The machine ends without dropping the focus, as no share was
  // tried.
  owner_.slot = 4;
  ASSERT_TRUE(StartExchangeUpload(&machine_, tags, 3));
  Run(&UploadEditOfficerStep);
  EXPECT_EQ(owner_.log, (std::vector<std::string>{"end upload"}));

  // An empty board: the short message, and the download ends.
  owner_.log.clear();
  ASSERT_TRUE(StartExchangeDownload(&machine_, tags, 3));
  Run(&DownloadEditOfficerStep);
  EXPECT_EQ(owner_.log, (std::vector<std::string>{"message 71", "end download"}));

  // The board cannot be read: system text 1343.
  owner_.log.clear();
  script_.FailNext(StoreScript::Call::kFindLeaderboard, StoreScript::Failure::kResult);
  ASSERT_TRUE(StartExchangeDownload(&machine_, tags, 3));
  Run(&DownloadEditOfficerStep);
  EXPECT_EQ(owner_.log, (std::vector<std::string>{"text 1343", "end download"}));
  EXPECT_FALSE(owner_.waitShown);
}

// =============================================================== scenarios

class EditExchangeScenarioTest : public EditExchangeTest {
 protected:
  void SetUp() override {
    EditExchangeTest::SetUp();
    // Both pointers lead into the live edit data and are not owned here, so a scenario that is
    // taken over shows through them at once.
    header_ = GetEditScenarioHeader();
    block_ = GetEditScenarioBlock();
    ASSERT_NE(header_, nullptr);
    ASSERT_NE(block_, nullptr);
  }

  void FillScenario(const char* title, int16_t leader) {
    // The whole title field is cleared first, since the copy brings no closing zero and a shorter
    // title would keep the tail of a longer one: "Other" over "Red Cliffs" would read
    // "Otherliffs".
    std::memset(header_->title, 0, sizeof header_->title);
    std::memcpy(header_->title, title, std::strlen(title));
    header_->settings[0] = 'x';
    block_->head.leadWord = 1190;
    // The leader goes into two separate tables, so a file that restored just one of them would be
    // noticed.
    block_->head.influences.records[0].leader = leader;
    block_->head.lands.records[5].rulingOfficer = leader;
  }
  std::vector<int32_t> ScenarioDetails(int32_t a, int32_t b) const {
    std::vector<int32_t> details(kRankingDetails, 0);
    // The tags are whole words here, unlike the officer's bytes, and the header's first 63 bytes
    // follow from byte 8. They are taken from the current header, so this has to be called while
    // the scenario meant is still loaded.
    details[0] = a;
    details[1] = b;
    std::memcpy(reinterpret_cast<uint8_t*>(details.data()) + 8, header_, 63);
    return details;
  }
  std::vector<uint8_t> ScenarioBytes() const {
    // Covers the header and the head of the block, which is what these tests compare; data of the
    // block behind its head is not included.
    std::vector<uint8_t> bytes(sizeof(EditScenarioHeader) + sizeof(EditScenarioHead));
    std::memcpy(bytes.data(), header_, sizeof(EditScenarioHeader));
    std::memcpy(bytes.data() + sizeof(EditScenarioHeader), &block_->head, sizeof(EditScenarioHead));
    return bytes;
  }

  EditScenarioHeader* header_ = nullptr;
  EditScenarioBlock* block_ = nullptr;
};

TEST_F(EditExchangeScenarioTest, AScenarioFileReadsBackWholeAndADamagedOneChangesNothing) {
  FillScenario("Red Cliffs", 17);
  std::vector<uint8_t> file(kScenarioExchangeBufferBytes);
  ASSERT_TRUE(WriteScenarioExchangeFile(2, 1, file.data(), static_cast<uint32_t>(file.size())));
  EXPECT_EQ(file[0], 2);
  EXPECT_EQ(file[1], 1);
  // Byte-swapped: the version word most significant byte first.
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 4, file.begin() + 8), (std::vector<uint8_t>{0x14, 0x08, 0x28, 0xF1}));
  const std::vector<int32_t> details = ScenarioDetails(2, 1);
  const uint32_t size = static_cast<uint32_t>(file.size());
  EXPECT_TRUE(IsReceivedScenarioValid(file.data(), size, details.data()));

  // The loaded scenario is replaced after the file and its listing were made, so nothing read from
  // the file can match by chance what is already there.
  FillScenario("Other", 40);
  const std::vector<uint8_t> other = ScenarioBytes();
  struct Case {
    const char* what;
    void (*damage)(std::vector<uint8_t>* file, std::vector<int32_t>* details);
    bool accepted;  // by the check against the details
  };
  // The two word cases are 258 and -255, whose lowest bytes are 2 and 1, just like the file's. A
  // comparison by bytes would let them pass. The title case changes "R" to "r", so capitals count
  // as well.
  const Case cases[] = {
      {"tag A", [](std::vector<uint8_t>* f, std::vector<int32_t>*) { (*f)[0] = 3; }, false},
      {"tag B", [](std::vector<uint8_t>*, std::vector<int32_t>* d) { (*d)[1] = 4; }, false},
      // The listing's tags are whole words: one that only ends in the
      // file's byte is another tag.
      {"tag A word", [](std::vector<uint8_t>*, std::vector<int32_t>* d) { (*d)[0] = 2 + 256; }, false},
      {"tag B word", [](std::vector<uint8_t>*, std::vector<int32_t>* d) { (*d)[1] = 1 - 256; }, false},
      {"title", [](std::vector<uint8_t>* f, std::vector<int32_t>*) { (*f)[8] = 'r'; }, false},
      {"short", [](std::vector<uint8_t>* f, std::vector<int32_t>*) { f->resize(kScenarioExchangeFileBytes - 1); },
       false},
      // The version word is not the check's: the file passes it, and the
      // read then takes over nothing.
      {"version", [](std::vector<uint8_t>* f, std::vector<int32_t>*) { (*f)[7] = 0x01; }, true},
  };
  for (const Case& c : cases) {
    // File and listing are copied for each case, so one damage does not carry over and the
    // untouched file can be read in at the end.
    std::vector<uint8_t> damaged = file;
    std::vector<int32_t> damagedDetails = details;
    c.damage(&damaged, &damagedDetails);
    const uint32_t bytes = static_cast<uint32_t>(damaged.size());
    EXPECT_EQ(IsReceivedScenarioValid(damaged.data(), bytes, damagedDetails.data()), c.accepted) << c.what;
    // The download stores only what passed the check.
    if (c.accepted) {
      EXPECT_FALSE(ReceiveScenarioFile(damaged.data(), bytes)) << c.what;
    }
    EXPECT_EQ(ScenarioBytes(), other) << c.what;
  }

  // The same file without damage is taken over, which shows that the refusals above were not
  // caused by the file or the state of the scenario.
  ASSERT_TRUE(ReceiveScenarioFile(file.data(), size));
  EXPECT_STREQ(reinterpret_cast<const char*>(header_->title), "Red Cliffs");
  EXPECT_EQ(block_->head.leadWord & 0xFFFF, 1190u);
  EXPECT_EQ(block_->head.influences.records[0].leader, 17);
  EXPECT_EQ(block_->head.lands.records[5].rulingOfficer, 17);
}

TEST_F(EditExchangeScenarioTest, AScenarioTravelsThroughTheStoreAndARefusedOneKeepsTheData) {
  FillScenario("Wu", 8);
  const int32_t tags[2] = {1, 2};
  ASSERT_TRUE(StartExchangeUpload(&machine_, tags, 2));
  Run(&UploadEditScenarioStep);
  EXPECT_TRUE(owner_.Logged("text 1342"));
  // Two tags make four boards: 080 has both on "any", 100 and 082 have one of them specific, and
  // 102 = 80 + 20 + 2 is the one searched below.
  for (const char* board : {"boads_TW_080", "boads_TW_100", "boads_TW_082", "boads_TW_102"}) {
    EXPECT_EQ(script_.Entries(board).size(), 1u) << board;
  }
  std::string uploaded;
  ASSERT_TRUE(script_.UserFile("tusfileTW5.dat", &uploaded));
  EXPECT_EQ(uploaded.size(), kScenarioExchangeFileBytes);

  // A second entry whose file's title differs from its listing.
  std::string renamed = uploaded;
  // Byte 8 is the first letter of the title, so the file says "Xu" while its listing still says
  // "Wu".
  renamed[8] = 'X';
  // This has to happen before the next scenario is filled in, because the listing copies its title
  // from the loaded header.
  script_.SeedEntry("boads_TW_102", kOtherUser, 1, ScenarioDetails(1, 2), renamed);

  FillScenario("Shu", 30);
  const std::vector<uint8_t> before = ScenarioBytes();
  owner_.log.clear();
  ASSERT_TRUE(StartExchangeDownload(&machine_, tags, 2));
  Run(&DownloadEditScenarioStep, true);
  ASSERT_TRUE(owner_.Logged("list 2"));
  const int32_t renamedLine = LineOf(kOtherUser);
  ExchangeLineTexts line{};
  // There are exactly two entries, so the good one is on the other line, 1 minus the renamed one,
  // whichever way the board sorts them.
  ASSERT_TRUE(GetExchangeLineTexts(EDIT_EXCHANGE_SCENARIO, &machine_, 1 - renamedLine, &line));
  EXPECT_STREQ(line.name, "Wu");
  EXPECT_EQ(line.tagLabels[0], 15);
  EXPECT_EQ(line.tagLabels[1], 589);
  // A scenario has two tag rows; the third place of the shared line structure is marked as unused.
  EXPECT_EQ(line.tagLabels[2], -1);
  ASSERT_TRUE(DecideExchangeEntry(&machine_, renamedLine));
  Run(&DownloadEditScenarioStep, true);
  EXPECT_TRUE(owner_.Logged("message 71"));
  EXPECT_EQ(ScenarioBytes(), before);

  // The refusal has led back to the same list, so another entry can be decided without starting
  // the download again.
  ASSERT_TRUE(DecideExchangeEntry(&machine_, 1 - renamedLine));
  Run(&DownloadEditScenarioStep);
  EXPECT_TRUE(owner_.Logged("end download stored"));
  EXPECT_STREQ(reinterpret_cast<const char*>(header_->title), "Wu");
  EXPECT_EQ(block_->head.influences.records[0].leader, 8);
}

// A scenario listing's tags are details bytes 0 and 4; a listing that
// carries fewer detail words than that reads the missing ones as zero,
// never what an earlier download left in its place.
TEST_F(EditExchangeScenarioTest, AShortScenarioListingReadsItsMissingBytesAsZero) {
  FillScenario("Wu", 8);
  const int32_t tags[2] = {1, 2};
  struct Case {
    std::vector<int32_t> details;
    int32_t second;
    const char* title;
  };
  // The full listing comes first on purpose: it leaves a second tag and the title "Wu" behind. The
  // short one has a single word, so its second tag must read as 0, label 587, and its name as
  // empty.
  const Case cases[] = {{ScenarioDetails(3, 1), 588, "Wu"}, {{3}, 587, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.details.size());
    // No file is needed, as the entry is listed and never decided. The listing's tags 3 and 1
    // differ from the searched 1 and 2, so the labels can only come from the listing.
    script_.SeedEntry("boads_TW_102", kOtherUser, 1, c.details, "");
    ASSERT_TRUE(StartExchangeDownload(&machine_, tags, 2));
    Run(&DownloadEditScenarioStep, true);
    ExchangeLineTexts line{};
    ASSERT_TRUE(GetExchangeLineTexts(EDIT_EXCHANGE_SCENARIO, &machine_, LineOf(kOtherUser), &line));
    EXPECT_EQ(line.tagLabels[0], 17);
    EXPECT_EQ(line.tagLabels[1], c.second);
    EXPECT_STREQ(line.name, c.title);
    // The list is closed and run to its end so that the next pass can start on the same machine
    // and the same managers, which is where leftovers would come from.
    CancelExchangeList(&machine_);
    Run(&DownloadEditScenarioStep);
  }
}

}  // namespace
