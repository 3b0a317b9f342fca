// The soldier, horse and banner file lists: the slots' use, labels and
// record steps, the command window, and the controller's browse, copy,
// swap, delete, mark, preview and leave paths against a recording owner
// and the shell's save request.

#include "game/modes/edit/edit_design_files.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/save_requests.h"
#include "game/data/save/save_request.h"
#include "game/data/state/edit_design_records.h"
#include "game/modes/edit/edit_file_ops.h"
#include "game/modes/edit/edit_work_blocks.h"
#include "game/modes/edit/edit_work_records.h"
#include "tests/game/app/edit_work_fixture.h"

namespace {

// Every call the controller makes on its window shell, as one text each.
class RecordingOwner : public IEditDesignFileOwner {
 public:
  void PlayDesignSound(int32_t sound) override { sounds.push_back(sound); }
  void ShowDesignNotice(const EditDesignText& text) override { Log("notice", text); }
  void ShowDesignWarning(const EditDesignText& text) override { Log("warning", text); }
  void AskDesignQuestion(const EditDesignText& text) override { Log("ask", text); }
  // Not recorded: the tests end a message themselves, by Answer or by
  // OnEditDesignFileMessageClosed.
  void CloseDesignMessage() override {}
  void SetDesignGuide(int32_t guide) override { this->guide = guide; }
  void SetDesignHelp(int32_t line) override { help = line; }
  void EnterDesignScreen() override { calls.push_back("enter"); }
  void LeaveDesignScreen() override { calls.push_back("leave"); }
  void OpenDesignList(int32_t slot) override { calls.push_back("list " + std::to_string(slot)); }
  void CloseDesignList() override { calls.push_back("close list"); }
  void SetDesignListActive(bool active) override { listActive = active; }
  void OpenDesignCommands() override { calls.push_back("commands"); }
  void ShowDesignPreview(int32_t slot) override { previews.push_back(slot); }
  // A hide goes into the same list as the shown slots, as -1, so the order of hides and shows
  // stays visible.
  void HideDesignPreview() override { previews.push_back(-1); }
  bool IsDesignPreviewLoading() override { return loading; }
  void OpenDesigner(int32_t slot) override { calls.push_back("designer " + std::to_string(slot)); }
  int32_t GetDesignTimeStep() override { return step; }
  void EndDesignFiles() override { calls.push_back("end"); }

  // The text records how the message was shown, which of the two text sources it names and its
  // number, as in "warning sys 1326" or "ask row 10". A test can so compare all three at once.
  void Log(const char* what, const EditDesignText& text) {
    messages.push_back(std::string(what) + (text.system ? " sys " : " row ") + std::to_string(text.id));
  }
  // Gives an empty text when nothing was said, so a missing message fails the comparison instead
  // of reading the back of an empty vector.
  std::string LastMessage() const { return messages.empty() ? "" : messages.back(); }
  // Looks for an exact text anywhere in the calls and says nothing about their order; tests clear
  // the calls when only later ones should count.
  bool Called(const std::string& call) const {
    for (const std::string& c : calls) {
      if (c == call) return true;
    }
    return false;
  }

  std::vector<int32_t> sounds;
  std::vector<std::string> messages;
  std::vector<std::string> calls;
  std::vector<int32_t> previews;
  // The -1 in guide and help means not set yet, so a value the controller failed to send cannot
  // pass for a real one.
  int32_t guide = -1;
  int32_t help = -1;
  // One tick for each update, so the number of updates in a test equals the ticks that passed.
  int32_t step = 1;
  bool listActive = true;
  bool loading = false;
};

// Drives the controller through its free functions, with one selection state and one recording
// owner, and without any real window.
class EditDesignFilesTest : public EditWorkFixture {
 protected:
  void SetUp() override {
    EditWorkFixture::SetUp();
    // The records are allocated after the base fixture is up and freed before it goes down.
    ASSERT_TRUE(AllocEditWorkRecords());
    // Drops army references that were added by hand, so a design counts as used by an army only
    // where the test says so.
    RebuildArmyReferenceLists();
  }
  void TearDown() override {
    // The request ends for the tests after this one.
    for (int32_t step = 0; step < 4 && StepSaveRequest(GetSaveRequest()); ++step) {
    }
    FreeEditWorkRecords();
    EditWorkFixture::TearDown();
  }

