// The scenario edit file: the realm stored into the scenario and written,
// read back through the save manager with the realm rebuilt from it, and
// every read that fails leaving the realm and the scenario's edit-officer
// table as they were. The save manager runs over a scripted layer.

#include "game/modes/edit/edit_scenario_files.h"

#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "game/app/mode_services.h"
#include "game/data/save/save_manager.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/edit_scenario_block.h"
#include "game/data/state/edit_scenario_header.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/modes/edit/edit_scenario_menu_ctrl.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_data_upkeep.h"
#include "tests/game/realm/realm_world.h"
#include "tests/game/data/save/save_manager_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

// Runs the scenario edit file's save, load and rebuild over a save layer whose answers each test
// scripts through layer_.result, layer_.readData and layer_.pollsBeforeDone, and whose output it
// inspects in layer_.written. An operation is started first and then polled to its end, and the
// tests compare the calendar, the scenario block and the edit-officer table around it. Pointers to
// those three blocks are fetched once in SetUp and shared by the tests. The last two tests reach
// the same operations through the scenario editor's finish item and the file list's commands.
class EditScenarioFilesTest : public SaveManagerFixture {
 protected:
  // The work tables are allocated before the blocks are fetched, because the pointers are kept for
  // the whole test. A fatal failure here makes GoogleTest skip the test body, so the tests use the
  // pointers without checking them.
  void SetUp() override {
    SaveManagerFixture::SetUp();
    ASSERT_TRUE(AllocateRealmWorkTables());
    calendar_ = GetRealmCalendarBlock();
    scenario_ = GetEditScenarioBlock();
    officers_ = GetEditOfficerTable();
    ASSERT_NE(calendar_, nullptr);
    ASSERT_NE(scenario_, nullptr);
    ASSERT_NE(officers_, nullptr);
    ASSERT_NE(GetEditScenarioHeader(), nullptr);
  }

  // Polls the running operation to its end.
  static EDIT_SCENARIO_FILE_ID RunFile() {
    // Starting from RUNNING makes the loop poll at least once. The limit of 16 turns an operation
    // that never ends into a failed comparison with RUNNING instead of a hang.
    EDIT_SCENARIO_FILE_ID state = EDIT_SCENARIO_FILE_RUNNING;
    for (int32_t i = 0; i < 16 && state == EDIT_SCENARIO_FILE_RUNNING; ++i) state = PollEditScenarioFile();
    return state;
  }

  // Clearing the whole field first removes the tail of a longer earlier title and supplies the
  // terminator, since only strlen bytes are copied. The title must therefore be shorter than the
  // field.
  void SetTitle(const char* title) {
    EditScenarioHeader* header = GetEditScenarioHeader();
    std::memset(header->title, 0, sizeof header->title);
    std::memcpy(header->title, title, std::strlen(title));
  }
  static const char* Title() { return reinterpret_cast<const char*>(GetEditScenarioHeader()->title); }

  // What a failed load must leave alone.
  std::vector<uint8_t> Kept() const {
    // The three blocks go into one vector so that a single comparison covers them. The second copy
    // moves the write position on inside its own argument, and the third adds the calendar's size
    // to it. Of the scenario block only the head is taken.
    std::vector<uint8_t> bytes(sizeof(EditOfficerTable) + sizeof(RealmCalendarBlock) + sizeof(EditScenarioHead));
    uint8_t* at = bytes.data();
    std::memcpy(at, officers_, sizeof(EditOfficerTable));
    std::memcpy(at += sizeof(EditOfficerTable), calendar_, sizeof(RealmCalendarBlock));
    std::memcpy(at + sizeof(RealmCalendarBlock), &scenario_->head, sizeof(EditScenarioHead));
    return bytes;
  }

  // Borrowed pointers: SetUp fetches them and nothing in this fixture frees them.
  RealmCalendarBlock* calendar_ = nullptr;
  EditScenarioBlock* scenario_ = nullptr;
  EditOfficerTable* officers_ = nullptr;
};

