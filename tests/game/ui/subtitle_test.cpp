// The subtitles over synthetic subtitle tables in a real archive: which
// tables load and what a failed load leaves, the captions' fades and slots,
// where the main line and the captions are placed, the cast's names, and
// what a draw queues.

#include "game/ui/subtitle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ui/draw_list_2d.h"
#include "game/ui/prim.h"
#include "game/ui/ui_services.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/xl_table_writer.h"

namespace {

// Columns: two unread ones, start, end, cast slot, kind, text.
constexpr uint16_t kTextColumn = 6;
// One double-byte glyph.
const std::string kGlyph = "\xA4\x40";

std::string Glyphs(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += kGlyph;
  return text;
}

struct Row {
  int start, end, cast, kind;
  std::string text;
};

Bytes SubtitleTable(const std::vector<Row>& rows) {
  datawriters::XLTableWriter writer(
      {XL_KIND_INT16, XL_KIND_INT16, XL_KIND_INT16, XL_KIND_INT16, XL_KIND_INT16, XL_KIND_INT16, XL_KIND_TEXT});
  for (const Row& r : rows) writer.AddRow({0, 0, r.start, r.end, r.cast, r.kind, r.text});
  return writer.Build();
}

// Officers of the cast slots and positions of officers as the services
// answer them, and the questions asked.
std::vector<int32_t> g_castAsked;
std::vector<int32_t> g_positionAsked;
int32_t CastOfficer(int32_t slot) {
  g_castAsked.push_back(slot);
  return slot == 8 ? 2103 : 100 + slot;
}
int32_t OfficerPosition(int32_t officer) {
  g_positionAsked.push_back(officer);
  return 3;
}

class SubtitleTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    g_castAsked.clear();
    g_positionAsked.clear();
    ui_->sceneCastOfficer = &CastOfficer;
    ui_->officerPosition = &OfficerPosition;
    ASSERT_TRUE(Create2DDrawList());
  }
  void TearDown() override { DestroyDrawList(); }

  // Scene container 30,180 with `tables` at 0.. (the rest one-row tables),
  // and the system container 7 with `system` at index 10.
  void WriteContainers(const std::vector<Bytes>& tables, const Bytes& system = SubtitleTable({{0, 5, 0, 0, "s"}})) {
    datawriters::LinkDataContainerWriter scene(0);
    for (int32_t i = 0; i < kSubtitleSceneTables; ++i) {
      scene.Add(i < static_cast<int32_t>(tables.size()) ? tables[i] : SubtitleTable({{0, 5, 0, 0, "x"}}));
    }
    datawriters::LinkDataContainerWriter systemFile(0);
    for (int32_t i = 0; i <= kSubtitleSystemTableIndex; ++i) {
      systemFile.Add(i == kSubtitleSystemTableIndex ? system : Bytes{1, 2, 3, 4});
    }
    datawriters::LinkDataArchiveWriter archive;
    archive.AddStored(kSubtitleSceneContainerId, scene.Build());
    archive.AddStored(kSubtitleSystemContainerId, systemFile.Build());
    ASSERT_TRUE(WriteArchive(archive));
    ASSERT_TRUE(InitFileSystem());
  }

  // A subtitle over scene table 0 made of `rows`.
  void Load(CSubtitle* subtitle, const std::vector<Row>& rows) {
    WriteContainers({SubtitleTable(rows)});
    ASSERT_TRUE(subtitle->LoadTable(1, 0));
    subtitle->SetTextColumn(kTextColumn);
  }

  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
};

