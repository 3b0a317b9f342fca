#pragma once
// A battle HUD over its own program heap: the object table made, the 2D
// draw list created and emptied, the game-mode flags cleared, a pretend
// archive for the HUD sheets and portraits, and HUD services whose
// circling views, hidden camera slot and info menu a test sets. Fake
// notice banners and timer window queue a marker range of their own on
// the draw list, so a recording of the list shows where they were drawn.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/battle/hud/hud_object_table.h"
#include "game/battle/hud/hud_services.h"
#include "game/battle/hud/hud_sheets.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/link_tex_set.h"
#include "game/data/state/state_services.h"
#include "game/ui/draw_list_2d.h"
#include "tests/support/scoped_services.h"

class HudFixture : public ::testing::Test {
 public:
  // What a test sets for the services below.
  struct Environment {
    bool circling[2] = {};
    bool slotHidden = false;
    bool infoMenu = false;
    std::set<int32_t> missingFiles;
    int32_t textureLoads = 0;
    std::vector<std::string> calls;
  };

 protected:
  static constexpr uint32_t kHeapBytes = 4u * 1024u * 1024u;
  static constexpr uint32_t kTextureArena = 256u * 1024u;

  void SetUp() override {
    ASSERT_TRUE(GetProgramHeap().heap.Init(HeapArena(), kHeapBytes));
    textureArena_ = static_cast<uint8_t*>(std::aligned_alloc(4096, kTextureArena));
    ASSERT_TRUE(textureHeap_.InitOver(textureArena_, kTextureArena));
    g_env = &env_;
    g_textureHeap = &textureHeap_;
    SetFlags(0, 0);
    state_->textureHolders = LinkTexSetSources{&LoadTexture, &ReadData};
    hud_->circlingView = [](int32_t slot) { return g_env->circling[slot & 1]; };
    hud_->cameraSlotHidden = [] { return g_env->slotHidden; };
    hud_->infoMenuOpen = [] { return g_env->infoMenu; };
    HudElementOps& ops = hud_->elements;
    ops.createNoticeWin = [](int32_t view) { return reinterpret_cast<CNoticeWin*>(&g_noticeMarks[view & 1][0]); };
    ops.destroyNoticeWin = [](CNoticeWin*) { g_env->calls.push_back("destroy notice"); };
    ops.drawNoticeWin = [](CNoticeWin* banner) {
      auto* first = reinterpret_cast<uint8_t*>(banner);
      PushDrawEntry(static_cast<const void*>(first), first + 8, 0);
    };
    ops.resetNoticeQueues = [](CNoticeWin* const(&)[kNoticeViews]) { g_env->calls.push_back("notice queues"); };
    ops.createTimerWindow = [] { return reinterpret_cast<BattleTimerWindow*>(&g_timerMark[0]); };
    ops.destroyTimerWindow = [](BattleTimerWindow*) { g_env->calls.push_back("destroy timer"); };
    ops.resetTimerWindow = [](BattleTimerWindow*) { g_env->calls.push_back("timer"); };
    ops.applyTimerBattleKind = [](BattleTimerWindow*, int32_t kind) {
      g_env->calls.push_back(kind == kBattleKindNoBalanceGauge ? "balance off" : "balance on");
    };
    ops.drawTimerWindow = [](BattleTimerWindow* window) {
      auto* first = reinterpret_cast<uint8_t*>(window);
      PushDrawEntry(static_cast<const void*>(first), first + 8, 0);
    };
    Create2DDrawList();
    ASSERT_TRUE(AllocHudParts());
  }

  void TearDown() override {
    ReleaseHudParts();
    ReleaseHudSheets(nullptr);
    Reset2DDrawList();
    SetFlags(0, 0);
    g_env = nullptr;
    g_textureHeap = nullptr;
    std::free(textureArena_);
    // A later test finds no heap rather than this fixture's.
    GetProgramHeap().heap.Init(nullptr, 0);
  }

  static void SetFlags(uint32_t a, uint32_t b) {
    GetGameModeState()->flagsA.store(a);
    GetGameModeState()->flagsB.store(b);
  }
  HudObjectTable& Table() { return *GetHudObjectTable(); }
  int32_t LiveTextures() { return textureHeap_.GetUsedBlockCount(); }

  // Sheet layouts hold record i = {texture 0, x = file id, y = i}.
  static int32_t ReadData(int32_t fileId, void* dest, uint32_t capacity) {
    if (g_env->missingFiles.count(fileId) != 0) return -1;
    const uint32_t records = capacity / sizeof(SpriteSheetRecord);
    for (uint32_t i = 0; i < records; ++i) {
      SpriteSheetRecord r;
      r.x = static_cast<uint16_t>(fileId);
      r.y = static_cast<uint16_t>(i);
      std::memcpy(static_cast<uint8_t*>(dest) + i * sizeof(r), &r, sizeof(r));
    }
    return static_cast<int32_t>(capacity);
  }
  static hxgl::CDX9TexContext* LoadTexture(int32_t fileId) {
    ++g_env->textureLoads;
    if (g_env->missingFiles.count(fileId) != 0) return nullptr;
    return hxgl::CDX9TexContext::Create(g_textureHeap, 1);
  }

  static uint8_t* HeapArena() {
    alignas(16) static uint8_t arena[kHeapBytes];
    return arena;
  }

  static inline Environment* g_env = nullptr;
  static inline hxgl::CMemoryAllocator* g_textureHeap = nullptr;
  alignas(16) static inline uint8_t g_noticeMarks[2][16] = {};
  alignas(16) static inline uint8_t g_timerMark[16] = {};

  Environment env_;
  uint8_t* textureArena_ = nullptr;
  hxgl::CMemoryAllocator textureHeap_;
  ScopedServices<&GetStateServices, &InstallStateServices> state_;
  ScopedServices<&GetHudServices, &InstallHudServices> hud_;
};