// Between the write and the read the year, title and officer name are overwritten with other
// values, so the checks after the load can pass only if the file's contents came back.
TEST_F(EditScenarioFilesTest, ASavedScenarioReadsBackAndTheRealmIsRebuiltFromIt) {
  calendar_->baseYear = 1190;
  SetTitle("Guandu");
  // Five bytes are the four letters and the terminator; the same holds for the 4 copied with "Cao"
  // below.
  std::memcpy(officers_->officers[3].name, "Yuan", 5);
  ASSERT_TRUE(StartEditScenarioSave());
  EXPECT_FALSE(StartEditScenarioSave()) << "one operation at a time";
  EXPECT_FALSE(StartEditScenarioLoad());
  ASSERT_EQ(RunFile(), EDIT_SCENARIO_FILE_DONE);
  EXPECT_EQ(layer_.last.kind, kEditScenarioWriteOperation);
  ASSERT_EQ(layer_.written.size(), GetSaveSize(kEditScenarioSaveType));
  // Only the calendar was given 1190, so finding it in the low 16 bits of the lead word proves the
  // store. The upper half is masked off and not judged.
  EXPECT_EQ(scenario_->head.leadWord & 0xFFFF, 1190u) << "the realm was stored into the scenario first";
  // The end state is handed out once: RunFile's last poll took DONE, and the next poll is back to
  // idle.
  EXPECT_EQ(PollEditScenarioFile(), EDIT_SCENARIO_FILE_IDLE);

  calendar_->baseYear = 200;
  calendar_->slots[0][0].words[0] = 9;
  scenario_->head.leadWord = 200;
  SetTitle("Other");
  std::memcpy(officers_->officers[3].name, "Cao", 4);
  // The layer now returns exactly the bytes it was given by the save.
  layer_.readData = layer_.written;
  ASSERT_TRUE(StartEditScenarioLoad());
  // No poll has run yet, so the reset belongs to the start of the load. This is why a failing load
  // has to put the old table back.
  EXPECT_EQ(officers_->officers[3].name[0], 0) << "the table is reset for the read";
  ASSERT_EQ(RunFile(), EDIT_SCENARIO_FILE_DONE);
  EXPECT_EQ(layer_.last.kind, kEditScenarioReadOperation);
  EXPECT_STREQ(Title(), "Guandu");
  EXPECT_STREQ(officers_->officers[3].name, "Yuan");
  // The year went 1190 to the lead word, to the file, back to the lead word and from there into
  // the calendar, replacing the 200 set above.
  EXPECT_EQ(calendar_->baseYear, 1190);
  EXPECT_EQ(calendar_->word3868, kEditScenarioStartData);
  // The slot held 9 before the load. The cast lets the stored word be compared with -1 whatever
  // its signedness.
  EXPECT_EQ(static_cast<int16_t>(calendar_->slots[0][0].words[0]), -1) << "the calendar starts anew";
  EXPECT_EQ(calendar_->slots[0][0].bytes[3], 255) << "with every request slot free";
}

