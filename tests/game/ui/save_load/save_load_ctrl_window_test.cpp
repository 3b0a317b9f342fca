// The save and load lists: which items each list shows, the questions a
// save asks and the slot each answer writes, leaving without a choice, the
// notice of an empty load list, the header order, the pad's cursor and the
// header the information panel shows.

#include "game/ui/save_load/save_load_ctrl_window.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/pad_state_block.h"
#include "game/ui/free_win.h"
#include "game/ui/ui_services.h"
#include "tests/engine/core/program_heap_arena.h"
#include "tests/support/scoped_services.h"

namespace {

// What the screen's message window was asked and holds.
struct Messages {
  bool screen = true;
  int32_t questions = 0;
  int32_t notices = 0;
  int32_t kind = -1;
  int32_t pad = -1;
  void* object = nullptr;
  void (*function)(void*) = nullptr;
  int32_t answer = 0;
};

class SaveLoadListTest : public ProgramHeapArenaTest {
 protected:
  void SetUp() override {
    ProgramHeapArenaTest::SetUp();
    pads_ = CreatePadStateBlock();
    ASSERT_NE(pads_, nullptr);
    services_->playSystemSe = [](int32_t id, float) { lastSe_ = id; };
    lastSe_ = -1;
    // The screen's message window: it shows what it is asked while a
    // screen runs, keeps the close pair and answers what the test says.
    messages_ = Messages{};
    services_->openFrameQuestion = [](const char*, int32_t kind, int32_t pad) {
      if (!messages_.screen) return false;
      ++messages_.questions;
      messages_.kind = kind;
      messages_.pad = pad;
      return true;
    };
    services_->openFrameNotice = [](const char*, int32_t) {
      if (!messages_.screen) return false;
      ++messages_.notices;
      return true;
    };
    services_->setFrameMessageCallback = [](void* object, void (*function)(void*)) {
      messages_.object = object;
      messages_.function = function;
    };
    services_->frameMessageAnswer = []() { return messages_.answer; };
    SetWindowCallback(&list_, this, [](void* self) { ++static_cast<SaveLoadListTest*>(self)->closes_; });
  }
  void TearDown() override { DestroyPadStateBlock(); }

  // Slot `slot` present, saved at `time`.
  void Present(int32_t slot, uint32_t time) {
    SaveSlotInfo& info = table_.slots[slot];
    info.present = 1;
    info.timeLow = time;
    info.slotIndex = slot;
  }

  void OpenAs(int32_t mode) {
    list_.SetUpSaveLoadCtrl(false);
    list_.mode = mode;
    list_.Open(1, 0, 0);
  }

  void Press(uint32_t repeat, uint32_t pressed) {
    pads_->pads[0].repeat = repeat;
    pads_->pads[0].pressed = pressed;
    list_.Input();
    pads_->pads[0].repeat = 0;
    pads_->pads[0].pressed = 0;
  }

  // The message closes with `answer`: the close pair runs once.
  void Answer(int32_t answer) {
    ASSERT_NE(messages_.function, nullptr);
    messages_.answer = answer;
    void (*function)(void*) = messages_.function;
    messages_.function = nullptr;
    function(messages_.object);
  }