  // The slot's first word, where the in-use and mark bits sit.
  static uint16_t* Word(int32_t kind, int32_t slot) {
    // The horse keeps its flags inside its look, while the other two have them at the top of the
    // record. Any kind other than soldier or horse ends up at the flags, so callers must pass one
    // of the three.
    EditTableBlock& block = GetEditTable()->block;
    switch (kind) {
      case EDIT_KIND_SOLDIER: return &block.soldiers[slot].word;
      case EDIT_KIND_HORSE: return &block.horses[slot].look.word;
      default: return &block.flags[slot].word;
    }
  }
  // A used design whose bytes after the flags carry `seed`.
  static void MakeDesign(int32_t kind, int32_t slot, uint8_t seed) {
    // The first two bytes are the flag word; the three after it take the seed, by which a copy or
    // swap can be followed from slot to slot. Setting the word to 1 marks the slot as used and
    // clears its other bits, so making a design again also removes its mark.
    uint8_t* bytes = reinterpret_cast<uint8_t*>(Word(kind, slot));
    std::memset(bytes + 2, seed, 3);
    *Word(kind, slot) = 1;
  }
  static uint8_t Seed(int32_t kind, int32_t slot) { return reinterpret_cast<uint8_t*>(Word(kind, slot))[2]; }

  // Can be called again within a test, as the loops over kinds do, and starts the same selection
  // state anew. A failed ASSERT in here leaves only this helper, not the test that called it.
  void Start(int32_t kind) {
    ASSERT_TRUE(SetUpEditDesignFileSel(&sel_, kind));
    OpenEditDesignFileSel(&sel_, &owner_);
  }
  // The tests below show what the event numbers lead to: 1 decides, 2 cancels or leaves, 3
  // deletes, 4 toggles the mark, 11 opens the commands and 14 reports a moved cursor.
  void Event(int32_t event, int32_t slot) { OnEditDesignFileEvent(&sel_, &owner_, event, slot); }
  void Command(int32_t result, int32_t slot) { OnEditDesignFileCommand(&sel_, &owner_, result, slot); }
  // An answer of 2 confirms the question and 3 declines it.
  void Answer(int32_t answer) { OnEditDesignFileAnswer(&sel_, &owner_, answer); }