TEST_F(EditScenarioFilesTest, AReadThatFailsLeavesTheRealmAndTheOfficerTableAsTheyWere) {
  ASSERT_TRUE(StartEditScenarioSave());
  ASSERT_EQ(RunFile(), EDIT_SCENARIO_FILE_DONE);
  std::vector<uint8_t> wrongStamp = layer_.written;
  // One flipped bit in the first byte spoils the stamp and leaves the rest of a good file as it
  // was.
  wrongStamp[0] ^= 0x01;

  // (A file cut short or damaged on disk is the save layer's to refuse: its
  // length and checksum; the layer answers 4 for it.)
  struct Case {
    const char* what;
    int32_t result;
    std::vector<uint8_t> data;
  };
  // In the first two rows the layer itself reports the failure. In the third it reports success,
  // so the refusal has to come from the loader's own look at the data.
  const Case cases[] = {
      {"no file", 2, {}},
      {"broken file", 4, {}},
      {"wrong stamp", kSaveResultSuccess, wrongStamp},
  };
  for (const Case& c : cases) {
    // Calendar year 321 and lead word 1500 disagree on purpose: a rebuild run after a failed read
    // would carry 1500 into the calendar and show up in the comparison.
    calendar_->baseYear = 321;
    calendar_->slots[1][2].words[3] = 7;
    scenario_->head.leadWord = 1500;
    std::memcpy(officers_->officers[5].name, "Keep", 5);
    // Taken before the start, because starting a load already resets the officer table. Equality
    // at the end thus shows that the table was restored, not merely left untouched.
    const std::vector<uint8_t> before = Kept();
    layer_.result = c.result;
    layer_.readData = c.data;
    ASSERT_TRUE(StartEditScenarioLoad()) << c.what;
    EXPECT_EQ(RunFile(), EDIT_SCENARIO_FILE_FAILED) << c.what;
    EXPECT_EQ(Kept(), before) << c.what;
  }
}

TEST_F(EditScenarioFilesTest, TheRebuiltRealmTakesTheStartYearOnlyBelow9999) {
  struct Case {
    uint32_t leadWord;
    uint16_t year;
  };
  // The year is the low half of the lead word, and 9999 or more gives 0. So 0xABCD0100 yields
  // 0x0100, which is 256, while 0x1234FFFF yields 65535 and therefore 0.
  const Case cases[] = {{1190, 1190}, {9998, 9998}, {9999, 0}, {0x1234FFFFu, 0}, {0xABCD0100u, 256}};
  for (const Case& c : cases) {
    // 77 is none of the expected years, so a rebuild that left the calendar's year alone would
    // fail in every row.
    calendar_->baseYear = 77;
    scenario_->head.leadWord = c.leadWord;
    ClearScenarioInfluences(&scenario_->head.influences);
    for (ScenarioInfluenceRecord& record : scenario_->head.influences.records) record.leader = -1;
    // One leader among records set to -1 shows that the influences are carried over to the realm's
    // table under the same index.
    scenario_->head.influences.records[4].leader = 120;
    ASSERT_TRUE(RebuildRealmFromEditScenario()) << c.leadWord;
    EXPECT_EQ(calendar_->baseYear, c.year) << c.leadWord;
    EXPECT_EQ(calendar_->word3868, kEditScenarioStartData);
    EXPECT_EQ(GetInfluenceTable()->records[4].leader, 120);
  }
}

