// The item picture viewer: filling the list (and the picture each item asks
// for), browsing it with the pad, the opening and closing with the close
// callback, and what a draw lays out and queues.

#include "game/ui/item_picture_viewer.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/pad_state_block.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "game/data/state/item_picture_table.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/texture_slots.h"
#include "game/ui/ui_services.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"

namespace {

// The sound hook and the close callbacks are lambdas without captures, so they report through
// these globals. They outlive a test, which is why SetUp resets them.
std::vector<int32_t> g_viewerSounds;
int32_t g_viewerClosed = 0;

// Builds the program heap, pads, draw list, slot table, item table and viewer afresh for each
// test. Tests then drive the viewer through its free functions and read its fields directly.
class ItemPictureViewerTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 1024 * 1024;
  void SetUp() override {
    // The arena is static, so every test lays the heap over the same memory. Init starts it again
    // each time, and no pointer into it may be kept from one test to the next.
    alignas(16) static uint8_t arena[kArenaBytes];
    // The heap has to stand before the objects below are created: the viewer's block, for one,
    // comes out of it.
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kArenaBytes));
    pads_ = CreatePadStateBlock();
    ASSERT_NE(pads_, nullptr);
    SetButtonMasks(pads_, kDefaultButtonMaskA, kDefaultButtonMaskB);
    ASSERT_TRUE(Create2DDrawList());
    ASSERT_TRUE(CreateTextureSlotTableObject());
    ASSERT_TRUE(CreateItemPictureTable());
    ASSERT_TRUE(CreateItemPictureViewer());
    viewer_ = GetItemPictureViewer();
    g_viewerSounds.clear();
    g_viewerClosed = 0;
    // Only the sound number is recorded; the float argument is ignored.
    services_->playSystemSe = [](int32_t id, float) { g_viewerSounds.push_back(id); };
  }
  // Objects go in the reverse of the order SetUp made them. The viewer may already have been
  // released or made again by the test, so it is released through its global access and not
  // through viewer_.
  void TearDown() override {
    ReleaseItemPictureViewer();
    ReleaseItemPictureTable();
    FreeTextureSlotTableObject();
    DestroyDrawList();
    DestroyPadStateBlock();
  }

  // Item `code` of `kind` at `order` with picture number `picture`.
  static void SetItem(int32_t code, uint8_t kind, uint8_t order, uint8_t picture) {
    // The code indexes the table with no range check, so callers must pass a real item code.
    ItemPictureRecord& record = GetItemPictureTable()->records[code];
    record.kind = kind;
    record.order = order;
    record.picture = picture;
  }
  static int32_t SlotId() { return GetTextureSlotTable()->slots[kItemPictureSlot].resourceId; }

  // An open viewer browsing `codes`.
  void OpenBrowsing(std::vector<int32_t> codes) {
    // Fills the list, runs the whole opening, then sets the browse mode by hand, since opening
    // alone does not let the pad move through the list. Sounds from the opening are dropped so
    // that tests see only their own. A failed assertion here leaves this helper, not the calling
    // test.
    SetItemPictureList(codes.data(), static_cast<int32_t>(codes.size()));
    for (int32_t i = 0; i < kUiOpenTicks; ++i) UpdateItemPictureViewer();
    ASSERT_EQ(viewer_->state, kUiShown);
    viewer_->browseMode = kItemBrowsing;
    g_viewerSounds.clear();
  }
  // One press lasts exactly one update. The bits are cleared afterwards, so a later plain update
  // does not repeat the step.
  void Press(uint32_t pressed) {
    pads_->pads[0].pressed = pressed;
    UpdateItemPictureViewer();
    pads_->pads[0].pressed = 0;
  }

  PadStateBlock* pads_ = nullptr;
  ItemPictureViewer* viewer_ = nullptr;
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
};