  static inline Messages messages_{};
  PadStateBlock* pads_ = nullptr;
  int32_t slot_ = -1;
  SaveSlotTable table_{};
  CSaveLoadCtrlWindow list_{&slot_, &table_};
  int32_t closes_ = 0;
  static inline int32_t lastSe_ = -1;
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
};

// The save manager holds the list over its own table and relies on the
// list's construction to empty it: whatever the table held before, no
// record is present, every name is the empty text and no slot is named.
TEST_F(SaveLoadListTest, ConstructionEmptiesWhatTheTableHeld) {
  SaveSlotTable dirty;
  std::memset(&dirty, 0xA5, sizeof(dirty));
  for (SaveSlotInfo& info : dirty.slots) info.name = "old";
  CSaveLoadCtrlWindow list(&slot_, &dirty);
  for (const SaveSlotInfo& info : dirty.slots) {
    EXPECT_EQ(info.present, 0);
    EXPECT_STREQ(info.name, "");
    EXPECT_EQ(info.timeLow | info.timeHigh, 0u);
    EXPECT_EQ(info.slotIndex, -1);
  }
  EXPECT_EQ(list.mode, kSaveLoadModeNone);
  EXPECT_FALSE(list.IsItemShown(0));
}

// Files 0..5 without 3, file 5 the newest: the save list offers a new save
// (the lowest free number, 3) and the present files by age; the load list
// only the present files.
TEST_F(SaveLoadListTest, AChoiceWritesTheItemsSlotAndClosesTheList) {
  struct Case {
    int32_t mode;
    int32_t item;
    int32_t slot;  // -1: nothing chosen (a hidden item)
  };
  const Case cases[] = {
      {kSaveLoadModeSave, 0, 3},   {kSaveLoadModeSave, 1, 5},  {kSaveLoadModeSave, 5, 0},
      {kSaveLoadModeSave, 6, -1},  {kSaveLoadModeLoad, 0, 5},  {kSaveLoadModeLoad, 4, 0},
      {kSaveLoadModeLoad, 5, -1},  {kSaveLoadModeLoad, 29, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " item " << c.item);
    table_ = SaveSlotTable{};
    ResetSaveSlotHeaders(&table_);
    for (int32_t slot : {0, 1, 2, 4, 5}) Present(slot, 100 + static_cast<uint32_t>(slot));
    OpenAs(c.mode);
    slot_ = -1;
    closes_ = 0;
    if (c.mode == kSaveLoadModeSave) {
      list_.OnSaveListEvent(kListEventDecide, c.item);
      // A shown item asks first; the first choice chooses.
      EXPECT_EQ(messages_.function != nullptr, c.slot >= 0);
      if (messages_.function != nullptr) Answer(FREE_WIN_DIALOG_FIRST);
    } else {
      list_.OnLoadListEvent(kListEventDecide, c.item);
    }
    EXPECT_EQ(slot_, c.slot);
    EXPECT_EQ(closes_, c.slot >= 0 ? 1 : 0);
    EXPECT_EQ(lastSe_, -1) << "the sounds are the list window's";
    lastSe_ = -1;
  }
}

TEST_F(SaveLoadListTest, LeavingKeepsTheSlotWordAndClosesTheList) {
  Present(2, 7);
  for (int32_t mode : {kSaveLoadModeSave, kSaveLoadModeLoad}) {
    SCOPED_TRACE(mode);
    OpenAs(mode);
    slot_ = -1;
    closes_ = 0;
    if (mode == kSaveLoadModeSave) {
      list_.OnSaveListEvent(kListEventCancel, 0);
    } else {
      list_.OnLoadListEvent(kListEventCancel, 0);
    }
    EXPECT_EQ(slot_, -1);
    EXPECT_EQ(closes_, 1);
    EXPECT_EQ(lastSe_, -1) << "the sounds are the list window's";
  }
}

// Nothing to load: the notice is shown and the list leaves once it closes,
// whatever closed it; without a screen to show it the list leaves at once.
TEST_F(SaveLoadListTest, ALoadListWithNothingToLoadSaysSoAndLeaves) {
  OpenAs(kSaveLoadModeLoad);
  EXPECT_EQ(messages_.notices, 1);
  EXPECT_EQ(closes_, 0);
  EXPECT_TRUE(list_.IsAsking());
  Press(0, kDefaultButtonMaskA);  // the notice has the pad
  EXPECT_EQ(closes_, 0);
  Answer(0);
  EXPECT_EQ(closes_, 1);
  EXPECT_EQ(slot_, -1);
  EXPECT_FALSE(list_.IsAsking());

  closes_ = 0;
  messages_.screen = false;
  OpenAs(kSaveLoadModeLoad);
  EXPECT_EQ(messages_.notices, 1);
  EXPECT_EQ(closes_, 1);
  EXPECT_EQ(slot_, -1);
  messages_.screen = true;

  // A file whose stored time is 0 sorts in among the empty records; it is
  // still something to load.
  closes_ = 0;
  Present(5, 0);
  OpenAs(kSaveLoadModeLoad);
  EXPECT_EQ(closes_, 0);
  EXPECT_EQ(messages_.notices, 1);
  EXPECT_EQ(list_.GetCursor(), 5);
  list_.OnLoadListEvent(kListEventDecide, list_.GetCursor());
  EXPECT_EQ(slot_, 5);
  table_.slots[5] = SaveSlotInfo{};
  slot_ = -1;
  // An empty table's save list offers the new save alone.
  closes_ = 0;
  OpenAs(kSaveLoadModeSave);
  EXPECT_EQ(closes_, 0);
  EXPECT_EQ(list_.GetCursor(), 0);
  Press(kPadDown, 0);
  EXPECT_EQ(list_.GetCursor(), 0);
}

TEST_F(SaveLoadListTest, AFullTableHasNoNewSaveLine) {
  for (int32_t slot = 0; slot < kSaveSlotCount; ++slot) Present(slot, 1);
  EXPECT_FALSE(IsMatchSave(table_, 0));
  EXPECT_EQ(FindFreeSaveSlot(table_), -1);
  OpenAs(kSaveLoadModeSave);
  EXPECT_EQ(list_.GetCursor(), 1);
  list_.OnSaveListEvent(kListEventDecide, 0);
  EXPECT_EQ(messages_.questions, 0);
  EXPECT_EQ(closes_, 0);
}

TEST_F(SaveLoadListTest, OpeningSortsNewestFirstKeepingTiesAndEmptySlotsLast) {
  Present(4, 10);
  Present(9, 30);
  Present(1, 10);
  table_.slots[12] = SaveSlotInfo{1, "", 0, 1, 0, 0, 0, 0, 0, 0, 12};  // high half only
  OpenAs(kSaveLoadModeLoad);
  const int32_t order[] = {12, 9, 1, 4};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(table_.slots[i].slotIndex, order[i]) << i;
  for (int32_t i = 4; i < kSaveSlotCount; ++i) EXPECT_EQ(table_.slots[i].present, 0) << i;
}

// The first pad: up and down over the shown items only, decide chooses
// the item under the cursor, cancel leaves; nothing reaches a closed list.
TEST_F(SaveLoadListTest, ThePadMovesOverShownItemsAndChooses) {
  Present(3, 50);
  Present(8, 40);
  OpenAs(kSaveLoadModeLoad);  // items: 0 (slot 3), 1 (slot 8)
  ASSERT_EQ(list_.GetCursor(), 0);
  Press(kPadUp, 0);
  EXPECT_EQ(list_.GetCursor(), 0);
  EXPECT_EQ(lastSe_, -1);
  Press(kPadDown, 0);
  EXPECT_EQ(list_.GetCursor(), 1);
  EXPECT_EQ(lastSe_, 1);
  Press(kPadDown, 0);
  EXPECT_EQ(list_.GetCursor(), 1);
  Press(0, kDefaultButtonMaskA);
  EXPECT_EQ(slot_, 8);
  EXPECT_EQ(closes_, 1);
  EXPECT_EQ(lastSe_, 3) << "the list's decide sound";

  slot_ = -1;
  closes_ = 0;
  OpenAs(kSaveLoadModeSave);  // items: 0 (new), 1 (slot 3), 2 (slot 8)
  Press(0, kDefaultButtonMaskB);
  EXPECT_EQ(slot_, -1);
  EXPECT_EQ(closes_, 1);
  EXPECT_EQ(lastSe_, 5) << "the list's cancel sound";

  list_.Open(0, 0, 0);
  Press(0, kDefaultButtonMaskA);
  EXPECT_EQ(closes_, 1);
  EXPECT_FALSE(list_.IsOpen());
}

// A request reset while its list is open tears the list down without the
// close first: the torn-down list takes no more input and chooses nothing.
TEST_F(SaveLoadListTest, ATornDownListTakesNoMoreInput) {
  Present(3, 50);
  list_.SetUpSaveLoadCtrl(true);
  list_.mode = kSaveLoadModeLoad;
  list_.Open(1, 0, 0);
  ASSERT_EQ(list_.GetCursor(), 0);
  list_.TearDown();
  EXPECT_EQ(list_.showInfo, 0);
  EXPECT_FALSE(list_.IsOpen());
  EXPECT_EQ(list_.GetCursor(), -1);
  Press(kPadDown, 0);
  Press(0, kDefaultButtonMaskA);
  EXPECT_EQ(slot_, -1);
  EXPECT_EQ(closes_, 0);
  EXPECT_EQ(lastSe_, -1);
}

// Files 0..5 without 3 (file k saved at 100 + k). A save asks (kind 1,
// pad 0) and only the first choice chooses: an overwrite keeps the file's
// number, a new save takes the lowest free one. Any other answer leaves the
// list open with nothing chosen, and it asks again on the next decide.
TEST_F(SaveLoadListTest, ASaveAsksAndOnlyTheFirstChoiceChooses) {
  struct Case {
    int32_t item;
    int32_t answer;
    bool overwrite;
    int32_t slot;  // -1: nothing chosen
  };
  const Case cases[] = {
      {1, 2, true, 5}, {5, 2, true, 0}, {2, 3, true, -1}, {2, 4, true, -1},
      {0, 2, false, 3}, {0, 3, false, -1}, {0, 4, false, -1}, {0, 0, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "item " << c.item << " answer " << c.answer);
    table_ = SaveSlotTable{};
    ResetSaveSlotHeaders(&table_);
    for (int32_t slot : {0, 1, 2, 4, 5}) Present(slot, 100 + static_cast<uint32_t>(slot));
    OpenAs(kSaveLoadModeSave);
    slot_ = -1;
    closes_ = 0;
    messages_.questions = 0;
    lastSe_ = -1;
    // Through the pad: the list reports the decide on the item under its
    // cursor and plays its sound.
    UiListBase::SelectId(list_.saveList.Data(), c.item);
    ASSERT_EQ(list_.GetCursor(), c.item);
    Press(0, kDefaultButtonMaskA);
    EXPECT_EQ(messages_.questions, 1);
    EXPECT_EQ(messages_.kind, 1);
    EXPECT_EQ(messages_.pad, 0);
    EXPECT_EQ(messages_.object, &list_);
    EXPECT_EQ(messages_.function, c.overwrite ? &CSaveLoadCtrlWindow::OnOverwriteAnswer
                                              : &CSaveLoadCtrlWindow::OnNewSaveAnswer);
    EXPECT_EQ(lastSe_, 3);
    EXPECT_EQ(closes_, 0);
    // The question has the pad: neither the list's events nor the pad ask
    // again or move.
    list_.OnSaveListEvent(kListEventDecide, c.item);
    Press(kPadDown, kDefaultButtonMaskA);
    EXPECT_EQ(messages_.questions, 1);
    Answer(c.answer);
    EXPECT_EQ(slot_, c.slot);
    EXPECT_EQ(closes_, c.slot >= 0 ? 1 : 0);
    EXPECT_FALSE(list_.IsAsking());
    if (c.slot < 0) {
      list_.OnSaveListEvent(kListEventDecide, c.item);
      EXPECT_EQ(messages_.questions, 2);
      Answer(4);
    }
  }
}

// Without a screen nothing can be asked, so nothing is chosen; an answer
// that reaches a list closed since chooses nothing either.
TEST_F(SaveLoadListTest, NoQuestionNoChoice) {
  Present(2, 7);
  OpenAs(kSaveLoadModeSave);
  messages_.screen = false;
  list_.OnSaveListEvent(kListEventDecide, 1);
  EXPECT_FALSE(list_.IsAsking());
  EXPECT_EQ(messages_.function, nullptr);
  EXPECT_EQ(closes_, 0);
  messages_.screen = true;

  list_.OnSaveListEvent(kListEventDecide, 1);
  ASSERT_TRUE(list_.IsAsking());
  list_.Open(0, 0, 0);
  list_.TearDown();
  Answer(FREE_WIN_DIALOG_FIRST);
  EXPECT_EQ(slot_, -1);
  EXPECT_EQ(closes_, 0);
}

// The information panel shows the header under the cursor of a list set
// up with it: none for the new-save line, header k - 1 for save item k,
// header k for load item k; a list without the panel shows none.
TEST_F(SaveLoadListTest, ThePanelFollowsTheCursor) {
  Present(3, 50);
  Present(8, 40);
  list_.SetUpSaveLoadCtrl(true);
  list_.mode = kSaveLoadModeSave;
  list_.Open(1, 0, 0);
  EXPECT_EQ(list_.GetInfoHeader(), nullptr);
  Press(kPadDown, 0);
  ASSERT_NE(list_.GetInfoHeader(), nullptr);
  EXPECT_EQ(list_.GetInfoHeader()->slotIndex, 3);
  Press(kPadDown, 0);
  EXPECT_EQ(list_.GetInfoHeader()->slotIndex, 8);
  Press(kPadUp, 0);
  Press(kPadUp, 0);
  EXPECT_EQ(list_.GetInfoHeader(), nullptr);
  list_.OnSaveListEvent(kListEventPageDown, 2);
  EXPECT_EQ(list_.GetInfoHeader()->slotIndex, 8);

  list_.Open(0, 0, 0);
  EXPECT_EQ(list_.GetInfoHeader(), nullptr);
  list_.mode = kSaveLoadModeLoad;
  list_.Open(1, 0, 0);
  ASSERT_NE(list_.GetInfoHeader(), nullptr);
  EXPECT_EQ(list_.GetInfoHeader()->slotIndex, 3);
  Press(kPadDown, 0);
  EXPECT_EQ(list_.GetInfoHeader()->slotIndex, 8);
  list_.OnLoadListEvent(kListEventUp, 5);  // not shown
  EXPECT_EQ(list_.GetInfoHeader(), nullptr);

  list_.TearDown();
  list_.SetUpSaveLoadCtrl(false);
  list_.Open(1, 0, 0);
  Press(kPadDown, 0);
  EXPECT_EQ(list_.GetInfoHeader(), nullptr);
}

// Each list is a list window of ten lines over the table: its lines show
// the items of the mode's list, and more files than lines page.
TEST_F(SaveLoadListTest, TheListsShowTheirItemsInLinesAndPage) {
  for (int32_t slot = 0; slot < 14; ++slot) Present(slot, 100 - static_cast<uint32_t>(slot));
  OpenAs(kSaveLoadModeLoad);
  ASSERT_EQ(list_.loadList.Data()->count, 14);
  list_.loadList.OnUpdate();
  const auto& lines = list_.loadList.listObject.lines;
  EXPECT_EQ(lines[0].table, &table_);
  EXPECT_EQ(lines[0].item, 0u);
  EXPECT_EQ(lines[9].item, 9u);
  EXPECT_FALSE(list_.saveList.IsShown());
  Press(kPadRight, 0);
  EXPECT_EQ(list_.GetCursor(), 8) << "page down: the second-to-last visible line";
  Press(kPadRight, 0);
  EXPECT_EQ(list_.GetCursor(), 13) << "the last page: the second-to-last item gives way to the last";
  EXPECT_EQ(lastSe_, 1);
  Press(0, kDefaultButtonMaskA);
  EXPECT_EQ(slot_, 13);

  // The save list: the new-save line first, then the files.
  list_.Open(0, 0, 0);
  slot_ = -1;
  OpenAs(kSaveLoadModeSave);
  ASSERT_EQ(list_.saveList.Data()->count, 15);
  EXPECT_EQ(list_.GetCursor(), 0);
  list_.saveList.OnUpdate();
  EXPECT_EQ(list_.saveList.listObject.lines[1].item, 1u);
}

// Opened with its message the list owns the screen's messages (17) and
// releases them on closing; opened without, it touches neither.
TEST_F(SaveLoadListTest, WithMessageTheListOwnsTheScreensMessages) {
  static int32_t owner;
  static int32_t releases;
  owner = -1;
  releases = 0;
  services_->setCurrentMessageOwner = [](int32_t id, bool) { owner = id; };
  services_->releaseCurrentMessage = [](bool) { ++releases; };
  Present(1, 9);
  list_.SetUpSaveLoadCtrl(false);
  list_.mode = kSaveLoadModeSave;
  list_.Open(1, 0, 0);
  list_.Open(0, 0, 0);
  EXPECT_EQ(owner, -1);
  EXPECT_EQ(releases, 0);
  list_.Open(1, 0, 1);
  EXPECT_EQ(owner, kSaveLoadMessageOwner);
  list_.Open(0, 0, 0);
  EXPECT_EQ(releases, 1);
  list_.Open(0, 0, 0);
  EXPECT_EQ(releases, 1);
}

}  // namespace

