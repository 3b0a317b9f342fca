// The edit picture requests: the queues per render-queue block, a composed
// slot serving later requests at once, the loader's sources by picture
// kind and design number, the face and cloth compositions on the software
// raster (pixels and the requester's context entries), requests that wait
// for their sources, the label of a text emblem, and the scene release
// and picture passes that reach the process-wide object.

#include "game/app/edit_picture_requests.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <thread>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"
#include "game/app/edit_table.h"
#include "game/app/edit_systems.h"
#include "game/app/edit_table_access.h"
#include "game/app/frame.h"
#include "game/app/game_system.h"
#include "game/app/portrait_camera.h"
#include "game/app/scene_main.h"
#include "game/app/scene_render_systems.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/archive/back_readers.h"
#include "game/data/picture/import_picture.h"
#include "game/data/state/edit_design_records.h"
#include "game/data/state/link_tex_set.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/glyph_pages.h"
#include "game/ui/texture_slots.h"
#include "tests/engine/gfx/recording_test_device.h"
#include "tests/game/app/frame_world.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tools/data_writers/gt1g_writer.h"
#include "tools/data_writers/linkdata_container_writer.h"

namespace {

// Flag byte p (5..15) and soldier byte p (14..19).
uint8_t& FlagAt(int32_t flag, int32_t p) { return GetEditTableFlag(flag)->bytes[p - 5]; }
uint8_t& SoldierAt(int32_t soldier, int32_t p) { return GetEditTableSoldier(soldier)->tail[p - 14]; }

class EditPictureTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    device_ = MakeRecordingTestDevice("EditPictureTest", 64, 36);
    ASSERT_NE(device_, nullptr);
    ASSERT_TRUE(CreateEditTable());
    ASSERT_TRUE(CreatePictureRequests());
    object_ = GetPictureRequests();
    ResetPictureRequests(object_);
    for (hxgl::CDX9Texture* t : object_->faceTargets) ASSERT_NE(t, nullptr);
    for (hxgl::CDX9Texture* t : object_->clothTargets) ASSERT_NE(t, nullptr);
    context_ = hxgl::CDX9TexContext::Create(&contextHeap_, 4);
    ASSERT_NE(context_, nullptr);
    ASSERT_TRUE(contextHeapReady_);
    GetGameModeState()->flagsA.store(0);
    GetGameModeState()->flagsB.store(0);
    InitGameSystem(GetGameSystem());
    // Palette 1, entry 2: red (first byte), entry 3: white.
    EditPaletteEntry* palettes = GetEditPalettes();
    palettes[256 + 2] = EditPaletteEntry{255, 0, 0};
    palettes[256 + 3] = EditPaletteEntry{255, 255, 255};
  }
  void TearDown() override {
    GetGameSystem()->currentFrame.store(nullptr);
    if (context_ != nullptr) context_->Destroy();
    DestroyPictureRequests();
    DestroyEditTable();
    while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
  }

  // A 4 x 4 texture of one colour (0xAARRGGBB), in place of a load texture.
  hxgl::CDX9Texture* Solid(uint32_t argb) {
    hxgl::CDX9Texture* t = device_->CreateTexture(4, 4, 1);
    EXPECT_NE(t, nullptr);
    if (t == nullptr) return nullptr;
    void* bits = nullptr;
    const int32_t pitch = t->Lock(&bits);
    EXPECT_NE(bits, nullptr);
    for (uint32_t y = 0; y < 4 && bits != nullptr; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(bits) + y * static_cast<uint32_t>(pitch));
      for (uint32_t x = 0; x < 4; ++x) row[x] = argb;
    }
    t->Unlock();
    return t;
  }
  void Replace(hxgl::CDX9Texture** slot, uint32_t argb) {
    ReleaseAndClear(slot);
    *slot = Solid(argb);
  }

  // The target's centre pixel as 0xAARRGGBB.
  static uint32_t Centre(const hxgl::CDX9Texture* target) {
    std::vector<uint8_t> pixels(kImportPictureBytes);
    if (!ReadTexturePixels(target, pixels.data())) return 0xDEADu;
    uint32_t p = 0;
    std::memcpy(&p, &pixels[(128u * 256u + 128u) * 4u], 4);
    return p;
  }

  // A pass inside a scene, as the scene draw runs it.
  template <typename F>
  void InScene(F pass) {
    ASSERT_TRUE(device_->BeginScene(0, hxgl::S_DX9_GD_COLOR{}, 1.0f, 0));
    const uint32_t stack = device_->GetTargetStackUsed();
    pass();
    EXPECT_EQ(device_->GetTargetStackUsed(), stack);
    device_->EndScene();
  }

  const hxgl::S_DX9_GD_TEX_SLOT* Entry(uint32_t i) const { return context_->GetSlot(i); }

  // Serves the face queue's head of `block` as the request step would.
  void Serve(PictureQueue queue, uint32_t block) {
    PictureRequest* to = queue == PictureQueue::kFace ? &object_->face[block] : &object_->cloth[block];
    PictureRequestQueue* from =
        queue == PictureQueue::kFace ? &object_->faceQueues[block] : &object_->clothQueues[block];
    ASSERT_TRUE(PopPictureRequest(from, to));
  }

  static void SetLoadState(int32_t s) { GetPictureLoadState()->state.store(s); }

  hxgl::CDX9GraphicsDevice* device_ = nullptr;
  PictureRequests* object_ = nullptr;
  alignas(16) uint8_t contextArena_[4096] = {};
  hxgl::CMemoryAllocator contextHeap_;
  bool contextHeapReady_ = contextHeap_.InitOver(contextArena_, sizeof contextArena_);
  hxgl::CDX9TexContext* context_ = nullptr;
  hxgl::S_DX9_GD_TEX_SLOT interim_{};
};

// ------------------------------------------------------------------ requests

TEST_F(EditPictureTest, RequestsQueuePerBlockUpToTenAndADoneSlotIsServedAtOnce) {
  // Block 4 is buffer 1.
  for (int32_t i = 0; i < 10; ++i) {
    EXPECT_TRUE(PushPictureRequest(object_, PictureQueue::kFace, 4, 0, 1, context_, 0, nullptr, i));
  }
  EXPECT_FALSE(PushPictureRequest(object_, PictureQueue::kFace, 4, 0, 1, context_, 0, nullptr, 10)) << "full";
  EXPECT_EQ(object_->faceQueues[1].count, 10u);
  EXPECT_EQ(object_->faceQueues[0].count, 0u);
  // First in, first out, across the ring's end.
  PictureRequest r;
  for (int32_t i = 0; i < 3; ++i) ASSERT_TRUE(PopPictureRequest(&object_->faceQueues[1], &r));
  EXPECT_EQ(r.picture, 2);
  for (int32_t i = 10; i < 13; ++i) {
    EXPECT_TRUE(PushPictureRequest(object_, PictureQueue::kFace, 1, 0, 1, context_, 0, nullptr, i));
  }
  std::vector<int32_t> order;
  while (PopPictureRequest(&object_->faceQueues[1], &r)) order.push_back(r.picture);
  EXPECT_EQ(order, (std::vector<int32_t>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));

  // Out of range: a face slot of 8, a cloth slot of 4, kind 3.
  EXPECT_FALSE(PushPictureRequest(object_, PictureQueue::kFace, 0, 0, 8, context_, 0, nullptr, 1));
  EXPECT_FALSE(PushPictureRequest(object_, PictureQueue::kCloth, 0, 0, 4, context_, 0, nullptr, 1));
  EXPECT_FALSE(PushPictureRequest(object_, PictureQueue::kFace, 0, 3, 0, context_, 0, nullptr, 1));

  // A composed flag face: installed at once, the base's second texture
  // behind it, nothing queued.
  object_->faceDone[1][2] = 1;
  EXPECT_TRUE(PushPictureRequest(object_, PictureQueue::kFace, 0, 1, 2, context_, 1, &interim_, 5));
  EXPECT_EQ(object_->faceQueues[0].count, 0u);
  EXPECT_EQ(Entry(1), &object_->faceTargets[2]->slot);
  EXPECT_EQ(Entry(2), &GetPictureLoadState()->flagBases[2][1]->slot);
  // The same slot of another kind is not composed.
  EXPECT_TRUE(PushPictureRequest(object_, PictureQueue::kFace, 0, 2, 2, context_, 0, nullptr, 5));
  EXPECT_EQ(object_->faceQueues[0].count, 1u);
}