TEST_F(SubtitleTest, OnlyTheContainersOwnTablesLoad) {
  WriteContainers({});
  struct Case {
    int32_t source, index;
    bool loads;
  };
  const Case cases[] = {{0, 10, true},  {0, 9, false}, {0, 0, false}, {0, 11, false}, {1, 0, true},
                        {1, 18, true},  {1, 19, false}, {1, -1, false}, {2, 0, false}, {-1, 10, false}};
  for (const Case& c : cases) {
    TestAllocator allocator;
    CSubtitle subtitle(&allocator);
    EXPECT_EQ(subtitle.LoadTable(c.source, c.index), c.loads) << c.source << "/" << c.index;
    EXPECT_EQ(subtitle.HasTable(), c.loads) << c.source << "/" << c.index;
    EXPECT_EQ(subtitle.IsSceneTable(), c.loads && c.source == 1) << c.source << "/" << c.index;
    // A refused source or index reads nothing: not even the offset table.
    if (!c.loads) {
      EXPECT_TRUE(allocator.Tags().empty()) << c.source << "/" << c.index;
    }
  }
}

TEST_F(SubtitleTest, AnAllocatorsBlockIsTaggedAndGivenBackOnRelease) {
  WriteContainers({SubtitleTable({{0, 5, 0, 0, "a"}, {6, 9, 0, 0, "b"}})});
  TestAllocator allocator;
  {
    CSubtitle subtitle(&allocator);
    ASSERT_TRUE(subtitle.LoadTable(1, 0));
    EXPECT_EQ(subtitle.GetTable().GetRowCount(), 2u);
    EXPECT_EQ(allocator.LiveBlocks(), 1) << "the offset table went back, the table's block stays";
    ASSERT_FALSE(allocator.Tags().empty());
    EXPECT_EQ(allocator.Tags().back().kind, ALLOC_KIND_GAME_WORK);
    EXPECT_EQ(allocator.Tags().back().detail, 0u);
    // Loading again replaces the block instead of keeping both.
    ASSERT_TRUE(subtitle.LoadTable(1, 1));
    EXPECT_EQ(allocator.LiveBlocks(), 1);
    subtitle.ReleaseTable();
    EXPECT_FALSE(subtitle.HasTable());
    EXPECT_EQ(allocator.LiveBlocks(), 0);
    ASSERT_TRUE(subtitle.LoadTable(0, 10));
  }
  EXPECT_EQ(allocator.LiveBlocks(), 0) << "the destructor frees the block";
}

TEST_F(SubtitleTest, BindingAnotherAllocatorReleasesTheTableWhereItCameFrom) {
  WriteContainers({SubtitleTable({{0, 5, 0, 0, "a"}})});
  TestAllocator first;
  TestAllocator second;
  CSubtitle subtitle(&first);
  ASSERT_TRUE(subtitle.LoadTable(1, 0));
  ASSERT_EQ(first.LiveBlocks(), 1);
  subtitle.BindAllocator(&second);
  EXPECT_FALSE(subtitle.HasTable());
  EXPECT_EQ(first.LiveBlocks(), 0);
  ASSERT_TRUE(subtitle.LoadTable(1, 0));
  EXPECT_EQ(second.LiveBlocks(), 1);
  const uint32_t free = Heap().GetFreeBytes();
  subtitle.BindAllocator(nullptr);  // the program heap from here on
  EXPECT_EQ(second.LiveBlocks(), 0);
  ASSERT_TRUE(subtitle.LoadTable(1, 0));
  EXPECT_LT(Heap().GetFreeBytes(), free);
  subtitle.ReleaseTable();
  EXPECT_EQ(Heap().GetFreeBytes(), free);
}

TEST_F(SubtitleTest, AFailedLoadLeavesNoTableAndNoBlock) {
  Bytes truncated = SubtitleTable({{0, 5, 0, 0, "a"}});
  truncated.resize(20);
  Bytes notATable(64, 0x5A);
  WriteContainers({truncated, notATable, Bytes{}});
  struct Case {
    const char* name;
    int32_t index;
    int32_t refuse;  // allocation to refuse
  };
  const Case cases[] = {{"truncated table", 0, 0},
                        {"no XL table", 1, 0},
                        {"empty sub-file", 2, 0},
                        {"offset table refused", 3, 1},
                        {"block refused", 3, 2}};
  for (const Case& c : cases) {
    TestAllocator allocator;
    CSubtitle subtitle(&allocator);
    allocator.RefuseAllocation(c.refuse);
    EXPECT_FALSE(subtitle.LoadTable(1, c.index)) << c.name;
    EXPECT_FALSE(subtitle.HasTable()) << c.name;
    EXPECT_EQ(allocator.LiveBlocks(), 0) << c.name;
  }
  // The program heap gets its block back just as well.
  const uint32_t freeBefore = Heap().GetFreeBytes();
  CSubtitle onHeap;
  EXPECT_FALSE(onHeap.LoadTable(1, 1));
  EXPECT_EQ(Heap().GetFreeBytes(), freeBefore);
  ASSERT_TRUE(onHeap.LoadTable(1, 3));
  onHeap.ReleaseTable();
  EXPECT_EQ(Heap().GetFreeBytes(), freeBefore);
}