// The scenario editor writes through this file unless its owner installs
// another write: its finish item stores the realm and writes the file, and
// the editor ends only once the file was written.
TEST_F(EditScenarioFilesTest, TheScenarioEditorsFinishWritesTheScenarioFile) {
  // Two influences share the lands, so they may be saved.
  for (int32_t land = 0; land < kLandCount; ++land) GetLandRecord(land)->rulingOfficer = -1;
  realm_world::RuleFrom(0, 10, 0);
  realm_world::RuleFrom(1, 20, 12);
  // Lands 1 to 11 go to ruler 10 and the rest from 12 on to ruler 20, so no land is left unheld
  // and the editor's land check lets the save begin.
  for (int32_t land = 1; land < kLandCount; ++land) SetLandHolder(land, land < 12 ? 10 : 20);
  struct Case {
    const char* what;
    bool manager;
    int32_t result;  // of the write
    bool ended;
  };
  // The row without a save manager has to stay last, because the loop destroys the manager and
  // does not create it again.
  const Case cases[] = {
      {"written", true, kSaveResultSuccess, true},
      {"refused by the layer", true, 4, false},
      {"no save manager", false, kSaveResultSuccess, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.manager) DestroySaveManager();
    layer_.result = c.result;
    // The write stays busy for two polls, so the editor must carry it on over several OnUpdate
    // calls.
    layer_.pollsBeforeDone = 2;
    layer_.written.clear();
    // Spoiled anew for each row, so that the 20 expected after the write can only come from
    // storing the realm.
    scenario_->head.lands.records[12].rulingOfficer = -1;
    auto editor = std::make_unique<CEditScenarioMenuCtrl>();
    int32_t ended = 0;
    // The callback counts its calls through the owner pointer, which tells an editor that ended
    // once from one that ended twice or not at all.
    SetWindowCallback(editor.get(), &ended, [](void* owner) { ++*static_cast<int32_t*>(owner); });
    editor->SetUp();
    editor->menu.m_cursor[0] = kScenarioMenuFinishItem;
    editor->OnMenuEvent(1);
    // Holds in all three rows, even without a manager: a write that cannot start is reported by a
    // later update, not by the menu event.
    ASSERT_TRUE(editor->state.saving);
    for (int32_t frame = 0; frame < 16 && editor->state.saving; ++frame) editor->OnUpdate();
    EXPECT_FALSE(editor->state.saving);
    EXPECT_EQ(ended, c.ended ? 1 : 0);
    EXPECT_EQ(editor->result, c.ended ? kScenarioEditSaved : kScenarioEditQuit);
    // After a failed write the menu has the input again, so the user can go on editing or retry;
    // an ended editor has no input child.
    EXPECT_EQ(editor->inputChild, c.ended ? nullptr : &editor->menu);
    if (c.manager) {
      EXPECT_EQ(layer_.last.kind, kEditScenarioWriteOperation);
      EXPECT_EQ(layer_.written.size(), GetSaveSize(kEditScenarioSaveType));
      EXPECT_EQ(scenario_->head.lands.records[12].rulingOfficer, 20) << "the realm was stored first";
    }
    // The editor has already taken the end state, so nothing is left over to block the next
    // operation.
    EXPECT_EQ(PollEditScenarioFile(), EDIT_SCENARIO_FILE_IDLE);
    editor->TearDown();
  }
}

// ================================================== the file list's commands