TEST_F(EditPictureTest, PicturesNoPassServesAreRefusedAndLeaveTheClothLaneFree) {
  struct Case {
    const char* name;
    PictureQueue queue;
    int32_t kind;
    int32_t picture;
    bool queued;
  };
  static const Case kCases[] = {
      {"cloth, flag 41", PictureQueue::kCloth, 0, 41, true},
      {"cloth, flag 42", PictureQueue::kCloth, 0, 42, false},
      {"cloth, kind 2, picture 42", PictureQueue::kCloth, 2, 42, false},
      {"cloth, no picture", PictureQueue::kCloth, 1, -1, false},
      {"face, flag 42", PictureQueue::kFace, 1, 42, false},
      {"face, soldier 99", PictureQueue::kFace, 2, 99, true},
      {"face, soldier 100", PictureQueue::kFace, 2, 100, false},
      {"face, no picture", PictureQueue::kFace, 2, -1, false},
  };
  for (const Case& c : kCases) {
    ClearPictureRequests(object_);
    EXPECT_EQ(PushPictureRequest(object_, c.queue, 0, c.kind, 1, context_, 0, nullptr, c.picture), c.queued) << c.name;
    const PictureRequestQueue& q = c.queue == PictureQueue::kFace ? object_->faceQueues[0] : object_->clothQueues[0];
    EXPECT_EQ(q.count, c.queued ? 1u : 0u) << c.name;
  }
  // After a refused cloth request the lane still serves the next one.
  ClearPictureRequests(object_);
  Replace(&GetPictureLoadState()->mask, 0xFF000000u);
  SetLoadState(kPictureLoadDone);
  EXPECT_FALSE(PushPictureRequest(object_, PictureQueue::kCloth, 0, 0, 1, context_, 0, nullptr, 42));
  ASSERT_TRUE(PushPictureRequest(object_, PictureQueue::kCloth, 0, 0, 1, context_, 0, nullptr, 7));
  Serve(PictureQueue::kCloth, 0);
  EXPECT_EQ(object_->cloth[0].picture, 7);
  InScene([&] { ComposeFlagCloth(object_, 0); });
  EXPECT_EQ(object_->cloth[0].picture, -1);
  EXPECT_EQ(Entry(0), &object_->clothTargets[1]->slot);
}

TEST_F(EditPictureTest, ClearingEmptiesEveryQueueRequestAndDoneFlag) {
  PushPictureRequest(object_, PictureQueue::kFace, 0, 2, 0, context_, 0, nullptr, 4);
  PushPictureRequest(object_, PictureQueue::kCloth, 2, 0, 3, context_, 0, nullptr, 7);
  Serve(PictureQueue::kFace, 0);
  PushPictureRequest(object_, PictureQueue::kFace, 0, 2, 0, context_, 0, nullptr, 5);
  object_->faceDone[2][7] = object_->clothDone[0][3] = 1;
  ClearPictureRequests(object_);
  for (uint32_t b = 0; b < kPictureBuffers; ++b) {
    EXPECT_EQ(object_->faceQueues[b].count, 0u);
    EXPECT_EQ(object_->clothQueues[b].count, 0u);
    EXPECT_EQ(object_->face[b].picture, -1);
    EXPECT_EQ(object_->face[b].context, nullptr);
  }
  EXPECT_EQ(object_->faceDone[2][7], 0);
  EXPECT_EQ(object_->clothDone[0][3], 0);
  // The queues still take requests.
  EXPECT_TRUE(PushPictureRequest(object_, PictureQueue::kFace, 0, 2, 0, context_, 0, nullptr, 4));
}

TEST_F(EditPictureTest, ResettingThePoolsDropsTheQueuedRequestsAndKeepsWhatIsServedAndComposed) {
  // Requests of two blocks in both queues, one of them wrapped past the
  // ring's end so that stale entries lie before the head.
  for (int32_t i = 0; i < 10; ++i) PushPictureRequest(object_, PictureQueue::kFace, 1, 0, 1, context_, 0, nullptr, i);
  Serve(PictureQueue::kFace, 1);
  PushPictureRequest(object_, PictureQueue::kFace, 1, 0, 1, context_, 0, nullptr, 20);
  PushPictureRequest(object_, PictureQueue::kCloth, 2, 1, 3, context_, 2, &interim_, 7);
  object_->faceDone[0][1] = 1;
  ResetFigureRequestPools(object_);
  for (uint32_t b = 0; b < kPictureBuffers; ++b) {
    for (const PictureRequestQueue* q : {&object_->faceQueues[b], &object_->clothQueues[b]}) {
      EXPECT_EQ(q->count, 0u) << b;
      EXPECT_EQ(q->head, 0u) << b;
      EXPECT_EQ(q->capacity, kPictureQueueCapacity) << "the ring stays the queue's";
      ASSERT_NE(q->ring, nullptr);
      for (uint32_t i = 0; i < q->capacity; ++i) {
        const PictureRequest& r = q->ring[i];
        EXPECT_EQ(r.kind, -1);
        EXPECT_EQ(r.entry, -1);
        EXPECT_EQ(r.picture, -1);
        EXPECT_EQ(r.slot, -1);
        EXPECT_EQ(r.context, nullptr);
        EXPECT_EQ(r.interimSlot, nullptr);
        EXPECT_EQ(r.labelQueued, 0);
      }
    }
  }
  EXPECT_EQ(object_->face[1].picture, 0) << "the request being served goes on";
  EXPECT_EQ(object_->faceDone[0][1], 1) << "a composed slot stays composed";
  // Nothing of the dropped requests comes back; new ones queue as before.
  PictureRequest r;
  EXPECT_FALSE(PopPictureRequest(&object_->faceQueues[1], &r));
  EXPECT_TRUE(PushPictureRequest(object_, PictureQueue::kFace, 1, 0, 2, context_, 0, nullptr, 4));
  ASSERT_TRUE(PopPictureRequest(&object_->faceQueues[1], &r));
  EXPECT_EQ(r.picture, 4);
  ResetFigureRequestPools(nullptr);
}

