/*
 * Fills a prepared model set for one stage from two link data files. The texture list is turned
 * into a texture context plus an array of entries, one per usable slot; the first sub-file of the
 * model set file goes to the model list reader. Each by-number loader reads its file and passes
 * the bytes to an image loader, which works on memory alone. The pool comes last, from the same
 * set heap as the entries.
 */
#include "game/stage/stage_model_set_load.h"

#include <new>

#include "engine/core/memory/alloc_tag.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/texture_level_helpers.h"
#include "game/data/archive/linkdata_container.h"
#include "game/data/archive/whole_link_data_file.h"
#include "game/stage/stage_model_set.h"
#include "game/stage/stage_services.h"
#include "game/stage/stage_texture_pool.h"

namespace {

// The texture entries and the texture context the last list left.
void DropTextureList(StageModelSet* set) {
  // The entries are cleared while their array still exists; only then does the array go back to
  // the set's heap.
  ReleaseStageModelTextures(set);
  if (set->textures != nullptr) set->heap.Free(set->textures);
  set->textures = nullptr;
  hxgl::CDX9DeviceLockScope hold(hxgl::GetGraphicsDevice());
  hxgl::HoldTexContext(&set->textureContext, nullptr);
}

}  // namespace

bool LoadStageTextureListImage(StageModelSet* set, const uint8_t* image, uint32_t size) {
  if (set == nullptr || set->arena == nullptr) return false;
  // The old list goes before the new image is checked, so a null or refused image also leaves the
  // set without textures.
  DropTextureList(set);
  if (image == nullptr) return false;
  const uint32_t count = hxgl::GetTextureEntryCount(image, size);
  if (count >= kStageTextureListLimit) return false;
  hxgl::CDX9TexContext* context = GetStageServices().createFilteredTexContext(image, size);
  if (context == nullptr) return true;
  // The smaller count wins, so GetSlot stays in range: 12 textures by the image's count but 10
  // slots give 10 entries.
  const uint32_t entries = count < context->GetSlotCount() ? count : context->GetSlotCount();
  if (entries != 0) {
    void* memory =
        set->heap.AllocAligned(static_cast<uint32_t>(sizeof(StageTextureEntry)) * entries, 16, kGameWorkTag);
    if (memory == nullptr) {
      // The context is not yet stored in the set, so its reference must be dropped here.
      hxgl::CDX9DeviceLockScope hold(hxgl::GetGraphicsDevice());
      hxgl::HoldTexContext(&context, nullptr);
      return false;
    }
    set->textures = static_cast<StageTextureEntry*>(memory);
    for (uint32_t i = 0; i < entries; ++i) {
      new (&set->textures[i]) StageTextureEntry{context->GetSlot(i), static_cast<int32_t>(i), 0};
    }
  }
  set->textureContext = context;
  set->textureCount = static_cast<int32_t>(entries);
  return true;
}

bool LoadStageTextureList(StageModelSet* set, int32_t stageNumber) {
  WholeLinkDataFile file(StageFileId(kStageTextureListFiles, stageNumber));
  if (file.data() == nullptr) return false;
  return LoadStageTextureListImage(set, file.data(), file.size());
}

bool LoadStageModelDataImage(StageModelSet* set, const uint8_t* image, uint32_t size) {
  if (set == nullptr || image == nullptr) return false;
  LinkDataContainer file;
  if (!file.Attach(0, const_cast<uint8_t*>(image), size) || file.GetSubFileCount() < kStageModelSetSubFiles) {
    return false;
  }
  uint32_t offset = 0;
  uint32_t bytes = 0;
  if (!file.GetSubFileRange(0, &offset, &bytes)) return false;
  return LoadStageModelLists(set, image + offset, bytes);
}

bool LoadStageModelData(StageModelSet* set, int32_t stageNumber) {
  WholeLinkDataFile file(StageFileId(kStageModelSetFiles, stageNumber));
  if (file.data() == nullptr) return false;
  return LoadStageModelDataImage(set, file.data(), file.size());
}

bool LoadStageModelSet(StageModelSet* set, int32_t stageNumber) {
  if (!LoadStageTextureList(set, stageNumber)) return false;
  // A failure here undoes nothing: the texture list just loaded stays in the set.
  if (!LoadStageModelData(set, stageNumber)) return false;
  // No pool (no graphics device) only means that the stage's on-demand
  // textures find no slot and are not shown.
  (void)CreateStageTexturePool(&set->texturePool, &set->heap);
  return true;
}