TEST_F(ItemPictureViewerTest, CreationLeavesItClosedWithAnEmptyList) {
  EXPECT_EQ(viewer_->state, kUiHidden);
  EXPECT_EQ(viewer_->current, -1);
  EXPECT_EQ(viewer_->size, 0);
  for (int32_t entry : viewer_->list) EXPECT_EQ(entry, -1);
  ASSERT_TRUE(CreateItemPictureViewer());
  EXPECT_EQ(GetItemPictureViewer(), viewer_) << "a second creation keeps the viewer";
  // The panel is queued as one range: each primitive's successor is the
  // next member.
  ItemPicturePanelPrims& panel = viewer_->panel;
  // These three checks cover each place where one member array ends and the next begins. A member
  // added or moved between them would break the chain from the first frame to the picture.
  EXPECT_EQ(panel.frames[2].Next(), static_cast<IOverlayPrim*>(&panel.arrows[0]));
  EXPECT_EQ(panel.arrows[1].Next(), static_cast<IOverlayPrim*>(&panel.texts[0]));
  EXPECT_EQ(panel.texts[1].Next(), static_cast<IOverlayPrim*>(&panel.picture));
}

// Shutdown gives the viewer's block back to the program heap, and a viewer
// made again starts closed with an empty list.
TEST_F(ItemPictureViewerTest, ReleaseGivesTheBlockBackAndANewViewerStartsEmpty) {
  // The viewer made by SetUp is released first, so the figure below is the free space with no
  // viewer at all. Creating, filling and releasing another must come back to exactly that figure.
  ReleaseItemPictureViewer();
  const uint32_t freeWithout = GetProgramHeap().heap.GetFreeBytes();
  ASSERT_TRUE(CreateItemPictureViewer());
  int32_t codes[] = {3, 4};
  SetItemPictureList(codes, 2);
  ReleaseItemPictureViewer();
  EXPECT_EQ(GetItemPictureViewer(), nullptr);
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), freeWithout);
  ASSERT_TRUE(CreateItemPictureViewer());
  // The pointer taken in SetUp refers to a released block, so it is fetched again before use.
  viewer_ = GetItemPictureViewer();
  EXPECT_EQ(viewer_->state, kUiHidden);
  EXPECT_EQ(viewer_->size, 0);
  EXPECT_EQ(viewer_->list[0], -1);
}

// The wanted number is 27865 plus the picture number: picture 49 gives 27914. Picture 50 is the
// first that asks for nothing. Code 13 has no picture set up by this test, while -1 and 256 lie
// outside the item codes.
TEST_F(ItemPictureViewerTest, SelectingAnItemAsksSlot12ForItsPictureOnly) {
  SetItem(10, 0, 0, 0);
  SetItem(11, 0, 1, 49);
  SetItem(12, 0, 2, 50);
  struct Case {
    int32_t code;
    int32_t wantId;  // -1: the slot is left as it was
  } const cases[] = {{10, 27865}, {11, 27914}, {12, -1}, {13, -1}, {-1, -1}, {256, -1}};
  for (const Case& c : cases) {
    // The slot is put back to -1 before each case; otherwise a code that asks for nothing would
    // show the number left by the case before.
    GetTextureSlotTable()->slots[kItemPictureSlot].resourceId = -1;
    SelectItemPicture(c.code);
    EXPECT_EQ(SlotId(), c.wantId) << c.code;
  }
}

