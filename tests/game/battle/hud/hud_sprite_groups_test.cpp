// The HUD windows' member groups (built in storage that held anything
// before, one range in member order) and the frame setters (the texture
// lookup past the sheet's table, the rectangle set either way).

#include "game/battle/hud/hud_sprite_groups.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"
#include "game/ui/sprite_sheet.h"
#include "tests/game/battle/hud/prim_range.h"
#include "tests/game/ui/sheet_context.h"

namespace {

// Raw, aligned storage filled with 0xAB, so a field that construction forgets shows up as a wrong
// value and not as a lucky zero. It does not destroy what is built in it; the test does that by
// hand.
template <typename Group>
struct GroupStorage {
  alignas(Group) unsigned char bytes[sizeof(Group)];
  GroupStorage() { std::memset(bytes, 0xAB, sizeof bytes); }
};

std::vector<uint32_t> RepeatKind(uint32_t kind, int32_t n) { return std::vector<uint32_t>(static_cast<size_t>(n), kind); }
// Flattens the parts in order, so an expected range can mix single kinds with long runs from
// RepeatKind.
std::vector<uint32_t> JoinKinds(std::initializer_list<std::vector<uint32_t>> parts) {
  std::vector<uint32_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(HudSpriteGroupsTest, EachGroupIsOneRangeOfItsMembersInOrder) {
  GroupStorage<HudGroupA> aStorage;
  HudGroupA* a = ConstructHudGroupA(aStorage.bytes);
  ASSERT_NE(a, nullptr);
  // The walk runs from the group's start to one past its end, so the comparison covers both the
  // order of the members and that nothing lies between or after them.
  EXPECT_EQ(PrimRangeKinds(a, a + 1), JoinKinds({{PRIM_STRETCH3, PRIM_QUAD, PRIM_STRETCH3, PRIM_STRETCH9},
                                          RepeatKind(PRIM_SPRITE, 6), {PRIM_SPRITE}}));
  EXPECT_FALSE(a->last.IsHidden());
  EXPECT_EQ(a->quad.texture, nullptr);

  GroupStorage<SixSpriteGroup> sixStorage;
  SixSpriteGroup* six = ConstructSixSpriteGroup(sixStorage.bytes);
  ASSERT_NE(six, nullptr);
  EXPECT_EQ(PrimRangeKinds(six, six + 1), RepeatKind(PRIM_SPRITE, 6));
  // The last of the six sprites, three pairs of two; its null texture shows that construction
  // reached the end of the array.
  EXPECT_EQ(six->pairs[2][1].texture, nullptr);

  GroupStorage<HudGroupC> cStorage;
  HudGroupC* c = ConstructHudGroupC(cStorage.bytes);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(PrimRangeKinds(c, c + 1),
            JoinKinds({{PRIM_STRETCH9, PRIM_FONT, PRIM_SPRITE, PRIM_QUAD, PRIM_QUAD, PRIM_SPRITE}}));
  // The string pointer and the count would both hold 0xAB bytes if the nested text had been left
  // as it was.
  EXPECT_EQ(c->caption.text.string, nullptr);
  EXPECT_EQ(c->caption.text.count, 0);

  // The groups whose shapes the banner and the text panels hold already.
  IconGroup icons;
  EXPECT_EQ(PrimRangeKinds(&icons, &icons + 1),
            JoinKinds({{PRIM_STRETCH3, PRIM_SPRITE, PRIM_STRETCH3, PRIM_STRETCH3}, RepeatKind(PRIM_SPRITE, 36)}));
  // Three frames and 288 sprites make this group large, so it is kept on the heap and not on the
  // stack.
  auto* text = new TextGroup;
  EXPECT_EQ(PrimRangeKinds(text, text + 1),
            JoinKinds({{PRIM_STRETCH9, PRIM_STRETCH3, PRIM_STRETCH9}, RepeatKind(PRIM_SPRITE, 288)}));
  delete text;

  // The same two shapes built in their owners' storage.
  GroupStorage<IconGroup> noticeStorage;
  IconGroup* notice = ConstructNoticeGroupPrims(noticeStorage.bytes);
  // The group has to stand at the very start of the storage given, so its owner can use the
  // storage address as the group's.
  ASSERT_EQ(static_cast<void*>(notice), static_cast<void*>(noticeStorage.bytes));
  EXPECT_EQ(PrimRangeKinds(notice, notice + 1),
            JoinKinds({{PRIM_STRETCH3, PRIM_SPRITE, PRIM_STRETCH3, PRIM_STRETCH3}, RepeatKind(PRIM_SPRITE, 36)}));
  EXPECT_EQ(notice->marks[7].texture, nullptr);
  auto dStorage = std::make_unique<GroupStorage<TextGroup>>();
  TextGroup* d = ConstructHudGroupD(dStorage->bytes);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(PrimRangeKinds(d, d + 1),
            JoinKinds({{PRIM_STRETCH9, PRIM_STRETCH3, PRIM_STRETCH9}, RepeatKind(PRIM_SPRITE, 288)}));
  EXPECT_EQ(d->glyphs[255].texture, nullptr);
  // Objects built in given storage need their destructors called by hand. Deleting them would be
  // wrong, because the storage belongs to the GroupStorage object, which frees only bytes.
  std::destroy_at(d);
  std::destroy_at(notice);

  GroupStorage<FramedTextPrim> pairStorage;
  FramedTextPrim* pair = InitFramedTextPrim(pairStorage.bytes);
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(PrimRangeKinds(pair, pair + 1), JoinKinds({{PRIM_STRETCH9, PRIM_FONT}}));

  GroupStorage<CPrimSprt> spriteStorage;
  CPrimSprt* sprite = CPrimSprt::ConstructWrap(spriteStorage.bytes);
  ASSERT_EQ(static_cast<void*>(sprite), static_cast<void*>(spriteStorage.bytes));
  // Compared with a freshly constructed sprite, so the check follows the default header if that
  // ever changes.
  EXPECT_EQ(sprite->header, CPrimSprt{}.header);
  EXPECT_EQ(sprite->texture, nullptr);

  std::destroy_at(sprite);
  std::destroy_at(pair);
  std::destroy_at(c);
  std::destroy_at(six);
  std::destroy_at(a);
}

// Each of the seven builders hands null back without writing through it, so a caller can pass on
// the result of a failed allocation and test only what comes back.
TEST(HudSpriteGroupsTest, NullStorageBuildsNothing) {
  EXPECT_EQ(ConstructHudGroupA(nullptr), nullptr);
  EXPECT_EQ(ConstructSixSpriteGroup(nullptr), nullptr);
  EXPECT_EQ(ConstructHudGroupC(nullptr), nullptr);
  EXPECT_EQ(ConstructNoticeGroupPrims(nullptr), nullptr);
  EXPECT_EQ(ConstructHudGroupD(nullptr), nullptr);
  EXPECT_EQ(InitFramedTextPrim(nullptr), nullptr);
  EXPECT_EQ(CPrimSprt::ConstructWrap(nullptr), nullptr);
}

// Entry: texture index, -, x, y, width, height, texture width and height.
constexpr SpriteSheetRecord kGroupFrame{1, 0, 16, 32, 64, 32, 256, 128};

TEST(HudSpriteGroupsTest, FrameSettersTakeTheTextureByIndexOrNoneButAlwaysTheRectangle) {
  // Two texture slots, so index 1 is the last valid one and index 2, equal to the count, is the
  // first outside.
  SheetContext table(2);
  struct Case {
    const char* name;
    uint16_t textureIndex;
    bool withTable;
    bool textured;
  };
  const Case cases[] = {
      {"index inside the table", 1, true, true},
      {"index equal to the count", 2, true, false},
      {"no texture table", 1, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SpriteSheetRecord frame = kGroupFrame;
    frame.textureIndex = k.textureIndex;
    // A null sheet stands for the missing table; the setters must still work out the rectangle
    // from the frame alone.
    const hxgl::CDX9TexContext* sheet = k.withTable ? table.context : nullptr;
    const hxgl::S_DX9_GD_TEX_SLOT* expected = k.textured ? &table.slots[1] : nullptr;

    CPrimSprt sprite;
    // Starts with another texture, so the cases that expect none prove that the setter clears the
    // old pointer and does not just leave it.
    sprite.texture = &table.slots[0];
    SetSpriteTextureAndUV(frame, &sprite, sheet);
    EXPECT_EQ(sprite.texture, expected);
    // Texture coordinates are the frame's pixels over the texture's size: the left edge is 16 /
    // 256 = 0.0625, and the bottom edge is (32 + 32) / 128 = 0.5.
    EXPECT_FLOAT_EQ(sprite.u0, 16.0f / 256.0f);
    EXPECT_FLOAT_EQ(sprite.v1, 64.0f / 128.0f);

    CPrimSprt framed;
    framed.texture = &table.slots[0];
    SetSpriteFrame(frame, &framed, sheet);
    EXPECT_EQ(framed.texture, expected);
    EXPECT_FLOAT_EQ(framed.u0, 16.0f / 256.0f);
    EXPECT_FLOAT_EQ(framed.v1, 64.0f / 128.0f);

    CPrimQuad quad;
    quad.texture = &table.slots[0];
    InitSpriteFrame(&quad, frame, sheet);
    EXPECT_EQ(quad.texture, expected);
    // Corner 3 is the right and bottom one: (16 + 64) / 256 = 0.3125 across and 0.5 down.
    EXPECT_FLOAT_EQ(quad.texcoords[3].x, 80.0f / 256.0f);
    EXPECT_FLOAT_EQ(quad.texcoords[3].y, 64.0f / 128.0f);

    CPrimStretch3 bar;
    bar.texture = &table.slots[0];
    StretchFrameColours colours;
    colours.colour = {1, 2, 3, 4};
    colours.shadowColour = {5, 6, 7, 8};
    // Each corner gets a red of its own, 10 to 13, so a swapped or repeated corner would show.
    for (uint8_t i = 0; i < 4; ++i) colours.gradient[i] = {static_cast<uint8_t>(10 + i), 0, 0, 255};
    SetStretchFrame(frame, &bar, sheet, {100.0f, 50.0f}, {40.0f, 20.0f}, colours);
    EXPECT_EQ(bar.texture, expected);
    EXPECT_FLOAT_EQ(bar.u1, 80.0f / 256.0f);
    // The setter takes a position and a size but stores two corners: 100 + 40 = 140 and 50 + 20 =
    // 70.
    EXPECT_EQ(bar.x0, 100.0f);
    EXPECT_EQ(bar.y0, 50.0f);
    EXPECT_EQ(bar.x1, 140.0f);
    EXPECT_EQ(bar.y1, 70.0f);
    EXPECT_EQ(bar.colour.b, 3);
    EXPECT_EQ(bar.shadowColour.a, 8);
    EXPECT_EQ(bar.gradientColours[3].r, 13);
    // The size kept is that of the whole texture, 256 x 128, not the frame's 64 x 32.
    EXPECT_EQ(bar.textureWidth, 256.0f);
    EXPECT_EQ(bar.textureHeight, 128.0f);

    // The nine-part primitive goes through a call of the same name and has to receive the same
    // texture, coordinates and colours.
    CPrimStretch9 frameBox;
    SetStretchFrame(frame, &frameBox, sheet, {0.0f, 0.0f}, {8.0f, 8.0f}, colours);
    EXPECT_EQ(frameBox.texture, expected);
    EXPECT_FLOAT_EQ(frameBox.v0, 32.0f / 128.0f);
    EXPECT_EQ(frameBox.gradientColours[0].r, 10);
    EXPECT_EQ(frameBox.textureHeight, 128.0f);
  }
}

}  // namespace