// -------------------------------------------------------------- composition

TEST_F(EditPictureTest, AFlagFaceIsTheEmblemInItsColourOverTheBaseAndServesTheNextRequestAtOnce) {
  PictureLoadState* load = GetPictureLoadState();
  Replace(&load->flagBases[1][0], 0xFF0000FFu);  // blue base
  Replace(&load->picture, 0xFFFFFFFFu);           // an opaque white emblem
  FlagAt(3, 6) = 2;                               // red
  FlagAt(3, 9) = 1;                               // picture emblem
  ASSERT_TRUE(PushPictureRequest(object_, PictureQueue::kFace, 0, 0, 1, context_, 1, &interim_, 3));
  Serve(PictureQueue::kFace, 0);

  // Not loaded yet: the request stays, the interim slot is not written yet.
  SetLoadState(kPictureLoadRunning);
  InScene([&] { ComposeFacePictures(object_, 0); });
  EXPECT_EQ(object_->face[0].picture, 3);
  EXPECT_EQ(Entry(1), nullptr);

  SetLoadState(kPictureLoadDone);
  InScene([&] { ComposeFacePictures(object_, 0); });
  EXPECT_EQ(object_->face[0].picture, -1) << "served";
  EXPECT_EQ(Centre(object_->faceTargets[1]), 0xFFFF0000u) << "the emblem in red, the base's alpha";
  EXPECT_EQ(Entry(1), &object_->faceTargets[1]->slot);
  EXPECT_EQ(Entry(2), &load->flagBases[1][1]->slot);
  EXPECT_EQ(object_->faceDone[0][1], 1);

  // A second request for kind 0, slot 1 is installed when pushed.
  context_->SetSlot(1, nullptr);
  EXPECT_TRUE(PushPictureRequest(object_, PictureQueue::kFace, 1, 0, 1, context_, 1, nullptr, 9));
  EXPECT_EQ(object_->faceQueues[1].count, 0u);
  EXPECT_EQ(Entry(1), &object_->faceTargets[1]->slot);
}

TEST_F(EditPictureTest, FlagFaceEmblemKindsAndTheSlotsWithoutABaseRow) {
  PictureLoadState* load = GetPictureLoadState();
  Replace(&load->flagBases[0][0], 0xFF0000FFu);
  Replace(&load->picture, 0x00FFFFFFu);  // fully transparent: the base shows
  Replace(&load->import, 0xFF00FF00u);   // green, drawn in white
  FlagAt(4, 6) = 2;
  SetLoadState(kPictureLoadDone);
  struct Case {
    const char* name;
    int32_t slot;
    uint8_t emblemKind;
    uint32_t centre;
  };
  static const Case kCases[] = {
      {"transparent picture over the base", 0, 2, 0xFF0000FFu},
      {"imported picture in white", 0, 3, 0xFF00FF00u},
      // Slots 4..7 have no base row: the emblem goes on black.
      {"slot 5, transparent picture", 5, 1, 0xFF000000u},
      {"slot 5, imported picture", 5, 3, 0xFF00FF00u},
  };
  for (const Case& c : kCases) {
    ClearPictureRequests(object_);
    context_->SetSlot(2, &interim_);
    FlagAt(4, 9) = c.emblemKind;
    ASSERT_TRUE(PushPictureRequest(object_, PictureQueue::kFace, 2, 1, c.slot, context_, 1, nullptr, 4));
    Serve(PictureQueue::kFace, 2);
    InScene([&] { ComposeFacePictures(object_, 2); });
    EXPECT_EQ(Centre(object_->faceTargets[c.slot]), c.centre) << c.name;
    EXPECT_EQ(Entry(1), &object_->faceTargets[c.slot]->slot) << c.name;
    if (c.slot < kPictureClothSlots) {
      EXPECT_EQ(Entry(2), &load->flagBases[c.slot][1]->slot) << c.name;
    } else {
      EXPECT_EQ(Entry(2), &interim_) << c.name << ": no base texture to install";
    }
  }
}

TEST_F(EditPictureTest, SoldierEmblemsComposeOnTransparentBlackAndOutOfRangeRequestsAreDropped) {
  PictureLoadState* load = GetPictureLoadState();
  Replace(&load->picture, 0x80FFFFFFu);  // half transparent white
  SoldierAt(7, 14) = 1;
  SoldierAt(7, 16) = 3;  // white
  SetLoadState(kPictureLoadDone);
  ASSERT_TRUE(PushPictureRequest(object_, PictureQueue::kFace, 0, 2, 3, context_, 0, &interim_, 7));
  Serve(PictureQueue::kFace, 0);
  InScene([&] { ComposeFacePictures(object_, 0); });
  // Source alpha blending over (0, 0, 0, 0): colour x 0x80, alpha 0x80 x 0x80 + 0.
  const uint32_t centre = Centre(object_->faceTargets[3]);
  EXPECT_NEAR(static_cast<int>(centre & 0xFF), 0x80, 1);
  EXPECT_NEAR(static_cast<int>(centre >> 24), 0x40, 1);
  EXPECT_EQ(Entry(0), &object_->faceTargets[3]->slot);
  EXPECT_EQ(Entry(1), nullptr) << "a soldier installs one entry";

  // Soldier 100 and flag 42 are not served: the push refuses them, and one
  // that reaches the pass all the same is dropped.
  ClearPictureRequests(object_);
  context_->SetSlot(0, &interim_);
  EXPECT_FALSE(PushPictureRequest(object_, PictureQueue::kFace, 0, 2, 3, context_, 0, nullptr, 100));
  object_->face[0].kind = 2;
  object_->face[0].slot = 3;
  object_->face[0].context = context_;
  object_->face[0].entry = 0;
  object_->face[0].picture = 100;
  InScene([&] { ComposeFacePictures(object_, 0); });
  EXPECT_EQ(object_->face[0].picture, -1);
  EXPECT_EQ(Entry(0), &interim_);
  EXPECT_EQ(object_->faceDone[2][3], 0);
}

TEST_F(EditPictureTest, TheEditScreenAndGameModeFlag0x1000KeepNoSlotComposed) {
  PictureLoadState* load = GetPictureLoadState();
  Replace(&load->picture, 0xFFFFFFFFu);
  SoldierAt(1, 14) = 2;
  SetLoadState(kPictureLoadDone);
  ScriptedFrame screen;
  for (int32_t variant = 0; variant < 2; ++variant) {
    ClearPictureRequests(object_);
    screen.flags = variant == 0 ? 0x40u : 0u;
    GetGameSystem()->currentFrame.store(&screen);
    GetGameModeState()->flagsA.store(variant == 1 ? 0x1000u : 0u);
    PushPictureRequest(object_, PictureQueue::kFace, 0, 2, 0, context_, 0, nullptr, 1);
    Serve(PictureQueue::kFace, 0);
    InScene([&] { ComposeFacePictures(object_, 0); });
    EXPECT_EQ(object_->faceDone[2][0], 0) << variant;
    EXPECT_EQ(Entry(0), &object_->faceTargets[0]->slot) << "installed all the same";
    // The next request queues and composes again.
    EXPECT_TRUE(PushPictureRequest(object_, PictureQueue::kFace, 0, 2, 0, context_, 0, nullptr, 1));
    EXPECT_EQ(object_->faceQueues[0].count, 1u) << variant;
  }
}