TEST_F(SubtitleTest, AMissingContainerLoadsNothing) {
  datawriters::LinkDataArchiveWriter archive;
  archive.AddStored(1, Bytes(16, 0));
  ASSERT_TRUE(WriteArchive(archive));
  ASSERT_TRUE(InitFileSystem());
  for (hxgl::IMemoryAllocator* allocator : {static_cast<hxgl::IMemoryAllocator*>(nullptr),
                                            static_cast<hxgl::IMemoryAllocator*>(new TestAllocator)}) {
    CSubtitle subtitle(allocator);
    EXPECT_FALSE(subtitle.LoadTable(1, 0));
    EXPECT_FALSE(subtitle.LoadTable(0, 10));
    EXPECT_FALSE(subtitle.HasTable());
    delete allocator;
  }
}

// Alpha of the caption's first sprite and the slot's state after each
// frame: three frames in, shown, three frames out, hidden and emptied.
TEST_F(SubtitleTest, ACaptionFadesInAndOutOverThreeFrames) {
  for (const int kind : {8, 1}) {
    CSubtitle subtitle;
    Load(&subtitle, {{0, 10, 0, kind, kGlyph}});
    const int32_t slot = kind == 8 ? 0 : kSubtitleFirstSmallSlot;
    struct Frame {
      float time;
      uint8_t state;
      uint8_t alpha;
      bool hidden;
    };
    const Frame frames[] = {{1, SUBTITLE_FADE_IN, 0, false},     {2, SUBTITLE_FADE_IN, 85, false},
                            {3, SUBTITLE_FADE_IN, 170, false},   {4, SUBTITLE_FADE_SHOWN, 255, false},
                            {5, SUBTITLE_FADE_SHOWN, 255, false}, {20, SUBTITLE_FADE_OUT, 255, false},
                            {21, SUBTITLE_FADE_OUT, 170, false}, {22, SUBTITLE_FADE_OUT, 85, false},
                            {23, SUBTITLE_FADE_HIDDEN, 85, true}, {24, SUBTITLE_FADE_HIDDEN, 85, true}};
    for (const Frame& f : frames) {
      subtitle.Update(f.time, 0.5f, false);
      const CPrimSprt& sprite = subtitle.GetCaptionSprites(slot)[0];
      EXPECT_EQ(subtitle.GetFadeState(slot), f.state) << kind << " at " << f.time;
      if (!f.hidden) {
        EXPECT_EQ(sprite.colour.a, f.alpha) << kind << " at " << f.time;
      }
      EXPECT_EQ(sprite.IsHidden(), f.hidden) << kind << " at " << f.time;
      EXPECT_EQ(subtitle.GetCaptionCount(slot), f.hidden ? 0 : 1) << kind << " at " << f.time;
    }
  }
}

TEST_F(SubtitleTest, ATimeIsActiveInsideTheRowOrWithinTheWindowBeforeIt) {
  CSubtitle subtitle;
  Load(&subtitle, {{10, 20, 0, 0, kGlyph}});
  struct Case {
    float time, window;
    bool active;
  };
  const Case cases[] = {{15, 0, true},   {20, 0, true},  {20.5f, 0, false}, {10, 0, false},  {9.5f, 0, false},
                        {9.5f, 1, true}, {8, 2, false},  {8.5f, 2, true},   {21, 2, false}, {-5, 30, true}};
  for (const Case& c : cases) {
    subtitle.Update(c.time, c.window, false);
    EXPECT_EQ(subtitle.GetMainRow(), c.active ? 0 : -1) << c.time << " +- " << c.window;
    EXPECT_EQ(subtitle.GetMainState(), c.active ? SUBTITLE_FADE_SHOWN : 0) << c.time << " +- " << c.window;
    EXPECT_EQ(subtitle.GetMainCount(), c.active ? 1 : 0) << c.time << " +- " << c.window;
  }
}

