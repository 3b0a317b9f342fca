/*
 * Drives the banner designer's controller, with its window, lists, palette and picture import,
 * against a real record in the edit table. The base fixture fills slot 5 with known values, makes
 * it the current one and sets up the controller; a test then usually opens it on a chosen row,
 * sends it events by number and reads the result back from the record, the focus and the open
 * list. A derived fixture adds an import folder in a sandbox and captures the frame's notices, so
 * that an import can be stepped one OnUpdate at a time.
 */
#include "game/modes/edit/edit_flag_create_ctrl.h"

#include <cstring>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/pad_state_block.h"
#include "game/app/edit_table.h"
#include "game/data/dlc/dlc_registry.h"
#include "game/data/picture/picture_import.h"
#include "pf/os/path.h"
#include "platform/testkit/sandbox.h"
#include "game/app/edit_table_access.h"
#include "game/stage/gimmick/gimmick_base_flag.h"
#include "game/stage/stage_gimmick_set.h"
#include "game/stage/stage_root.h"
#include "game/ui/button.h"
#include "game/ui/ui_services.h"
#include "tests/game/app/edit_work_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

constexpr int32_t kSlot = 5;

// Setup goes from the base fixture to the texts, the record and last the controller. Teardown runs
// the other way, so the controller is down before the base fixture takes its state away.
class FlagScreenTest : public EditWorkFixture {
 protected:
  void SetUp() override {
    EditWorkFixture::SetUp();
    LoadEditTexts();
    record_ = GetEditTableFlag(kSlot);
    ASSERT_NE(record_, nullptr);
    *record_ = EditFlagRecord{};
    // Bit 0 marks the slot as in use. With it clear, opening would initialise the record and
    // replace the values set below.
    record_->word = 0x1;
    std::memcpy(record_->text, "\xA4\x41", 3);
    // The bytes are positions 5 to 11 of the record. Among them are base colour 10, design 3,
    // shape 4, a symbol emblem with id 50 and colour set 2.
    const uint8_t bytes[7] = {10, 20, 3, 4, EMBLEM_KIND_SYMBOL, 50, 2};
    std::memcpy(record_->bytes, bytes, sizeof bytes);
    SetEditCurrent(EDIT_CURRENT_FLAG, kSlot);
    ctrl_.SetUp();
  }
  void TearDown() override {
    ctrl_.TearDown();
    EditWorkFixture::TearDown();
  }
  // Opens the designer, checks that the window has the input and puts the button focus on the
  // given row. A failed ASSERT here returns from the helper, not from the calling test.
  void OpenOn(int32_t item) {
    ctrl_.Open(1, 0, 0);
    ASSERT_EQ(ctrl_.state.focus, EDIT_FLAG_FOCUS_WINDOW);
    ctrl_.window.buttons.SetFocus(ctrl_.window.rows[item], true);
  }
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
  CEditFlagCreateCtrl ctrl_;
  // Points into the edit table, not at a copy: what a test writes through it is what the
  // controller edits.
  EditFlagRecord* record_ = nullptr;
};

TEST_F(FlagScreenTest, RowsStandOneUnderAnotherWithCompletionBelow) {
  CEditFlagCreateWin& win = ctrl_.window;
  ASSERT_EQ(win.FocusedId(), EDIT_FLAG_ITEM_SHAPE);
  // The seven value rows are 38 apart, so the last stands at 137 + 6 * 38 = 365; completion is set
  // off by 52, at 417. The designer is not opened, so the places come from SetUp.
  const struct {
    int32_t item;
    float y;
  } cases[] = {{0, 137.0f}, {1, 175.0f}, {2, 213.0f}, {3, 251.0f}, {4, 289.0f}, {5, 327.0f}, {6, 365.0f}, {7, 417.0f}};
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(win.rows[c.item]->x, 76.0f) << c.item;
    EXPECT_FLOAT_EQ(win.rows[c.item]->y, c.y) << c.item;
  }
}

// The banner's completion row is captioned with its own edit-data text,
// not the system text the other designers use, and describes item 58.
TEST_F(FlagScreenTest, CompletionIsCaptionedWithItsEditDataText) {
  ctrl_.Open(1, 0, 0);
  ASSERT_EQ(ctrl_.state.focus, EDIT_FLAG_FOCUS_WINDOW);
  ASSERT_NE(ctrl_.window.completionItem.label, nullptr);
  EXPECT_STREQ(ctrl_.window.completionItem.label, "R23");
  EXPECT_EQ(ctrl_.window.completionItem.code, kEditCompletionItem);
}