TEST_F(EditPictureTest, FlagClothIsTheDesignsColourWithTheMasksAlpha) {
  PictureLoadState* load = GetPictureLoadState();
  Replace(&load->mask, 0x80123456u);           // alpha 0x80
  Replace(&load->designs[2][0], 0xFF00FF00u);  // green
  ASSERT_TRUE(PushPictureRequest(object_, PictureQueue::kCloth, 1, 0, 2, context_, 1, &interim_, 41));
  Serve(PictureQueue::kCloth, 1);
  SetLoadState(kPictureLoadRequested);
  InScene([&] { ComposeFlagCloth(object_, 1); });
  EXPECT_EQ(object_->cloth[1].picture, 41) << "waits for the load";
  EXPECT_EQ(Entry(1), nullptr);

  SetLoadState(kPictureLoadDone);
  InScene([&] { ComposeFlagCloth(object_, 1); });
  const uint32_t centre = Centre(object_->clothTargets[2]);
  EXPECT_EQ(centre & 0x00FFFFFFu, 0x0000FF00u);
  EXPECT_NEAR(static_cast<int>(centre >> 24), 0x80, 1);
  EXPECT_EQ(Entry(1), &object_->clothTargets[2]->slot);
  EXPECT_EQ(Entry(2), &load->designs[2][1]->slot);
  EXPECT_EQ(Entry(3), &load->designs[2][2]->slot);
  EXPECT_EQ(object_->cloth[1].picture, -1);
  EXPECT_EQ(object_->clothDone[0][2], 1);
}

TEST_F(EditPictureTest, ALostDeviceComposesNothingButStillInstallsAndMarksTheSlot) {
  SoldierAt(2, 14) = 1;
  SetLoadState(kPictureLoadDone);
  PushPictureRequest(object_, PictureQueue::kFace, 0, 2, 6, context_, 0, nullptr, 2);
  Serve(PictureQueue::kFace, 0);
  // Outside a scene no target can be pushed.
  const uint32_t stack = device_->GetTargetStackUsed();
  ComposeFacePictures(object_, 0);
  EXPECT_EQ(Entry(0), &object_->faceTargets[6]->slot);
  EXPECT_EQ(object_->faceDone[2][6], 1);
  EXPECT_EQ(device_->GetTargetStackUsed(), stack);
}

// --------------------------------------------------------------- text labels

TEST_F(EditPictureTest, ATextEmblemWaitsForItsLabelWhateverTheLoadState) {
  SoldierAt(5, 14) = 0;  // text
  std::memcpy(GetEditTableSoldier(5)->text, "\xA4\x40", 3);
  FlagAt(6, 9) = 0;
  std::memcpy(GetEditTableFlag(6)->text, "\xA4\x41", 3);
  for (const int32_t loadState : {kPictureLoadNone, kPictureLoadDone}) {
    SetLoadState(loadState);
    ClearPictureRequests(object_);
    PushPictureRequest(object_, PictureQueue::kFace, 0, 2, 0, context_, 0, nullptr, 5);
    Serve(PictureQueue::kFace, 0);
    // No glyph page is loaded here: the label is not queued and hidden.
    QueueEmblemLabel(object_, 0);
    EXPECT_EQ(object_->face[0].labelQueued, 0);
    EXPECT_TRUE(object_->label.IsHidden());
    EXPECT_EQ(PrimOutputPreset(object_->label.header), 1u) << "the soldier's sprite kind";
    InScene([&] { ComposeFacePictures(object_, 0); });
    EXPECT_EQ(object_->face[0].picture, 5) << "still waiting";
    EXPECT_EQ(Entry(0), nullptr);
  }
  // A flag's label is not tried before its load is done.
  ClearPictureRequests(object_);
  object_->label.header = WithOutputPreset(object_->label.header, 0);
  SetLoadState(kPictureLoadRunning);
  PushPictureRequest(object_, PictureQueue::kFace, 0, 0, 0, context_, 0, nullptr, 6);
  Serve(PictureQueue::kFace, 0);
  QueueEmblemLabel(object_, 0);
  EXPECT_EQ(PrimOutputPreset(object_->label.header), 0u);
  SetLoadState(kPictureLoadDone);
  QueueEmblemLabel(object_, 0);
  EXPECT_EQ(PrimOutputPreset(object_->label.header), 8u) << "the flag's sprite kind";
}

TEST_F(EditPictureTest, ATextEmblemWithItsGlyphPageIsComposedFromItsLabel) {
  // The UI's page set, whose page 3 (lead byte 0xA4) is one opaque white
  // texture: every glyph's cell is white, so the label shows in the
  // emblem's colour.
  hxgl::CDX9Texture* page = Solid(0xFFFFFFFFu);
  ASSERT_NE(page, nullptr);
  hxgl::CDX9TexContext* pages = hxgl::CDX9TexContext::Create(&contextHeap_, 4);
  ASSERT_NE(pages, nullptr);
  pages->SetSlot(3, &page->slot);
  ASSERT_TRUE(CreateLinkTexSet36());
  GetLinkTexSet(LINK_TEX_SET_36)->textureA = pages;
  ASSERT_TRUE(Create2DDrawList());
  SoldierAt(5, 14) = 0;  // text
  SoldierAt(5, 16) = 2;  // red
  std::memcpy(GetEditTableSoldier(5)->text, "\xA4\x40", 3);
  SetLoadState(kPictureLoadNone);  // a text emblem loads nothing
  ASSERT_TRUE(PushPictureRequest(object_, PictureQueue::kFace, 0, 2, 4, context_, 0, &interim_, 5));
  Serve(PictureQueue::kFace, 0);
  QueueEmblemLabel(object_, 0);
  EXPECT_EQ(object_->face[0].labelQueued, 1);
  EXPECT_FALSE(object_->label.IsHidden());
  EXPECT_EQ(object_->label.texture, &page->slot);
  // Trail byte 0x40: the cell in column 0, row 4 of the 16 x 16 grid.
  EXPECT_FLOAT_EQ(object_->label.u0, 0.0f);
  EXPECT_FLOAT_EQ(object_->label.v0, 0.25f);
  EXPECT_FLOAT_EQ(object_->label.v1, 0.3125f);
  EXPECT_FLOAT_EQ(object_->label.x0, 28.0f);
  EXPECT_FLOAT_EQ(object_->label.y1, 228.0f);
  InScene([&] { ComposeFacePictures(object_, 0); });  // the stack comes back balanced
  EXPECT_EQ(object_->face[0].picture, -1) << "served";
  EXPECT_EQ(object_->faceDone[2][4], 1);
  EXPECT_EQ(Entry(0), &object_->faceTargets[4]->slot);
  // The label in the emblem's colour, opaque (a soldier's label sprite
  // writes alpha too); outside the label's square the clear stays.
  EXPECT_EQ(Centre(object_->faceTargets[4]), 0xFFFF0000u);
  std::vector<uint8_t> pixels(kImportPictureBytes);
  ASSERT_TRUE(ReadTexturePixels(object_->faceTargets[4], pixels.data()));
  uint32_t corner = 0xDEADu;
  std::memcpy(&corner, &pixels[(8u * 256u + 8u) * 4u], 4);
  EXPECT_EQ(corner, 0u);
  DestroyDrawList();
  GetLinkTexSet(LINK_TEX_SET_36)->textureA = nullptr;
  ReleaseLinkTexSet36();
  pages->Destroy();
  page->Release();
}