TEST_F(SubtitleTest, TwoCaptionsOfASizeAFrameAndTheThirdIsIgnored) {
  CSubtitle subtitle;
  Load(&subtitle, {{0, 10, 0, 8, Glyphs(1)},
                   {0, 10, 0, 9, Glyphs(2)},
                   {0, 10, 0, 10, Glyphs(3)},
                   {0, 10, 0, 1, Glyphs(4)},
                   {0, 10, 0, 2, Glyphs(5)},
                   {0, 10, 0, 3, Glyphs(6)},
                   {0, 10, 0, 0, Glyphs(7)},
                   {0, 10, 0, 0, Glyphs(8)},
                   {0, 10, 0, 15, Glyphs(9)},
                   {0, 10, 0, -1, Glyphs(9)}});
  subtitle.Update(1, 0, false);
  EXPECT_EQ(subtitle.GetCaptionCount(0), 1);
  EXPECT_EQ(subtitle.GetCaptionCount(1), 2);
  EXPECT_EQ(subtitle.GetCaptionCount(2), 4);
  EXPECT_EQ(subtitle.GetCaptionCount(3), 5);
  // The last active main row wins.
  EXPECT_EQ(subtitle.GetMainRow(), 7);
  EXPECT_EQ(subtitle.GetMainCount(), 8);

  // Without positions the small captions are not shown and fade out.
  subtitle.Update(2, 0, true);
  EXPECT_EQ(subtitle.GetFadeState(0), SUBTITLE_FADE_IN);
  EXPECT_EQ(subtitle.GetFadeState(2), SUBTITLE_FADE_OUT);
  EXPECT_EQ(subtitle.GetFadeState(3), SUBTITLE_FADE_OUT);
}

// Time cells are read as the 16-bit kind their column has; a row whose
// time is in a column of another kind is never shown.
TEST_F(SubtitleTest, TimesAreReadAsTheirColumnsKind) {
  struct Case {
    const char* name;
    uint8_t startKind, endKind;
    datawriters::XLCell start, end;
    float time;
    int32_t mainRow;
  };
  const Case cases[] = {
      {"signed", XL_KIND_INT16, XL_KIND_INT16, -300, -200, -250, 0},
      {"unsigned", XL_KIND_UINT16, XL_KIND_UINT16, 40000, 50000, 45000, 0},
      {"unsigned is not negative", XL_KIND_UINT16, XL_KIND_UINT16, 40000, 50000, -20000, -1},
      {"end is a text", XL_KIND_INT16, XL_KIND_TEXT, 0, "e", 0, -1},
      {"start is a text", XL_KIND_TEXT, XL_KIND_INT16, "s", 10, 5, -1},
  };
  for (const Case& c : cases) {
    datawriters::XLTableWriter writer(
        {XL_KIND_INT16, XL_KIND_INT16, c.startKind, c.endKind, XL_KIND_INT16, XL_KIND_INT16, XL_KIND_TEXT});
    writer.AddRow({0, 0, c.start, c.end, 0, 0, kGlyph});
    WriteContainers({writer.Build()});
    CSubtitle subtitle;
    ASSERT_TRUE(subtitle.LoadTable(1, 0)) << c.name;
    subtitle.SetTextColumn(kTextColumn);
    subtitle.Update(c.time, 1, false);
    EXPECT_EQ(subtitle.GetMainRow(), c.mainRow) << c.name;
    EXPECT_EQ(subtitle.GetMainCount(), c.mainRow == 0 ? 1 : 0) << c.name;
  }
}