TEST_F(ItemPictureViewerTest, ListingMarksSeenOpensAndKeepsFiftyCodes) {
  SetItem(5, 0, 0, 3);
  std::vector<int32_t> codes(60);
  // Entry i holds i + 100 except the first, so the last code kept is 149 at index 49 and the first
  // one dropped is 150.
  for (int32_t i = 0; i < 60; ++i) codes[i] = i == 0 ? 5 : i + 100;
  codes[1] = 300;  // not an item code: listed, never marked
  SetItemPictureList(codes.data(), 60);
  EXPECT_EQ(viewer_->state, kUiOpening);
  EXPECT_EQ(viewer_->current, 5);
  EXPECT_EQ(SlotId(), kItemPictureResourceBase + 3);
  EXPECT_EQ(viewer_->size, kItemPictureListCapacity) << "the browse index must stay inside the list";
  EXPECT_EQ(viewer_->list[49], 149);
  EXPECT_TRUE(IsItemSeen(5));
  EXPECT_TRUE(IsItemSeen(149));
  EXPECT_FALSE(IsItemSeen(150)) << "codes past the list are not shown and not marked";

  SetItemPictureSingle(7);
  EXPECT_EQ(viewer_->size, 1);
  EXPECT_EQ(viewer_->list[0], 7);
  // The fifty codes listed before must be wiped, not just cut off by the new size.
  EXPECT_EQ(viewer_->list[1], -1);
  EXPECT_FALSE(IsItemSeen(7)) << "a single item is not marked seen";

  // A count of 0 empties the list even though the pointer is good, and the null pointer further
  // down empties it even though the count is 5.
  SetItemPictureList(codes.data(), 0);
  EXPECT_EQ(viewer_->size, 0);
  EXPECT_EQ(viewer_->current, -1);
  g_viewerSounds.clear();
  ItemPictureNext();
  EXPECT_EQ(viewer_->index, 0) << "an empty list has nowhere to step";
  EXPECT_EQ(viewer_->current, -1);
  EXPECT_TRUE(g_viewerSounds.empty());
  SetItemPictureList(nullptr, 5);
  EXPECT_EQ(viewer_->size, 0);
}

// A screen may list again from the viewer's own list (to show fewer of its
// items, or from a later place): the codes must survive the refill.
TEST_F(ItemPictureViewerTest, ListingFromTheViewersOwnListKeepsTheCodes) {
  const int32_t codes[] = {60, 61, 62, 63};
  SetItemPictureList(codes, 4);
  // Source and destination are the same memory here. Clearing the list to -1 before the codes were
  // read would lose them.
  SetItemPictureList(viewer_->list, 2);
  EXPECT_EQ(viewer_->current, 60);
  EXPECT_EQ(viewer_->size, 2);
  const int32_t wantFewer[] = {60, 61, -1, -1};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(viewer_->list[i], wantFewer[i]) << i;

  SetItemPictureList(codes, 4);
  // Now the source starts one entry into the destination, so the ranges overlap at an offset: 61,
  // 62, 63 move down one place and the freed fourth entry becomes -1.
  SetItemPictureList(viewer_->list + 1, 3);
  EXPECT_EQ(viewer_->current, 61);
  const int32_t wantLater[] = {61, 62, 63, -1};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(viewer_->list[i], wantLater[i]) << i;
}

TEST_F(ItemPictureViewerTest, AnOpenViewerKeepsItsCallbackWhenTheListChanges) {
  int32_t list[] = {1, 2};
  SetItemPictureList(list, 2);
  SetItemPictureCloseCallback(&g_viewerClosed, [](void* object) { ++*static_cast<int32_t*>(object); });
  // The viewer is still opening at this point, as no update has run since the first listing.
  // Listing now drops the callback, so a caller has to set it after the list, not before.
  SetItemPictureList(list, 2);
  EXPECT_EQ(viewer_->closeFunction, nullptr) << "an opening viewer starts over without a callback";
  for (int32_t i = 0; i < kUiOpenTicks; ++i) UpdateItemPictureViewer();
  SetItemPictureCloseCallback(&g_viewerClosed, [](void* object) { ++*static_cast<int32_t*>(object); });
  // Once the viewer is fully shown, listing only swaps the items: it neither restarts the opening
  // nor drops the callback.
  SetItemPictureList(list, 1);
  EXPECT_EQ(viewer_->state, kUiShown);
  EXPECT_NE(viewer_->closeFunction, nullptr);
}