namespace {

// The children a request adds and the tear-down removes: the background
// enters with the lists and leaves with them, rests idle between uses
// (its picture released), and the panel comes only for realm and quick
// saves, following the cursor.
TEST_F(SaveLoadListTest, TheBackgroundAndThePanelComeAndGoWithTheLists) {
  Present(0, 50);
  Present(1, 60);
  for (bool showInfo : {true, false}) {
    SCOPED_TRACE(showInfo);
    ASSERT_TRUE(list_.background.IsIdle());
    list_.SetUpSaveLoadCtrl(showInfo);
    EXPECT_TRUE(list_.IsChild(&list_.background));
    EXPECT_EQ(list_.background.state, kWindowClosed) << "restarted from idle";
    EXPECT_EQ(list_.IsChild(&list_.info), showInfo);
    list_.mode = kSaveLoadModeLoad;
    list_.Open(1, 0, 0);
    EXPECT_EQ(list_.background.state, kWindowOpening);
    EXPECT_EQ(list_.background.motion, kSaveLoadBgMotion);
    EXPECT_EQ(list_.info.IsShown(), showInfo);
    // The newest file is under the cursor and in the panel.
    EXPECT_EQ(list_.info.header, showInfo ? &table_.slots[0] : nullptr);
    if (showInfo) {
      EXPECT_EQ(table_.slots[0].slotIndex, 1);
      EXPECT_EQ(list_.info.x, kSaveInfoX);
      EXPECT_EQ(list_.info.y, kSaveInfoY);
    }
    list_.Open(0, 0, 0);
    EXPECT_EQ(list_.background.state, kWindowClosing);
    EXPECT_EQ(list_.info.header, nullptr);
    list_.TearDown();
    EXPECT_FALSE(list_.IsChild(&list_.background));
    EXPECT_FALSE(list_.IsChild(&list_.info));
    EXPECT_TRUE(list_.background.IsIdle());
    EXPECT_EQ(list_.background.picture, nullptr);
  }
  // A second set-up without the panel drops the one a first had added.
  list_.SetUpSaveLoadCtrl(true);
  list_.SetUpSaveLoadCtrl(false);
  EXPECT_FALSE(list_.IsChild(&list_.info));
  EXPECT_TRUE(list_.IsChild(&list_.background));
  list_.TearDown();
}

}  // namespace
