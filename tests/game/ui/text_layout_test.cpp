// Text layout: measuring and line breaking as tables, the glyph code
// table's reader, the text style, laying strings out into font primitives
// (alignment, fitting, wrapping, control codes, icons, the frame's arenas)
// and drawing them on the software raster.

#include "game/ui/text_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_format_table.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"
#include "game/data/state/link_tex_set.h"
#include "game/data/state/state_services.h"
#include "game/data/tables/tables_services.h"
#include "game/render/frame/render_queue.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/glyph_code_table.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_quad.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/sprite_text.h"
#include "game/ui/text_arena.h"
#include "game/ui/ui_services.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/game/ui/prim_raster_fixture.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/font_writer.h"
#include "tools/data_writers/gt1g_writer.h"

namespace {

using ScopedUiForText = ScopedServices<&GetUiServices, &InstallUiServices>;
using ScopedTablesForText = ScopedServices<&GetTablesServices, &InstallTablesServices>;
using ScopedStateForText = ScopedServices<&GetStateServices, &InstallStateServices>;

// Two ideographs, an ideographic comma, an opening bracket, the
// ideographic space and the question-mark glyph drawn for unknown codes.
#define TX_HAN "\xA4\x40"
#define TX_HAN2 "\xA4\x41"
#define TX_COMMA "\xA1\x41"
#define TX_OPEN "\xA1\x75"

// A count of zero or less gives an empty string. The result is returned by value, so a caller that
// needs a char pointer must keep the string or use it within the same expression.
std::string Repeat(const char* s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// ------------------------------------------------------------ measuring ---

TEST(TextMeasure, WidthsHeightsAndCountsOfShortTexts) {
  struct Case {
    const char* name;
    // The case owns its text as a std::string, so strings built with Repeat or operator+ in these
    // tables stay alive until the loop has measured them through c_str().
    std::string text;
    float glyph;
    float spacing;
    float limit;
    int32_t count;
    float width, height;
  };
  // At glyph width 32 a plain letter advances half of it, so "ABC" is 3 x 16 = 48. "AB\nC" is as
  // wide as its widest line, 32, and 32 + 4 + 32 = 68 high; the newline is not counted. Pad icon
  // 'K' decodes to 20, whose width of 128 per 32 gives 64 at glyph 16. The literals are split
  // after "\x1b" because a hex escape goes on through any hex digit, so a following C or A would
  // become part of it.
  const Case cases[] = {
      {"ABC at 32", "ABC", 32, 0, 1280, 3, 48, 32},
      {"ABC at 24", "ABC", 24, 0, 1280, 3, 36, 24},
      {"empty", "", 32, 0, 1280, 0, 0, 32},
      {"space measures 8", " ", 32, 0, 1280, 1, 8, 32},
      {"i and l are narrow", "il", 32, 0, 1280, 2, 12, 32},
      {"double-byte is the glyph width", TX_HAN TX_HAN2, 24, 0, 1280, 2, 48, 24},
      {"0xFA40 advances 26/32", "\xFA\x40", 32, 0, 1280, 1, 26, 32},
      {"stray bytes advance 16/32", "\x80\x01\xFF", 32, 0, 1280, 3, 48, 32},
      {"newline adds glyph height and spacing", "AB\nC", 32, 4, 1280, 3, 32, 68},
      {"newline at the end adds a line", "A\n", 32, 0, 1280, 1, 16, 64},
      {"colour codes are skipped", "\x1b" "C7A\x1b" "A9B\x1bR", 32, 0, 1280, 2, 32, 32},
      {"unknown ESC letter is skipped with it", "\x1bZA", 32, 0, 1280, 1, 16, 32},
      {"pad icon 3 is two glyphs wide and counts", "\x1bP3", 32, 0, 1280, 1, 64, 32},
      {"pad icon 20 is four wide", "\x1bPK", 16, 0, 1280, 1, 64, 16},
      {"pad icon past the table has no width", "\x1bPz", 32, 0, 1280, 1, 0, 32},
      {"mark icon", "\x1bM0", 32, 0, 1280, 1, 32, 32},
      {"lead byte before the end", "A\xA4", 32, 0, 1280, 2, 48, 32},
      {"ESC before the end", "A\x1b", 32, 0, 1280, 1, 16, 32},
      {"ESC C before the end", "A\x1b" "C", 32, 0, 1280, 1, 16, 32},
  };
  for (const Case& c : cases) {
    // Starting at -1 makes sure both fields are really written, also for the empty text, which
    // must report width 0 but still one line's height.
    TextSize size{-1, -1};
    EXPECT_EQ(MeasureText(c.text.c_str(), TextPoint{c.glyph, c.glyph}, c.spacing, c.limit, &size), c.count) << c.name;
    EXPECT_FLOAT_EQ(size.width, c.width) << c.name;
    EXPECT_FLOAT_EQ(size.height, c.height) << c.name;
  }
}

// A null text differs from an empty one: the empty text writes 0 by one line height, while here
// the caller's 7 and 9 must survive. A caller passing a possibly null text therefore has to
// initialise the size first.
TEST(TextMeasure, ANullTextCountsNothingAndLeavesTheSize) {
  TextSize size{7, 9};
  EXPECT_EQ(MeasureText(nullptr, TextPoint{32, 32}, 0, 1280, &size), 0);
  EXPECT_EQ(size.width, 7);
  EXPECT_EQ(size.height, 9);
}

TEST(TextMeasure, LineBreaksKeepClosingMarksAndMoveOpeningBrackets) {
  struct Case {
    const char* name;
    std::string text;
    float width, height;
  };
  // Ten glyphs of 24 fill the 240 limit exactly. A comma may hang over it, giving 264 on one line,
  // and only the glyph after it breaks. Nine glyphs end at 216, where a bracket would end at 240
  // and so moves down, leaving width 216 and two lines. After eight glyphs the bracket ends at 216
  // and stays. A space is a quarter glyph, 24 x 8 / 32 = 6. Thirty-five glyphs take four lines, 96
  // high.
  const Case cases[] = {
      {"ten fit, the eleventh breaks", Repeat(TX_HAN, 11), 240, 48},
      {"a comma as the eleventh stays", Repeat(TX_HAN, 10) + TX_COMMA, 264, 24},
      {"after the comma the line breaks", Repeat(TX_HAN, 10) + TX_COMMA + TX_HAN, 264, 48},
      {"a bracket that would reach the limit moves on", Repeat(TX_HAN, 9) + TX_OPEN + TX_HAN, 216, 48},
      {"a bracket with room stays", Repeat(TX_HAN, 8) + TX_OPEN + TX_HAN, 240, 24},
      {"ESC past the limit does not break", Repeat(TX_HAN, 10) + "\x1b" "C1", 240, 24},
      {"a space past the limit stays", Repeat(TX_HAN, 10) + " ", 240 + 6, 24},
      {"a long text breaks every ten", Repeat(TX_HAN, 35), 240, 96},
  };
  for (const Case& c : cases) {
    TextSize size{};
    MeasureText(c.text.c_str(), TextPoint{24, 24}, 0, 240, &size);
    EXPECT_FLOAT_EQ(size.width, c.width) << c.name;
    EXPECT_FLOAT_EQ(size.height, c.height) << c.name;
  }
}

// The digits come first, then capitals from 10, then small letters from 36, so one byte can name
// 62 values. Any other byte tested here decodes to 0, which the caller cannot tell from a real
// '0'.
TEST(TextCodes, DigitsLettersAndOtherBytesDecode) {
  struct Case {
    uint8_t byte;
    int32_t value;
  };
  const Case cases[] = {{'0', 0}, {'9', 9}, {'A', 10}, {'Z', 35}, {'a', 36}, {'z', 61}, {' ', 0}, {0xA4, 0}, {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(DecodeCodeDigit(c.byte), c.value) << int{c.byte};
}

// Widths are given for a glyph width of 32, so 64 means two glyphs. Pad codes end at 51 and mark
// codes at 20; the first code past each table has width 0 and record -1, and those two answers
// have to stay in step so that an unknown icon takes no room.
TEST(TextCodes, IconTablesCoverEveryCode) {
  EXPECT_EQ(PadIconWidth32(0), 32);
  EXPECT_EQ(PadIconWidth32(20), 128);
  EXPECT_EQ(PadIconWidth32(23), 64);
  EXPECT_EQ(PadIconWidth32(48), 64);
  EXPECT_EQ(PadIconWidth32(49), 32);
  EXPECT_EQ(PadIconWidth32(51), 64);
  EXPECT_EQ(PadIconWidth32(52), 0);
  EXPECT_EQ(PadIconRecord(0), 273);
  EXPECT_EQ(PadIconRecord(51), 261);
  EXPECT_EQ(PadIconRecord(52), -1);
  EXPECT_EQ(MarkIconRecord(20), 7);
  EXPECT_EQ(MarkIconRecord(21), -1);
  EXPECT_EQ(MarkIconWidth32(21), 0);
}

// ------------------------------------------------------- glyph code table ---

TEST(GlyphCodeTableReader, ReadsValidTablesAndRefusesBrokenOnes) {
  datawriters::FontWriter good;
  good.AddCode(0xA140).AddCode(0xA1AF).AddCode(0xA440);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t result;
    uint32_t count;
  };
  datawriters::FontWriter unordered;
  unordered.AddCode(0xA440).AddCode(0xA140);
  datawriters::FontWriter duplicate;
  duplicate.AddCode(0xA440).AddCode(0xA440);
  // 0xA13F lies one below the lowest accepted code, 0xA140, and 0xFA57 below lies one above the
  // highest, 0xFA56, so the pair pins both ends of the range.
  datawriters::FontWriter low;
  low.AddCode(0xA13F);
  datawriters::FontWriter high;
  high.AddCode(0xFA57);
  datawriters::FontWriter tooMany;
  // The table holds no codes at all, so it is also too short for its count. The expected answer is
  // "too many", which fixes the order of the checks: the count is compared with the capacity
  // before it is compared with the bytes present.
  tooMany.OverrideCount(kGlyphCodeCapacity + 1);
  datawriters::FontWriter overCount;
  overCount.AddCode(0xA140).OverrideCount(2);
  datawriters::FontWriter tag;
  tag.AddCode(0xA140).OverrideTag("FGCX");
  std::vector<uint8_t> cut = good.BuildCodeTable();
  cut.pop_back();
  // `cut` lacks one byte, so its last code is incomplete. These seven bytes end inside the header,
  // before the codes can be reached at all.
  const std::vector<uint8_t> headerCut(cut.begin(), cut.begin() + 7);
  const Case cases[] = {
      {"valid", good.BuildCodeTable(), GLYPH_TABLE_OK, 3},
      {"valid, no codes", datawriters::FontWriter().BuildCodeTable(), GLYPH_TABLE_OK, 0},
      {"empty", {}, GLYPH_TABLE_SHORT, 0},
      {"header cut", headerCut, GLYPH_TABLE_SHORT, 0},
      {"codes cut", cut, GLYPH_TABLE_SHORT, 0},
      {"count beyond the bytes", overCount.BuildCodeTable(), GLYPH_TABLE_SHORT, 0},
      {"count beyond the font", tooMany.BuildCodeTable(), GLYPH_TABLE_TOO_MANY, 0},
      {"wrong tag", tag.BuildCodeTable(), GLYPH_TABLE_BAD_TAG, 0},
      {"out of order", unordered.BuildCodeTable(), GLYPH_TABLE_NOT_ASCENDING, 0},
      {"twice the same", duplicate.BuildCodeTable(), GLYPH_TABLE_NOT_ASCENDING, 0},
      {"below the range", low.BuildCodeTable(), GLYPH_TABLE_OUT_OF_RANGE, 0},
      {"above the range", high.BuildCodeTable(), GLYPH_TABLE_OUT_OF_RANGE, 0},
  };
  for (const Case& c : cases) {
    auto table = std::make_unique<GlyphCodeTable>();
    // The preset 99 shows that a refused table has its count set to 0, so a later lookup cannot
    // run over codes from a failed read.
    table->count = 99;
    EXPECT_EQ(ReadGlyphCodeTable(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), table.get()), c.result)
        << c.name;
    EXPECT_EQ(table->count, c.count) << c.name;
  }
}

TEST(GlyphCodeTableReader, LookupFindsHeldCodesAndFallsBackOtherwise) {
  datawriters::FontWriter writer;
  writer.AddCodes(0xA140, 0xA1FE).AddCode(0xA440).AddCode(0xA441).AddCode(0xFA40).AddCode(0xFA56);
  const std::vector<uint8_t> bytes = writer.BuildCodeTable();
  auto table = std::make_unique<GlyphCodeTable>();
  ASSERT_EQ(ReadGlyphCodeTable(bytes.data(), static_cast<uint32_t>(bytes.size()), table.get()), GLYPH_TABLE_OK);
  // 999 is larger than the number of codes added above, so it cannot be mistaken for a real glyph
  // index.
  const uint16_t fallback = 999;
  // A glyph's index is the position of its code in the ascending list. A code the list lacks would
  // give the list's size, not an error, so pass only codes that were added.
  const auto indexOf = [&](uint16_t code) {
    const std::vector<uint16_t>& codes = writer.Codes();
    return static_cast<uint16_t>(std::find(codes.begin(), codes.end(), code) - codes.begin());
  };
  struct Case {
    uint32_t code;
    uint16_t glyph;
  };
  const Case cases[] = {
      {0xA140, 0},
      {0xA141, 1},
      {0xA440, indexOf(0xA440)},
      {0xFA56, indexOf(0xFA56)},
      {0xA442, fallback},            // in the range, not in the font
      {0xA17F, fallback},            // not a Big5 trail
      {0x41, indexOf(0xA1AF)},       // below the range: drawn as 0xA1AF
      {0xFB40, indexOf(0xA1AF)},     // above it
  };
  for (const Case& c : cases) EXPECT_EQ(FindGlyphIndex(*table, c.code, fallback), c.glyph) << std::hex << c.code;
  // With no codes to search, a code inside the range must come back as the fallback as well.
  GlyphCodeTable empty;
  EXPECT_EQ(FindGlyphIndex(empty, 0xA440, fallback), fallback);
}

// ------------------------------------------------------------ the style ---

TEST(TextStyle, SetTextStyleWritesEveryDefault) {
  for (uint8_t flag : {uint8_t{0}, uint8_t{1}}) {
    TextLayoutContext c{};
    // Style, wrap and alignment start away from their defaults, so the zeros expected below prove
    // that SetTextStyle clears them. Code that wants another value has to set it after the call.
    c.outlineStyle = 3;
    c.wrap = 1;
    c.alignment = 2;
    // A 24 x 20 glyph gives a half width of 12, and the scale comes from the width alone: 24 / 32
    // = 0.75. The space advance is expected to be 8 all the same, not 8 x 0.75.
    SetTextStyle(&c, TextPoint{100, 50}, TextPoint{24, 20}, 7, flag, 9);
    EXPECT_EQ(c.penX, 100);
    EXPECT_EQ(c.originY, 50);
    EXPECT_EQ(c.halfWidth, 12);
    EXPECT_EQ(c.singleHeight, 20);
    EXPECT_EQ(c.scale, 0.75f);
    EXPECT_EQ(c.widthLimit, 1280);
    EXPECT_EQ(c.mainColourDefault, 7);
    EXPECT_EQ(c.shadowColour, 9);
    EXPECT_EQ(c.outlineStyle, 0u);
    EXPECT_EQ(c.wrap, 0);
    EXPECT_EQ(c.alignment, 0);
    EXPECT_EQ(c.spaceAdvance, 8);
    // The flag swaps the first two entries with the next two, 3 and 10 trading places; the last
    // three stay 13, 12 and 11 either way.
    const int32_t expected[7] = {flag ? 10 : 3, flag ? 10 : 3, flag ? 3 : 10, flag ? 3 : 10, 13, 12, 11};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(c.aColours[i], expected[i]) << i << " flag " << int{flag};
  }
}

// ------------------------------------------------------ the font fixture ---

// The archive's texture loader for the font's files: the glyph container
// (file 35, 64 x 128 cells of 2 x 2 white texels with its code table), the
// sheet texture (file 38) and the start-up holder's common sheet (file 11
// texture, file 12 records: record 273, pad icon 0, is a 32 x 32 cell at
// (8, 16) of a 64 x 64 texture).
std::vector<uint8_t> g_glyphContainer;
std::vector<uint8_t> g_smallContainer;
// Makes the loader below return null for the glyph texture. It outlives the fixture, so TearDown
// puts it back to false for the tests that follow.
bool g_failGlyphTexture = false;

// It is handed over as a plain function pointer and cannot capture anything, which is why the
// containers it reads are globals. They must be filled before the font system is created. File ids
// it does not know give null.
hxgl::CDX9TexContext* LoadFontTestTexture(int32_t fileId) {
  if (fileId == kGlyphTextureFileId && !g_failGlyphTexture) {
    return hxgl::LoadTexContextFromMemory(g_glyphContainer.data(), static_cast<uint32_t>(g_glyphContainer.size()));
  }
  if (fileId == kSheetTextureFileId || fileId == 11) {
    return hxgl::LoadTexContextFromMemory(g_smallContainer.data(), static_cast<uint32_t>(g_smallContainer.size()));
  }
  return nullptr;
}

// Serves file 12 only, and only into a buffer of at least 16384 bytes; otherwise it returns -1.
// The buffer is zeroed first, so each record except 273 has no area.
int32_t ReadFontTestData(int32_t fileId, void* dest, uint32_t capacity) {
  if (fileId != 12 || capacity < 16384) return -1;
  std::memset(dest, 0, capacity);
  const SpriteSheetRecord pad0{0, 0, 8, 16, 32, 32, 64, 64};
  std::memcpy(static_cast<uint8_t*>(dest) + 273 * sizeof(SpriteSheetRecord), &pad0, sizeof(pad0));
  return 16384;
}

// Text colours: index i is (i, 2i, 3i, 255); colour 1 is pure red and 5
// pure blue for the raster tests.
uint32_t g_textColours[40];
const uint32_t* TestTextColours() { return g_textColours; }

// Builds what text needs from the bottom up: program heap, device, draw list, test containers and
// colours, service callbacks, then the text arena and the font system. TearDown takes it apart
// again while the device still exists.
class FontTest : public hxgl::test::GfxDeviceTest {
 protected:
  static constexpr uint32_t kArenaBytes = 4u << 20;

  void SetUp() override {
    GfxDeviceTest::SetUp();
    // The heap is set up over the same static buffer before each test, so a pointer into it must
    // not be kept from one test to the next.
    ASSERT_TRUE(GetProgramHeap().heap.Init(Arena(), kArenaBytes));
    ASSERT_NE(MakeDevice(), nullptr);
    ASSERT_TRUE(Create2DDrawList());
    datawriters::FontWriter writer;
    // The codes must be added in ascending order, as the table reader refuses others. `codes_`
    // keeps the same list, so GlyphOf can work out the glyph indices the tests expect.
    writer.AddCodes(0xA140, 0xA1FE).AddCodes(0xA440, 0xA4FE).AddCode(0xFA40).SetCellPixels(2);
    codes_ = writer.Codes();
    g_glyphContainer = writer.BuildContainer();
    datawriters::Gt1gTexture small;
    small.formatCode = hxgl::kTexFormatA8R8G8B8;
    small.log2Width = small.log2Height = 6;
    small.data.assign(64 * 64 * 4, 0xFF);
    datawriters::Gt1gWriter smallWriter("0600");
    smallWriter.Add(small);
    g_smallContainer = smallWriter.Build();
    // The largest component is 3 x 39 = 117, so none overflows its byte. Copying the bytes instead
    // of shifting them fixes the order in memory as red, green, blue, alpha.
    for (uint32_t i = 0; i < 40; ++i) {
      const uint8_t bytes[4] = {static_cast<uint8_t>(i), static_cast<uint8_t>(2 * i), static_cast<uint8_t>(3 * i), 255};
      std::memcpy(&g_textColours[i], bytes, 4);
    }
    // These overwrite two entries of the ramp above, so they have to follow the loop. Style uses 1
    // as main and 5 as shadow colour; having no component in common, the two can be told apart in
    // a pixel by red and blue.
    const uint8_t red[4] = {255, 0, 0, 255};
    const uint8_t blue[4] = {0, 0, 255, 255};
    std::memcpy(&g_textColours[1], red, 4);
    std::memcpy(&g_textColours[5], blue, 4);
    // The callbacks go in before CreateFontSystem, which loads its textures through them;
    // installed later, the glyph texture would be missing and the check below would fail.
    state_->textureHolders = LinkTexSetSources{&LoadFontTestTexture, &ReadFontTestData};
    ui_->textColours = &TestTextColours;
    ASSERT_TRUE(CreateTextArena());
    ASSERT_TRUE(CreateFontSystem());
    font_ = GetFontSystem();
    ASSERT_NE(font_, nullptr);
    ASSERT_NE(font_->glyphTexture, nullptr);
    // Points into the font system itself. Once a test releases the font, both `ctx_` and `font_`
    // are stale, and it has to fetch the new font system.
    ctx_ = &font_->context;
  }

  // Runs for each test, so the set 11 release is also called when the test never created that set.
  // Textures and lists are released before the base class ends the device.
  void TearDown() override {
    ReleaseLinkTexSet11();
    ReleaseFontSystem();
    ReleaseTextArena();
    DestroyDrawList();
    g_failGlyphTexture = false;
    GfxDeviceTest::TearDown();
  }

  static uint8_t* Arena() {
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }

  // Gives the index the font should use for a code, its place in the written list. A code that is
  // not there gives codes_.size(), so it suits only codes added in SetUp.
  uint16_t GlyphOf(uint16_t code) const {
    return static_cast<uint16_t>(std::find(codes_.begin(), codes_.end(), code) - codes_.begin());
  }

  // Starts a square style with shadow colour 5 and the flag off. It also resets alignment,
  // wrapping, width limit and outline style, so tests change those after calling it and call it
  // again for each case.
  void Style(float x, float y, float size, int32_t colour = 1) {
    SetTextStyle(ctx_, TextPoint{x, y}, TextPoint{size, size}, colour, 0, 5);
  }

  // GoogleTest destroys the fixture after TearDown, so these service scopes are still in place
  // while TearDown releases the font and the textures.
  ScopedStateForText state_;
  ScopedUiForText ui_;
  FontSystem* font_ = nullptr;
  TextLayoutContext* ctx_ = nullptr;
  std::vector<uint16_t> codes_;
};

TEST_F(FontTest, InitLooksUpItsGlyphsReadsTheCodeTableAndSetsTheDefaultStyle) {
  EXPECT_EQ(font_->codes.count, codes_.size());
  EXPECT_EQ(font_->spaceGlyph, GlyphOf(0xA140));
  EXPECT_EQ(font_->fallbackGlyph, GlyphOf(0xA1AF));
  EXPECT_EQ(LookupGlyph(0xA440, font_), GlyphOf(0xA440));
  // 0xC940 lies in the code range but was not added to the font, so it resolves to the glyph of
  // 0xA1AF.
  EXPECT_EQ(LookupGlyph(0xC940, font_), GlyphOf(0xA1AF));
  EXPECT_EQ(ctx_->glyphWidth, 32);
  EXPECT_EQ(ctx_->mainColour, 14);
  EXPECT_EQ(ctx_->shadowColour, 14);
  // No text tables: every name row caches as empty, all space glyphs.
  EXPECT_EQ(font_->nameCache.counts[0], 0);
  EXPECT_EQ(font_->nameCache.glyphs[0][5], font_->spaceGlyph);
  EXPECT_EQ(font_->nameCache.longGlyphs[99][7], font_->spaceGlyph);
}

TEST_F(FontTest, AFailedGlyphTextureLeavesTheFontWithoutStyleOrGlyphs) {
  // The font from SetUp has to go first, and the flag must be set before the new one is created.
  // From here on `font_` and `ctx_` are stale, hence the local pointer.
  ReleaseFontSystem();
  g_failGlyphTexture = true;
  ASSERT_TRUE(CreateFontSystem());
  FontSystem* font = GetFontSystem();
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->glyphTexture, nullptr);
  // The loader would still serve the sheet texture, so the null shows that setting up stops at the
  // failed glyph texture and does not go on to the sheet. Creation itself still reports success.
  EXPECT_EQ(font->sheetContext, nullptr);
  EXPECT_EQ(font->context.glyphWidth, 0);
  // Text laid out on it draws without a texture.
  CPrimFont text;
  SetTextStyle(&font->context, TextPoint{0, 0}, TextPoint{32, 32}, 1, 0, 5);
  ASSERT_EQ(text.SetString(&font->context, "AB", false, 0), 2);
  EXPECT_EQ(text.quads[0].texture, nullptr);
}

TEST_F(FontTest, EditOfficerNamesRefreshTheirCacheRows) {
  // The names come from the text tables' person names (persons 1,020 on).
  ScopedTablesForText tables;
  // Persons 1023 and 1024 are the fourth and fifth editable names, counted from 1020. The null
  // returned for the others must cache as an empty row.
  tables->editOfficerName = [](int32_t person) -> const char* {
    if (person == 1023) return TX_HAN TX_HAN2;
    if (person == 1024) return TX_HAN TX_HAN TX_HAN TX_HAN TX_HAN TX_HAN TX_HAN TX_HAN;
    return nullptr;
  };
  RefreshEditNameGlyphCache();
  const NameGlyphCache& cache = font_->nameCache;
  // Cache rows count from kNameCacheFirstRow, while the edit names start further in, so the first
  // cached row is subtracted to get the array index.
  const int32_t k3 = kEditNameFirstRow + 3 - kNameCacheFirstRow;
  EXPECT_EQ(cache.counts[k3], 2);
  EXPECT_EQ(cache.glyphs[k3][0], GlyphOf(0xA440));
  EXPECT_EQ(cache.glyphs[k3][1], GlyphOf(0xA441));
  EXPECT_EQ(cache.glyphs[k3][2], font_->spaceGlyph);
  // Eight characters cache their first six.
  EXPECT_EQ(cache.counts[k3 + 1], 6);
  EXPECT_EQ(cache.glyphs[k3 + 1][5], GlyphOf(0xA440));
  EXPECT_EQ(cache.counts[k3 + 2], 0);
}

TEST_F(FontTest, QuadsOfGlyphsCellsAndUnknownBytes) {
  Style(10, 20, 32);
  CPrimFont text;
  // Four kinds of glyph in one string: a double-byte code in the font, a letter, a stray byte and
  // a double-byte code the font lacks. The separate literals keep the "\x40" at the end of TX_HAN
  // from taking in the A as another hex digit.
  const char* s = TX_HAN "A\x80" "\xC9\x40";
  ASSERT_EQ(text.SetString(ctx_, s, false, 0), 4);
  ASSERT_NE(text.string, nullptr);
  EXPECT_STREQ(text.string, s);
  EXPECT_NE(text.string, s);
  struct Case {
    float x0, y0, x1, y1, u0, v0, u1, v1;
  };
  // An index becomes a cell by dividing by the 64 cells of a row: the remainder is the column and
  // the quotient the row, of 128. Single-byte characters use half-width cells in row 127, 128 to a
  // row, counted from the space: 'A' is 0x41 - 0x20 = 33 and the '*' shown for a stray byte is
  // 0x2A - 0x20 = 10.
  const uint16_t han = GlyphOf(0xA440);
  const uint16_t fallback = GlyphOf(0xA1AF);
  const Case cases[] = {
      {10, 20, 42, 52, (han % 64) / 64.0f, (han / 64) / 128.0f, (han % 64) / 64.0f + 1 / 64.0f,
       (han / 64) / 128.0f + 1 / 128.0f},
      {42, 20, 58, 52, 33 / 128.0f, 127 / 128.0f, 34 / 128.0f, 1.0f},
      {58, 20, 74, 52, 10 / 128.0f, 127 / 128.0f, 11 / 128.0f, 1.0f},  // "*"
      {74, 20, 106, 52, (fallback % 64) / 64.0f, (fallback / 64) / 128.0f, (fallback % 64) / 64.0f + 1 / 64.0f,
       (fallback / 64) / 128.0f + 1 / 128.0f},
  };
  for (int i = 0; i < 4; ++i) {
    const GlyphQuad& q = text.quads[i];
    const Case& c = cases[i];
    EXPECT_FLOAT_EQ(q.x0, c.x0) << i;
    EXPECT_FLOAT_EQ(q.y0, c.y0) << i;
    EXPECT_FLOAT_EQ(q.x1, c.x1) << i;
    EXPECT_FLOAT_EQ(q.y1, c.y1) << i;
    EXPECT_FLOAT_EQ(q.u0, c.u0) << i;
    EXPECT_FLOAT_EQ(q.v0, c.v0) << i;
    EXPECT_FLOAT_EQ(q.u1, c.u1) << i;
    EXPECT_FLOAT_EQ(q.v1, c.v1) << i;
    EXPECT_EQ(q.texture, font_->glyphTexture) << i;
    EXPECT_EQ(q.colour.r, 255) << i;
    EXPECT_EQ(q.shadowColour.b, 255) << i;
  }
  // The pen stays where the text ended.
  EXPECT_FLOAT_EQ(ctx_->penX, 106);
}

TEST_F(FontTest, AlignmentFittingAndWrappingPlaceThePen) {
  struct Case {
    const char* name;
    std::string text;
    int32_t alignment;
    uint8_t wrap;
    float limit;
    // The widest the text may be, with 0 for no fitting. It only narrows: a value above the
    // measured width leaves the glyphs alone.
    float fit;
    // The first quad's corner, the last quad's corner, the count.
    float firstX, firstY, lastX, lastY;
    int32_t count;
  };
  const std::string five = Repeat(TX_HAN, 5);  // 200 wide at 40
  // Centring starts at 640 - 100 = 540 and right alignment at 640 - 200 = 440; the vertical modes
  // lift the line by half its height, to 280. Fitting 200 into 100 makes the glyphs 20 wide, so
  // the last starts at 640 + 4 x 20 = 720. Centred and fitted, the start uses the fitted width:
  // 640 - 50 = 590. A limit of 80 holds two glyphs a line, so the fifth begins the third line at
  // 300 + 2 x 40 = 380.
  const Case cases[] = {
      {"left", five, TEXT_ALIGN_LEFT, 0, 1280, 0, 640, 300, 800, 300, 5},
      {"centre starts at 540", five, TEXT_ALIGN_CENTRE, 0, 1280, 0, 540, 300, 700, 300, 5},
      {"right ends at the origin", five, TEXT_ALIGN_RIGHT, 0, 1280, 0, 440, 300, 600, 300, 5},
      {"centre on both axes", five, TEXT_ALIGN_CENTRE_BOTH, 0, 1280, 0, 540, 280, 700, 280, 5},
      {"centre vertically", five, TEXT_ALIGN_CENTRE_VERTICAL, 0, 1280, 0, 640, 280, 800, 280, 5},
      {"fit 100 halves the glyphs", five, TEXT_ALIGN_LEFT, 0, 1280, 100, 640, 300, 720, 300, 5},
      {"a wider fit changes nothing", five, TEXT_ALIGN_LEFT, 0, 1280, 300, 640, 300, 800, 300, 5},
      {"wrapping ignores the fit", five, TEXT_ALIGN_LEFT, 1, 1280, 100, 640, 300, 800, 300, 5},
      {"the limit breaks lines", five, TEXT_ALIGN_LEFT, 0, 80, 0, 640, 300, 640, 380, 5},
      {"centred and fitted", five, TEXT_ALIGN_CENTRE, 0, 1280, 100, 590, 300, 670, 300, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to come before the three assignments, since it sets alignment, wrapping and limit back
    // to their defaults.
    Style(640, 300, 40);
    ctx_->alignment = c.alignment;
    ctx_->wrap = c.wrap;
    ctx_->widthLimit = c.limit;
    CPrimFont text;
    ASSERT_EQ(text.SetString(ctx_, c.text.c_str(), false, c.fit), c.count);
    EXPECT_FLOAT_EQ(text.quads[0].x0, c.firstX);
    EXPECT_FLOAT_EQ(text.quads[0].y0, c.firstY);
    EXPECT_FLOAT_EQ(text.quads[c.count - 1].x0, c.lastX);
    EXPECT_FLOAT_EQ(text.quads[c.count - 1].y0, c.lastY);
    // The narrowed width is the layout's only: the context gets its own back.
    EXPECT_EQ(ctx_->glyphWidth, 40);
  }
}

TEST_F(FontTest, QueuedMenuTextsTakeTheirAlignmentTheShadowAndOneLayerZeroEntry) {
  const std::string five = Repeat(TX_HAN, 5);  // 200 wide at 40
  const PrimColor shadow = GetTextColourEntry(14);
  const PrimColor red = GetTextColourEntry(1);
  struct Case {
    const char* name;
    TEXT_ALIGN_ID align;
    float fit;
    float firstX, lastX;
  };
  const Case cases[] = {
      {"left", TEXT_ALIGN_LEFT, 0, 640, 800},
      {"right ends at the origin", TEXT_ALIGN_RIGHT, 0, 440, 600},
      {"left and fitted", TEXT_ALIGN_LEFT, 100, 640, 720},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset2DDrawList();
    CPrimFont text;
    // Hidden beforehand to show that QueueFontText makes the primitive visible again.
    text.SetHidden(true);
    QueueFontText(&text, 640, 300, 40, 1, c.align, five.c_str(), c.fit);
    ASSERT_EQ(text.count, 5);
    EXPECT_FALSE(text.IsHidden());
    EXPECT_FLOAT_EQ(text.quads[0].x0, c.firstX);
    EXPECT_FLOAT_EQ(text.quads[4].x0, c.lastX);
    EXPECT_EQ(std::memcmp(&text.quads[0].colour, &red, sizeof(PrimColor)), 0);
    EXPECT_EQ(std::memcmp(&text.quads[0].shadowColour, &shadow, sizeof(PrimColor)), 0);
    ASSERT_EQ(Get2DDrawListCount(), 1);
    EXPECT_EQ(Get2DDrawEntry(0)->first, &text);
    // A draw entry is a half-open range of primitives, so a single text runs from its own address
    // to one past it.
    EXPECT_EQ(Get2DDrawEntry(0)->end, &text + 1);
    EXPECT_EQ(Get2DDrawEntry(0)->layer, 0);
  }

  // A null text queues an empty primitive; a null font queues nothing.
  Reset2DDrawList();
  CPrimFont empty;
  QueueFontText(&empty, 0, 0, 24, 1, TEXT_ALIGN_LEFT, nullptr, 0);
  EXPECT_EQ(empty.count, 0);
  QueueFontText(nullptr, 0, 0, 24, 1, TEXT_ALIGN_LEFT, "A", 0);
  EXPECT_EQ(Get2DDrawListCount(), 1);
}

TEST_F(FontTest, ANewlineRightAfterAWrapAddsNoSecondLine) {
  // One glyph per line: after a break the glyph reaches the limit at once
  // and, wrapping, moves the pen to the next line itself; a newline right
  // after it then adds no line of its own.
  struct Case {
    const char* name;
    uint8_t wrap;
    float penX, penY;  // after two glyphs
  };
  // With glyphs of 40 and a limit of 30, each glyph alone passes the limit. Wrapping has already
  // moved the pen to (0, 80) after the second glyph; without wrapping it still stands behind that
  // glyph at (40, 40).
  const Case cases[] = {{"wrapping", 1, 0, 80}, {"not wrapping", 0, 40, 40}};
  for (const Case& c : cases) {
    Style(0, 0, 40);
    ctx_->widthLimit = 30;
    ctx_->wrap = c.wrap;
    CPrimFont two;
    ASSERT_EQ(two.SetString(ctx_, TX_HAN TX_HAN, false, 0), 2) << c.name;
    EXPECT_FLOAT_EQ(two.quads[1].y0, 40) << c.name;
    EXPECT_FLOAT_EQ(ctx_->penX, c.penX) << c.name;
    EXPECT_FLOAT_EQ(ctx_->penY, c.penY) << c.name;
    Style(0, 0, 40);
    ctx_->widthLimit = 30;
    ctx_->wrap = c.wrap;
    CPrimFont three;
    // The third glyph lands at 80 in both modes, but by different ways: wrapping had moved there
    // before the newline, which must then add nothing, while without wrapping the newline itself
    // makes the step from 40 to 80. Adding it twice would give 120.
    ASSERT_EQ(three.SetString(ctx_, TX_HAN TX_HAN "\n" TX_HAN, false, 0), 3) << c.name;
    EXPECT_FLOAT_EQ(three.quads[2].y0, 80) << c.name;
  }
}

TEST_F(FontTest, ColourCodesChangeTheMainColourAndClamp) {
  struct Case {
    const char* name;
    const char* text;
    int32_t colour;  // of the last quad
    int32_t shadow;
  };
  // Where a code is expected to lead back to colour 1, another colour is selected first, so that
  // an ignored code would show. Digit 9 is past the seven 'A' colours and leaves the colour alone,
  // whereas digit 2 picks entry 2, which is 10 with the flag off.
  const Case cases[] = {
      {"ESC A 9 changes nothing", "\x1b" "A9X", 1, 5},
      {"ESC A 2 takes the third 'A' colour", "\x1b" "A2X", 10, 5},
      {"ESC C 7 selects colour 1", "\x1b" "C2\x1b" "C7X", 1, 5},
      {"ESC C 0 selects colour 14", "\x1b" "C0X", 14, 5},
      {"ESC C with a letter selects colour 14", "\x1b" "CqX", 14, 5},
      {"ESC R restores both", "\x1b" "C3X\x1bRX", 1, 5},
  };
  for (const Case& c : cases) {
    Style(0, 0, 32, 1);
    CPrimFont text;
    const int32_t n = text.SetString(ctx_, c.text, false, 0);
    ASSERT_GT(n, 0) << c.name;
    const GlyphQuad& q = text.quads[n - 1];
    const PrimColor main = GetTextColourEntry(c.colour);
    EXPECT_EQ(q.colour.r, main.r) << c.name;
    EXPECT_EQ(q.colour.g, main.g) << c.name;
    EXPECT_EQ(q.shadowColour.b, GetTextColourEntry(c.shadow).b) << c.name;
  }
  // Clamped: an 'A' colour out of the table becomes 39.
  Style(0, 0, 32, 1);
  // Written straight into the context after Style, because SetTextStyle would fill the entry with
  // its default. The colour table has 40 entries, so 39 is the last valid index.
  ctx_->aColours[4] = 70;
  CPrimFont text;
  ASSERT_EQ(text.SetString(ctx_, "\x1b" "A4X", false, 0), 1);
  EXPECT_EQ(ctx_->mainColour, 39);
}

TEST_F(FontTest, IconsTakeTheirSheetRecordsAndClearTheOutlineStyle) {
  // The icons take their texture from this set, so it has to exist before the string is laid out.
  ASSERT_TRUE(CreateLinkTexSet11());
  Style(100, 100, 16);
  ctx_->outlineStyle = 2;
  CPrimFont text;
  ASSERT_EQ(text.SetString(ctx_, "A\x1bP0\x1bP3\x1bM3\x1bM1", false, 0), 5);
  // The string keeps the style it started with; the context is plain now.
  EXPECT_EQ(PrimOutlineStyle(text.header), 2u);
  EXPECT_EQ(ctx_->outlineStyle, 0u);
  const GlyphQuad& pad0 = text.quads[1];
  // The "A" before it is 16 / 2 = 8 wide, which puts the icon at 108. Its texture coordinates are
  // the record's edges over the texture size: x from 8 to 8 + 32 = 40 and y from 16 to 48, each
  // over 64.
  EXPECT_FLOAT_EQ(pad0.x0, 108);
  EXPECT_FLOAT_EQ(pad0.x1, 124);  // 32/32 x 16
  EXPECT_FLOAT_EQ(pad0.y1, 116);
  EXPECT_FLOAT_EQ(pad0.u0, 8 / 64.0f);
  EXPECT_FLOAT_EQ(pad0.v0, 16 / 64.0f);
  EXPECT_FLOAT_EQ(pad0.u1, 40 / 64.0f);
  EXPECT_FLOAT_EQ(pad0.v1, 48 / 64.0f);
  EXPECT_NE(pad0.texture, nullptr);
  EXPECT_EQ(pad0.colour.r, 255);
  EXPECT_EQ(pad0.colour.a, 255);
  // A shadow alpha of 0 keeps the outline passes from showing around an icon, although the
  // string's header still carries style 2.
  EXPECT_EQ(pad0.shadowColour.a, 0);
  EXPECT_FLOAT_EQ(text.quads[2].x1 - text.quads[2].x0, 32);  // pad 3: 64/32
  // Mark 3 takes text colour 3 through the linear conversion; mark 1 white.
  const PrimColor three = GetTextColourEntry(3);
  const PrimColor linear = ToLinearColor(three.r, three.g, three.b, three.a);
  EXPECT_EQ(text.quads[3].colour.g, linear.g);
  EXPECT_EQ(text.quads[3].colour.b, linear.b);
  EXPECT_EQ(text.quads[4].colour.g, 255);
}

TEST_F(FontTest, EmptyTextsAndFullArenasLeaveThePrimitiveEmpty) {
  Style(0, 0, 32);
  CPrimFont empty;
  EXPECT_EQ(empty.SetString(ctx_, "", false, 0), 0);
  EXPECT_EQ(empty.quads, nullptr);
  EXPECT_EQ(empty.SetString(ctx_, nullptr, false, 0), 0);
  // Codes and newlines alone make no glyph, so a text can be non-empty and still leave the
  // primitive without quads.
  EXPECT_EQ(empty.SetString(ctx_, "\x1b" "C1\n", false, 0), 0);

  // 2,000 glyphs fit the frame's 2,048; the next 100 do not, and leave only
  // their own primitive empty.
  const std::string many(2000, 'A');
  const std::string more(100, 'B');
  CPrimFont first;
  CPrimFont second;
  CPrimFont third;
  EXPECT_EQ(first.SetString(ctx_, many.c_str(), false, 0), 2000);
  EXPECT_EQ(second.SetString(ctx_, more.c_str(), false, 0), 0);
  EXPECT_EQ(second.quads, nullptr);
  // The refused request must not use up arena space: 2,000 + 100 passes 2,048, but two more quads
  // still fit after the refusal.
  EXPECT_EQ(third.SetString(ctx_, "CD", false, 0), 2);
  EXPECT_NE(first.quads, nullptr);
  // Eighty "A" to a line of 1,280.
  EXPECT_EQ(first.quads[1999].x0, 79 * 16.0f);
  EXPECT_EQ(first.quads[1999].y0, 24 * 32.0f);

  // The next frame step starts the arenas over.
  ResetTextArenas();
  // The same text now fits. `first` still points at quads that new layouts may write over, so its
  // contents are not read after the reset.
  EXPECT_EQ(second.SetString(ctx_, more.c_str(), false, 0), 100);
}

TEST_F(FontTest, AStepApartFromTheDrawingKeepsTheTextOfTheBlocksBeforeIt) {
  // The screen steps on a worker: each step lays out a text before its
  // render-queue block opens and one after; the drawer holds the first
  // step's block while two more steps run. The held block's quads (cloned
  // primitives point into the arena) must stay as laid out.
  ui_->picturesThroughRenderQueue = []() { return true; };
  ASSERT_NE(CreateRenderQueue(), nullptr);
  RenderQueue* queue = GetRenderQueue();
  CPrimFont before[3];
  CPrimFont after[3];
  const char* const texts[3] = {"AAAA", "BBBBBB", "CCCCCCCC"};
  std::vector<GlyphQuad> held;
  for (int step = 0; step < 3; ++step) {
    // The order within a step matters: start the arena step, lay out early texts, open the queue's
    // frame buffer, then tell the arena which block was opened. Texts laid out before and after
    // the opening must share one arena.
    BeginTextArenaStep();
    // The early text differs from the one laid out later in the step, so if a step wrote into the
    // held arena its quads would not match the saved copy.
    EXPECT_GT(before[step].SetString(ctx_, texts[(step + 1) % 3], false, 0), 0) << step;
    ASSERT_TRUE(queue->BeginFrameBuffer());
    BeginTextArenaBlock(queue->GetWriteIndex());
    const uint32_t arena = SelectTextArena();
    EXPECT_EQ(arena, queue->GetWriteIndex()) << step;
    EXPECT_GT(after[step].SetString(ctx_, texts[step], false, 0), 0) << step;
    queue->EndFrameBuffer();
    // Taken right after the first block is closed, so the drawer holds that block through both
    // later steps. The copy by value covers the four glyphs of "AAAA" and is the reference for the
    // comparison after the loop.
    if (step == 0) {
      ASSERT_TRUE(queue->TryAcquirePicture());
      held.assign(after[0].quads, after[0].quads + 4);
    }
    EXPECT_EQ(SelectTextArena(), arena) << "one index for the whole step";
  }
  for (size_t i = 0; i < held.size(); ++i) {
    EXPECT_EQ(std::memcmp(&after[0].quads[i], &held[i], sizeof(GlyphQuad)), 0) << i;
  }
  queue->ReleasePicture();
  DestroyRenderQueue();

  // A step drawn on this thread always writes arena 0, emptied each step.
  ui_->picturesThroughRenderQueue = []() { return false; };
  BeginTextArenaStep();
  EXPECT_EQ(SelectTextArena(), 0u);
  // With the queue switched off the block index is ignored, and arena 0 stays selected even though
  // 2 is passed.
  BeginTextArenaBlock(2);
  EXPECT_EQ(SelectTextArena(), 0u);
}

// The arena a text's quads lie in, or -1.
int GlyphArenaOf(const GlyphQuad* quads) {
  const TextArena* arena = GetTextArena();
  const auto* p = reinterpret_cast<const uint8_t*>(quads);
  for (uint32_t i = 0; i < kTextArenaCount; ++i) {
    // The end is exclusive, so a pointer just past one arena is not counted as part of it. A null
    // pointer falls in no arena and gives -1.
    if (p >= arena->glyphs[i] && p < arena->glyphs[i] + kGlyphArenaBytes) return static_cast<int>(i);
  }
  return -1;
}

TEST_F(FontTest, TextLaidOutBeforeAStepsBlockOpensLivesInThatBlocksArena) {
  // The windows' texts of a worker step are laid out before the world step
  // opens its block; their copies go into that block, so must the quads:
  // in any other arena they are emptied while the block may be drawn.
  ui_->picturesThroughRenderQueue = []() { return true; };
  ASSERT_NE(CreateRenderQueue(), nullptr);
  RenderQueue* queue = GetRenderQueue();
  CPrimFont before[5];
  // The drawer takes and returns pictures between steps, which changes the buffers the queue can
  // write next. The arena chosen at the start of a step has to match the block opened later in
  // each of those situations.
  for (int step = 0; step < 5; ++step) {
    BeginTextArenaStep();
    ASSERT_GT(before[step].SetString(ctx_, "ABC", false, 0), 0) << step;
    ASSERT_TRUE(queue->BeginFrameBuffer());
    BeginTextArenaBlock(queue->GetWriteIndex());
    EXPECT_EQ(GlyphArenaOf(before[step].quads), static_cast<int>(queue->GetWriteIndex())) << step;
    EXPECT_EQ(before[step].quads[0].x0, 0.0f) << "still as laid out";
    queue->EndFrameBuffer();
    // The drawer takes every other picture and keeps it one step.
    if (step % 2 == 0) {
      queue->TryAcquirePicture();
    } else {
      queue->ReleasePicture();
    }
  }
  // Steps 0, 2 and 4 take a picture and only 1 and 3 give one back, so the last one is still held
  // here and is returned before the queue goes.
  queue->ReleasePicture();

  // A worker step that never opens a block still starts its arena over.
  const std::string many(2000, 'A');
  for (int step = 0; step < 3; ++step) {
    BeginTextArenaStep();
    CPrimFont text;
    // One text takes 2,000 of the 2,048 quads, so the second step could not lay out its own unless
    // BeginTextArenaStep had emptied the arena.
    EXPECT_EQ(text.SetString(ctx_, many.c_str(), false, 0), 2000) << step;
  }
  DestroyRenderQueue();
  ResetTextArenas();
}

// ------------------------------------------------ sprite text and digits ---

TEST_F(FontTest, StringsIntoSpriteArraysStopAtTheMaximumAndFillTheRest) {
  CPrimSprt sprites[20];
  Style(0, 0, 32);
  // The maximum cuts the text without failing, and the return value counts the sprites written.
  // With the fill argument false, the sprites after them keep what they had.
  EXPECT_EQ(SetStringToPrims(ctx_, sprites, Repeat(TX_HAN, 10).c_str(), 6, false, 0), 6);
  EXPECT_FLOAT_EQ(sprites[5].x0, 160);
  EXPECT_FLOAT_EQ(sprites[6].x0, 0) << "past the maximum: untouched";

  Style(0, 0, 32);
  ctx_->outlineStyle = 2;
  // True fills the rest of the array and also clears the context's outline style once the string
  // is done. "AB" and one ideograph advance 16 + 16 + 32, leaving the pen at 64, where the 17
  // remaining sprites get the space glyph in plain style, so nothing from an older, longer text
  // stays visible.
  ASSERT_EQ(SetStringToPrims(ctx_, sprites, "AB" TX_HAN, 20, true, 0), 3);
  EXPECT_EQ(PrimOutlineStyle(sprites[0].header), 2u);
  EXPECT_EQ(ctx_->outlineStyle, 0u);
  const uint16_t space = font_->spaceGlyph;
  for (int i = 3; i < 20; ++i) {
    EXPECT_FLOAT_EQ(sprites[i].u0, (space % 64) / 64.0f) << i;
    EXPECT_FLOAT_EQ(sprites[i].v0, (space / 64) / 128.0f) << i;
    EXPECT_FLOAT_EQ(sprites[i].x0, 64) << i;  // all at the pen
    EXPECT_EQ(PrimOutlineStyle(sprites[i].header), 0u) << i;
  }

  // Only sprites and quads take text.
  CPrimFont notAnArray[2];
  // A CPrimFont holds a whole string, not one glyph, so an array of them is refused with 0, as is
  // a null array.
  EXPECT_EQ(SetStringToPrims(ctx_, notAnArray, "AB", 2, true, 0), 0);
  EXPECT_EQ(SetStringToPrims(ctx_, nullptr, "AB", 2, true, 0), 0);
}

TEST_F(FontTest, QuadArraysTakeCornersAndIconsKeepTheirShadowsAndStyle) {
  CPrimQuad quads[3];
  // Marker values: a glyph overwrites its shadow colours, an icon must leave them, so the 9 has to
  // survive in the second quad.
  for (CPrimQuad& q : quads) q.shadowColours[0] = PrimColor{9, 9, 9, 9};
  Style(10, 20, 32);
  ctx_->outlineStyle = 1;
  // With the last flag false, the context's outline style survives, and the ideograph after the
  // icon is outlined again. The "A" runs from 10 to 26, the two-glyph icon to 90, and the
  // ideograph starts there.
  ASSERT_EQ(SetStringToPrims(ctx_, quads, "A\x1bP3" TX_HAN, 3, false, 0), 3);
  EXPECT_EQ(quads[0].positions[0].x, 10);
  // Corner 3 is the bottom right one, at 10 + 16 = 26 and 20 + 32 = 52; corner 1, checked below,
  // is the top right.
  EXPECT_EQ(quads[0].positions[3].x, 26);
  EXPECT_EQ(quads[0].positions[3].y, 52);
  EXPECT_FLOAT_EQ(quads[0].texcoords[1].x, 34 / 128.0f);
  EXPECT_EQ(PrimOutlineStyle(quads[0].header), 1u);
  EXPECT_EQ(quads[0].shadowColours[0].b, 255);
  // The icon: plain, its shadows as they were, and the context's style kept.
  EXPECT_EQ(PrimOutlineStyle(quads[1].header), 0u);
  EXPECT_EQ(quads[1].shadowColours[0].r, 9);
  EXPECT_EQ(quads[1].positions[1].x, 26 + 64);
  EXPECT_EQ(PrimOutlineStyle(quads[2].header), 1u);
  EXPECT_EQ(quads[2].positions[0].x, 90);
}

TEST_F(FontTest, DigitStringsTightenSmallSizesAndSkipOtherCharacters) {
  struct Case {
    const char* name;
    const char* text;
    float size;
    int32_t alignment;
    float fit;
    int32_t count;
    std::vector<float> x;  // each quad's left edge
  };
  // At 24 a digit advances 16 and the point 8, so "12.5" starts its glyphs at 0, 16, 32 and 40.
  // Right alignment starts from the measured 66.67, not from the 56 these advances add up to.
  // Fitting four digits into 48 gives 12 each and switches the tightening off. In "a1b+c" only the
  // 1 and the plus are drawn, and the skipped letters leave no gap.
  const Case cases[] = {
      {"12.5 at 24", "12.5", 24, TEXT_ALIGN_LEFT, 0, 4, {0, 16, 32, 40}},
      {"right aligned by the measured 66.67", "12.5", 24, TEXT_ALIGN_RIGHT, 0, 4,
       {-200.0f / 3, -200.0f / 3 + 16, -200.0f / 3 + 32, -200.0f / 3 + 40}},
      {"at 20 digits advance 13", "123", 20, TEXT_ALIGN_LEFT, 0, 3, {0, 13, 26}},
      {"at 32 no tightening", "12", 32, TEXT_ALIGN_LEFT, 0, 2, {0, 32}},
      {"letters are skipped", "a1b+c", 24, TEXT_ALIGN_LEFT, 0, 2, {0, 16}},
      {"double-byte digit-font signs", "5\xA2\x48", 24, TEXT_ALIGN_LEFT, 0, 2, {0, 16}},
      {"fit narrows and drops the tightening", "1234", 24, TEXT_ALIGN_LEFT, 48, 4, {0, 12, 24, 36}},
      {"icons advance untightened", "\x1bP01", 24, TEXT_ALIGN_LEFT, 0, 2, {0, 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Style(0, 0, c.size);
    ctx_->alignment = c.alignment;
    CPrimFont digits;
    ASSERT_EQ(digits.SetDigitString(ctx_, c.text, true, c.fit), c.count);
    for (int32_t i = 0; i < c.count; ++i) EXPECT_NEAR(digits.quads[i].x0, c.x[i], 1e-3) << i;
    // Fitting narrows the glyphs for this layout only; the context must have its own width back
    // for the next text.
    EXPECT_EQ(ctx_->glyphWidth, c.size);
  }
  // A digit's picture is its record of the digit and icon sheet.
  font_->sheet[1] = SpriteSheetRecord{0, 0, 8, 0, 8, 16, 64, 64};
  // The count says how many records can be used, so it has to cover the record written by hand
  // above before the digit is laid out.
  font_->sheetCount = kDigitFontCharacters;
  Style(0, 0, 24);
  CPrimFont one;
  ASSERT_EQ(one.SetDigitString(ctx_, "1", false, 0), 1);
  EXPECT_FLOAT_EQ(one.quads[0].u0, 8 / 64.0f);
  EXPECT_FLOAT_EQ(one.quads[0].v1, 16 / 64.0f);
  // The quad is a full 24 wide although the digit advances only 16, so the cells of neighbouring
  // digits overlap by 8.
  EXPECT_FLOAT_EQ(one.quads[0].x1, 24);
  EXPECT_EQ(one.quads[0].texture, font_->sheetContext->GetSlot(0));
  // A digit whose record file 39 does not hold draws nothing (no texture,
  // no area) instead of a solid box, and still advances.
  font_->sheetCount = 1;
  // One record is record 0 alone, so the digit 1 finds none. Both quads collapse to a point, yet
  // the second still starts at 16, which keeps the rest of a number in place.
  CPrimFont unheld;
  ASSERT_EQ(unheld.SetDigitString(ctx_, "11", false, 0), 2);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(unheld.quads[i].texture, nullptr) << i;
    EXPECT_EQ(unheld.quads[i].x1, unheld.quads[i].x0) << i;
    EXPECT_EQ(unheld.quads[i].y1, unheld.quads[i].y0) << i;
  }
  EXPECT_FLOAT_EQ(unheld.quads[1].x0, 16);
  font_->sheetCount = kDigitFontCharacters;
  TextSize size{};
  // Measured without tightening: the first line is 24 + 24 + 16 + 24 = 88 wide, with the point at
  // two thirds of a glyph. The height is 24 + 2 + 24 = 50, and the newline is not among the five
  // characters counted.
  EXPECT_EQ(MeasureDigitText("12.5\n9", TextPoint{24, 24}, 2, &size), 5);
  EXPECT_FLOAT_EQ(size.width, 24 + 24 + 16 + 24);
  EXPECT_FLOAT_EQ(size.height, 50);
}

TEST_F(FontTest, DigitStringsIntoArraysDoNotTightenAndBlankTheRest) {
  CPrimSprt sprites[6];
  Style(0, 0, 24);
  ctx_->outlineStyle = 2;
  // The leading x is skipped without taking a sprite. Digits advance the full 24 here and the
  // point 16, so the 5 starts at 48 + 16 = 64 and the pen ends at 88, where the two spare sprites
  // go.
  ASSERT_EQ(SetDigitStringToPrims(ctx_, sprites, "x12.5", 6, 0), 4);
  EXPECT_FLOAT_EQ(sprites[1].x0, 24);
  EXPECT_FLOAT_EQ(sprites[3].x0, 64);
  EXPECT_EQ(PrimOutlineStyle(sprites[0].header), 2u);
  EXPECT_EQ(ctx_->outlineStyle, 0u);
  // The rest shows the single-byte space cell at the pen.
  for (int i = 4; i < 6; ++i) {
    EXPECT_FLOAT_EQ(sprites[i].u0, 0.0f) << i;
    EXPECT_FLOAT_EQ(sprites[i].v0, 127 / 128.0f) << i;
    EXPECT_FLOAT_EQ(sprites[i].x0, 88) << i;
  }
  // More digits than the given maximum are cut off, and the return value is the number written.
  EXPECT_EQ(SetDigitStringToPrims(ctx_, sprites, "1234567", 3, 0), 3);
}

TEST_F(FontTest, GuideTextsSetPadIconsApartAtFullSize) {
  Style(100, 50, 24);
  CPrimFont guide;
  // Seven glyphs: two ideographs, an icon, two letters and two icons. An icon after text gets 8 in
  // front, each icon gets 4 behind it, and an icon right after another takes no gap in front.
  ASSERT_EQ(guide.SetGuideString(ctx_, TX_HAN TX_HAN "\x1bP0" "AB\x1bP3\x1bP0"), 7);
  const GlyphQuad& icon = guide.quads[2];
  EXPECT_FLOAT_EQ(icon.x0, 100 + 48 + 8);
  // The icon is drawn at its full size of 32 beside text of 24 and sits 5 higher than the text's
  // top edge, so it reaches past the line on both sides.
  EXPECT_FLOAT_EQ(icon.y0, 45);
  EXPECT_FLOAT_EQ(icon.x1 - icon.x0, 32);
  EXPECT_FLOAT_EQ(icon.y1 - icon.y0, 32);
  EXPECT_FLOAT_EQ(guide.quads[3].x0, 156 + 32 + 4);
  EXPECT_FLOAT_EQ(guide.quads[3].y0, 50);
  // After "AB" (12 + 12 wide) the next icon is 8 apart, the one after it 4.
  EXPECT_FLOAT_EQ(guide.quads[5].x0, 192 + 24 + 8);
  EXPECT_FLOAT_EQ(guide.quads[6].x0, 224 + 64 + 4);
  // The icons are laid out at full size, so width and scale must be set back afterwards; otherwise
  // the text after an icon, and the next string, would come out too large.
  EXPECT_EQ(ctx_->glyphWidth, 24);
  EXPECT_EQ(ctx_->scale, 0.75f);
  TextSize size{};
  EXPECT_EQ(MeasureGuideText(TX_HAN TX_HAN "\x1bP0" "AB\x1bP3\x1bP0", TextPoint{24, 24}, 0, 1280, &size), 7);
  // The measured width has to include the same gaps as the layout: 48 for the ideographs, 8 + 32 +
  // 4 for the first icon, 24 for "AB", 8 + 64 + 4 for the double-width icon and 32 + 4 for the
  // last, 228 in total.
  EXPECT_FLOAT_EQ(size.width, 48 + 8 + 36 + 24 + 8 + 68 + 36);
}

// The narrow box adds 168 to the text's width and 88 to its height: 33 + 168 = 201 and 22 + 88 =
// 110. It is centred on 1280 x 720, so x is (1280 - 201) / 2 = 539.5 and y is (720 - 110) / 2 =
// 305. A second line adds 22 and a spacing of 4, giving 136. A null text leaves just the margins.
TEST(MessageBoxLayout, SizesAndCentresTheBox) {
  struct Case {
    const char* name;
    const char* text;
    bool wide;
    float x, y, width, height;
  };
  // "ABC" at 22: 33 wide, 22 high.
  const Case cases[] = {
      {"narrow", "ABC", false, 539.5f, 305, 201, 110},
      {"wide takes at least 462", "ABC", true, 409, 276, 462, 168},
      {"two lines", "ABC\nD", false, 539.5f, 292, 201, 136},
      {"no text", nullptr, false, 556, 316, 168, 88},
  };
  for (const Case& c : cases) {
    TextPoint position{};
    TextPoint size{};
    CalcMessageBoxLayout(c.text, c.wide, &position, &size);
    EXPECT_FLOAT_EQ(position.x, c.x) << c.name;
    EXPECT_FLOAT_EQ(position.y, c.y) << c.name;
    EXPECT_FLOAT_EQ(size.x, c.width) << c.name;
    EXPECT_FLOAT_EQ(size.y, c.height) << c.name;
  }
  // Both output pointers may be null; the call must then simply write nothing.
  CalcMessageBoxLayout("ABC", true, nullptr, nullptr);
}

TEST(TextArenaAlloc, AllocationsAreAlignedBoundedAndReset) {
  // Static, because two megabytes would be a lot for the stack. The program heap is set up over
  // this buffer instead of the fixture's, so the test stands on its own.
  alignas(16) static uint8_t arena[2u << 20];
  ASSERT_TRUE(GetProgramHeap().heap.Init(arena, sizeof(arena)));
  ASSERT_TRUE(CreateTextArena());
  EXPECT_EQ(SelectTextArena(), 0u);
  char* a = AllocTextCopy(3);
  // The three bytes before it are rounded up to 16, which keeps each copy aligned and puts this
  // one exactly 16 further on.
  char* b = AllocTextCopy(1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
  EXPECT_EQ(b - a, 16);
  EXPECT_EQ(AllocTextCopy(0), nullptr);
  // The size equals the whole string arena, but two copies are already in it, so the request is
  // refused. After the reset below the same size fits and starts at the first address again.
  EXPECT_EQ(AllocTextCopy(kStringArenaBytes), nullptr);
  // Quads have an arena of their own: the string copies above take nothing from it, so its full
  // capacity is still available, and then not one more.
  EXPECT_NE(AllocGlyphQuads(kGlyphArenaQuads), nullptr);
  EXPECT_EQ(AllocGlyphQuads(1), nullptr);
  ResetTextArenas();
  EXPECT_EQ(AllocTextCopy(kStringArenaBytes), a);
  ReleaseTextArena();
  // After the release, allocating gives null instead of touching the freed arenas, so a layout
  // that comes too late ends up empty.
  EXPECT_EQ(AllocGlyphQuads(1), nullptr);
  EXPECT_EQ(AllocTextCopy(1), nullptr);
}

// ----------------------------------------------------------- on the raster ---

class FontRasterTest : public FontTest {
 protected:
  struct Px {
    uint8_t r, g, b, a;
  };

  // Draws the queued layer 0 entries into a fresh target cleared to zero and reads it back for At.
  // The target is bound before the default states and the flush, and its pixels are read after the
  // scene has ended but before the target is released, since the surface belongs to it.
  void FlushInto(uint32_t width, uint32_t height) {
    hxgl::CDX9Texture* target = device_->CreateSurfaceTexture(width, height, 1, hxgl::kTexFormatA8R8G8B8, 0, 0);
    ASSERT_NE(target, nullptr);
    hxgl::CDX9Surface* surface = target->LevelSurface(0);
    ASSERT_TRUE(device_->BeginScene(0, hxgl::S_DX9_GD_COLOR{}, 1.0f, 0));
    ASSERT_TRUE(device_->SetColorTargets(1, &surface, hxgl::kClearColorTargets, hxgl::S_DX9_GD_COLOR{}));
    device_->SetDefaultStates();
    Flush2DDrawList(0);
    device_->PopRenderTargets();
    device_->EndScene();
    width_ = width;
    pixels_ = ReadSurfacePixels(device_, surface, width, height);
    target->Release();
  }

  // The pixels are 32-bit words with alpha in the top byte, then red, green and blue. Coordinates
  // are not checked, so they must lie within the size last given to FlushInto.
  Px At(uint32_t x, uint32_t y) const {
    const uint32_t v = pixels_[size_t{y} * width_ + x];
    return Px{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v),
              static_cast<uint8_t>(v >> 24)};
  }

  std::vector<uint32_t> pixels_;
  uint32_t width_ = 0;
};

TEST_F(FontRasterTest, GlyphCellsCoverTheirRectanglesInTheMainColour) {
  Style(4, 4, 16);
  CPrimFont text;
  ASSERT_EQ(text.SetString(ctx_, TX_HAN "A", false, 0), 2);
  ASSERT_TRUE(PushDrawEntry(&text, &text + 1, 0));
  FlushInto(48, 32);
  struct Case {
    uint32_t x, y;
    bool red;
  };
  // The ideograph covers (4, 4)-(20, 20), the "A" cell (20, 4)-(28, 20).
  const Case cases[] = {{4, 4, true}, {19, 19, true}, {20, 10, true}, {27, 19, true}, {28, 10, false},
                        {3, 10, false}, {10, 20, false}};
  for (const Case& c : cases) {
    const Px p = At(c.x, c.y);
    EXPECT_EQ(p.r, c.red ? 255 : 0) << c.x << "," << c.y;
    EXPECT_EQ(p.b, 0) << c.x << "," << c.y;
  }
  // Drawn once: the primitive forgot its quads.
  EXPECT_EQ(text.count, 0);
  EXPECT_EQ(text.quads, nullptr);
  // The same primitive is queued again without a new layout. The second target has to stay black,
  // which shows that drawing used the quads up.
  ASSERT_TRUE(PushDrawEntry(&text, &text + 1, 0));
  FlushInto(48, 32);
  EXPECT_EQ(At(10, 10).r, 0);
}

TEST_F(FontRasterTest, OutlineStylesDrawTheShadowColourAroundTheGlyph) {
  struct Case {
    const char* name;
    uint32_t style;
    // A pixel only the outline passes reach, and what it shows.
    uint32_t x, y;
    bool blue;
  };
  // The glyph covers (10, 10) to (18, 18). Pixel (18, 18) is the first past its lower right corner
  // and (9, 9) the last before its upper left one, so they separate a drop shadow from an outline
  // on both sides. Pixel (12, 6) is four above the top, within the thick outline's reach of five
  // but beyond the thin one.
  const Case cases[] = {
      {"plain", 0, 18, 18, false},
      {"drop shadow down right", 1, 18, 18, true},
      {"no drop shadow up left", 1, 9, 9, false},
      {"thin outline up left", 2, 9, 9, true},
      {"thick outline reaches five", 3, 12, 6, true},
      {"thin outline does not", 2, 12, 6, false},
  };
  for (const Case& c : cases) {
    Style(10, 10, 8);
    ctx_->outlineStyle = c.style;
    CPrimFont text;
    ASSERT_EQ(text.SetString(ctx_, TX_HAN, true, 0), 1) << c.name;
    EXPECT_EQ(ctx_->outlineStyle, 0u) << c.name;
    ASSERT_TRUE(PushDrawEntry(&text, &text + 1, 0));
    FlushInto(32, 32);
    // The main colour has no blue and the target starts black, so any blue here comes from the
    // shadow colour.
    EXPECT_EQ(At(c.x, c.y).b > 0, c.blue) << c.name;
    EXPECT_EQ(At(12, 12).r, 255) << c.name;  // the glyph itself over its shadow
  }
}

TEST_F(FontRasterTest, HiddenAndFadedTexts) {
  // The two share an array because one draw entry covers a contiguous range of primitives.
  CPrimFont texts[2];
  CPrimFont& hidden = texts[0];
  CPrimFont& faded = texts[1];
  Style(0, 0, 16);
  ASSERT_EQ(hidden.SetString(ctx_, TX_HAN, false, 0), 1);
  hidden.SetHidden(true);
  Style(16, 0, 16);
  ASSERT_EQ(faded.SetString(ctx_, TX_HAN, false, 0), 1);
  // Set after the layout, which has already stored its colours; the primitive's own alpha is
  // applied when it is drawn. The text still has its quad, so the dark pixel is not the result of
  // an empty string.
  faded.alpha = 0;
  ASSERT_TRUE(PushDrawEntry(&texts[0], &texts[2], 0));
  FlushInto(32, 16);
  EXPECT_EQ(At(8, 8).r, 0);
  // Alpha 0 fails the 2D pass's alpha test.
  EXPECT_EQ(At(24, 8).r, 0);
}

// The render queue's capture: the copy keeps the frame's quads and draws
// them; the original forgets them, so the next frame lays it out again.
TEST_F(FontRasterTest, ACapturedCopyDrawsTheTextAndTheOriginalForgetsIt) {
  Style(4, 4, 16);
  CPrimFont text;
  ASSERT_EQ(text.SetString(ctx_, TX_HAN, false, 0), 1);
  EXPECT_EQ(text.ByteSize(), sizeof(CPrimFont));
  alignas(CPrimFont) unsigned char memory[sizeof(CPrimFont)];
  // The copy takes over the pointers to the quads and the string, which stay in the frame's
  // arenas. Resetting the original afterwards drops only its own pointers, but the copy has to be
  // drawn before the arenas start over.
  IOverlayPrim* copy = text.CloneInto(memory);
  text.Reset();
  EXPECT_EQ(text.quads, nullptr);
  EXPECT_EQ(text.string, nullptr);
  ASSERT_TRUE(PushDrawEntry(&text, &text + 1, 0));
  ASSERT_TRUE(PushDrawEntry(AsPrim(copy), memory + sizeof(memory), 0));
  FlushInto(32, 32);
  EXPECT_EQ(At(10, 10).r, 255);
  // The copy was built in a local buffer, so its destructor is called by hand and nothing is
  // deleted.
  AsPrim(copy)->~CPrim();
}

TEST_F(FontRasterTest, AStringTooLongForTheStringArenaDrawsNothing) {
  // Two glyphs and 33,000 bytes of colour codes: the quads fit, the copy
  // does not.
  std::string text = "AB";
  // Each round adds three bytes that make no glyph, 33,000 in all, so the string arena runs out
  // while only two quads are needed.
  for (int i = 0; i < 11000; ++i) text += "\x1b" "C1";
  Style(0, 0, 16);
  CPrimFont font;
  // The layout still reports two glyphs, so the count alone does not say whether a text will be
  // drawn; with no string copy, drawing leaves it out.
  EXPECT_EQ(font.SetString(ctx_, text.c_str(), false, 0), 2);
  EXPECT_EQ(font.string, nullptr);
  ASSERT_TRUE(PushDrawEntry(&font, &font + 1, 0));
  FlushInto(32, 16);
  EXPECT_EQ(At(4, 8).r, 0);
}

}  // namespace