// Every list of the designer, pick and import lists alike, stands at
// (97, 136) and is 300 x 600.
TEST_F(FlagScreenTest, ListsStandInOnePlaceAtOneSize) {
  const struct {
    const char* what;
    const CDominyWindowBase* list;
  } cases[] = {
      {"shape", &ctrl_.shapeList},   {"design", &ctrl_.designList}, {"emblem kind", &ctrl_.kindList},
      {"symbol", &ctrl_.symbolList}, {"logo", &ctrl_.logoList},     {"stored picture", &ctrl_.stillList},
      {"device", &ctrl_.deviceList}, {"image", &ctrl_.imageList},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(c.list->x, 97.0f) << c.what;
    EXPECT_FLOAT_EQ(c.list->y, 136.0f) << c.what;
    EXPECT_FLOAT_EQ(c.list->width, 300.0f) << c.what;
    EXPECT_FLOAT_EQ(c.list->height, 600.0f) << c.what;
  }
}

// At namespace scope because the sound hook below is a lambda without captures and can reach no
// local of the test.
std::vector<int32_t> g_flagSounds;

// The start key moves the focus to the completion item with the decide
// sound; on the completion item itself it does nothing.
TEST_F(FlagScreenTest, StartKeyJumpsToCompletionWithTheDecideSound) {
  PadStateBlock* pads = CreatePadStateBlock();
  ASSERT_NE(pads, nullptr);
  services_->playSystemSe = [](int32_t id, float) { g_flagSounds.push_back(id); };
  const struct {
    int32_t from, event;
    std::vector<int32_t> sounds;
  } kCases[] = {
      {EDIT_FLAG_ITEM_SHAPE, EDIT_PAGE_START, {3}},
      {EDIT_FLAG_ITEM_EMBLEM, EDIT_PAGE_START, {3}},
      {EDIT_FLAG_ITEM_COMPLETION, EDIT_PAGE_NONE, {}},
  };
  ctrl_.Open(1, 0, 0);
  CEditFlagCreateWin& win = ctrl_.window;
  for (const auto& c : kCases) {
    RunPageButtons(&win.buttons, true);
    win.buttons.SetFocus(win.rows[c.from], true);
    g_flagSounds.clear();
    // Pressed, repeat and held are set together, as in the frame a key goes down, and cleared
    // after the checks so that the key does not carry over into the next case.
    pads->pads[0].pressed = pads->pads[0].repeat = pads->pads[0].held = kEditPadJump;
    EXPECT_EQ(win.ReadPageInput(), c.event) << c.from;
    EXPECT_EQ(g_flagSounds, c.sounds) << c.from;
    EXPECT_EQ(win.FocusedId(), EDIT_FLAG_ITEM_COMPLETION) << c.from;
    pads->pads[0].pressed = pads->pads[0].repeat = pads->pads[0].held = 0;
  }
  DestroyPadStateBlock();
}

TEST_F(FlagScreenTest, EmblemKindRowResetsTheIdAndGatesTheColourRow) {
  // The order of the cases matters, because the id is reset only when the kind really changes and
  // the record starts as symbol 50. Each case differs in kind from the one before, so the last
  // comes back to symbol with id 0 and not 50.
  const struct {
    int32_t kind;
    int32_t id;
    bool colourRow;
  } cases[] = {
      {EMBLEM_KIND_LOGO, 159, false},
      {EMBLEM_KIND_PICTURE, 0, false},
      {EMBLEM_KIND_TEXT, 0, true},
      {EMBLEM_KIND_SYMBOL, 0, true},
  };
  OpenOn(EDIT_FLAG_ITEM_EMBLEM_KIND);
  CEditFlagCreateWin& win = ctrl_.window;
  for (const auto& c : cases) {
    win.items[EDIT_FLAG_ITEM_EMBLEM_KIND].current = c.kind;
    win.WriteBack();
    EXPECT_EQ(GetEditFlagByte(record_, kFlagByteEmblemKind), c.kind);
    EXPECT_EQ(GetEditFlagByte(record_, kFlagByteEmblemId), c.id) << c.kind;
    EXPECT_EQ(GetPageRowValue(win.items[EDIT_FLAG_ITEM_EMBLEM]), c.id) << c.kind;
    EXPECT_EQ(win.emblemColourButton.IsEnabled(), c.colourRow) << c.kind;
    EXPECT_EQ((win.emblemColourButton.flags & kButtonSkipped) != 0, !c.colourRow) << c.kind;
  }
}