// A null caption empties its slot and leaves its fade alone; a slot or a
// position out of range changes nothing.
TEST_F(SubtitleTest, ANullOrMisplacedCaptionOnlyEmptiesItsSlot) {
  struct Case {
    const char* name;
    bool large;
    int32_t position, slot;
    const char* text;
    int32_t count;  // of the caption slot shown before, afterwards
  };
  const Case cases[] = {
      {"large null", true, 0, 0, nullptr, 0},      {"small null", false, 0, 0, nullptr, 0},
      {"large position 7", true, 7, 0, "ab", 1},   {"small position -1", false, -1, 0, "ab", 1},
      {"large slot 2", true, 0, 2, "ab", 1},       {"small slot -1", false, 0, -1, "ab", 1},
  };
  for (const Case& c : cases) {
    CSubtitle subtitle;
    const int32_t fadeSlot = c.large ? 0 : kSubtitleFirstSmallSlot;
    if (c.large) {
      subtitle.ShowLargeCaption(1, 0, kGlyph.c_str());
    } else {
      subtitle.ShowSmallCaption(1, 0, kGlyph.c_str());
    }
    ASSERT_EQ(subtitle.GetFadeState(fadeSlot), SUBTITLE_FADE_IN) << c.name;
    const float x0 = subtitle.GetCaptionSprites(fadeSlot)[0].x0;
    if (c.large) {
      subtitle.ShowLargeCaption(c.position, c.slot, c.text);
    } else {
      subtitle.ShowSmallCaption(c.position, c.slot, c.text);
    }
    EXPECT_EQ(subtitle.GetCaptionCount(fadeSlot), c.count) << c.name;
    EXPECT_EQ(subtitle.GetFadeState(fadeSlot), SUBTITLE_FADE_IN) << c.name;
    EXPECT_FLOAT_EQ(subtitle.GetCaptionSprites(fadeSlot)[0].x0, x0) << c.name;
    for (int32_t other = 0; other < kSubtitleCaptionSlots; ++other) {
      if (other == fadeSlot) continue;
      EXPECT_EQ(subtitle.GetCaptionCount(other), 0) << c.name << " slot " << other;
      EXPECT_EQ(subtitle.GetFadeState(other), SUBTITLE_FADE_HIDDEN) << c.name << " slot " << other;
    }
  }
}

// The main line has the thin outline, the captions the thick one.
TEST_F(SubtitleTest, TheMainLineIsThinlyAndTheCaptionsThicklyOutlined) {
  CSubtitle subtitle;
  Load(&subtitle, {{0, 10, 0, 0, Glyphs(2)}, {0, 10, 0, 8, Glyphs(2)}, {0, 10, 0, 1, Glyphs(2)}});
  subtitle.Update(1, 0, false);
  struct Case {
    const char* name;
    const CPrimSprt* sprites;
    int32_t count;
    uint32_t outline;
  };
  const Case cases[] = {{"main", subtitle.GetMainSprites(), subtitle.GetMainCount(), 2},
                        {"large", subtitle.GetCaptionSprites(0), subtitle.GetCaptionCount(0), 3},
                        {"small", subtitle.GetCaptionSprites(2), subtitle.GetCaptionCount(2), 3}};
  for (const Case& c : cases) {
    ASSERT_EQ(c.count, 2) << c.name;
    for (int32_t i = 0; i < c.count; ++i) EXPECT_EQ(PrimOutlineStyle(c.sprites[i].header), c.outline) << c.name;
  }
}

// Only slots 0..3 exist: any other reads as hidden and empty, whatever the
// four hold.
TEST_F(SubtitleTest, ASlotOutsideTheFourReadsEmpty) {
  CSubtitle subtitle;
  for (int32_t slot = 0; slot < 2; ++slot) {
    subtitle.ShowLargeCaption(0, slot, kGlyph.c_str());
    subtitle.ShowSmallCaption(0, slot, kGlyph.c_str());
  }
  for (const int32_t slot : {-1, 4, 5, 1000}) {
    EXPECT_EQ(subtitle.GetCaptionCount(slot), 0) << slot;
    EXPECT_EQ(subtitle.GetCaptionSprites(slot), nullptr) << slot;
    EXPECT_EQ(subtitle.GetFadeState(slot), SUBTITLE_FADE_HIDDEN) << slot;
    EXPECT_EQ(subtitle.GetFadeTimer(slot), 0) << slot;
  }
}

