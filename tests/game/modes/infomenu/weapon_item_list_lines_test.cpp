// The three weapon and equipment list viewers as their constructors leave
// them: eleven line objects chained in order, the lines' primitives back
// to back, the tabs and indexes, and where the layouts put lines, tab and
// index; and the weapon type line queued as one range.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <type_traits>

#include "game/modes/infomenu/item_equip_win.h"
#include "game/modes/infomenu/weapon_lists.h"
#include "game/ui/draw_list_2d.h"

namespace {

// Bytes from one member to the end of another.
std::ptrdiff_t RunBytes(const void* first, const void* end) {
  return static_cast<const char*>(end) - static_cast<const char*>(first);
}

template <typename List>
void ExpectElevenChainedLines(List& list, const char* name) {
  static_assert(List::kLineObjects == kWeaponListLines + 1);
  for (int32_t i = 0; i < List::kLineObjects; ++i) {
    const auto& line = list.lines[i];
    const CUiLineBase* next = i + 1 < List::kLineObjects ? &list.lines[i + 1] : nullptr;
    EXPECT_EQ(line.next, next) << name << " line " << i;
    EXPECT_EQ(static_cast<int32_t>(line.item), 0) << name << " line " << i;
    EXPECT_FALSE(line.active) << name << " line " << i;
    EXPECT_FALSE(line.cursor) << name << " line " << i;
    EXPECT_EQ(line.x, 0.0f);
    EXPECT_EQ(line.y, 0.0f);
  }
}

struct Placement {
  float linePitch, lineWidth, lineHeight;
  float linesY, tabY, indexY;
};

void ExpectPlacement(const CListViewBase& view, const Placement& p, const char* name) {
  EXPECT_EQ(view.linePitch, p.linePitch) << name;
  EXPECT_EQ(view.lineWidth, p.lineWidth) << name;
  EXPECT_EQ(view.scrollBarExtra, p.lineHeight) << name;
  EXPECT_EQ(view.listOffsetY, p.linesY) << name;
  EXPECT_EQ(view.tabOffsetY, p.tabY) << name;
  EXPECT_EQ(view.indexOffsetY, p.indexY) << name;
}

TEST(WeaponItemListViewers, ElevenLinesChainedInOrderForEveryItemCount) {
  auto types = std::make_unique<CWeaponTypeList>();
  auto weapons = std::make_unique<CEquipWeaponList>();
  auto items = std::make_unique<CEquipItemList>();
  ExpectElevenChainedLines(*types, "weapon types");
  ExpectElevenChainedLines(*weapons, "weapons");
  ExpectElevenChainedLines(*items, "items");
  // Nothing in the viewer grows with the item count: 4,944 weapons keep
  // the same eleven lines as 125 weapon types.
  EXPECT_EQ(CEquipWeaponList::kLineObjects, CWeaponTypeList::kLineObjects);
  static_assert(std::is_same_v<decltype(CEquipItemListLine::item), EQUIPITEM_ID>);
  static_assert(std::is_same_v<decltype(CWeaponListLine::item), WEAPONTYPE_ID>);
  static_assert(std::is_same_v<decltype(CEquipWeaponListLine::item), WEAPON_ID>);
}

// The weapon type line is 31 sprites in runs of 3, 8, 4 and 16 with no gap,
// so that its draw can queue them as one range.
TEST(WeaponItemListViewers, TheWeaponTypeLineIsThirtyOneSpritesBackToBack) {
  const CWeaponListLine line;
  EXPECT_EQ(std::size(line.icon), 3u);
  EXPECT_EQ(std::size(line.name), 8u);
  EXPECT_EQ(std::size(line.stars), 4u);
  EXPECT_EQ(std::size(line.count), 16u);
  EXPECT_EQ(RunBytes(&line.icon[0], &line.count[16]), static_cast<std::ptrdiff_t>(31 * sizeof(CPrimSprt)));
  EXPECT_EQ(static_cast<const void*>(&line.icon[3]), static_cast<const void*>(&line.name[0]));
  EXPECT_EQ(static_cast<const void*>(&line.name[8]), static_cast<const void*>(&line.stars[0]));
  EXPECT_EQ(static_cast<const void*>(&line.stars[4]), static_cast<const void*>(&line.count[0]));
  for (const CPrimSprt& glyph : line.name) EXPECT_EQ(glyph.texture, nullptr) << "a sprite starts without a picture";
}

// The weapon type tab is built 222 wide with its arrows on, no caption and
// value 0; the view makes it 10 narrower than the 398 of its lines.
TEST(WeaponItemListViewers, TheWeaponTypeTabSpansTheListOnceTheViewUpdates) {
  auto types = std::make_unique<CWeaponTypeList>();
  EXPECT_EQ(types->tab.width, 222.0f);
  EXPECT_TRUE(types->tab.active);
  EXPECT_EQ(types->tab.title, nullptr);
  EXPECT_EQ(types->tab.value, 0);
  types->UpdateView();
  EXPECT_EQ(types->tab.width, 388.0f);
  types->UpdateView();
  EXPECT_EQ(types->tab.width, 388.0f) << "replaced, not narrowed again";
}

// The two four-entry indexes and the empty one of the item list; the
// layouts put the weapon lists' lines 67 below the tab with the index at
// 32, and the item list's lines and (empty) index 35 below its tab.
TEST(WeaponItemListViewers, TabsIndexesAndLayouts) {
  auto types = std::make_unique<CWeaponTypeList>();
  auto weapons = std::make_unique<CEquipWeaponList>();
  auto items = std::make_unique<CEquipItemList>();
  EXPECT_EQ(types->index.entryCount, 4);
  EXPECT_EQ(types->index.entries, types->index.entryStore);
  EXPECT_EQ(weapons->index.entryCount, 4);
  EXPECT_EQ(items->index.entryCount, 0);
  EXPECT_EQ(items->index.entries, nullptr);
  EXPECT_EQ(weapons->tab.value, 0);
  EXPECT_EQ(items->tab.value, 0);

  ExpectPlacement(*types, {38.0f, 398.0f, 52.0f, 67.0f, 0.0f, 32.0f}, "weapon types");
  ExpectPlacement(*weapons, {38.0f, 412.0f, 52.0f, 67.0f, 0.0f, 32.0f}, "weapons");
  ExpectPlacement(*items, {38.0f, 212.0f, 52.0f, 35.0f, 0.0f, 35.0f}, "items");
  EXPECT_EQ(items->indexOffsetX, 0.0f) << "the item list's index has no offset";
  items->UpdateView();
  ExpectPlacement(*items, {38.0f, 212.0f, 52.0f, 35.0f, 0.0f, 35.0f}, "items after an update");
}

// A weapon type line queues its whole run of 31 sprites as one range; a
// line without a weapon type queues nothing.
TEST(WeaponItemListViewers, AWeaponTypeLineQueuesItsSpritesAsOneRange) {
  ASSERT_TRUE(Create2DDrawList());
  CWeaponListLine line;
  line.item = static_cast<WEAPONTYPE_ID>(3);
  const int32_t before = Get2DDrawListCount();
  line.Draw();
  ASSERT_EQ(Get2DDrawListCount(), before + 1);
  const DrawEntry2D& entry = GetDrawList()->entries[before];
  EXPECT_EQ(entry.first, static_cast<const void*>(&line.icon[0]));
  EXPECT_EQ(entry.end, static_cast<const void*>(&line.count[16]));
  EXPECT_TRUE(entry.prims);

  line.item = static_cast<WEAPONTYPE_ID>(125);
  line.Draw();
  EXPECT_EQ(Get2DDrawListCount(), before + 1);
  DestroyDrawList();
}

// An equipment item line queues its name, icon and mark as one range,
// the mark hidden while the item is not equipped; an id outside 0..127
// queues nothing.
TEST(WeaponItemListViewers, AnItemLineQueuesItsMembersAsOneRange) {
  ASSERT_TRUE(Create2DDrawList());
  CEquipItemListLine line;
  line.item = static_cast<EQUIPITEM_ID>(5);
  const int32_t before = Get2DDrawListCount();
  line.Draw();
  ASSERT_EQ(Get2DDrawListCount(), before + 1);
  const DrawEntry2D& entry = GetDrawList()->entries[before];
  EXPECT_EQ(entry.first, static_cast<const void*>(&line.name));
  EXPECT_EQ(entry.end, static_cast<const void*>(&line.equippedMark + 1));
  EXPECT_TRUE(line.equippedMark.IsHidden());
  EXPECT_EQ(static_cast<const void*>(&line.name + 1), static_cast<const void*>(&line.icon)) << "no gap to walk over";
  EXPECT_EQ(static_cast<const void*>(&line.icon + 1), static_cast<const void*>(&line.equippedMark));

  line.item = static_cast<EQUIPITEM_ID>(128);
  line.Draw();
  EXPECT_EQ(Get2DDrawListCount(), before + 1);
  DestroyDrawList();
}

}  // namespace