TEST_F(ItemPictureViewerTest, OpeningTakes12TicksAndClosingRunsTheCallbackOnceAfter8) {
  int32_t one[] = {1};
  SetItemPictureList(one, 1);
  // All but one of the opening ticks leave the viewer opening; the single update after the loop
  // completes it. The closing below is checked at its last tick in the same way.
  for (int32_t i = 0; i < kUiOpenTicks - 1; ++i) UpdateItemPictureViewer();
  EXPECT_EQ(viewer_->state, kUiOpening);
  UpdateItemPictureViewer();
  EXPECT_EQ(viewer_->state, kUiShown);
  SetItemPictureCloseCallback(&g_viewerClosed, [](void* object) { ++*static_cast<int32_t*>(object); });
  CloseItemPictureViewer();
  for (int32_t i = 0; i < kUiCloseTicks - 1; ++i) UpdateItemPictureViewer();
  EXPECT_EQ(viewer_->state, kUiClosing);
  EXPECT_EQ(g_viewerClosed, 0);
  // The last closing tick both hides the viewer and runs the callback. Until then the callback
  // must not have run.
  UpdateItemPictureViewer();
  EXPECT_EQ(viewer_->state, kUiHidden);
  EXPECT_EQ(g_viewerClosed, 1);
  // Neither an update nor a close request on a hidden viewer may run the callback a second time.
  UpdateItemPictureViewer();
  CloseItemPictureViewer();
  EXPECT_EQ(viewer_->state, kUiHidden) << "a closed viewer does not close again";
  EXPECT_EQ(g_viewerClosed, 1);
}

TEST_F(ItemPictureViewerTest, BrowsingStepsWithSoundAndStopsAtTheEnds) {
  SetItem(20, 0, 0, 4);
  SetItem(21, 0, 1, 5);
  // Item 22 gets no picture, so stepping onto it leaves the slot alone.
  OpenBrowsing({20, 21, 22});
  struct Case {
    uint32_t pressed;
    int32_t wantIndex;
    int32_t wantCurrent;
    std::vector<int32_t> wantSounds;
  } const cases[] = {
      {kItemPicturePrevBit, 0, 20, {}},  // at the first: nothing
      {kItemPictureNextBit, 1, 21, {1}},
      {kItemPictureNextBit, 2, 22, {1}},
      {kItemPictureNextBit, 2, 22, {}},  // at the last: nothing
      {kItemPicturePrevBit, 1, 21, {1}},
      {0, 1, 21, {}},
  };
  int32_t step = 0;
  for (const Case& c : cases) {
    // Cleared for each step, so the wanted sounds are those of one press: sound 1 for a move,
    // nothing when an end stops it.
    g_viewerSounds.clear();
    Press(c.pressed);
    EXPECT_EQ(viewer_->index, c.wantIndex) << step;
    EXPECT_EQ(viewer_->current, c.wantCurrent) << step;
    EXPECT_EQ(g_viewerSounds, c.wantSounds) << step;
    ++step;
  }
  EXPECT_EQ(SlotId(), kItemPictureResourceBase + 5) << "item 21's picture was asked for last";
  // Six updates ran in browse mode, and all count, including the two stopped at an end and the one
  // with nothing pressed. The updates spent on opening are not in the figure.
  EXPECT_EQ(viewer_->presses, 6);
  EXPECT_EQ(viewer_->elapsed, 6) << "the panel animates while the list has more than one item";

  // Deciding plays sound 3 and ends browsing. The last step above made no sound, so nothing else
  // is in the record.
  Press(kDefaultButtonMaskA);
  EXPECT_EQ(viewer_->browseMode, kItemBrowseDecided);
  EXPECT_EQ(g_viewerSounds, std::vector<int32_t>{3});
  g_viewerSounds.clear();
  Press(kItemPicturePrevBit);
  EXPECT_EQ(viewer_->index, 1) << "a decided viewer no longer browses";
  EXPECT_TRUE(g_viewerSounds.empty());
}

TEST_F(ItemPictureViewerTest, ASingleItemIgnoresLeftAndRightAndShowsNoArrows) {
  OpenBrowsing({30});
  Press(kItemPicturePrevBit);
  Press(kItemPictureNextBit);
  EXPECT_EQ(viewer_->index, 0);
  EXPECT_EQ(viewer_->current, 30);
  EXPECT_TRUE(g_viewerSounds.empty());
  // With one item the panel's animation counter stands still, although two updates ran in browse
  // mode.
  EXPECT_EQ(viewer_->elapsed, 0);
  // The arrows' hidden state is checked after a draw, since it is the draw that lays the panel
  // out.
  DrawItemPictureViewer();
  EXPECT_TRUE(viewer_->panel.arrows[0].IsHidden());
  EXPECT_TRUE(viewer_->panel.arrows[1].IsHidden());
}