// Every settled change reaches the stage's banner: it takes the edited
// flag as its design, as it did when the designer opened.
TEST_F(FlagScreenTest, ARefreshShowsTheEditedFlagOnTheStageBanner) {
  StageGimmickSet* before = GetDefaultStageGimmickSet();
  auto set = std::make_unique<StageGimmickSet>();
  InstallDefaultStageGimmickSet(set.get());
  ASSERT_EQ(GetCurStageSetSlot7(), set.get());
  CGimmickBaseFlag banner;
  set->flags.banner = &banner;
  OpenOn(EDIT_FLAG_ITEM_SHAPE);
  EXPECT_EQ(banner.bannerDesign, kSlot) << "the opening shows the flag";
  // Blanked so that the slot number found later comes from the refresh and not from the opening.
  banner.bannerDesign = CGimmickBaseFlag::kNoDesign;
  ctrl_.OnWindowEvent(13);
  ASSERT_TRUE(ctrl_.state.refreshPending);
  // Each pass adds the full wait to the timer, so the tick count does not hold the refresh back.
  // The limit of 30 frames turns a refresh that never comes into a failed check, not an endless
  // loop.
  for (int32_t frame = 0; frame < 30 && ctrl_.state.refreshPending; ++frame) {
    ctrl_.state.refreshTimer += kEditFlagRefreshTicks;
    UpdateEditFlagCreate(&ctrl_.state, &ctrl_);
  }
  EXPECT_FALSE(ctrl_.state.refreshPending);
  EXPECT_EQ(banner.bannerDesign, kSlot) << "the refresh shows it again";
  // The designer is closed first, then the pointer is cleared and the former set put back, because
  // the banner and the new set end with this test.
  ctrl_.Open(0, 0, 0);
  set->flags.banner = nullptr;
  InstallDefaultStageGimmickSet(before);
}

// A colour is a cell in a grid 16 wide: 207 opens on column 15, row 12. One step right wraps to
// column 0, which previews 12 * 16 = 192 in the record, and cancel puts 207 back.
TEST_F(FlagScreenTest, PaletteOpensOnTheColourCellAndCancelRestores) {
  const struct {
    int32_t item;
    int32_t position;
    uint8_t colour;
  } cases[] = {
      {EDIT_FLAG_ITEM_BASE_COLOUR, kFlagByteBaseColour, 0},
      {EDIT_FLAG_ITEM_BASE_COLOUR, kFlagByteBaseColour, 207},
      {EDIT_FLAG_ITEM_EMBLEM_COLOUR, kFlagByteEmblemColour, 255},
      {EDIT_FLAG_ITEM_EMBLEM_COLOUR, kFlagByteEmblemColour, 17},
  };
  for (const auto& c : cases) {
    SetEditFlagByte(record_, c.position, c.colour);
    OpenOn(c.item);
    ctrl_.OnWindowEvent(EDIT_PAGE_DECIDE);
    ASSERT_EQ(ctrl_.state.focus, EDIT_FLAG_FOCUS_PALETTE) << int{c.colour};
    EXPECT_EQ(ctrl_.palette.column, c.colour % 16);
    EXPECT_EQ(ctrl_.palette.row, c.colour / 16);
    ctrl_.palette.column = (ctrl_.palette.column + 1) % 16;
    ctrl_.OnPaletteEvent(EDIT_PAGE_RIGHT);
    EXPECT_EQ(GetEditFlagByte(record_, c.position), ctrl_.palette.column + 16 * ctrl_.palette.row);
    ctrl_.OnPaletteEvent(EDIT_PAGE_CANCEL);
    EXPECT_EQ(GetEditFlagByte(record_, c.position), c.colour);
    EXPECT_EQ(ctrl_.state.focus, EDIT_FLAG_FOCUS_WINDOW);
    ctrl_.Open(0, 0, 0);
  }
}

