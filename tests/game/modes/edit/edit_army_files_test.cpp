// The army files: deleting, protecting, swapping and copying slots, the
// checks an army record and a received army must pass (a refused file
// leaves its target as it was), and the file list's modes driven through
// scripted events and answers.

#include "game/modes/edit/edit_army_files.h"
#include "game/modes/edit/edit_army_file_sel_ctrl.h"
#include "game/modes/edit/edit_army_file_windows.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/auto_fetch.h"
#include "game/app/ranking_manager.h"
#include "game/app/save_requests.h"
#include "game/data/save/save_request.h"
#include "game/data/save/save_services.h"
#include "game/data/save/save_shell_services.h"
#include "game/data/state/edit_army_record.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_exchange.h"
#include "game/modes/edit/edit_file_ops.h"
#include "game/modes/edit/edit_work_blocks.h"
#include "game/ui/list_data_base.h"
#include "game/ui/window.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/text_arena.h"
#include "game/ui/ui_services.h"
#include "tests/game/app/edit_work_fixture.h"
#include "tests/game/ui/queued_range.h"
#include "tests/game/modes/edit/held_save_request.h"
#include "tests/game/modes/edit/edit_officer_maker.h"
#include "tests/support/scoped_services.h"
#include "tests/support/scoped_text_arena.h"
#include "tests/support/shown_text.h"
#include "tests/support/stepped_text_colours.h"

namespace {

// Shared by the tests of single slots, received armies, the file list and its lines. The helpers
// fill an army slot directly, without touching the lists of which army uses which file; a test
// that reads those lists has to rebuild them first or use a command that does.
class EditArmyFilesTest : public EditWorkFixture {
 protected:
  void TearDown() override {
    // A save the list started ends for the tests after this one.
    for (int32_t step = 0; step < 4 && StepSaveRequest(GetSaveRequest()); ++step) {
    }
    EditWorkFixture::TearDown();
  }
  // Army slot n used, named, led by officer `leader` with one member.
  static EditArmyRecord* MakeArmy(int32_t n, const char* name, int32_t leader, int32_t member) {
    // Starts from an initialised record, so nothing of an earlier army in the slot remains.
    // Officer slot 0 is the leader, and a member of -1 leaves slot 1 empty. Flag 2, horse 7 and
    // soldier 3 are fixed values that later checks look for.
    EditArmyRecord* army = GetEditTableArmy(n);
    InitEditArmyRecord(army);
    SetEditArmyInUse(army, true);
    // The function returns a value, so EXPECT is used here; ASSERT needs a function that returns
    // void.
    EXPECT_TRUE(SetEditArmyName(army, name));
    SetEditArmyOfficer(army, 0, leader);
    SetEditArmyOfficer(army, 1, member);
    SetEditArmyFlag(army, 2);
    SetEditArmyHorse(army, 7);
    SetEditArmySoldier(army, 3);
    return army;
  }
  static std::string Name(int32_t n) {
    // One byte longer than the stored name, to leave room for the terminator of a name that fills
    // its field.
    char out[kArmyNameBytes + 1] = {};
    GetEditArmyName(GetEditTableArmy(n), out, sizeof(out));
    return out;
  }
  // Protection is a mark in the edit table and not part of the army record. Moving or copying the
  // record alone therefore does not take it along.
  static bool Protected(int32_t n) { return IsEditFileMarked(GetEditTable(), EDIT_KIND_ARMY, n); }
};

// ==================================================================== slots

TEST_F(EditArmyFilesTest, SlotCommandsRefuseWhatTheyMayNotTouch) {
  // Army 0 is free to change, army 1 is protected and slot 5 stays empty; the refusals below are
  // made from these three and from numbers outside 0 to 39.
  MakeArmy(0, "Alpha", 1, 2);
  MakeArmy(1, "Beta", 3, -1);
  ASSERT_TRUE(SetEditFileMark(GetEditTable(), EDIT_KIND_ARMY, 1, true, false));
  struct Case {
    const char* what;
    bool (*run)();
    bool result;
    const char* name0;
    const char* name1;
    const char* name5;
  } const cases[] = {
      {"delete unused", [] { return DeleteArmyFile(5); }, false, "Alpha", "Beta", ""},
      {"delete protected", [] { return DeleteArmyFile(1); }, false, "Alpha", "Beta", ""},
      {"delete outside", [] { return DeleteArmyFile(40); }, false, "Alpha", "Beta", ""},
      {"swap with itself", [] { return SwapArmyFiles(0, 0); }, false, "Alpha", "Beta", ""},
      {"swap from empty", [] { return SwapArmyFiles(5, 0); }, false, "Alpha", "Beta", ""},
      {"swap outside", [] { return SwapArmyFiles(0, -1); }, false, "Alpha", "Beta", ""},
      {"copy from empty", [] { return CopyArmyFile(5, 0); }, false, "Alpha", "Beta", ""},
      {"copy outside", [] { return CopyArmyFile(0, 40); }, false, "Alpha", "Beta", ""},
      {"protect unused", [] { return ToggleArmyFileProtect(5); }, false, "Alpha", "Beta", ""},
      {"open outside", [] { return OpenArmyFileForEdit(40); }, false, "Alpha", "Beta", ""},
  };
  // The armies are not made anew between the rows. Each refused command has to leave both names,
  // the protection and the empty slot as they were, or the rows after it fail too.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.run(), c.result);
    EXPECT_EQ(Name(0), c.name0);
    EXPECT_EQ(Name(1), c.name1);
    EXPECT_EQ(Name(5), c.name5);
    EXPECT_TRUE(Protected(1));
    EXPECT_FALSE(IsEditArmyInUse(GetEditTableArmy(5)));
  }
  // The check behind the delete. An empty slot and a number outside the files get the same answer,
  // so a caller needs no range check of its own.
  EXPECT_EQ(CheckArmyFileDelete(0), ARMY_FILE_DELETABLE);
  EXPECT_EQ(CheckArmyFileDelete(1), ARMY_FILE_PROTECTED);
  EXPECT_EQ(CheckArmyFileDelete(5), ARMY_FILE_NOT_USED);
  EXPECT_EQ(CheckArmyFileDelete(-1), ARMY_FILE_NOT_USED);
}