TEST_F(ItemPictureViewerTest, BuildingByKindPlacesItemsByOrderAfterEarlierKinds) {
  // The codes run against the order on purpose: item 41 has order 0 and item 40 order 1, so a list
  // sorted by code would fail.
  SetItem(40, 1, 1, 0);
  SetItem(41, 1, 0, 0);
  SetItem(42, 2, 0, 0);
  SetItem(43, 2, 60, 0);  // an order past the list: left out
  SetItem(44, 3, 0, 0);
  // The returned code is that of the first item placed, here 41, or -1 when the kind has no items.
  EXPECT_EQ(BuildItemPictureListByKind(1), 41);
  EXPECT_EQ(viewer_->size, 2);
  EXPECT_EQ(viewer_->list[0], 41);
  EXPECT_EQ(viewer_->list[1], 40);
  EXPECT_EQ(viewer_->list[2], -1);

  // Order counts within a kind, so item 42 with order 0 lands at index 0 + 2, after the two items
  // of kind 1.
  const int32_t kinds[] = {1, 2};
  EXPECT_EQ(BuildItemPictureListFromKinds(kinds, 2), 41);
  EXPECT_EQ(viewer_->size, 3);
  EXPECT_EQ(viewer_->list[2], 42) << "kind 2 follows the two items of kind 1";
  EXPECT_EQ(viewer_->list[3], -1);

  // Building for a kind with no items also empties the list left by the build before.
  EXPECT_EQ(BuildItemPictureListByKind(9), -1);
  EXPECT_EQ(viewer_->size, 0);
}

TEST_F(ItemPictureViewerTest, DrawPlacesThePanelByPictureAndQueuesBackdropAndPanel) {
  SetItem(50, 0, 0, 2);   // with a picture
  SetItem(51, 0, 1, 50);  // without
  DrawItemPictureViewer();
  EXPECT_EQ(Get2DDrawListCount(), 0) << "a closed viewer draws nothing";
  EXPECT_EQ(viewer_->drawn, 0);

  OpenBrowsing({50, 51});
  DrawItemPictureViewer();
  // Two entries cover everything: the backdrop is one and the whole panel, queued as a single
  // range, is the other.
  EXPECT_EQ(Get2DDrawListCount(), 2);
  EXPECT_EQ(viewer_->drawn, 1);
  const CPrimSprt& backdrop = viewer_->backdrop;
  EXPECT_FLOAT_EQ(backdrop.x1, 1280.0f);
  EXPECT_FLOAT_EQ(backdrop.y1, 720.0f);
  EXPECT_EQ(backdrop.colour.a, 160);
  EXPECT_EQ(PrimShaderMode(backdrop.header), kPrimShaderModeUntextured);
  // This is a reference into the viewer, so the check after the next draw reads the newly laid out
  // position.
  const CPrimStretch9& frame = viewer_->panel.frames[ItemPicturePanelPrims::FRAME_PANEL];
  EXPECT_FLOAT_EQ(frame.x0, kItemPanelX);
  EXPECT_FLOAT_EQ(frame.y0, kItemPanelPictureY);
  EXPECT_FALSE(viewer_->panel.frames[ItemPicturePanelPrims::FRAME_PICTURE].IsHidden());
  EXPECT_TRUE(viewer_->panel.picture.IsHidden()) << "the picture shows once slot 12 has loaded it";
  // The arrows show where a step is possible: at the first of two items only the second arrow, at
  // the last only the first.
  EXPECT_TRUE(viewer_->panel.arrows[0].IsHidden());
  EXPECT_FALSE(viewer_->panel.arrows[1].IsHidden());

  Press(kItemPictureNextBit);
  DrawItemPictureViewer();
  EXPECT_FLOAT_EQ(frame.y0, kItemPanelPlainY) << "an item without a picture sits lower";
  EXPECT_TRUE(viewer_->panel.frames[ItemPicturePanelPrims::FRAME_PICTURE].IsHidden());
  EXPECT_FALSE(viewer_->panel.arrows[0].IsHidden());
  EXPECT_TRUE(viewer_->panel.arrows[1].IsHidden());
  EXPECT_EQ(SlotId(), kItemPictureResourceBase + 2) << "an item without a picture asks for none";
}