// With no list to open, decide must hand the input back to the window at once and leave the record
// byte for byte as it was. The emblem is a symbol, so its row asks for a list and not for the
// keyboard.
TEST_F(FlagScreenTest, ListNotHandedOverEndsThePickAndTheWindowTakesInputAgain) {
  for (CDominyWindowBase*& list : ctrl_.pickLists) list = nullptr;
  for (int32_t item : {EDIT_FLAG_ITEM_SHAPE, EDIT_FLAG_ITEM_DESIGN, EDIT_FLAG_ITEM_EMBLEM_KIND, EDIT_FLAG_ITEM_EMBLEM}) {
    OpenOn(item);
    const EditFlagRecord before = *record_;
    ctrl_.OnWindowEvent(EDIT_PAGE_DECIDE);
    EXPECT_EQ(ctrl_.state.focus, EDIT_FLAG_FOCUS_WINDOW) << item;
    EXPECT_EQ(std::memcmp(record_, &before, sizeof before), 0) << item;
    EXPECT_EQ(ctrl_.openPick, nullptr);
    ctrl_.Open(0, 0, 0);
  }
}

// The record still equals the copy taken at the open, so there is nothing to save and completion
// closes the designer within the same event.
TEST_F(FlagScreenTest, UnchangedCompletionLeavesThroughTheCallbackWithoutSaving) {
  bool left = false;
  SetWindowCallback(&ctrl_, &left, [](void* flag) { *static_cast<bool*>(flag) = true; });
  OpenOn(EDIT_FLAG_ITEM_COMPLETION);
  ctrl_.OnWindowEvent(EDIT_PAGE_DECIDE);
  EXPECT_TRUE(left);
  EXPECT_FALSE(ctrl_.state.saving);
  EXPECT_EQ(ctrl_.state.focus, EDIT_FLAG_FOCUS_CLOSED);
}

// ------------------------------------------------ the catalogue's lists

TEST_F(FlagScreenTest, RowListOpensOnTheValueAMoveStoresAndCancelRestores) {
  DlcRegistry& dlc = GetDlcRegistry();
  dlc.Init();
  for (uint32_t id = 6700; id < 9000; ++id) dlc.RegisterDlcItem(0, id, nullptr, 0, DlcView{});
  // The moves stay inside each list's values: 6, 21, 159 and 19 are the last shape, design, logo
  // and stored picture, and 79 is a symbol. For the emblem row the kind decides which of three
  // lists opens.
  const struct {
    int32_t item;
    int32_t kind;
    int32_t position;
    uint8_t value;
    int32_t moveTo;
    CDominyWindowBase* list;
  } cases[] = {
      {EDIT_FLAG_ITEM_SHAPE, EMBLEM_KIND_SYMBOL, kFlagByteShape, 4, 6, &ctrl_.shapeList},
      {EDIT_FLAG_ITEM_DESIGN, EMBLEM_KIND_SYMBOL, kFlagByteDesign, 3, 21, &ctrl_.designList},
      {EDIT_FLAG_ITEM_EMBLEM, EMBLEM_KIND_SYMBOL, kFlagByteEmblemId, 50, 79, &ctrl_.symbolList},
      {EDIT_FLAG_ITEM_EMBLEM, EMBLEM_KIND_LOGO, kFlagByteEmblemId, 130, 159, &ctrl_.logoList},
      {EDIT_FLAG_ITEM_EMBLEM, EMBLEM_KIND_PICTURE, kFlagByteEmblemId, 5, 19, &ctrl_.stillList},
  };
  for (const auto& c : cases) {
    SetEditFlagByte(record_, kFlagByteEmblemKind, static_cast<uint8_t>(c.kind));
    SetEditFlagByte(record_, c.position, c.value);
    OpenOn(c.item);
    ctrl_.OnWindowEvent(EDIT_PAGE_DECIDE);
    ASSERT_EQ(ctrl_.state.focus, EDIT_FLAG_FOCUS_LIST) << c.item << " " << c.kind;
    ASSERT_EQ(ctrl_.openPick, c.list);
    EXPECT_EQ(ctrl_.inputChild, c.list);
    CUiListBase* data = c.list == &ctrl_.stillList ? ctrl_.stillList.Data()
                        : c.list == &ctrl_.logoList ? ctrl_.logoList.Data()
                        : c.list == &ctrl_.symbolList ? ctrl_.symbolList.Data()
                        : c.list == &ctrl_.designList ? ctrl_.designList.Data()
                                                      : ctrl_.shapeList.Data();
    EXPECT_EQ(GetListCursorItem(data), c.value) << "the cursor starts on the record's value";
    // SelectId moves the cursor alone. The record changes when the event makes the controller read
    // the cursor and preview its value.
    UiListBase::SelectId(data, c.moveTo);
    ctrl_.OnPickListEvent(EDIT_PAGE_DOWN);
    EXPECT_EQ(GetEditFlagByte(record_, c.position), c.moveTo);
    ctrl_.OnPickListEvent(EDIT_PAGE_CANCEL);
    EXPECT_EQ(GetEditFlagByte(record_, c.position), c.value) << "cancel gives the value back";
    EXPECT_EQ(ctrl_.state.focus, EDIT_FLAG_FOCUS_WINDOW);
    EXPECT_EQ(ctrl_.openPick, nullptr);
    ctrl_.Open(0, 0, 0);
  }
  dlc.Init();
}