TEST_F(EditPictureTest, WithoutThePageSetATextEmblemAsksForItsOwnGlyphPage) {
  ASSERT_TRUE(CreateTextureSlotTableObject());
  TextureSlotTable* table = GetTextureSlotTable();
  ASSERT_NE(table, nullptr);
  TextureSlot& slot = table->slots[kGlyphPageSlot];
  ASSERT_TRUE(Create2DDrawList());
  SoldierAt(5, 14) = 0;  // text
  SoldierAt(5, 16) = 2;
  std::memcpy(GetEditTableSoldier(5)->text, "\xA4\x48", 3);
  ASSERT_TRUE(PushPictureRequest(object_, PictureQueue::kFace, 0, 2, 4, context_, 0, nullptr, 5));
  // The request step loads nothing for it but asks slot 11 for the page
  // of its character: lead 0xA4, trail 0x48 is group 3, picture 1.
  EXPECT_FALSE(StepPictureRequests(object_, 0));
  EXPECT_EQ(object_->face[0].picture, 5);
  const int32_t id = kGlyphPageFirstId + 4 * 3 + 1;
  EXPECT_EQ(slot.resourceId, id);
  EXPECT_EQ(GetPictureLoadState()->state.load(), kPictureLoadNone);
  // Not loaded yet: no label.
  QueueEmblemLabel(object_, 0);
  EXPECT_EQ(object_->face[0].labelQueued, 0);
  EXPECT_TRUE(object_->label.IsHidden());
  // Another page in the slot: still none.
  hxgl::CDX9Texture* sheet = Solid(0xFFFFFFFFu);
  ASSERT_NE(sheet, nullptr);
  hxgl::CDX9TexContext* picture = hxgl::CDX9TexContext::Create(&contextHeap_, 1);
  ASSERT_NE(picture, nullptr);
  picture->SetSlot(0, &sheet->slot);
  slot.context = picture;
  slot.ready = 1;
  slot.resourceId = id + 1;
  QueueEmblemLabel(object_, 0);
  EXPECT_EQ(object_->face[0].labelQueued, 0);
  // Its page loaded: the label comes from the 8 x 8 sheet, row 4, column 0.
  slot.resourceId = id;
  QueueEmblemLabel(object_, 0);
  EXPECT_EQ(object_->face[0].labelQueued, 1);
  EXPECT_FALSE(object_->label.IsHidden());
  EXPECT_EQ(object_->label.texture, &sheet->slot);
  EXPECT_FLOAT_EQ(object_->label.v0, 0.5f);
  EXPECT_FLOAT_EQ(object_->label.u1, 0.125f);
  EXPECT_EQ(PrimOutputPreset(object_->label.header), 1u) << "the soldier's sprite kind";
  InScene([&] { ComposeFacePictures(object_, 0); });
  EXPECT_EQ(object_->face[0].picture, -1) << "served";
  EXPECT_EQ(Centre(object_->faceTargets[4]), 0xFFFF0000u);
  DestroyDrawList();
  slot.context = nullptr;
  FreeTextureSlotTableObject();
  picture->Destroy();
  sheet->Release();
}

TEST_F(EditPictureTest, WithThePageSetNoGlyphPageIsAskedFor) {
  ASSERT_TRUE(CreateTextureSlotTableObject());
  TextureSlotTable* table = GetTextureSlotTable();
  ASSERT_NE(table, nullptr);
  hxgl::CDX9TexContext* pages = hxgl::CDX9TexContext::Create(&contextHeap_, 1);
  ASSERT_NE(pages, nullptr);
  ASSERT_TRUE(CreateLinkTexSet36());
  GetLinkTexSet(LINK_TEX_SET_36)->textureA = pages;
  FlagAt(6, 9) = 0;  // a flag's text emblem
  std::memcpy(GetEditTableFlag(6)->text, "\xA4\x48", 3);
  ASSERT_TRUE(PushPictureRequest(object_, PictureQueue::kFace, 0, 0, 1, context_, 0, nullptr, 6));
  EXPECT_TRUE(StepPictureRequests(object_, 0)) << "the flag base still loads";
  EXPECT_EQ(table->slots[kGlyphPageSlot].resourceId, -1);
  GetLinkTexSet(LINK_TEX_SET_36)->textureA = nullptr;
  ReleaseLinkTexSet36();
  pages->Destroy();
  FreeTextureSlotTableObject();
}

// ----------------------------------------------------------------- the loader

class PictureLoaderTest : public EditPictureTest {
 protected:
  static std::vector<uint8_t> Picture(uint8_t fill) { return datawriters::BuildFilledGt1gPicture("0600", 2, 1, true, fill); }
  static std::vector<uint8_t> Container(std::initializer_list<uint8_t> fills) {
    datawriters::LinkDataContainerWriter writer(0);
    for (uint8_t f : fills) writer.Add(Picture(f));
    return writer.Build();
  }

  void SetUp() override {
    EditPictureTest::SetUp();
    datawriters::LinkDataArchiveWriter archive;
    archive.AddStored(66, Container({0x10, 0x11, 0x12, 0x13, 0x14, 0x15}));
    archive.AddStored(67, Container({0x20, 0x21, 0x22}));
    archive.AddStored(68, Container({0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38}));
    archive.AddStored(69, Container({0x40, 0x41, 0x42, 0x43}));
    archive.AddStored(kPictureFileBase + 90, Picture(0x50));
    archive.AddStored(kPictureFileBase + 3, Picture(0x51));
    archive.AddStored(kDesignFileBase + 12, Container({0x60, 0x61, 0x62}));
    // A picture file cut short: its texture stays as it was.
    std::vector<uint8_t> cut = Picture(0x52);
    cut.resize(cut.size() / 2);
    archive.AddStored(kPictureFileBase + 4, cut);
    ASSERT_TRUE(WriteArchive(archive));
    ASSERT_TRUE(InitFileSystem());
    ASSERT_TRUE(OpenPictureContainers());
    // Small textures of the pictures' own size and format.
    PictureLoadState* load = GetPictureLoadState();
    Replace(&load->picture, 0);
    Replace(&load->mask, 0);
    for (auto& row : load->designs) {
      for (hxgl::CDX9Texture*& t : row) Replace(&t, 0);
    }
    for (auto& row : load->flagBases) {
      for (hxgl::CDX9Texture*& t : row) Replace(&t, 0);
    }
  }

  static int32_t FirstByte(hxgl::CDX9Texture* t) {
    void* bits = nullptr;
    t->Lock(&bits);
    const int32_t value = bits != nullptr ? static_cast<const uint8_t*>(bits)[0] : -1;
    t->Unlock();
    return value;
  }
};

