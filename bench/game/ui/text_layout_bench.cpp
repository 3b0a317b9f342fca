// Text layout per frame: every window lays its texts out again each frame,
// so measuring and laying out a line, and the glyph lookup over a full
// code table, must stay cheap and allocate nothing.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/ui/glyph_code_table.h"
#include "game/ui/prim_font.h"
#include "game/ui/text_arena.h"
#include "game/ui/text_layout.h"
#include "tools/data_writers/font_writer.h"

namespace {

// A list line as the screens show them: names, numbers, a colour change and
// a pad icon, about 60 glyphs.
std::string SampleLine() {
  std::string line;
  for (int i = 0; i < 20; ++i) line += "\xA4\x40";
  line += " Lv.12 \x1b" "C7";
  for (int i = 0; i < 20; ++i) line += "\xA4\x41";
  line += "\x1bR 345/999 \x1bP3";
  return line;
}

bool EnsureArena() {
  static const bool made = [] {
    alignas(16) static uint8_t arena[2u << 20];
    return GetProgramHeap().heap.Init(arena, sizeof(arena)) && CreateTextArena();
  }();
  return made;
}

void BM_MeasureLine(benchmark::State& state) {
  const std::string line = SampleLine();
  for (auto _ : state) {
    TextSize size{};
    benchmark::DoNotOptimize(MeasureText(line.c_str(), TextPoint{24, 24}, 4, 640, &size));
    benchmark::DoNotOptimize(size);
  }
}
BENCHMARK(BM_MeasureLine);

void BM_LayOutLine(benchmark::State& state) {
  if (!EnsureArena()) {
    state.SkipWithError("no arena");
    return;
  }
  const std::string line = SampleLine();
  TextLayoutContext context{};
  CPrimFont font;
  for (auto _ : state) {
    ResetTextArenas();
    SetTextStyle(&context, TextPoint{100, 100}, TextPoint{24, 24}, 14, 0, 0);
    context.alignment = TEXT_ALIGN_CENTRE;
    benchmark::DoNotOptimize(font.SetString(&context, line.c_str(), false, 600));
    font.Reset();
  }
}
BENCHMARK(BM_LayOutLine);

void BM_LookupGlyphFullTable(benchmark::State& state) {
  datawriters::FontWriter writer;
  writer.AddCodes(0xA140, 0xA3BF).AddCodes(0xA440, 0xC67E).AddCodes(0xC940, 0xF9D5);
  std::vector<uint8_t> bytes = writer.BuildCodeTable();
  // The full font holds 7,884 codes; keep that many of the generated ones.
  const uint32_t count = kGlyphCodeCapacity;
  std::memcpy(bytes.data() + 4, &count, 4);
  auto table = std::make_unique<GlyphCodeTable>();
  if (ReadGlyphCodeTable(bytes.data(), static_cast<uint32_t>(bytes.size()), table.get()) != GLYPH_TABLE_OK) {
    state.SkipWithError("table");
    return;
  }
  uint32_t code = 0xA440;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindGlyphIndex(*table, code, 0));
    code = code == 0xC67E ? 0xA440 : code + 1;
  }
}
BENCHMARK(BM_LookupGlyphFullTable);

}  // namespace