// The move already switches the record from symbol 50 to picture, with the id reset to 0; decide
// then keeps that preview.
TEST_F(FlagScreenTest, KindListDecidedKeepsTheKindWithItsFirstId) {
  OpenOn(EDIT_FLAG_ITEM_EMBLEM_KIND);
  ctrl_.OnWindowEvent(EDIT_PAGE_DECIDE);
  ASSERT_EQ(ctrl_.openPick, &ctrl_.kindList);
  EXPECT_EQ(ctrl_.kindList.GetCurrentItem(), EMBLEM_KIND_SYMBOL);
  UiListBase::SelectId(ctrl_.kindList.Data(), EMBLEM_KIND_PICTURE);
  ctrl_.OnPickListEvent(EDIT_PAGE_DOWN);
  ctrl_.OnPickListEvent(EDIT_PAGE_DECIDE);
  EXPECT_EQ(GetEditFlagByte(record_, kFlagByteEmblemKind), EMBLEM_KIND_PICTURE);
  EXPECT_EQ(GetEditFlagByte(record_, kFlagByteEmblemId), 0);
  EXPECT_EQ(ctrl_.state.focus, EDIT_FLAG_FOCUS_WINDOW);
}

// ---------------------------------------------------------- picture import

class FlagImportTest : public FlagScreenTest {
 protected:
  // The import folder is built from the two words and has to exist before a test writes files into
  // it. The record becomes a picture emblem with id 4, so the emblem row works on stored pictures.
  void SetUp() override {
    FlagScreenTest::SetUp();
    SetImportFolderWords("Maker", "Product");
    pf::os::SetDocumentsFolderHidden(false);
    std::filesystem::create_directories(sandbox_.Documents() + "/Maker/Product/Import");
    SetEditFlagByte(record_, kFlagByteEmblemKind, EMBLEM_KIND_PICTURE);
    SetEditFlagByte(record_, kFlagByteEmblemId, 4);
    services_->openFrameNotice = [](const char* text, int32_t) {
      Notices().push_back(text);
      return true;
    };
    services_->setFrameMessageCallback = [](void* object, void (*function)(void*)) {
      NoticeClose() = [object, function] { function(object); };
    };
    Notices().clear();
    NoticeClose() = nullptr;
  }
  void TearDown() override {
    ctrl_.Open(0, 0, 0);
    FreeImportState();
    SetImportFolderWords(nullptr, nullptr);
    FlagScreenTest::TearDown();
  }
  // One byte is enough for the file to be listed by its name, but it holds no picture, so loading
  // it fails.
  void WriteImport(const std::string& name) const {
    std::ofstream(sandbox_.Documents() + "/Maker/Product/Import/" + name, std::ios::binary).put('x');
  }
  static std::vector<std::string>& Notices() {
    static std::vector<std::string> notices;
    return notices;
  }
  // The notice's close, as the frame runs it.
  static std::function<void()>& NoticeClose() {
    static std::function<void()> close;
    return close;
  }
  // The callback is copied and cleared before it runs, so that a notice opened from within it can
  // leave its own behind.
  void CloseNotice() {
    ASSERT_TRUE(NoticeClose());
    const std::function<void()> close = NoticeClose();
    NoticeClose() = nullptr;
    close();
  }
  pf::testkit::Sandbox sandbox_;
};