// Without the kind column every row has kind -1 and shows nothing.
TEST_F(SubtitleTest, ARowWithoutItsKindShowsNothing) {
  datawriters::XLTableWriter writer({XL_KIND_INT16, XL_KIND_INT16, XL_KIND_INT16, XL_KIND_INT16, XL_KIND_INT16});
  writer.AddRow({0, 0, 0, 10, 0});
  WriteContainers({writer.Build()});
  CSubtitle subtitle;
  ASSERT_TRUE(subtitle.LoadTable(1, 0));
  subtitle.Update(1, 0, false);
  EXPECT_EQ(subtitle.GetMainRow(), -1);
  for (int32_t slot = 0; slot < kSubtitleCaptionSlots; ++slot) EXPECT_EQ(subtitle.GetFadeState(slot), 0);
}

// First sprite of a one-glyph caption of each kind: centred on its
// position; small captions 38 units above it.
TEST_F(SubtitleTest, CaptionsSitAtTheirPositions) {
  struct Case {
    int kind;
    int32_t slot;
    float x0, y0, size;
  };
  const Case cases[] = {{8, 0, 300, 504, 40},  {9, 0, 620, 504, 40},  {13, 0, 940, 547.2f, 40},
                        {14, 0, 620, 450, 40}, {1, 2, 302, 466, 36},  {4, 2, 302, 509.2f, 36},
                        {7, 2, 622, 412, 36}};
  for (const Case& c : cases) {
    CSubtitle subtitle;
    Load(&subtitle, {{0, 10, 0, c.kind, kGlyph}});
    subtitle.Update(1, 0, false);
    ASSERT_EQ(subtitle.GetCaptionCount(c.slot), 1) << c.kind;
    const CPrimSprt& sprite = subtitle.GetCaptionSprites(c.slot)[0];
    EXPECT_FLOAT_EQ(sprite.x0, c.x0) << c.kind;
    EXPECT_FLOAT_EQ(sprite.y0, c.y0) << c.kind;
    EXPECT_FLOAT_EQ(sprite.x1 - sprite.x0, c.size) << c.kind;
    EXPECT_EQ(sprite.depth, 0.0f) << c.kind;
  }
}

// The main line is centred on its width measured on one 1,280-unit line
// and its block ends at 664, however many lines it has.
TEST_F(SubtitleTest, TheMainLineIsCentredAndEndsAt664) {
  CSubtitle subtitle;
  Load(&subtitle, {});
  struct Case {
    std::string text;
    int32_t count;
    float x0, y0;     // the first sprite
    float lastY0;     // the last sprite
  };
  // 30 glyphs, 40 spaces of 7 and 3 glyphs are 1,204 wide, but only the
  // first 35 codes are laid out.
  const Case cases[] = {{Glyphs(10), 10, 500, 636, 636},
                        {Glyphs(30) + std::string(40, ' ') + Glyphs(3), 35, 38, 636, 636},
                        {Glyphs(4) + "\n" + Glyphs(2), 6, 584, 608, 636}};
  for (const Case& c : cases) {
    subtitle.ShowText(c.text.c_str());
    ASSERT_EQ(subtitle.GetMainCount(), c.count) << c.text;
    const CPrimSprt* sprites = subtitle.GetMainSprites();
    EXPECT_FLOAT_EQ(sprites[0].x0, c.x0) << c.text;
    EXPECT_FLOAT_EQ(sprites[0].y0, c.y0) << c.text;
    EXPECT_FLOAT_EQ(sprites[c.count - 1].y0, c.lastY0) << c.text;
    EXPECT_EQ(subtitle.GetMainState(), SUBTITLE_FADE_SHOWN);
  }
}