  EditDesignFileSel sel_;
  RecordingOwner owner_;
};

constexpr int32_t kDesignKinds[] = {EDIT_KIND_SOLDIER, EDIT_KIND_HORSE, EDIT_KIND_FLAG};

// ================================================================ the slots

TEST_F(EditDesignFilesTest, UseIsReadOnlyForTheKindsFileSlots) {
  struct Case {
    int32_t kind;
    int32_t lastSlot;
  };
  // The last file slots are 49, 149 and 19, so the kinds have 50, 150 and 20 files, and the slot
  // after each is the first that must not count.
  for (const Case c : {Case{EDIT_KIND_SOLDIER, 49}, Case{EDIT_KIND_HORSE, 149}, Case{EDIT_KIND_FLAG, 19}}) {
    MakeDesign(c.kind, 0, 1);
    MakeDesign(c.kind, c.lastSlot, 1);
    MakeDesign(c.kind, c.lastSlot + 1, 1);  // a built-in design, no file
    // Makes the current record a used design. The accessors take -1 as the current record, so a
    // check that let -1 through would wrongly find it in use.
    SetEditCurrent(GetEditDesignFileKind(c.kind)->current, 0);
    EXPECT_TRUE(IsEditFileUsed(c.kind, 0)) << c.kind;
    EXPECT_TRUE(IsEditFileUsed(c.kind, c.lastSlot)) << c.kind;
    EXPECT_FALSE(IsEditFileUsed(c.kind, c.lastSlot + 1)) << c.kind;
    EXPECT_FALSE(IsEditFileUsed(c.kind, -1)) << "-1 is no file, though the current design is used";
    EXPECT_FALSE(IsEditFileUsed(c.kind, 1)) << c.kind;
  }
  // A kind without a design file list, known or unknown, answers false instead of reading some
  // other kind's records.
  EXPECT_FALSE(IsEditFileUsed(EDIT_KIND_OFFICER, 0));
  EXPECT_FALSE(IsEditFileUsed(7, 0));
}

TEST_F(EditDesignFilesTest, LabelsFormatOnlyTheSlotNumber) {
  // The flag text puts a text conversion before the number on purpose; it is filled with nothing,
  // which leaves the leading space in the result.
  LoadEditTexts({{246, "Troop %d"}, {214, "%s banner %d"}});
  MakeDesign(EDIT_KIND_SOLDIER, 4, 1);
  MakeDesign(EDIT_KIND_FLAG, 19, 1);
  MakeDesign(EDIT_KIND_HORSE, 2, 1);
  std::strcpy(GetEditTable()->block.horses[2].look.name, "Ao");
  char out[32];
  // Labels count from one, so slot 4 reads 5 and slot 19 reads 20. A horse is labelled with its
  // own name and uses no format text.
  EXPECT_GT(GetEditDesignFileLabel(EDIT_KIND_SOLDIER, 4, out, sizeof out), 0);
  EXPECT_STREQ(out, "Troop 5");
  GetEditDesignFileLabel(EDIT_KIND_FLAG, 19, out, sizeof out);
  EXPECT_STREQ(out, " banner 20") << "a text conversion reads the empty text, never a number as a pointer";
  GetEditDesignFileLabel(EDIT_KIND_HORSE, 2, out, sizeof out);
  EXPECT_STREQ(out, "Ao");
  // Slot 50 is the first past the soldier files: the length is 0, and the buffer is emptied so
  // that the previous label does not remain in it.
  EXPECT_EQ(GetEditDesignFileLabel(EDIT_KIND_SOLDIER, 50, out, sizeof out), 0);
  EXPECT_STREQ(out, "");
}

TEST_F(EditDesignFilesTest, LinesShowTheMarkAndTheFirstPick) {
  MakeDesign(EDIT_KIND_FLAG, 3, 1);
  MakeDesign(EDIT_KIND_FLAG, 4, 1);
  ASSERT_TRUE(SetEditFileMark(GetEditTable(), EDIT_KIND_FLAG, 4, true, true));
  // Setting a mark directly leaves the one on slot 4 in place; moving the single mark is the work
  // of ToggleEditDesignMark. Slot 5 is marked without being used, and its line must still show no
  // mark.
  ASSERT_TRUE(SetEditFileMark(GetEditTable(), EDIT_KIND_FLAG, 5, true, false));  // marked but unused
  Start(EDIT_KIND_FLAG);
  Command(kDesignCommandSwap, 3);
  // The first decide after the swap command makes slot 3 the first pick, which is what the
  // highlight follows.
  Event(1, 3);
  struct Case {
    int32_t slot;
    bool mark;
    bool highlight;
  };
  for (const Case c : {Case{3, false, true}, Case{4, true, false}, Case{5, false, false}, Case{6, false, false}}) {
    const EditDesignLineLook look = GetEditDesignLineLook(&sel_, EDIT_KIND_FLAG, c.slot);
    EXPECT_EQ(look.mark, c.mark) << c.slot;
    EXPECT_EQ(look.highlight, c.highlight) << c.slot;
  }
  // The slot number alone is not enough: the pick belongs to the kind the list was opened for.
  EXPECT_FALSE(GetEditDesignLineLook(&sel_, EDIT_KIND_SOLDIER, 3).highlight) << "another kind's pick";
  Event(2, 3);
  EXPECT_FALSE(GetEditDesignLineLook(&sel_, EDIT_KIND_FLAG, 3).highlight) << "cancel drops the pick";
}

TEST_F(EditDesignFilesTest, CopyDeleteAndMarkKeepTheirRules) {
  for (const int32_t kind : kDesignKinds) {
    MakeDesign(kind, 1, 7);
    MakeDesign(kind, 2, 9);
    ASSERT_TRUE(SetEditFileMark(GetEditTable(), kind, 2, true, true));
    // Three refusals leave the table as it was: a slot onto itself, an unused source, and a target
    // one past the kind's files.
    EXPECT_FALSE(CopyEditDesignFile(kind, 1, 1)) << kind;
    EXPECT_FALSE(CopyEditDesignFile(kind, 3, 1)) << "an unused source copies nothing";
    EXPECT_FALSE(CopyEditDesignFile(kind, 1, GetEditDesignFileKind(kind)->slots));
    // Source and target are both marked before the copy, so the unmarked target shows that neither
    // its old mark nor the source's survives there.
    ASSERT_TRUE(SetEditFileMark(GetEditTable(), kind, 1, true, true));
    EXPECT_TRUE(CopyEditDesignFile(kind, 1, 2));
    EXPECT_EQ(Seed(kind, 2), 7);
    EXPECT_TRUE(IsEditFileUsed(kind, 2));
    EXPECT_FALSE(IsEditFileMarked(GetEditTable(), kind, 2)) << "the copy carries no mark";
    EXPECT_TRUE(IsEditFileMarked(GetEditTable(), kind, 1));

    // Toggling moves the mark: slot 2 gains it and slot 1, marked until now, loses it.
    EXPECT_TRUE(ToggleEditDesignMark(kind, 2));
    EXPECT_TRUE(IsEditFileMarked(GetEditTable(), kind, 2));
    EXPECT_FALSE(IsEditFileMarked(GetEditTable(), kind, 1)) << "one mark per kind";
    EXPECT_FALSE(ToggleEditDesignMark(kind, 5)) << "an unused slot takes no mark";

    // The record step deletes a marked design without objection. Refusing that is left to the
    // controller, so a direct caller has to check the mark itself.
    EXPECT_TRUE(DeleteEditDesignFile(kind, 2));
    EXPECT_FALSE(IsEditFileUsed(kind, 2));
    EXPECT_FALSE(IsEditFileMarked(GetEditTable(), kind, 2));
    EXPECT_FALSE(DeleteEditDesignFile(kind, -1));
  }
}

// ======================================================= the command window

TEST(EditFileCommandSelectWin, RowsWrapOnAFreshPressAndReportTheResult) {
  // Stands in for the window's owner and counts how often the window reports back.
  struct Counter {
    int32_t calls = 0;
    static void Count(void* owner) { ++static_cast<Counter*>(owner)->calls; }
  } counter;
  CEditFileCommandSelectWin window;
  SetWindowCallback(&window, &counter, &Counter::Count);
  // Values other than the starting ones, so the checks below prove that SetUp resets both.
  window.cursor = 1;
  window.result = 0;
  window.SetUp();
  EXPECT_EQ(window.cursor, 0);
  EXPECT_EQ(window.result, -1);
  EXPECT_FALSE(window.OnUp(false)) << "held at the top";
  // With two rows, a fresh step up from row 0 goes round to row 1, and the fresh step down further
  // on returns the same way.
  EXPECT_TRUE(window.OnUp(true));
  EXPECT_EQ(window.cursor, 1);
  EXPECT_TRUE(window.OnDecide());
  EXPECT_EQ(window.result, kDesignCommandSwap);
  EXPECT_TRUE(window.OnDown(true));
  EXPECT_EQ(window.cursor, 0);
  EXPECT_TRUE(window.OnCancel());
  // Cancelling overwrites the swap result of the earlier decide, so the owner cannot read an old
  // choice.
  EXPECT_EQ(window.result, -1);
  // Only the decide and the cancel call the owner; moving the cursor does not.
  EXPECT_EQ(counter.calls, 2);
}

// ============================================================ the controller

TEST_F(EditDesignFilesTest, HelpLinesFollowTheKindAndMode) {
  struct Case {
    int32_t kind;
    int32_t browseUsed, browseEmpty, pickUsed, pickEmpty;
  };
  for (const Case c : {Case{EDIT_KIND_SOLDIER, 294, 8, 105, 17}, Case{EDIT_KIND_HORSE, 294, 8, 105, 17},
                       Case{EDIT_KIND_FLAG, 295, 17, 17, 17}}) {
    // Slot 0 is used and slot 1 is not, so moving between the two switches between the used and
    // the empty line.
    MakeDesign(c.kind, 0, 1);
    Start(c.kind);
    EXPECT_EQ(owner_.help, c.browseUsed) << c.kind;
    EXPECT_EQ(owner_.guide, 117);
    Event(14, 1);
    EXPECT_EQ(owner_.help, c.browseEmpty) << c.kind;
    Command(kDesignCommandCopy, 1);
    EXPECT_EQ(sel_.mode, EDIT_DESIGN_COPY_SOURCE);
    EXPECT_EQ(owner_.guide, 104);
    EXPECT_EQ(owner_.help, c.pickEmpty) << c.kind;
    // The cursor returns to the used slot while the copy still waits for its source, so the help
    // changes and the mode does not.
    Event(13, 0);
    EXPECT_EQ(owner_.help, c.pickUsed) << c.kind;
    // During a pick this event only drops the copy and returns to browsing; it does not leave the
    // list.
    Event(2, 0);
    EXPECT_EQ(sel_.mode, EDIT_DESIGN_BROWSE);
    EXPECT_EQ(owner_.help, c.browseUsed) << c.kind;
    EXPECT_EQ(GetEditContextSlot(static_cast<EDIT_CONTEXT_ID>(GetEditDesignFileKind(c.kind)->context)), 0);
  }
}

TEST_F(EditDesignFilesTest, PreviewWaitsForTheCursorToRest) {
  struct Case {
    int32_t kind;
    int32_t wait;
  };
  for (const Case c : {Case{EDIT_KIND_SOLDIER, 15}, Case{EDIT_KIND_HORSE, 0}, Case{EDIT_KIND_FLAG, 30}}) {
    owner_ = RecordingOwner{};
    Start(c.kind);
    // Opening the list shows a preview of its own, which must not be counted with the one under
    // test.
    owner_.previews.clear();
    Event(14, 3);
    // The current record follows the cursor at once; only the preview waits.
    EXPECT_EQ(GetEditCurrent(GetEditDesignFileKind(c.kind)->current), 3);
    if (c.wait == 0) {
      EXPECT_EQ(owner_.previews, std::vector<int32_t>{3}) << "the horse list shows at once";
      continue;
    }
    if (c.kind == EDIT_KIND_FLAG) {
      EXPECT_EQ(owner_.previews, std::vector<int32_t>{-1}) << "the flag list hides the model first";
      owner_.previews.clear();
    }
    // One update fewer than the wait, 14 for soldiers and 29 for flags, and nothing may be shown
    // yet.
    for (int32_t t = 1; t < c.wait; ++t) UpdateEditDesignFileSel(&sel_, &owner_, 3);
    EXPECT_TRUE(owner_.previews.empty()) << c.kind;
    // The viewer is loading on the very tick the wait ends. The soldier list shows its preview
    // regardless, while the flag list holds it back until the first update after loading has
    // ended.
    owner_.loading = true;
    UpdateEditDesignFileSel(&sel_, &owner_, 3);
    if (c.kind == EDIT_KIND_FLAG) {
      EXPECT_TRUE(owner_.previews.empty()) << "the flag list waits for the viewer";
      owner_.loading = false;
      UpdateEditDesignFileSel(&sel_, &owner_, 3);
    }
    EXPECT_EQ(owner_.previews, std::vector<int32_t>{3}) << c.kind;
    UpdateEditDesignFileSel(&sel_, &owner_, 3);
    EXPECT_EQ(owner_.previews.size(), 1u) << "shown once per rest";
  }
}

TEST_F(EditDesignFilesTest, DecideOpensTheDesignerAfterTheArmyWarning) {
  MakeDesign(EDIT_KIND_SOLDIER, 6, 1);
  // Slot 6 is in use by an army and slot 2 is not, so only slot 6 brings up the warning.
  AddArmyReference(3, 6, EDIT_KIND_SOLDIER);
  Start(EDIT_KIND_SOLDIER);
  Event(1, 2);
  EXPECT_TRUE(owner_.Called("designer 2")) << "an unused slot opens as a new design";
  EXPECT_FALSE(owner_.listActive);
  OnEditDesignerClosed(&sel_, &owner_, 2);
  EXPECT_TRUE(owner_.listActive);
  EXPECT_EQ(owner_.help, 8);

  owner_.calls.clear();
  Event(1, 6);
  EXPECT_EQ(owner_.LastMessage(), "warning sys 1326");
  EXPECT_FALSE(owner_.Called("designer 6"));
  Event(1, 6);  // the warning is still up
  // The second decide neither repeats the warning nor opens the designer behind it.
  EXPECT_EQ(owner_.messages.size(), 1u);
  // Closing the warning is enough to go on. It is no question, so no answer is passed, and the
  // controller itself remembers which slot was decided on.
  OnEditDesignFileMessageClosed(&sel_, &owner_);
  EXPECT_TRUE(owner_.Called("designer 6"));
  EXPECT_EQ(GetEditCurrent(EDIT_CURRENT_SOLDIER), 6);
  EXPECT_EQ(GetEditContextSlot(EDIT_CONTEXT_SOLDIER), 6);
}

TEST_F(EditDesignFilesTest, SlotsOutsideTheKindsFilesOpenAndPreviewNothing) {
  // The table holds built-in designs past each kind's files; -1 names the
  // current record to the accessors.
  for (const int32_t kind : kDesignKinds) {
    const EditDesignFileKind& k = *GetEditDesignFileKind(kind);
    // One slot before the files and one just past them, the two nearest values that must be
    // refused.
    for (const int32_t slot : {-1, k.slots}) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " slot " << slot);
      owner_ = RecordingOwner{};
      MakeDesign(kind, 2, 1);
      // The list opens on the used slot 2, and the last two checks expect the current record and
      // the context to be there still.
      SetEditContextSlot(static_cast<EDIT_CONTEXT_ID>(k.context), 2);
      Start(kind);
      owner_.previews.clear();
      Event(1, slot);
      EXPECT_FALSE(owner_.Called("designer " + std::to_string(slot)));
      EXPECT_EQ(owner_.sounds, std::vector<int32_t>{7});
      Event(14, slot);
      // Forty updates are more than the longest preview wait of 30, so a preview that had been
      // queued would have appeared by now.
      for (int32_t t = 0; t < 40; ++t) UpdateEditDesignFileSel(&sel_, &owner_, slot);
      OnEditDesignerClosed(&sel_, &owner_, slot);
      // Slot 2 may be shown again, so only the refused slot is ruled out. For -1 this also demands
      // that the preview was not hidden, because the owner records a hide as -1.
      for (const int32_t shown : owner_.previews) EXPECT_NE(shown, slot);
      EXPECT_EQ(GetEditCurrent(k.current), 2);
      EXPECT_EQ(GetEditContextSlot(static_cast<EDIT_CONTEXT_ID>(k.context)), 2);
    }
  }
}