// The picture shows only once slot 12 is ready holding this item's picture
// (not while it still holds the previous item's), from the slot's texture,
// centred on the panel.
TEST_F(ItemPictureViewerTest, ThePictureShowsOnceSlot12HoldsTheItemsPicture) {
  TestAllocator allocator;
  hxgl::CDX9TexContext* context = hxgl::CDX9TexContext::Create(&allocator, 1);
  ASSERT_NE(context, nullptr);
  // The address of this record is what the drawn picture must carry as its texture, so it has to
  // outlive the draws below.
  hxgl::S_DX9_GD_TEX_SLOT texture{};
  context->SetSlot(0, &texture);
  SetItem(80, 0, 0, 6);
  OpenBrowsing({80});
  // The image is smaller than the texture holding it (300 by 100 in 512 by 128), so the size
  // checks below tell whether the picture takes the image's size or the texture's.
  TextureSlot& slot = GetTextureSlotTable()->slots[kItemPictureSlot];
  slot.imageWidth = 300;
  slot.imageHeight = 100;
  slot.textureWidth = 512;
  slot.textureHeight = 128;
  // Each case that hides the picture breaks just one of the three conditions: the ready flag, the
  // resource number or the slot's context.
  struct Case {
    const char* name;
    uint8_t ready;
    int32_t slotId;
    bool context;
    bool shown;
  } const cases[] = {
      {"ready with the item's picture", 1, kItemPictureResourceBase + 6, true, true},
      {"still loading", 0, kItemPictureResourceBase + 6, true, false},
      {"ready with another picture", 1, kItemPictureResourceBase + 5, true, false},
      {"no texture in the slot", 1, kItemPictureResourceBase + 6, false, false},
  };
  const CPrimSprt& picture = viewer_->panel.picture;
  for (const Case& c : cases) {
    // The slot is written directly, so no loading takes place and each state can be set at will.
    slot.ready = c.ready;
    slot.resourceId = c.slotId;
    slot.context = c.context ? context : nullptr;
    Reset2DDrawList();
    DrawItemPictureViewer();
    EXPECT_EQ(!picture.IsHidden(), c.shown) << c.name;
    if (!c.shown) continue;
    EXPECT_EQ(picture.texture, &texture) << c.name;
    EXPECT_FLOAT_EQ((picture.x0 + picture.x1) * 0.5f, kItemPanelX + 298.0f) << c.name;
    EXPECT_FLOAT_EQ(picture.x1 - picture.x0, 300.0f) << c.name;
    EXPECT_FLOAT_EQ(picture.y1 - picture.y0, 100.0f) << c.name;
    EXPECT_GT(picture.y0, kItemPanelPictureY) << c.name;
  }
  // The slot lets go of the context before it is destroyed, so the table is not left pointing at
  // it when TearDown frees the table.
  slot.context = nullptr;
  if (context->DropRef() == 1) context->Destroy();
}

// This test uses no fixture, so no viewer exists. Each call has to return quietly, and building a
// list gives -1, the same answer as a kind with no items.
TEST(ItemPictureViewerAbsent, EveryOperationDoesNothing) {
  ASSERT_EQ(GetItemPictureViewer(), nullptr);
  int32_t list[] = {1};
  SetItemPictureList(list, 1);
  SetItemPictureSingle(1);
  EXPECT_EQ(BuildItemPictureListByKind(0), -1);
  UpdateItemPictureViewer();
  ItemPictureNext();
  ItemPicturePrev();
  CloseItemPictureViewer();
  DrawItemPictureViewer();
  ReleaseItemPictureViewer();
  EXPECT_EQ(GetItemPictureViewer(), nullptr);
}

}  // namespace