TEST_F(PictureLoaderTest, EachPictureKindAndDesignNumberComesFromItsOwnSource) {
  PictureLoadState* load = GetPictureLoadState();
  struct Case {
    const char* name;
    PictureLoadBlock block;
    int32_t picture, mask;
    std::vector<int32_t> design, base;  // of row `row`
    int32_t row;
  };
  const Case kCases[] = {
      {"container picture, mask, container design, base", {1, 2, 1, 5, 0, 1}, 0x15, 0x21, {0x36, 0x37, 0x38}, {0x42, 0x43}, 1},
      {"kind 1, picture 90 is a file", {-1, 12, -1, 90, 1, 3}, 0x50, 0, {0x60, 0x61, 0x62}, {0, 0}, 3},
      {"kind 2 is always a file", {-1, -1, -1, 3, 2, 0}, 0x51, 0, {0, 0, 0}, {0, 0}, 0},
      {"a cut file leaves the picture", {-1, -1, -1, 4, 2, 0}, 0, 0, {0, 0, 0}, {0, 0}, 0},
  };
  for (const Case& c : kCases) {
    Replace(&load->picture, 0);
    Replace(&load->mask, 0);
    for (auto& row : load->designs) {
      for (hxgl::CDX9Texture*& t : row) Replace(&t, 0);
    }
    for (auto& row : load->flagBases) {
      for (hxgl::CDX9Texture*& t : row) Replace(&t, 0);
    }
    load->block = c.block;
    LoadPictureData();
    EXPECT_EQ(load->state.load(), kPictureLoadRunning) << c.name;
    EXPECT_EQ(FirstByte(load->picture), c.picture) << c.name;
    EXPECT_EQ(FirstByte(load->mask), c.mask) << c.name;
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(FirstByte(load->designs[c.row][i]), c.design[i]) << c.name;
    for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(FirstByte(load->flagBases[c.row][i]), c.base[i]) << c.name;
    EXPECT_EQ(load->block.picture, -1);
    EXPECT_EQ(load->block.mask, -1);
    EXPECT_EQ(load->block.design, -1);
    EXPECT_EQ(load->block.flagBase, -1);
    EXPECT_EQ(load->pool.GetUsedBlockCount(), 0) << c.name;
  }
  // A slot above 3 keeps the design and base words.
  load->block = PictureLoadBlock{0, 1, 1, -1, 0, 5};
  LoadPictureData();
  EXPECT_EQ(load->block.mask, -1);
  EXPECT_EQ(load->block.design, 1);
  EXPECT_EQ(load->block.flagBase, 1);
}

TEST_F(PictureLoaderTest, TheLoaderRunsOnReaderZeroAndItsCompletionMarksTheTexturesLoaded) {
  ASSERT_TRUE(StartBackReaders());
  PictureLoadState* load = GetPictureLoadState();
  load->block = PictureLoadBlock{0, -1, -1, 2, 0, 0};
  SetLoadState(kPictureLoadRequested);
  ASSERT_TRUE(RequestBackRead(0, &LoadPictureData, &PictureLoadDone, 1));
  ASSERT_TRUE(WaitFor([&] {
    PollBackReaders();
    return load->state.load() == kPictureLoadDone;
  }));
  EXPECT_FALSE(HasBackReadRequest(0, &LoadPictureData)) << "taken out of the reader";
  EXPECT_EQ(FirstByte(load->picture), 0x12);
  EXPECT_EQ(FirstByte(load->mask), 0x20);
  ShutdownBackReaders();
}

TEST_F(PictureLoaderTest, AnAbortedLoadIsAskedAgainFromTheWholeBlock) {
  PictureLoadState* load = GetPictureLoadState();
  const PictureLoadBlock block{1, -1, -1, 2, 0, 0};
  // The notify alone: back to "requested", the pending byte set for the kick.
  load->block = block;
  SetLoadState(kPictureLoadRunning);
  object_->loadPending = 0;
  PictureLoadDone(kBackReadAborted, 0);
  EXPECT_EQ(load->state.load(), kPictureLoadRequested);
  EXPECT_EQ(object_->loadPending, 1);
  EXPECT_EQ(load->block.picture, 2) << "the block is left for the next run";

  // A stop of the real reader with the loader queued tells the same; the
  // load queued again then completes.
  ASSERT_TRUE(StartBackReaders());
  object_->loadPending = 0;
  SetLoadState(kPictureLoadRequested);
  ASSERT_TRUE(RequestBackRead(0, &LoadPictureData, &PictureLoadDone, 1));
  StopBackReaders();
  AwaitStoppedBackReader(0);
  EXPECT_FALSE(HasBackReadRequest(0, &LoadPictureData));
  EXPECT_EQ(load->state.load(), kPictureLoadRequested);
  EXPECT_EQ(object_->loadPending, 1);
  ASSERT_TRUE(RequestBackRead(0, &LoadPictureData, &PictureLoadDone, 1));
  ASSERT_TRUE(WaitFor([&] {
    PollBackReaders();
    return load->state.load() == kPictureLoadDone;
  }));
  EXPECT_EQ(FirstByte(load->picture), 0x12);
  EXPECT_EQ(FirstByte(load->mask), 0x21);
  EXPECT_EQ(load->block.picture, -1);
  ShutdownBackReaders();
}

TEST_F(PictureLoaderTest, ReleasingTakesTheLoaderOffReaderZeroFirst) {
  ASSERT_TRUE(StartBackReaders());
  PictureLoadState* load = GetPictureLoadState();
  BackReader& reader = GetBackReader(0);
  for (const bool running : {false, true}) {
    SCOPED_TRACE(running ? "running" : "queued");
    ResetPictureRequests(object_);
    ASSERT_TRUE(OpenPictureContainers());
    load->block = PictureLoadBlock{1, 2, 1, 5, 0, 1};
    SetLoadState(kPictureLoadRequested);
    ASSERT_TRUE(RequestBackRead(0, &LoadPictureData, &PictureLoadDone, 1));
    if (running) {
      PollBackReaders();  // the load starts
      ASSERT_EQ(GetBackReadResult(0, &LoadPictureData), kBackReadRunning);
    }
    // The pool, the load textures and the offset tables go only after the
    // loader has left the reader (a sanitized run sees any late use).
    ReleasePictureRequests(object_);
    EXPECT_FALSE(HasBackReadRequest(0, &LoadPictureData));
    EXPECT_EQ(reader.busy.load(), 0);
    EXPECT_EQ(reader.stop.load(), 0);
    EXPECT_TRUE(reader.worker.IsIdle());
    EXPECT_EQ(load->state.load(), kPictureLoadRequested) << "asked again after the next reset";
    EXPECT_EQ(load->containers[0].GetCount(), 0u);
    EXPECT_EQ(load->picture, nullptr);
  }
  ShutdownBackReaders();
}

TEST_F(PictureLoaderTest, TheEditSystemsReleaseClosesTheContainersAlsoWithoutThePictureObject) {
  DestroyPictureRequests();  // as when the heap had no room for it
  object_ = nullptr;
  ASSERT_TRUE(OpenPictureContainers());
  PictureLoadState* load = GetPictureLoadState();
  ASSERT_GT(load->containers[0].GetCount(), 0u);
  ReleaseEditSystems();
  for (const LinkDataContainer& c : load->containers) EXPECT_EQ(c.GetCount(), 0u);
}

// ------------------------------------------------------- the scenes' steps