// The import opens the device list first, and the following OnUpdate finds the folder empty. The
// notice keeps the import alive until its close callback runs; then the input returns to the
// window with picture 4 still chosen.
TEST_F(FlagImportTest, FolderWithoutPicturesSaysSoAndTheWindowTakesInputAgain) {
  OpenOn(EDIT_FLAG_ITEM_EMBLEM);
  ctrl_.OnWindowEvent(4);
  EXPECT_TRUE(ctrl_.state.importing);
  EXPECT_EQ(ctrl_.openImportList, &ctrl_.deviceList);
  ctrl_.OnWindowEvent(EDIT_PAGE_DECIDE);
  EXPECT_EQ(ctrl_.state.focus, EDIT_FLAG_FOCUS_WINDOW) << "the window waits while importing";
  EXPECT_EQ(ctrl_.openPick, nullptr);
  ctrl_.OnUpdate();
  EXPECT_EQ(Notices(), (std::vector<std::string>{"R30"}));
  EXPECT_TRUE(ctrl_.state.importing) << "the notice is waited for";
  EXPECT_EQ(ctrl_.openImportList, &ctrl_.deviceList);
  CloseNotice();
  EXPECT_FALSE(ctrl_.state.importing);
  EXPECT_FALSE(ctrl_.state.newPicture);
  EXPECT_EQ(ctrl_.openImportList, nullptr);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.window);
  EXPECT_EQ(GetEditFlagByte(record_, kFlagByteEmblemId), 4);
}

TEST_F(FlagImportTest, CancelInTheFileListKeepsThePictureWithoutAMessage) {
  WriteImport("a.bmp");
  WriteImport("b.jpg");
  OpenOn(EDIT_FLAG_ITEM_EMBLEM);
  ctrl_.OnWindowEvent(4);
  ctrl_.OnUpdate();
  ASSERT_EQ(ctrl_.openImportList, &ctrl_.imageList);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.imageList);
  EXPECT_EQ(ctrl_.imageList.Data()->count, 2);
  UiListBase::SelectId(ctrl_.imageList.Data(), 1);
  ctrl_.OnImportListEvent(EDIT_PAGE_DOWN);
  EXPECT_EQ(FindImportState()->currentIndex, 1u);
  ctrl_.OnImportListEvent(EDIT_PAGE_CANCEL);
  ctrl_.OnUpdate();
  EXPECT_TRUE(Notices().empty());
  EXPECT_FALSE(ctrl_.state.importing);
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.window);
  EXPECT_EQ(GetEditFlagByte(record_, kFlagByteEmblemId), 4);
}

TEST_F(FlagImportTest, ImportKeyInTheStoredPictureListImportsOntoTheCursor) {
  WriteImport("broken.bmp");
  OpenOn(EDIT_FLAG_ITEM_EMBLEM);
  ctrl_.OnWindowEvent(EDIT_PAGE_DECIDE);
  ASSERT_EQ(ctrl_.openPick, &ctrl_.stillList);
  UiListBase::SelectId(ctrl_.stillList.Data(), 9);
  // The import event ends the pick with the cursor's value kept, so the picture is bound for slot
  // 9 and no longer for 4. The id stays 9 even though the load fails.
  ctrl_.OnPickListEvent(4);
  EXPECT_EQ(GetEditFlagByte(record_, kFlagByteEmblemId), 9);
  EXPECT_TRUE(ctrl_.state.importing);
  ASSERT_NE(FindImportState(), nullptr);
  EXPECT_EQ(FindImportState()->slot, 9);
  ctrl_.OnUpdate();
  ctrl_.OnImportListEvent(EDIT_PAGE_DECIDE);
  ctrl_.OnUpdate();
  EXPECT_EQ(Notices(), (std::vector<std::string>{"R32"})) << "the file holds no picture";
  CloseNotice();
  EXPECT_FALSE(ctrl_.state.importing);
  EXPECT_EQ(GetEditFlagByte(record_, kFlagByteEmblemId), 9);
}

}  // namespace