// Caption rows name their cast officer: small ones by position, large ones
// by person; a slot outside the cast or an officer past 2,102 shows none.
TEST_F(SubtitleTest, CaptionRowsAskForTheirCastOfficer) {
  CSubtitle subtitle;
  Load(&subtitle, {{0, 10, 2, 1, "<%s>"}, {0, 10, 8, 8, "a"}, {0, 10, 9, 9, "[%s]"}, {0, 10, 4, 10, "b"}});
  subtitle.Update(1, 0, false);
  EXPECT_EQ(g_castAsked, (std::vector<int32_t>{2, 8, 4}));
  EXPECT_EQ(g_positionAsked, (std::vector<int32_t>{102}));
  // The position names are empty without text tables: "<>" is two glyphs.
  EXPECT_EQ(subtitle.GetCaptionCount(2), 2);
  // Officer 2,103 shows nothing; the row without a cast slot takes slot 0
  // and the next row slot 1.
  EXPECT_EQ(subtitle.GetCaptionCount(0), 2);
  EXPECT_EQ(subtitle.GetCaptionCount(1), 1);
}

TEST_F(SubtitleTest, ADrawQueuesLargeSmallAndMainInOrderOnItsLayer) {
  CSubtitle subtitle;
  Load(&subtitle, {{0, 10, 0, 8, Glyphs(1)}, {0, 10, 0, 1, Glyphs(2)}, {0, 10, 0, 0, Glyphs(3)}});
  subtitle.Update(1, 0, false);
  struct Case {
    bool smallHidden;
    int32_t layer;
    std::vector<const void*> firsts;
  };
  const Case cases[] = {
      {false, 5, {subtitle.GetCaptionSprites(0), subtitle.GetCaptionSprites(2), subtitle.GetMainSprites()}},
      {true, -1, {subtitle.GetCaptionSprites(0), subtitle.GetMainSprites()}},
  };
  for (const Case& c : cases) {
    Reset2DDrawList();
    subtitle.Draw(c.smallHidden, c.layer);
    ASSERT_EQ(Get2DDrawListCount(), static_cast<int32_t>(c.firsts.size())) << c.layer;
    for (size_t i = 0; i < c.firsts.size(); ++i) {
      EXPECT_EQ(Get2DDrawEntry(static_cast<int32_t>(i))->first, c.firsts[i]) << c.layer << " " << i;
      EXPECT_EQ(Get2DDrawEntry(static_cast<int32_t>(i))->layer, c.layer) << c.layer << " " << i;
    }
    EXPECT_EQ(Get2DDrawEntry(0)->end, subtitle.GetCaptionSprites(0) + 1);
    EXPECT_EQ(Get2DLayerOverride(), kDrawLayerAll) << "the override is cleared after the draw";
  }

  // A suppressed default layer and a subtitle without its table draw
  // nothing.
  Reset2DDrawList();
  ui_->default2DLayerSuppressed = []() { return true; };
  subtitle.Draw(false, 0);
  EXPECT_EQ(Get2DDrawListCount(), 0);
  ui_->default2DLayerSuppressed = []() { return false; };
  subtitle.ReleaseTable();
  subtitle.Draw(false, 0);
  EXPECT_EQ(Get2DDrawListCount(), 0);
}

TEST_F(SubtitleTest, ADrawStopsAtAFullList) {
  CSubtitle subtitle;
  Load(&subtitle, {{0, 10, 0, 8, Glyphs(1)}, {0, 10, 0, 0, Glyphs(3)}});
  subtitle.Update(1, 0, false);
  CPrimSprt filler[2];
  Reset2DDrawList();
  for (int32_t i = 0; i < kDrawListCapacity - 1; ++i) ASSERT_TRUE(PushDrawEntry(&filler[0], &filler[1], 0));
  subtitle.Draw(false, 0);
  ASSERT_EQ(Get2DDrawListCount(), kDrawListCapacity);
  EXPECT_EQ(Get2DDrawEntry(kDrawListCapacity - 1)->first, subtitle.GetCaptionSprites(0));
  Reset2DDrawList();
}

}  // namespace