TEST_F(EditPictureTest, TheSceneReleaseClearsTheRequestsAndThePassesReachTheObject) {
  ASSERT_TRUE(CreatePortraitCamera());
  PortraitCamera* portrait = GetPortraitCamera();
  SetPortraitPerson(portrait, 12);
  portrait->state[1] = kPortraitCameraSet;

  // Without a member the passes serve the process-wide object's request
  // of the read block (no render queue here: block 0).
  SoldierAt(9, 14) = 1;
  SetLoadState(kPictureLoadDone);
  PushPictureRequest(object_, PictureQueue::kFace, 0, 2, 0, context_, 0, nullptr, 9);
  Serve(PictureQueue::kFace, 0);
  SceneRenderSystems systems;
  IScenePicturePasses* passes = ScenePicturesOf(&systems);
  InScene([&] {
    passes->RenderPortrait();
    passes->ComposeFacePictures();
    passes->ComposeFlagCloth();
  });
  EXPECT_EQ(Entry(0), &object_->faceTargets[0]->slot);

  PushPictureRequest(object_, PictureQueue::kCloth, 0, 0, 0, context_, 0, nullptr, 1);
  object_->faceDone[0][0] = 1;
  CSceneMain::ReleaseCommon();
  EXPECT_EQ(object_->clothQueues[0].count, 0u);
  EXPECT_EQ(object_->faceDone[0][0], 0);
  EXPECT_EQ(portrait->person, -1);
  EXPECT_EQ(portrait->state[1], kPortraitIdle);
  DestroyPortraitCamera();
}

TEST_F(EditPictureTest, ResetAndReleaseGiveTheProgramHeapBack) {
  const uint32_t before = Heap().GetFreeBytes();
  ReleasePictureRequests(object_);
  const uint32_t released = Heap().GetFreeBytes();
  EXPECT_GT(released, before + kPicturePoolBytes - 1) << "the pool and the queues went back";
  EXPECT_EQ(object_->lock, nullptr);
  for (hxgl::CDX9Texture* t : object_->faceTargets) EXPECT_EQ(t, nullptr);
  ResetPictureRequests(object_);
  EXPECT_EQ(Heap().GetFreeBytes(), before) << "a second reset takes the same again";
  ResetPictureRequests(object_);
  EXPECT_EQ(Heap().GetFreeBytes(), before) << "and releases the first reset's parts";
}

}  // namespace

// ------------------------------------------------- the request step and kick

namespace {

void SetFlag(int32_t flag, uint8_t design, uint8_t shape, uint8_t kind, uint8_t id, uint8_t colourSet) {
  FlagAt(flag, 7) = design;
  FlagAt(flag, 8) = shape;
  FlagAt(flag, 9) = kind;
  FlagAt(flag, 10) = id;
  FlagAt(flag, 11) = colourSet;
}

bool SameBlock(const PictureLoadBlock& a, const PictureLoadBlock& b) {
  return a.mask == b.mask && a.design == b.design && a.flagBase == b.flagBase && a.picture == b.picture &&
         a.pictureKind == b.pictureKind && a.slot == b.slot;
}

// Flag 3 with a symbol emblem, flag 4 with a text emblem, soldier 6 with
// a logo.
void SetStepRecords() {
  SetFlag(3, 12, 2, 1, 90, 5);
  SetFlag(4, 1, 0, 0, 7, 2);
  SoldierAt(6, 14) = 2;
  SoldierAt(6, 15) = 130;
}

// No request, no load pending, nothing loaded.
void ResetStep(PictureRequests* object) {
  ClearPictureRequests(object);
  object->loadPending = 0;
  GetPictureLoadState()->state.store(kPictureLoadNone);
}

}  // namespace

TEST_F(EditPictureTest, RequestStepFillsTheLoadFromTheRecord) {
  SetStepRecords();
  const struct {
    int32_t kind;
    int32_t picture;
    PictureLoadBlock block;  // mask, design, flag base, picture, kind, slot
  } cases[] = {
      {0, 3, {2, 12, 5, 90, 1, 1}},
      {1, 4, {0, 1, 2, -1, 0, 1}},  // a text emblem loads no picture
      {kPictureKindSoldier, 6, {-1, -1, -1, 130, 2, 1}},
  };
  for (const auto& c : cases) {
    ResetStep(object_);
    ASSERT_TRUE(PushPictureRequest(object_, PictureQueue::kFace, 4, c.kind, 1, context_, 0, nullptr, c.picture));
    EXPECT_TRUE(StepPictureRequests(object_, 4)) << c.picture;
    EXPECT_EQ(object_->face[1].picture, c.picture);
    EXPECT_TRUE(SameBlock(GetPictureLoadState()->block, c.block)) << c.picture;
    EXPECT_EQ(GetPictureLoadState()->state.load(), kPictureLoadRequested);
    EXPECT_EQ(object_->loadPending, 1);
  }
}

TEST_F(EditPictureTest, RequestStepMovesAFaceAndAClothRequestIntoFreeFields) {
  SetFlag(3, 1, 1, 1, 2, 1);
  SoldierAt(6, 14) = 0;  // a text emblem: drawn from its glyph, no load
  ASSERT_TRUE(PushPictureRequest(object_, PictureQueue::kFace, 0, kPictureKindSoldier, 2, context_, 0, nullptr, 6));
  EXPECT_FALSE(StepPictureRequests(object_, 0)) << "nothing to load";
  EXPECT_EQ(object_->face[0].picture, 6);
  EXPECT_EQ(GetPictureLoadState()->state.load(), kPictureLoadNone);
  EXPECT_EQ(object_->loadPending, 0);
  ASSERT_TRUE(PushPictureRequest(object_, PictureQueue::kFace, 0, 0, 3, context_, 0, nullptr, 3));
  ASSERT_TRUE(PushPictureRequest(object_, PictureQueue::kCloth, 0, 0, 1, context_, 0, nullptr, 3));
  EXPECT_TRUE(StepPictureRequests(object_, 0));
  EXPECT_EQ(object_->face[0].picture, 6) << "the face field is still taken";
  EXPECT_EQ(object_->faceQueues[0].count, 1u);
  EXPECT_EQ(object_->cloth[0].picture, 3);
  EXPECT_EQ(GetPictureLoadState()->block.mask, 1);
  EXPECT_EQ(object_->loadPending, 1);
  ClearPictureRequest(&object_->face[0]);
  EXPECT_FALSE(StepPictureRequests(object_, 0)) << "a pending load first";
  EXPECT_EQ(object_->face[0].picture, -1);
}

TEST_F(EditPictureTest, RequestStepInstallsComposedFacesWithoutALoad) {
  object_->faceDone[0][2] = 1;
  object_->faceDone[0][3] = 0;
  object_->faceQueues[0].ring[0] = PictureRequest{0, context_, nullptr, 1, 3, 0, 2};
  object_->faceQueues[0].ring[1] = PictureRequest{0, context_, nullptr, 0, 4, 0, 3};
  object_->faceQueues[0].count = 2;
  SetFlag(4, 0, 0, 1, 1, 0);
  EXPECT_TRUE(StepPictureRequests(object_, 0));
  EXPECT_EQ(Entry(1), &object_->faceTargets[2]->slot) << "the composed one installed";
  EXPECT_EQ(object_->face[0].picture, 4) << "the next one served";
}