TEST_F(EditScenarioFilesTest, TheCommandsReadTheFileBeforeTheEditorOrTheUploadAndWaitForIt) {
  calendar_->baseYear = 1190;
  SetTitle("Guandu");
  ASSERT_TRUE(StartEditScenarioSave());
  ASSERT_EQ(RunFile(), EDIT_SCENARIO_FILE_DONE);
  const std::vector<uint8_t> file = layer_.written;

  struct Case {
    int32_t command;
    int32_t result;  // of the read
    EDIT_SCENARIO_NEXT_ID first;
    EDIT_SCENARIO_NEXT_ID end;  // of the read, NONE without one
  };
  // Only the edit and upload commands read the file and answer WAIT first. A failed read leads
  // back to the commands whichever of the two asked for it.
  const Case cases[] = {
      {-1, kSaveResultSuccess, EDIT_SCENARIO_NEXT_LEAVE, EDIT_SCENARIO_NEXT_NONE},
      {EDIT_SCENARIO_COMMAND_DOWNLOAD, kSaveResultSuccess, EDIT_SCENARIO_NEXT_DOWNLOAD_TAGS, EDIT_SCENARIO_NEXT_NONE},
      // Nothing installed reads the start data.
      {EDIT_SCENARIO_COMMAND_NEW, kSaveResultSuccess, EDIT_SCENARIO_NEXT_COMMANDS, EDIT_SCENARIO_NEXT_NONE},
      {EDIT_SCENARIO_COMMAND_EDIT, kSaveResultSuccess, EDIT_SCENARIO_NEXT_WAIT, EDIT_SCENARIO_NEXT_EDITOR},
      {EDIT_SCENARIO_COMMAND_UPLOAD, kSaveResultSuccess, EDIT_SCENARIO_NEXT_WAIT, EDIT_SCENARIO_NEXT_UPLOAD_TAGS},
      {EDIT_SCENARIO_COMMAND_EDIT, 2, EDIT_SCENARIO_NEXT_WAIT, EDIT_SCENARIO_NEXT_COMMANDS},
      {EDIT_SCENARIO_COMMAND_UPLOAD, 4, EDIT_SCENARIO_NEXT_WAIT, EDIT_SCENARIO_NEXT_COMMANDS},
  };
  for (const Case& c : cases) {
    // Year and title differ from those in the file, so the checks below can tell a completed read
    // from one that changed nothing.
    calendar_->baseYear = 200;
    SetTitle("Other");
    layer_.result = c.result;
    layer_.readData = file;
    layer_.pollsBeforeDone = 2;
    EditScenarioFileSel sel;
    EXPECT_EQ(OnScenarioFileCommand(&sel, c.command), c.first) << c.command << "/" << c.result;
    if (c.first != EDIT_SCENARIO_NEXT_WAIT) continue;
    // The same command -1 gives LEAVE on an idle list, as the first row shows; during a read it is
    // swallowed.
    EXPECT_EQ(OnScenarioFileCommand(&sel, -1), EDIT_SCENARIO_NEXT_NONE) << "commands wait for the read";
    EDIT_SCENARIO_NEXT_ID next = EDIT_SCENARIO_NEXT_NONE;
    // NONE means the read is still going, so the loop stops at the first real answer or after 16
    // updates.
    for (int32_t i = 0; i < 16 && next == EDIT_SCENARIO_NEXT_NONE; ++i) next = UpdateScenarioFileSel(&sel, nullptr);
    EXPECT_EQ(next, c.end) << c.command << "/" << c.result;
    const bool read = c.end != EDIT_SCENARIO_NEXT_COMMANDS;
    EXPECT_EQ(calendar_->baseYear, read ? 1190 : 200) << c.command << "/" << c.result;
    EXPECT_STREQ(Title(), read ? "Guandu" : "Other") << c.command << "/" << c.result;
    EXPECT_EQ(sel.editLoad + sel.uploadLoad, 0);
  }

  // A read that can never start (here: no edit-officer table to keep
  // aside) gives the commands back instead of waiting for ever.
  ReleaseEditOfficerTable();
  {
    EditScenarioFileSel sel;
    // The failure to start does not show in the command's answer, which is still WAIT; the updates
    // bring the commands back.
    EXPECT_EQ(OnScenarioFileCommand(&sel, EDIT_SCENARIO_COMMAND_EDIT), EDIT_SCENARIO_NEXT_WAIT);
    EDIT_SCENARIO_NEXT_ID next = EDIT_SCENARIO_NEXT_NONE;
    for (int32_t i = 0; i < 16 && next == EDIT_SCENARIO_NEXT_NONE; ++i) next = UpdateScenarioFileSel(&sel, nullptr);
    EXPECT_EQ(next, EDIT_SCENARIO_NEXT_COMMANDS);
    EXPECT_EQ(sel.editLoad, 0);
  }
  // Puts a table back for the rest of the test. officers_ was fetched before the release, so code
  // added below should fetch the table again.
  ASSERT_TRUE(AllocateEditOfficerTable());

  // The realm start-up prepares a new scenario; the settings open after it.
  ScopedServices<&GetModeServices, &InstallModeServices> mode;
  // With this service installed and returning true the new-scenario command goes on to the
  // settings, where the row above without it returned to the commands.
  mode->prepareNewEditScenario = [] { return true; };
  EditScenarioFileSel sel;
  EXPECT_EQ(OnScenarioFileCommand(&sel, EDIT_SCENARIO_COMMAND_NEW), EDIT_SCENARIO_NEXT_INITIAL_SETTINGS);
  // The same selection accepted the command one line earlier, so the running download alone causes
  // the refusal.
  sel.exchange.downloadRunning = 1;
  EXPECT_EQ(OnScenarioFileCommand(&sel, EDIT_SCENARIO_COMMAND_NEW), EDIT_SCENARIO_NEXT_NONE)
      << "nor while an exchange runs";
}

}  // namespace