TEST_F(EditArmyFilesTest, DeleteEmptiesTheArmyWithdrawsItAndKeepsTheUploaderId) {
  EditArmyRecord* army = MakeArmy(3, "Gamma", 5, 6);
  // The uploader id is in bits entry 1. Its eight bytes all differ, so losing or swapping a part
  // of the value would show.
  SetEditArmyBits(army, 1, 0x1122334455667788ull);
  // Without the rebuild the lists would not yet know this army, and the check that officer 5 was
  // withdrawn would prove nothing.
  RebuildArmyReferenceLists();
  ASSERT_TRUE(IsEditFileInAnyArmy(EDIT_KIND_OFFICER, 5));

  ASSERT_TRUE(DeleteArmyFile(3));
  EXPECT_FALSE(IsEditArmyInUse(army));
  EXPECT_EQ(Name(3), "");
  // An empty officer slot holds -1, whereas the three design indices use kArmyNoIndex.
  for (int32_t slot = 0; slot < kArmyOfficerSlots; ++slot) EXPECT_EQ(army->officers[slot], -1);
  EXPECT_EQ(army->flagIndex, kArmyNoIndex);
  EXPECT_EQ(army->horseIndex, kArmyNoIndex);
  EXPECT_EQ(army->soldierIndex, kArmyNoIndex);
  EXPECT_EQ(GetEditArmyBits(army, 1), 0x1122334455667788ull);
  // Nothing is rebuilt here by the test: deleting takes the army out of the officers' lists by
  // itself.
  EXPECT_FALSE(IsEditFileInAnyArmy(EDIT_KIND_OFFICER, 5));
  EXPECT_FALSE(IsEditFileInAnyArmy(EDIT_KIND_OFFICER, 6));
}

TEST_F(EditArmyFilesTest, SwapCarriesProtectionAndCopyDropsIt) {
  MakeArmy(0, "Alpha", 1, 2);
  ASSERT_TRUE(ToggleArmyFileProtect(0));
  // The order counts: the first file must be in use, the second may be empty. The reverse, from an
  // empty file, is refused in the table of refusals.
  ASSERT_TRUE(SwapArmyFiles(0, 7));  // onto an empty file: moves it
  EXPECT_FALSE(IsEditArmyInUse(GetEditTableArmy(0)));
  EXPECT_EQ(Name(7), "Alpha");
  EXPECT_TRUE(Protected(7));
  EXPECT_FALSE(Protected(0));

  // The source is protected and stays so. The copy starts unprotected and can be edited or deleted
  // at once.
  ASSERT_TRUE(CopyArmyFile(7, 9));
  EXPECT_EQ(Name(9), "Alpha");
  EXPECT_EQ(GetEditArmyOfficer(GetEditTableArmy(9), 1), 2);
  EXPECT_FALSE(Protected(9));
  EXPECT_TRUE(Protected(7));
  ASSERT_TRUE(ToggleArmyFileProtect(7));
  EXPECT_FALSE(Protected(7));
}

TEST_F(EditArmyFilesTest, OpeningAnEmptyFileMakesANewArmyInIt) {
  // Opening does two things: it makes the slot the current army, and it puts a new army into it if
  // it was empty.
  ASSERT_TRUE(OpenArmyFileForEdit(12));
  EXPECT_EQ(GetEditCurrent(EDIT_CURRENT_ARMY), 12);
  const EditArmyRecord* army = GetEditTableArmy(12);
  EXPECT_TRUE(IsEditArmyInUse(army));
  // The new army is in use but has no leader and no flag; the getter reports a missing flag as -1,
  // not as the stored index.
  EXPECT_EQ(GetEditArmyOfficer(army, 0), -1);
  EXPECT_EQ(GetEditArmyFlag(army), -1);
}

// ===================================================== the army record check