TEST_F(PictureLoaderTest, KickQueuesTheLoaderOnceAndTheLoadCompletes) {
  ASSERT_TRUE(StartBackReaders());
  SetFlag(3, 12, 1, 1, 90, 1);
  ASSERT_TRUE(PushPictureRequest(object_, PictureQueue::kCloth, 0, 0, 1, context_, 0, nullptr, 3));
  EXPECT_FALSE(TakePictureRequestFlag(object_)) << "nothing pending";
  ScheduleEmblemTextures(object_, 0);
  EXPECT_EQ(object_->loadPending, 0) << "taken by the kick";
  PictureLoadState* load = GetPictureLoadState();
  ASSERT_TRUE(WaitFor([&] {
    PollBackReaders();
    return load->state.load() == kPictureLoadDone;
  }));
  EXPECT_EQ(FirstByte(load->picture), 0x50);
  EXPECT_EQ(FirstByte(load->mask), 0x21);
  EXPECT_EQ(FirstByte(load->designs[1][0]), 0x60);
  EXPECT_EQ(FirstByte(load->flagBases[1][0]), 0x42);
  ShutdownBackReaders();
}

TEST_F(EditPictureTest, RequestStepLeavesTheLoadAloneUntilTheRequestsItServesAreComposed) {
  // Flag 3 waits in block 0 for its load; a request of another block, or a
  // face of the same block behind a waiting cloth, would take the one load
  // block and its textures from it (a text emblem by making the load
  // state -1, which no load ever turns into 2 again).
  SetFlag(3, 1, 1, 1, 2, 1);
  SetFlag(4, 2, 0, 1, 5, 2);
  SoldierAt(6, 14) = 0;
  const struct {
    const char* name;
    PictureQueue waiting;
    PictureQueue next;
    uint32_t nextBlock;
    int32_t nextKind;
    int32_t nextPicture;
  } cases[] = {
      {"a flag face of block 1", PictureQueue::kFace, PictureQueue::kFace, 1, 0, 4},
      {"a soldier text emblem of block 2", PictureQueue::kFace, PictureQueue::kFace, 2, kPictureKindSoldier, 6},
      {"a face of block 0 behind its cloth", PictureQueue::kCloth, PictureQueue::kFace, 0, 0, 4},
  };
  for (const auto& c : cases) {
    ResetStep(object_);
    ASSERT_TRUE(PushPictureRequest(object_, c.waiting, 0, 0, 1, context_, 0, nullptr, 3));
    ASSERT_TRUE(StepPictureRequests(object_, 0)) << c.name;
    const PictureLoadBlock served = GetPictureLoadState()->block;
    // The kick queued the loader and it has finished.
    object_->loadPending = 0;
    SetLoadState(kPictureLoadDone);
    ASSERT_TRUE(PushPictureRequest(object_, c.next, c.nextBlock, c.nextKind, 2, context_, 0, nullptr, c.nextPicture));
    EXPECT_FALSE(StepPictureRequests(object_, c.nextBlock)) << c.name;
    EXPECT_EQ(GetPictureLoadState()->state.load(), kPictureLoadDone) << c.name;
    EXPECT_TRUE(SameBlock(GetPictureLoadState()->block, served)) << c.name;
    EXPECT_EQ(object_->face[c.nextBlock].picture, -1) << c.name << ": still queued";
    // Once block 0 is drawn, the next request is served.
    InScene([&] {
      ComposeFacePictures(object_, 0);
      ComposeFlagCloth(object_, 0);
    });
    ASSERT_EQ(object_->face[0].picture, -1) << c.name;
    ASSERT_EQ(object_->cloth[0].picture, -1) << c.name;
    (void)StepPictureRequests(object_, c.nextBlock);
    EXPECT_EQ(object_->face[c.nextBlock].picture, c.nextPicture) << c.name;
  }
}

TEST_F(EditPictureTest, TheSteppingSideSeesASlotThePassesComposeOnTheDrawingThread) {
  // The 3D scenes step on their worker while the main thread draws: a push
  // (and the request step) asks whether a slot is composed while a pass
  // marks it so.
  Replace(&GetPictureLoadState()->picture, 0xFFFFFFFFu);
  SoldierAt(7, 14) = 1;
  SetLoadState(kPictureLoadDone);
  ASSERT_TRUE(PushPictureRequest(object_, PictureQueue::kFace, 1, kPictureKindSoldier, 3, context_, 0, nullptr, 7));
  Serve(PictureQueue::kFace, 1);
  std::thread stepper([this] {
    PictureRequest drained;
    for (;;) {
      const bool pushed =
          PushPictureRequest(object_, PictureQueue::kFace, 0, kPictureKindSoldier, 3, nullptr, 0, nullptr, 7);
      if (!pushed) continue;
      // Installed at once, nothing queued, once the slot reads composed.
      if (!PopPictureRequest(&object_->faceQueues[0], &drained)) return;
    }
  });
  InScene([&] { ComposeFacePictures(object_, 1); });
  stepper.join();
  EXPECT_EQ(object_->faceQueues[0].count, 0u);
  EXPECT_EQ(Entry(0), &object_->faceTargets[3]->slot);
}

TEST_F(EditPictureTest, OneStepSharesTheLoadOnlyBetweenTheFaceAndClothOfOneFlag) {
  // The one load block holds one picture and one slot's rows: a cloth of
  // another flag, of another slot or behind a soldier's emblem waits for
  // the next load instead of taking the face's picture from it.
  SetStepRecords();
  const struct {
    const char* name;
    int32_t faceKind;
    int32_t facePicture;
    int32_t faceSlot;
    int32_t clothPicture;
    bool shared;
    PictureLoadBlock block;  // mask, design, flag base, picture, kind, slot
  } cases[] = {
      {"one flag", 0, 3, 1, 3, true, {2, 12, 5, 90, 1, 1}},
      {"another flag", 0, 4, 1, 3, false, {0, 1, 2, -1, 0, 1}},
      {"another slot", 0, 3, 2, 3, false, {2, 12, 5, 90, 1, 2}},
      {"a soldier", kPictureKindSoldier, 6, 1, 3, false, {-1, -1, -1, 130, 2, 1}},
  };
  for (const auto& c : cases) {
    ResetStep(object_);
    ASSERT_TRUE(PushPictureRequest(object_, PictureQueue::kFace, 0, c.faceKind, c.faceSlot, context_, 0, nullptr,
                                   c.facePicture));
    ASSERT_TRUE(PushPictureRequest(object_, PictureQueue::kCloth, 0, 0, 1, context_, 0, nullptr, c.clothPicture));
    EXPECT_TRUE(StepPictureRequests(object_, 0)) << c.name;
    EXPECT_EQ(object_->face[0].picture, c.facePicture) << c.name;
    EXPECT_EQ(object_->cloth[0].picture, c.shared ? c.clothPicture : -1) << c.name;
    EXPECT_EQ(object_->clothQueues[0].count, c.shared ? 0u : 1u) << c.name;
    EXPECT_TRUE(SameBlock(GetPictureLoadState()->block, c.block)) << c.name;
  }
}