TEST_F(EditDesignFilesTest, CopyPathsByTarget) {
  struct Case {
    const char* name;
    bool targetUsed;
    bool targetInArmy;
    int32_t answer;  // 0: no question expected
    const char* question;
    bool copied;
  };
  const Case cases[] = {
      {"unused target", false, false, 0, "", true},
      {"used target confirmed", true, false, 2, "ask row 10", true},
      {"used target declined", true, false, 3, "ask row 10", false},
      {"army target confirmed", true, true, 2, "ask sys 1329", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one table, so references are dropped, slot 1 is made afresh and slot 4 is
    // emptied before each case builds its own target.
    RebuildArmyReferenceLists();
    owner_ = RecordingOwner{};
    MakeDesign(EDIT_KIND_HORSE, 1, 11);
    *Word(EDIT_KIND_HORSE, 4) = 0;
    if (c.targetUsed) MakeDesign(EDIT_KIND_HORSE, 4, 22);
    if (c.targetInArmy) AddArmyReference(0, 4, EDIT_KIND_HORSE);
    // A used target starts with a mark, so the check at the end shows that being overwritten
    // removes it.
    if (c.targetUsed) { ASSERT_TRUE(SetEditFileMark(GetEditTable(), EDIT_KIND_HORSE, 4, true, true)); }
    Start(EDIT_KIND_HORSE);
    Event(11, 1);
    EXPECT_TRUE(owner_.Called("commands"));
    Command(kDesignCommandCopy, 1);
    EXPECT_EQ(owner_.LastMessage(), "notice row 8");
    // The first decide picks the source and moves on to the target; the next one, on the same
    // slot, is refused with a sound and keeps the pick.
    Event(1, 1);
    EXPECT_EQ(sel_.mode, EDIT_DESIGN_COPY_TARGET);
    EXPECT_EQ(sel_.firstPick, 1);
    owner_.sounds.clear();
    Event(1, 1);
    EXPECT_EQ(owner_.sounds, std::vector<int32_t>{7}) << "onto itself is refused";
    Event(1, 4);
    // An unused target is copied onto at once. A used one asks first, and one in an army asks with
    // a different text but can still be confirmed.
    if (c.answer != 0) {
      EXPECT_EQ(owner_.LastMessage(), c.question);
      EXPECT_EQ(sel_.mode, EDIT_DESIGN_COPY_TARGET) << "the answer decides";
      Answer(c.answer);
    }
    // Confirmed or declined, the command is over: the picks are cleared and the list browses
    // again. Only the seed tells them apart, 11 after a copy and 22 where the target was kept.
    EXPECT_EQ(sel_.mode, EDIT_DESIGN_BROWSE);
    EXPECT_EQ(sel_.firstPick, -1);
    EXPECT_EQ(sel_.secondPick, -1);
    EXPECT_EQ(owner_.guide, 117);
    EXPECT_EQ(Seed(EDIT_KIND_HORSE, 4), c.copied ? 11 : 22);
    EXPECT_EQ(sel_.changed, c.copied);
    if (c.copied) { EXPECT_FALSE(IsEditFileMarked(GetEditTable(), EDIT_KIND_HORSE, 4)); }
  }
}

TEST_F(EditDesignFilesTest, SwapPathsAndArmyRefusals) {
  // Different seeds let each design be traced through the swaps; slot 8 is the one an army uses.
  MakeDesign(EDIT_KIND_SOLDIER, 3, 33);
  MakeDesign(EDIT_KIND_SOLDIER, 5, 55);
  MakeDesign(EDIT_KIND_SOLDIER, 8, 88);
  AddArmyReference(2, 8, EDIT_KIND_SOLDIER);
  Start(EDIT_KIND_SOLDIER);

  // An army's design is refused as the first pick and as the second.
  Command(kDesignCommandSwap, 8);
  EXPECT_EQ(owner_.guide, 129);
  // Armies refer to a design by its slot number, so swapping would hand the army another design.
  // The swap is therefore refused outright, where the copy only asks.
  Event(1, 8);
  EXPECT_EQ(owner_.LastMessage(), "notice sys 1328");
  EXPECT_EQ(sel_.mode, EDIT_DESIGN_SWAP_FIRST);
  Event(1, 6);
  EXPECT_EQ(owner_.help, 17) << "an unused first pick only sets the help";
  EXPECT_EQ(sel_.mode, EDIT_DESIGN_SWAP_FIRST);
  Event(1, 3);
  EXPECT_EQ(owner_.LastMessage(), "notice row 12");
  // The refusal of the second pick keeps slot 3 as the first, so the next decide can complete the
  // swap.
  Event(1, 8);
  EXPECT_EQ(owner_.LastMessage(), "notice sys 1328");
  EXPECT_EQ(sel_.mode, EDIT_DESIGN_SWAP_SECOND);

  // With an unused slot at once: slot 3 is empty afterwards.
  Event(1, 7);
  EXPECT_EQ(sel_.mode, EDIT_DESIGN_BROWSE);
  EXPECT_FALSE(IsEditFileUsed(EDIT_KIND_SOLDIER, 3));
  EXPECT_TRUE(IsEditFileUsed(EDIT_KIND_SOLDIER, 7));
  // The design with seed 33 has moved from slot 3 to slot 7 without a question, since nothing was
  // there to be replaced.
  EXPECT_EQ(Seed(EDIT_KIND_SOLDIER, 7), 33);
  EXPECT_TRUE(sel_.changed);

  // With a used slot after the question.
  Command(kDesignCommandSwap, 7);
  // Slot 7 now holds 33 and slot 5 holds 55. Both are used, so this swap asks first and the answer
  // exchanges the two.
  Event(1, 7);
  Event(1, 5);
  EXPECT_EQ(owner_.LastMessage(), "ask row 13");
  Answer(2);
  EXPECT_EQ(Seed(EDIT_KIND_SOLDIER, 7), 55);
  EXPECT_EQ(Seed(EDIT_KIND_SOLDIER, 5), 33);
  EXPECT_TRUE(IsEditFileInAnyArmy(EDIT_KIND_SOLDIER, 8)) << "the armies keep their slot numbers";
}

TEST_F(EditDesignFilesTest, DeleteRefusalsAndTheQuestion) {
  struct Case {
    const char* name;
    bool marked;
    bool inArmy;
    int32_t answer;
    const char* message;
    bool deleted;
  };
  const Case cases[] = {
      {"marked", true, false, 0, "notice row 5", false},
      {"in an army", false, true, 0, "notice sys 1327", false},
      {"declined", false, false, 3, "ask row 6", false},
      {"confirmed", false, false, 2, "ask row 6", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RebuildArmyReferenceLists();
    owner_ = RecordingOwner{};
    // Writing the design again sets its flag word to 1, which removes the mark left by the first
    // case.
    MakeDesign(EDIT_KIND_FLAG, 2, 1);
    if (c.marked) { ASSERT_TRUE(SetEditFileMark(GetEditTable(), EDIT_KIND_FLAG, 2, true, true)); }
    if (c.inArmy) AddArmyReference(1, 2, EDIT_KIND_FLAG);
    Start(EDIT_KIND_FLAG);
    // The button is offered for a marked design and for one in an army as well; the refusal comes
    // as a notice after the press.
    EXPECT_TRUE(OffersEditDesignFileEvent(&sel_, 3, 2));
    EXPECT_FALSE(OffersEditDesignFileEvent(&sel_, 3, 9)) << "only on a used slot";
    Event(3, 2);
    EXPECT_EQ(owner_.LastMessage(), c.message);
    // The first two cases are refused without a question, so there is nothing to answer.
    if (c.answer != 0) Answer(c.answer);
    EXPECT_EQ(IsEditFileUsed(EDIT_KIND_FLAG, 2), !c.deleted);
    EXPECT_EQ(sel_.changed, c.deleted);
    // The cursor still stands on the slot just emptied, so the help has to change to the line for
    // an unused flag.
    if (c.deleted) { EXPECT_EQ(owner_.help, 17); }
  }
}

TEST_F(EditDesignFilesTest, MarkingChangesAndLeavingSavesOnce) {
  MakeDesign(EDIT_KIND_SOLDIER, 2, 1);
  MakeDesign(EDIT_KIND_SOLDIER, 4, 1);
  ASSERT_TRUE(SetEditFileMark(GetEditTable(), EDIT_KIND_SOLDIER, 2, true, true));
  Start(EDIT_KIND_SOLDIER);
  // The mark moves from slot 2 to slot 4, and the same event again removes it, leaving no design
  // marked.
  Event(4, 4);
  EXPECT_TRUE(IsEditFileMarked(GetEditTable(), EDIT_KIND_SOLDIER, 4));
  EXPECT_FALSE(IsEditFileMarked(GetEditTable(), EDIT_KIND_SOLDIER, 2));
  Event(4, 4);
  EXPECT_FALSE(IsEditFileMarked(GetEditTable(), EDIT_KIND_SOLDIER, 4));
  EXPECT_TRUE(sel_.changed) << "marking then unmarking still counts";

  Event(2, 4);
  EXPECT_TRUE(sel_.saving);
  // The change is handed to the save and no longer counts here, unless the save fails and brings
  // it back.
  EXPECT_FALSE(sel_.changed);
  EXPECT_TRUE(owner_.Called("close list"));
  EXPECT_FALSE(owner_.Called("end"));
  Event(1, 4);
  EXPECT_FALSE(owner_.Called("designer 4")) << "the list does nothing while it saves";
  // The outcome is written straight into the shared request, and the next update reads it. Only
  // then does the controller end; until that point the list is closed but not finished.
  GetSaveRequest()->outcome = SAVE_OUTCOME_SUCCEEDED;
  UpdateEditDesignFileSel(&sel_, &owner_, 4);
  EXPECT_FALSE(sel_.saving);
  EXPECT_TRUE(owner_.Called("end"));
}

TEST_F(EditDesignFilesTest, LeavingWithoutChangesEndsAndAFailedSaveKeepsTheChanges) {
  Start(EDIT_KIND_HORSE);
  // No change was made, so the controller ends in the same call and starts no save.
  Event(2, 0);
  EXPECT_FALSE(sel_.saving);
  EXPECT_TRUE(owner_.Called("end"));

  owner_ = RecordingOwner{};
  MakeDesign(EDIT_KIND_HORSE, 0, 1);
  Start(EDIT_KIND_HORSE);
  // Marking is the change that makes leaving start a save.
  Event(4, 0);
  Event(2, 0);
  ASSERT_TRUE(sel_.saving);
  GetSaveRequest()->outcome = SAVE_OUTCOME_FAILED;
  // Cleared so that the preview, guide and help found below can only come from the list being
  // opened again after the failure.
  owner_.previews.clear();
  owner_.guide = owner_.help = -1;
  UpdateEditDesignFileSel(&sel_, &owner_, 0);
  EXPECT_FALSE(owner_.Called("end")) << "a failed save is no end";
  EXPECT_EQ(owner_.previews, std::vector<int32_t>{0}) << "the list comes back as it opens";
  EXPECT_EQ(owner_.guide, 117);
  EXPECT_EQ(owner_.help, 294);
  EXPECT_EQ(owner_.LastMessage(), "warning row 24");
  EXPECT_TRUE(sel_.changed) << "leaving again saves again";
  EXPECT_TRUE(owner_.listActive);
}

}  // namespace