TEST_F(EditArmyFilesTest, RecordCheckNamesTheFirstFault) {
  // Each row breaks one thing in a sound army and names the answer expected. "sound" and "no
  // designs" show what must pass.
  struct Case {
    const char* what;
    void (*spoil)(EditArmyRecord*);
    ARMY_FILE_CHECK_ID expected;
  } const cases[] = {
      {"sound", [](EditArmyRecord*) {}, ARMY_FILE_OK},
      {"not in use", [](EditArmyRecord* a) { a->armyWord = 0; }, ARMY_FILE_UNUSED},
      {"open name", [](EditArmyRecord* a) { std::memset(a->name, 'x', sizeof(a->name)); }, ARMY_FILE_NAME_OPEN},
      {"officer 850", [](EditArmyRecord* a) { a->officers[4] = 850; }, ARMY_FILE_OFFICER_OUT_OF_RANGE},
      {"officer -2", [](EditArmyRecord* a) { a->officers[9] = -2; }, ARMY_FILE_OFFICER_OUT_OF_RANGE},
      {"officer twice", [](EditArmyRecord* a) { a->officers[5] = a->officers[0]; }, ARMY_FILE_OFFICER_REPEATED},
      {"banner 42", [](EditArmyRecord* a) { a->flagIndex = 42; }, ARMY_FILE_DESIGN_OUT_OF_RANGE},
      {"horse 200", [](EditArmyRecord* a) { a->horseIndex = 200; }, ARMY_FILE_DESIGN_OUT_OF_RANGE},
      {"soldier 100", [](EditArmyRecord* a) { a->soldierIndex = 100; }, ARMY_FILE_DESIGN_OUT_OF_RANGE},
      {"no designs", [](EditArmyRecord* a) { a->flagIndex = a->horseIndex = a->soldierIndex = 255; }, ARMY_FILE_OK},
      {"last ids", [](EditArmyRecord* a) {
         // The last numbers allowed, each one below a value that is refused above: officer 849,
         // flag 41, horse 199 and soldier 99.
         a->officers[2] = 849;
         a->flagIndex = 41;
         a->horseIndex = 199;
         a->soldierIndex = 99;
       }, ARMY_FILE_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken as a local copy of a newly made army, so the damage of one row reaches neither the
    // table nor the next row.
    EditArmyRecord army = *MakeArmy(0, "Alpha", 1, 2);
    c.spoil(&army);
    EXPECT_EQ(CheckArmyFileRecord(&army), c.expected);
  }
  // A missing record has an answer of its own, both for a single army and for a whole package.
  EXPECT_EQ(CheckArmyFileRecord(nullptr), ARMY_FILE_NO_RECORD);
  EXPECT_EQ(CheckArmyPackage(nullptr), ARMY_FILE_NO_RECORD);
}

// ========================================================= the received army

class ReceivedArmyTest : public EditArmyFilesTest {
 protected:
  // Builds the package that is sent: the army plus its officers' records. The records stand in the
  // order of the army's slots, so officers[0] is officer 4, the leader, and officers[1] is officer
  // 8.
  void SetUp() override {
    EditArmyFilesTest::SetUp();
    InitEditArmyPackage(&sent_);
    sent_.army = *MakeArmy(0, "Sent", 4, 8);
    sent_.officers[0] = *MakeUsedEditOfficer(4, "Lead");
    sent_.officers[1] = *MakeUsedEditOfficer(8, "Second");
  }
  // The file as an upload writes it, in a buffer of the kind's size.
  std::vector<uint8_t> File(EditArmyPackage* package, int32_t tag) {
    // The buffer has the size a receiver gets, and the part the file does not fill stays zero.
    std::vector<uint8_t> file(kArmyExchangeBufferBytes, 0);
    EXPECT_TRUE(WriteArmyExchangeFile(package, tag, file.data(), static_cast<int32_t>(kArmyExchangeFileBytes)));
    BuildArmyDetails(package, tag, details_);
    return file;
  }
  EditArmyPackage sent_;
  int32_t details_[kRankingDetails] = {};
};

TEST_F(ReceivedArmyTest, ASoundArmyLandsWholeInTheTarget) {
  std::vector<uint8_t> file = File(&sent_, 2);
  EditArmyPackage target;
  InitEditArmyPackage(&target);
  // Takes the same file and details as the receive below, but no target: it answers whether the
  // file would be accepted.
  ASSERT_TRUE(CheckReceivedArmyFile(file.data(), static_cast<uint32_t>(file.size()), details_));
  ASSERT_TRUE(ReceiveArmyFile(file.data(), static_cast<uint32_t>(file.size()), details_, &target));
  EXPECT_EQ(std::string(target.army.name), "Sent");
  EXPECT_EQ(GetEditArmyOfficer(&target.army, 0), 4);
  // The army keeps the officer numbers it was sent with, 4 and 8, while their records arrive in
  // the package's own places 0 and 1.
  EXPECT_EQ(GetEditArmyOfficer(&target.army, 1), 8);
  EXPECT_EQ(GetEditArmyHorse(&target.army), 7);
  EXPECT_EQ(std::string(target.officers[1].data.name), "Second");
}

// The two kinds of damage are applied at different times. spoilArmy changes the package before the
// file and its details are made, so both agree and the army's content has to cause the refusal.
// spoilFile changes the finished buffer, its size or the details, so they no longer match.
TEST_F(ReceivedArmyTest, ARefusedFileLeavesTheTargetAsItWas) {
  struct Case {
    const char* what;
    void (*spoilArmy)(EditArmyPackage*);
    void (*spoilFile)(std::vector<uint8_t>*, int32_t* details, uint32_t* bytes);
  } const cases[] = {
      {"short buffer", nullptr, [](std::vector<uint8_t>*, int32_t*, uint32_t* bytes) { *bytes = 2427; }},
      {"other tag", nullptr, [](std::vector<uint8_t>*, int32_t* details, uint32_t*) { details[0] = 3; }},
      {"other name", nullptr, [](std::vector<uint8_t>*, int32_t* details, uint32_t*) {
         // details[0] holds the tag, and byte 4 is the first byte after it. Changing it leaves the
         // tag right and makes the details differ from the file's name.
         reinterpret_cast<uint8_t*>(details)[4] = 'X';
       }},
      {"not in use", [](EditArmyPackage* p) { p->army.armyWord = 0; }, nullptr},
      {"officer 900", [](EditArmyPackage* p) { p->army.officers[3] = 900; }, nullptr},
      {"officer twice", [](EditArmyPackage* p) { p->army.officers[2] = 4; }, nullptr},
      {"horse 230", [](EditArmyPackage* p) { p->army.horseIndex = 230; }, nullptr},
      {"soldier 120", [](EditArmyPackage* p) { p->army.soldierIndex = 120; }, nullptr},
      {"member not in use", [](EditArmyPackage* p) { SetEditOfficerInUse(&p->officers[1].data, false); }, nullptr},
      {"member named in an empty record", [](EditArmyPackage* p) { p->army.officers[6] = 30; }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy, so that sent_ is still sound for the next row and for the null checks at the end.
    EditArmyPackage sent = sent_;
    if (c.spoilArmy != nullptr) c.spoilArmy(&sent);
    std::vector<uint8_t> file = File(&sent, 2);
    uint32_t bytes = static_cast<uint32_t>(file.size());
    if (c.spoilFile != nullptr) c.spoilFile(&file, details_, &bytes);
    EditArmyPackage target;
    // A recognisable filling in place of zeros: a refused receive that had already cleared or
    // written a part of the target would change it.
    std::memset(&target, 0x5A, sizeof(target));
    const EditArmyPackage before = target;
    EXPECT_FALSE(CheckReceivedArmyFile(file.data(), bytes, details_));
    // Receiving checks the file again and does not depend on the caller having called the check
    // first.
    EXPECT_FALSE(ReceiveArmyFile(file.data(), bytes, details_, &target));
    EXPECT_EQ(std::memcmp(&target, &before, sizeof(target)), 0);
  }
  // A sound file, so that the missing argument alone can be the reason for each refusal.
  std::vector<uint8_t> file = File(&sent_, 2);
  EXPECT_FALSE(ReceiveArmyFile(nullptr, kArmyExchangeBufferBytes, details_, &sent_));
  EXPECT_FALSE(ReceiveArmyFile(file.data(), kArmyExchangeBufferBytes, nullptr, &sent_));
  EXPECT_FALSE(ReceiveArmyFile(file.data(), kArmyExchangeBufferBytes, details_, nullptr));
}

// ============================================================ the file list

// One scripted step: an event (or an answer, or a command) on the army
// under the cursor, and what the list must answer and become.
enum StepKind { kEvent, kAnswer, kCommand };
// In sound and text, -1 means that none is given. The mode is the list's mode after the step,
// written as a number because most steps pass through several of them.
struct Step {
  StepKind kind;
  int32_t value;
  int32_t cursor;
  int32_t sound;
  int32_t action;
  int32_t text;
  int32_t mode;
};

// Starts with army 0 free, army 1 protected and the other slots empty. list_ keeps its mode,
// chosen files and pending question between calls of Play, so a test can stop in the middle, look
// at the files and go on from there.
class ArmyFileListTest : public EditArmyFilesTest {
 protected:
  void SetUp() override {
    EditArmyFilesTest::SetUp();
    MakeArmy(0, "Alpha", 1, 2);
    MakeArmy(1, "Beta", 3, -1);
    ASSERT_TRUE(SetEditFileMark(GetEditTable(), EDIT_KIND_ARMY, 1, true, false));
  }
  EditArmyFileOutcome Run(const Step& s) {
    switch (s.kind) {
      case kEvent: return OnArmyFileListEvent(&list_, s.value, s.cursor);
      // An answer carries no cursor: the files it concerns were remembered when the question was
      // asked.
      case kAnswer: return AnswerArmyFileQuestion(&list_, s.value);
      case kCommand: return OnArmyFileCommandChosen(&list_, s.value, s.cursor);
    }
    return {};
  }
  // Plays the steps in order and checks the outcome of each. The mismatches do not stop the run,
  // so when several steps fail the first one is the cause to look at.
  void Play(const std::vector<Step>& steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      const EditArmyFileOutcome out = Run(steps[i]);
      EXPECT_EQ(out.sound, steps[i].sound);
      EXPECT_EQ(out.action, steps[i].action);
      EXPECT_EQ(out.text, steps[i].text);
      EXPECT_EQ(list_.mode, steps[i].mode);
    }
  }
  EditArmyFileList list_;
};

// Short names that keep a step on one line: decide and refused sounds, then the actions for
// nothing and for asking a question.
constexpr int32_t D = kArmyFileDecideSound;
constexpr int32_t R = kArmyFileRefusedSound;
constexpr int32_t N = ARMY_FILE_ACTION_NONE;
constexpr int32_t A = ARMY_FILE_ACTION_ASK;

TEST_F(ArmyFileListTest, SwapAsksBeforeOverwritingAndRebuildsTheListsOnCancel) {
  // Mode 3 picks the first file and mode 4 the second. When army 1 is chosen over army 0, question
  // 13 comes up and the mode is already back at 3 while it is open. Answer 3 leaves both files
  // alone; answer 2 swaps them and stays in mode 3, ready for another pair.
  Play({
      {kEvent, kArmyFileEventCommands, 0, -1, ARMY_FILE_ACTION_OPEN_COMMANDS, -1, 0},
      {kEvent, kArmyFileEventCommands, 0, -1, N, -1, 0},  // the window is open already
      {kCommand, ARMY_FILE_COMMAND_SWAP, 0, -1, N, -1, 3},
      {kEvent, kArmyFileEventDecide, 5, R, N, -1, 3},  // empty first file
      {kEvent, kArmyFileEventDecide, 0, D, N, -1, 4},
      {kEvent, kArmyFileEventDecide, 0, R, N, -1, 4},  // onto itself
      {kEvent, kArmyFileEventDecide, 1, D, A, 13, 3},
      {kEvent, kArmyFileEventDecide, 2, -1, N, -1, 3},  // ignored while asked
      {kAnswer, 3, 1, -1, N, -1, 3},                    // declined: nothing moves
      {kEvent, kArmyFileEventDecide, 0, D, N, -1, 4},
      {kEvent, kArmyFileEventDecide, 1, D, A, 13, 3},
      {kAnswer, 2, 1, -1, N, -1, 3},
  });
  EXPECT_EQ(Name(0), "Beta");
  EXPECT_EQ(Name(1), "Alpha");
  // The mark moved with Beta from slot 1 to slot 0.
  EXPECT_TRUE(Protected(0));
  EXPECT_EQ(list_.filesChanged, 1);
  EXPECT_FALSE(IsEditFileInAnyArmy(EDIT_KIND_OFFICER, 1));  // lists not rebuilt yet
  // Slot 0 now holds Beta, and slot 8 is empty, so nothing would be lost and no question comes.
  // Leaving the swap mode is what rebuilds the lists, once for all swaps made.
  Play({
      {kEvent, kArmyFileEventDecide, 0, D, N, -1, 4},
      {kEvent, kArmyFileEventDecide, 8, D, N, -1, 3},  // an empty second file: at once
      {kEvent, kArmyFileEventCancel, 8, -1, N, -1, 0},
  });
  EXPECT_EQ(Name(8), "Beta");
  EXPECT_TRUE(IsEditFileInAnyArmy(EDIT_KIND_OFFICER, 3));
  EXPECT_TRUE(IsEditFileInAnyArmy(EDIT_KIND_OFFICER, 1));
  // The command window may be opened again once the list is back in its normal mode.
  EXPECT_EQ(list_.commandsAllowed, 1);
}

TEST_F(ArmyFileListTest, DeleteAndProtectMarkTheFilesChangedAndLeavingSaves) {
  // A protected army gets notice 5 and nothing to answer; a free one gets question 6. Declining
  // must not mark the files as changed, or leaving would save without need.
  Play({
      {kEvent, kArmyFileEventDelete, 1, -1, ARMY_FILE_ACTION_INFORM, 5, 0},  // protected
      {kEvent, kArmyFileEventDelete, 0, -1, A, 6, 0},
      {kAnswer, 3, 0, -1, N, -1, 0},
  });
  EXPECT_EQ(Name(0), "Alpha");
  EXPECT_EQ(list_.filesChanged, 0);
  Play({
      {kEvent, kArmyFileEventDelete, 0, -1, A, 6, 0},
      {kAnswer, 2, 0, -1, N, -1, 0},
  });
  EXPECT_FALSE(IsEditArmyInUse(GetEditTableArmy(0)));
  EXPECT_EQ(list_.filesChanged, 1);

  // The leaving event hands the save request to the caller and clears the mark in the same step,
  // so the same change is not saved twice.
  const EditArmyFileOutcome leave = OnArmyFileListEvent(&list_, kArmyFileEventCancel, 0);
  EXPECT_EQ(leave.action, ARMY_FILE_ACTION_LEAVE);
  EXPECT_TRUE(leave.save);
  EXPECT_EQ(list_.filesChanged, 0);

  // Puts the list back to its normal state after the leave, for the second half.
  ResetArmyFileList(&list_);
  Play({{kEvent, kArmyFileEventProtect, 5, -1, N, -1, 0}});  // unused: nothing
  EXPECT_EQ(list_.filesChanged, 0);
  // Army 1 was protected, so this removes the mark. Taking protection away counts as a change just
  // as giving it does.
  Play({{kEvent, kArmyFileEventProtect, 1, -1, N, -1, 0}});
  EXPECT_FALSE(Protected(1));
  EXPECT_TRUE(OnArmyFileListEvent(&list_, kArmyFileEventCancel, 0).save);
}

TEST_F(ArmyFileListTest, UploadAndDownloadTargetsAndEditing) {
  // Mode 5 picks an army to upload and refuses an empty one; protection does not stop army 1. Mode
  // 6 picks a download target: used slot 0 raises question 10 first, while empty slot 9 opens the
  // tags at once. Cancel returns to mode 0, where decide opens the editor.
  Play({
      {kCommand, ARMY_FILE_COMMAND_UPLOAD, 0, -1, N, -1, 5},
      {kEvent, kArmyFileEventDecide, 6, R, N, -1, 5},
      {kEvent, kArmyFileEventDecide, 1, D, ARMY_FILE_ACTION_OPEN_UPLOAD_TAGS, -1, 5},
      {kEvent, kArmyFileEventCancel, 1, -1, N, -1, 0},
      {kCommand, ARMY_FILE_COMMAND_DOWNLOAD, 0, -1, N, -1, 6},
      {kEvent, kArmyFileEventDecide, 0, -1, A, 10, 6},  // a used target asks
      {kAnswer, 3, 0, -1, N, -1, 6},
      {kEvent, kArmyFileEventDecide, 0, -1, A, 10, 6},
      {kAnswer, 2, 0, -1, ARMY_FILE_ACTION_OPEN_DOWNLOAD_TAGS, -1, 6},
      {kEvent, kArmyFileEventDecide, 9, -1, ARMY_FILE_ACTION_OPEN_DOWNLOAD_TAGS, -1, 6},
      {kEvent, kArmyFileEventCancel, 9, -1, N, -1, 0},
      {kEvent, kArmyFileEventDecide, 20, D, ARMY_FILE_ACTION_OPEN_EDITOR, -1, 0},
  });
  // Back in the normal mode no file chosen for an upload or download may remain, or a later
  // exchange could use it.
  EXPECT_EQ(list_.first, -1);
  EXPECT_EQ(list_.second, -1);
  EXPECT_EQ(GetEditCurrent(EDIT_CURRENT_ARMY), 20);
  EXPECT_EQ(list_.filesChanged, 0);  // editing saves by itself
}

TEST_F(ArmyFileListTest, CopyPathOverwritesOnlyOnConfirmation) {
  // The copy mode is set directly; these steps do not go through the command window.
  list_.mode = ARMY_FILES_COPY_SOURCE;
  // Mode 1 picks the source and mode 2 the target. Cancel steps from 2 back to 1, keeping the
  // player in the copy path. A used target raises question 10, and declining it ends in mode 0,
  // unlike a declined swap, which stays in its own mode.
  Play({
      {kEvent, kArmyFileEventDecide, 4, R, N, -1, 1},
      {kEvent, kArmyFileEventDecide, 1, D, N, 9, 2},
      {kEvent, kArmyFileEventDecide, 1, R, N, -1, 2},
      {kEvent, kArmyFileEventCancel, 1, -1, N, -1, 1},
      {kEvent, kArmyFileEventDecide, 1, D, N, 9, 2},
      {kEvent, kArmyFileEventDecide, 0, D, A, 10, 2},
      {kAnswer, 3, 0, -1, N, -1, 0},
  });
  EXPECT_EQ(Name(0), "Alpha");
  list_.mode = ARMY_FILES_COPY_SOURCE;
  // Protected army 1 may be a source, and empty slot 14 takes the copy without a question.
  Play({
      {kEvent, kArmyFileEventDecide, 1, D, N, 9, 2},
      {kEvent, kArmyFileEventDecide, 14, D, N, -1, 0},
  });
  EXPECT_EQ(Name(14), "Beta");
  EXPECT_FALSE(Protected(14));
  EXPECT_EQ(list_.filesChanged, 1);
  // Copying brings the lists up to date by itself, while a swap leaves that to the cancel that
  // ends it.
  EXPECT_TRUE(IsArmyInReferenceList(3, 14, EDIT_KIND_OFFICER)) << "the copy's officer knows of it at once";
}

TEST_F(ArmyFileListTest, HelpFollowsTheCursorAndThePreviewWaitsForItToRest) {
  // Message 237 belongs to a used army; 276 covers an empty one and also numbers outside the
  // files.
  EXPECT_EQ(GetArmyFileHelpMessage(0), 237);
  EXPECT_EQ(GetArmyFileHelpMessage(5), 276);
  EXPECT_EQ(GetArmyFileHelpMessage(-1), 276);
  EXPECT_EQ(OnArmyFileListEvent(&list_, kArmyFileEventUp, 5).helpMessage, 276);
  EXPECT_TRUE(OnArmyFileListEvent(&list_, kArmyFileEventUp, 5).select);
  // Pairs of army and expected leader: army 0 is led by 1, army 1 by 3, empty slot 5 has none, and
  // 40 is outside the files.
  const int32_t selections[][2] = {{0, 1}, {1, 3}, {5, -1}, {40, -1}};
  for (const auto& s : selections) {
    // Set to 7 before each selection, so that an officer left alone can be told from one set to
    // -1.
    SetEditCurrent(EDIT_CURRENT_OFFICER, 7);
    EXPECT_EQ(SelectArmyFile(s[0]), s[1]) << s[0];
    EXPECT_EQ(GetEditCurrent(EDIT_CURRENT_OFFICER), s[0] < 40 ? s[1] : 7) << "the viewer's officer, army " << s[0];
  }
  EXPECT_EQ(GetEditCurrent(EDIT_CURRENT_ARMY), 5) << "an army outside the files changes nothing";
  // The steps add up until the cursor has rested long enough. After the move they come to 20 + 20
  // + 4 = 44, which is still too few. The next step gives 45, but the viewer is loading, so the
  // preview stays pending and is shown on the following frame. It is reported once; a later step
  // of 20 gives nothing.
  struct Frame {
    int32_t step;
    bool loading;
    bool move;
    bool shown;
  } const frames[] = {
      {20, false, false, false}, {20, false, false, false},
      {20, false, true, false},  // moved: the wait starts again
      {20, false, false, false}, {4, false, false, false},
      {1, true, false, false},   // rested, but the viewer still loads
      {1, false, false, true},   {20, false, false, false},  // nothing pending any more
      {-5, false, true, false},  {50, false, false, true},
  };
  for (size_t i = 0; i < std::size(frames); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    // The move comes before the step, so that frame's step already counts towards the new wait.
    if (frames[i].move) OnArmyFileListEvent(&list_, kArmyFileEventRight, 0);
    EXPECT_EQ(StepArmyFilePreview(&list_, frames[i].step, frames[i].loading), frames[i].shown);
  }
}

// The exchange's owner, as far as the list's update reaches it: no store
// is up, so every machine ends on its first steps.
class EndingOwner : public IEditExchangeOwner {
 public:
  void ShowExchangeWait(bool) override {}
  void ShowExchangeText(int32_t) override {}
  void ShowExchangeMessage(int32_t) override {}
  void DropExchangeFocus() override {}
  void OpenExchangeList(int32_t) override {}
  int32_t GetExchangeSlot() override { return 0; }
  int32_t GetExchangeListLine() override { return 0; }
  // One unit of time passes per update.
  int32_t GetExchangeTimeStep() override { return 1; }
  bool IsExchangePreviewLoading() override { return false; }
  void ShowExchangePreview(int32_t) override {}
  // Just keeps what the machine reported. The tests pass it on to EndArmyFileExchange themselves,
  // where the real owner would do so.
  void EndExchange(const EditExchangeEnd& end) override { ends.push_back(end); }
  std::vector<EditExchangeEnd> ends;
};

TEST_F(ArmyFileListTest, ExchangesEndInTheirModesAndLeavingWaitsForTheSave) {
  EndingOwner owner;
  // The arguments are the list, true for an upload and the tag. An upload needs the army chosen
  // before, and list_.first is still unset.
  EXPECT_FALSE(StartArmyFileExchange(&list_, true, 0)) << "no army chosen to upload";
  // Stands for the decide in upload mode that normally remembers the army.
  list_.first = 0;
  EXPECT_FALSE(StartArmyFileExchange(&list_, true, -1)) << "the tags cancelled";
  ASSERT_TRUE(StartArmyFileExchange(&list_, true, 2));
  EXPECT_FALSE(StartArmyFileExchange(&list_, false, 2)) << "one machine at a time";
  // An exchange that ends is reported through the owner, not through the update's result, which
  // stays at none even on the ending frame. The limit of 20 keeps a machine that never ends from
  // hanging the test.
  for (int i = 0; i < 20 && owner.ends.empty(); ++i) {
    EXPECT_EQ(UpdateArmyFileList(&list_, &owner, true, 1, false), ARMY_FILE_UPDATE_NONE);
  }
  ASSERT_EQ(owner.ends.size(), 1u);
  EXPECT_TRUE(owner.ends[0].upload);
  // An upload's end returns to choosing an army with help text 3379, and asks for the army under
  // the cursor to be selected again.
  const EditArmyFileOutcome uploaded = EndArmyFileExchange(&list_, owner.ends[0], 0);
  EXPECT_EQ(list_.mode, ARMY_FILES_UPLOAD);
  EXPECT_EQ(uploaded.oneLineHelp, 3379);
  EXPECT_TRUE(uploaded.reselect);

  ASSERT_TRUE(StartArmyFileExchange(&list_, false, 4));
  for (int i = 0; i < 20 && owner.ends.size() < 2; ++i) UpdateArmyFileList(&list_, &owner, true, 1, false);
  ASSERT_EQ(owner.ends.size(), 2u);
  EXPECT_FALSE(owner.ends[1].stored);
  EndArmyFileExchange(&list_, owner.ends[1], 0);
  EXPECT_EQ(list_.mode, ARMY_FILES_DOWNLOAD_TARGET) << "a failed download goes back to choosing its target";
  // A made-up end: an army download that was stored. Success closes the download path, while the
  // failed one before it stayed in the target mode.
  EndArmyFileExchange(&list_, EditExchangeEnd{EDIT_EXCHANGE_ARMY, false, true}, 0);
  EXPECT_EQ(list_.mode, ARMY_FILES_NORMAL);
  // As an upload this would switch to the upload mode if its kind were not checked.
  EndArmyFileExchange(&list_, EditExchangeEnd{EDIT_EXCHANGE_OFFICER, true, false}, 0);
  EXPECT_EQ(list_.mode, ARMY_FILES_NORMAL) << "another kind's end is not the army list's";

  ASSERT_TRUE(ToggleArmyFileProtect(0));  // a change made in the list
  EXPECT_EQ(list_.filesChanged, 0) << "the slot call alone marks nothing";
  // Marked by hand, as the list's own protect event would do.
  list_.filesChanged = 1;
  ASSERT_TRUE(OnArmyFileListEvent(&list_, kArmyFileEventCancel, 0).save);
  // The third argument tells whether saving has finished. While it is false the list waits; the
  // first update with true answers leave, and the one after it answers none, so the caller closes
  // the list once.
  EXPECT_EQ(UpdateArmyFileList(&list_, &owner, false, 1, false), ARMY_FILE_UPDATE_NONE) << "the save still runs";
  EXPECT_EQ(UpdateArmyFileList(&list_, &owner, true, 1, false), ARMY_FILE_UPDATE_LEAVE);
  EXPECT_EQ(UpdateArmyFileList(&list_, &owner, true, 1, false), ARMY_FILE_UPDATE_NONE);
  OnArmyFileListEvent(&list_, kArmyFileEventUp, 0);
  // One step as long as the whole wait is enough to show the leader.
  EXPECT_EQ(UpdateArmyFileList(&list_, &owner, true, kArmyFilePreviewWait, false), ARMY_FILE_UPDATE_SHOW_LEADER);
}

// Leaving after a change while an earlier save request still waits on a
// platform message: the list's own save starts once that request can end,
// and only then does the list wait for it and close.
TEST_F(ArmyFileListTest, LeavingStartsTheSaveOnceTheRunningRequestEnds) {
  // Puts a request of kind 5 in progress that cannot end while its platform message is open.
  HeldSaveRequest held;
  HeldMessageShell& shell = held.shell;
  SaveRequest* request = held.request;
  EndingOwner owner;

  Play({{kEvent, kArmyFileEventProtect, 0, -1, N, -1, 0}});
  ASSERT_TRUE(OnArmyFileListEvent(&list_, kArmyFileEventCancel, 0).save);
  for (int32_t frame = 0; frame < 3; ++frame) {
    // The argument says that saving is finished, yet the list must not leave: its own save has not
    // been started, and leaving now would lose the change.
    EXPECT_EQ(UpdateArmyFileList(&list_, &owner, true, 1, false), ARMY_FILE_UPDATE_NONE) << "not saved yet";
  }
  EXPECT_EQ(request->requestKind, 5) << "the earlier request still runs";
  // The message closes, so the earlier request can end. The next update starts the list's save,
  // seen as kind 0, and still answers none.
  shell.open = false;
  EXPECT_EQ(UpdateArmyFileList(&list_, &owner, true, 1, false), ARMY_FILE_UPDATE_NONE);
  EXPECT_EQ(request->requestKind, 0) << "the list's save started";
  // From here on the argument speaks of the list's own save, and the list leaves when that is
  // finished.
  EXPECT_EQ(UpdateArmyFileList(&list_, &owner, false, 1, false), ARMY_FILE_UPDATE_NONE) << "the save runs";
  EXPECT_EQ(UpdateArmyFileList(&list_, &owner, true, 1, false), ARMY_FILE_UPDATE_LEAVE);
}

// ================================================================ windows

struct CommandOwner {
  // Counts the window's callbacks, which tell its owner that a choice has been made.
  int32_t calls = 0;
  static void Count(void* owner) { ++static_cast<CommandOwner*>(owner)->calls; }
};

TEST(EditArmyFileCommandWindow, CursorWrapsOnAFreshPressAndDecideNamesTheCommand) {
  CEditArmyFileCommandSelectWin window;
  CommandOwner owner;
  SetWindowCallback(&window, &owner, &CommandOwner::Count);
  // Leftovers of an earlier use. SetUp must put the cursor on the first row and make cancel the
  // command, so closing without a choice does nothing.
  window.cursor = 2;
  window.command = 1;
  window.SetUp();
  EXPECT_EQ(window.cursor, 0);
  EXPECT_EQ(window.command, ARMY_FILE_COMMAND_CANCEL);
  // The argument is true for a fresh press and false while the button is held. A held button stops
  // at the first and last of the three rows; a fresh press goes round from 0 to 2 and back.
  EXPECT_FALSE(window.OnUp(false)) << "held at the top";
  EXPECT_TRUE(window.OnUp(true));
  EXPECT_EQ(window.cursor, 2);
  EXPECT_FALSE(window.OnDown(false));
  EXPECT_TRUE(window.OnDown(true));
  EXPECT_EQ(window.cursor, 0);
  // Inside the rows a held button does move the cursor, here from 0 to 1, which is the upload row
  // that decide then picks.
  EXPECT_TRUE(window.OnDown(false));
  EXPECT_TRUE(window.OnDecide());
  EXPECT_EQ(window.command, ARMY_FILE_COMMAND_UPLOAD);
  EXPECT_TRUE(window.OnCancel());
  EXPECT_EQ(window.command, ARMY_FILE_COMMAND_CANCEL);
  // Decide and cancel each call the owner once, and moving the cursor does not.
  EXPECT_EQ(owner.calls, 2);
  // Pairs of row and text number; a row outside the three has no label and gives -1.
  const int32_t rows[][2] = {{0, 76}, {1, 79}, {2, 80}, {3, -1}, {-1, -1}};
  for (const auto& r : rows) EXPECT_EQ(GetArmyFileCommandLabelRow(r[0]), r[1]) << r[0];
}

TEST_F(EditArmyFilesTest, FileLinesShowNameMarkOrTheEmptyText) {
  MakeArmy(0, "Alpha", 1, 2);
  EditArmyRecord* open = MakeArmy(1, "Beta", 3, -1);
  // Fills the name without a terminator. The line must stop after kArmyNameBytes characters and
  // not read on into the next field.
  std::memset(open->name, 'Z', sizeof(open->name));
  ASSERT_TRUE(ToggleArmyFileProtect(1));
  struct Case {
    int32_t n;
    bool result;
    std::string text;
    bool mark;
  } const cases[] = {
      {0, true, "Alpha", false},
      {1, true, std::string(kArmyNameBytes, 'Z'), true},
      {2, true, GetSystemText(272), false},
      {40, false, "", false},
      {-1, false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    ArmyFileLineTexts texts;
    EXPECT_EQ(GetArmyFileLineTexts(c.n, &texts), c.result);
    EXPECT_EQ(std::string(texts.text), c.text);
    EXPECT_EQ(texts.protectedMark, c.mark);
  }
}

// An army file line: the mark at +16 for a used, protected army, the
// name at +48, both queued as one range; a disabled line's text takes
// colour 5 also on the cursor line; nothing past the 40 files.
TEST_F(EditArmyFilesTest, FileLinesShowTheMarkBesideTheName) {
  MakeArmy(0, "Alpha", 1, 2);
  MakeArmy(1, "Beta", 3, -1);
  ASSERT_TRUE(ToggleArmyFileProtect(1));
  // Drawing a line lays out text, which needs an arena; this one lasts for the test.
  ScopedTextArena arena;
  ASSERT_TRUE(arena.ok());
  // The three looks of a line: used and free, used and protected, and empty.
  for (const int32_t n : {0, 1, 2}) {
    SCOPED_TRACE(n);
    CUiLineEditArmyFileSel line;
    line.item = n;
    line.x = 100.0f;
    line.y = 50.0f;
    // Empties the list, so that the queued range can come from this line alone.
    Reset2DDrawList();
    line.Draw();
    // The line queues everything from its marker up to one past its font as a single range. The
    // two members must therefore stay next to each other in this order, or other memory would be
    // drawn between them.
    EXPECT_TRUE(IsRangeQueued(&line.marker, &line.font + 1));
    EXPECT_EQ(!line.marker.IsHidden(), n == 1);
    if (n == 1) {
      // The mark is placed from the line's own position: 100 + 16 = 116.
      EXPECT_FLOAT_EQ(line.marker.x0, 116.0f);
    }
    EXPECT_EQ(ShownText(line.font), std::string(n == 0 ? "Alpha" : n == 1 ? "Beta" : GetSystemText(272)));
    if (line.font.count > 0) {
      // The name starts at 100 + 48 = 148. The tolerance of one unit leaves room for the first
      // glyph's offset within its cell.
      EXPECT_NEAR(line.font.quads[0].x0, 148.0f, 1.0f);
    }
  }
  CUiLineEditArmyFileSel past;
  past.item = 40;
  Reset2DDrawList();
  past.Draw();
  // A line past the files hides both parts and queues nothing at all, not even an empty range.
  EXPECT_TRUE(past.marker.IsHidden() && past.font.IsHidden());
  EXPECT_EQ(Get2DDrawListCount(), 0);
}

// The colour of an army line's text: 5 on a disabled line, else 0 on the
// cursor line and 4 elsewhere.
TEST_F(EditArmyFilesTest, ArmyLineColoursFollowTheDisabledFlagFirst) {
  ScopedServices<&GetUiServices, &InstallUiServices> ui;
  // The comparison below looks at red alone, so the palette installed here has to give entries 0,
  // 4 and 5 different red values.
  ui->textColours = &SteppedTextColours;
  MakeArmy(0, "Alpha", 1, 2);
  ScopedTextArena arena;
  ASSERT_TRUE(arena.ok());
  const struct {
    bool cursor, disabled;
    // The last pair decides the order: a disabled line under the cursor takes 5, so the disabled
    // flag is tested before the cursor.
    int32_t colour;
  } cases[] = {{false, false, 4}, {true, false, 0}, {false, true, 5}, {true, true, 5}};
  for (const auto& c : cases) {
    CUiLineEditArmyFileSel line;
    line.item = 0;
    line.cursor = c.cursor;
    line.disabled = c.disabled;
    line.Draw();
    // An assertion, because the next line reads the first quad, which exists only if text was laid
    // out.
    ASSERT_GT(line.font.count, 0);
    EXPECT_EQ(line.font.quads[0].colour.r, GetTextColourEntry(c.colour).r) << c.cursor << c.disabled;
  }
}

// ================================================================ the list

// Delete and mark are offered on a fresh press over a used army only; the
// command button follows the list's state; decide stays silent.
TEST_F(EditArmyFilesTest, TheFileListOffersItsButtonsOverUsedArmiesOnly) {
  MakeArmy(1, "Alpha", 10, 11);
  auto list = std::make_unique<CUiEditArmyFileSelListWin>();
  list->SetUp();
  ASSERT_EQ(list->Data()->count, kEditArmyFileItems) << "every slot listed";
  // The list window gets its state from its owner after SetUp. Until then it offers no commands.
  EXPECT_FALSE(list->OnPadBit3()) << "no state";
  EditArmyFileList state;
  ResetArmyFileList(&state);
  list->state = &state;
  EXPECT_TRUE(list->OnPadBit3());
  // Commands need two things together, the permission and the normal mode. Each is taken away in
  // turn while the other holds.
  state.commandsAllowed = 0;
  EXPECT_FALSE(list->OnPadBit3()) << "commands taken";
  state.commandsAllowed = 1;
  state.mode = ARMY_FILES_NORMAL + 1;
  EXPECT_FALSE(list->OnPadBit3()) << "another mode";
  struct Case {
    int32_t slot;
    bool fresh, offered;
  };
  // Slot 1 holds the one army. It is offered on a fresh press and not on a held one, and the empty
  // slots on both sides are not offered even on a fresh press.
  const Case cases[] = {{1, true, true}, {1, false, false}, {0, true, false}, {2, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    UiListBase::SelectId(list->Data(), c.slot);
    ASSERT_EQ(list->GetCurrentItem(), c.slot);
    // Both buttons, delete and mark, follow the same rule and share the cases.
    EXPECT_EQ(list->OnPadBit23(c.fresh), c.offered);
    EXPECT_EQ(list->OnPadBit20(c.fresh), c.offered);
  }
  // Starts at 0, so that -1 must have been written by the call; -1 keeps the list silent, and the
  // sound is left to the code that handles the event.
  int32_t sound = 0;
  list->GetDecideSound(&sound);
  EXPECT_EQ(sound, -1);
}

}  // namespace
