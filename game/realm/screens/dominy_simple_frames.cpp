#include "game/realm/screens/dominy_simple_frames.h"

#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "game/app/frame_runner.h"
#include "game/app/game_system.h"
#include "game/data/state/realm_player_record.h"
#include "game/ui/resource_slots.h"
#include "game/ui/texture_slots.h"

namespace {

// Which of the realm player record's six-byte group holds the picture
// choice (0..99, 255 none).
constexpr int32_t kPlayerPictureByte = 0;
constexpr int32_t kBlankPictures = 2;

template <class TFrame>
int32_t RunSimpleFrame(uint32_t marker, int32_t onFinished) {
  auto* frame = NewOnProgramHeap<TFrame>();
  if (frame == nullptr) return kDominyStepEnd;
  GameSystem* system = GetGameSystem();
  frame->flags |= marker;
  const int32_t result = RunFrame(system, frame);
  frame->flags &= ~marker;
  DeleteOnProgramHeap(frame);
  PresentBlankFrames(system, kBlankPictures);
  if (hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice()) device->ReleaseBoundObjects();
  return result == kSimpleFrameFinished ? onFinished : kDominyStepEnd;
}

}  // namespace

// ---------------------------------------------------------------- the screens ---

SimpleFrameKind CDominyWayoflifeFrame::SimpleKind() { return {true, &LoadWayoflifeResources, &WayoflifeLoadedFlag()}; }

SimpleFrameKind CDominyChronologyFrame::SimpleKind() {
  return {false, &LoadChronologyResources, &ChronologyLoadedFlag()};
}

SimpleFrameKind CDominyGameClearFrame::SimpleKind() { return {true, &LoadGameClearResources, &GameClearLoadedFlag()}; }

// -------------------------------------------------------------- the load jobs ---

std::atomic<uint8_t>& WayoflifeLoadedFlag() {
  static std::atomic<uint8_t> loaded{0};
  return loaded;
}

std::atomic<uint8_t>& ChronologyLoadedFlag() {
  static std::atomic<uint8_t> loaded{0};
  return loaded;
}

std::atomic<uint8_t>& GameClearLoadedFlag() {
  static std::atomic<uint8_t> loaded{0};
  return loaded;
}

int32_t GetWayoflifePictureFile(int8_t pictureByte) {
  return pictureByte >= 0 && pictureByte < kWayoflifePictureCount ? kWayoflifePictureFirstFile + pictureByte
                                                                   : kWayoflifePictureFirstFile;
}

void LoadWayoflifeResources() {
  if (TextureSlotTable* table = GetTextureSlotTable()) {
    LoadTextureSlot(kWayoflifePictureFormat, table, kWayoflifePictureSlot, kWayoflifePictureImageWidth,
                    kWayoflifePictureImageHeight, kWayoflifePictureTextureWidth, kWayoflifePictureTextureHeight);
    const RealmPlayerRecord* player = GetRealmPlayerRecord();
    if (player != nullptr && IsTextureSlotFilled(kWayoflifePictureSlot, table)) {
      LoadResourceSlotNow(table, kWayoflifePictureSlot,
                          GetWayoflifePictureFile(player->sixBytes[kPlayerPictureByte]));
    }
  }
  WayoflifeLoadedFlag().store(1);
}

void LoadChronologyResources() { ChronologyLoadedFlag().store(1); }

void LoadGameClearResources() { GameClearLoadedFlag().store(1); }

// ------------------------------------------------------- the realm mode's steps ---

int32_t RunDominyWayoflifeStep() {
  return RunSimpleFrame<CDominyWayoflifeFrame>(kWayoflifeFrameFlag, kDominyStepAfterWayoflife);
}

int32_t RunDominyChronologyStep() { return RunSimpleFrame<CDominyChronologyFrame>(0, kDominyStepAfterChronology); }

int32_t RunDominyGameClearStep() { return RunSimpleFrame<CDominyGameClearFrame>(kGameClearFrameFlag, kDominyStepEnd); }
