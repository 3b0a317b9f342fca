/*
 * Fills a StageSettings record from two archive files: the settings container shared by the stages
 * and one stage's environment parameters. The shared load drops the resources the record held,
 * makes a sky record if the layout header asks for one, then the water textures and the texture
 * context, and sets the feature bits last. The active layout header must therefore be in place
 * before it runs. Sub-files are used where they lie in the image, so the image has to stay in
 * memory until the load returns.
 */
#include "game/stage/stage_shared_settings.h"

#include <cstring>
#include <new>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/allocator_objects.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/data/archive/linkdata_container.h"
#include "game/data/archive/whole_link_data_file.h"
#include "game/stage/stage_env_ctrl.h"
#include "game/stage/stage_services.h"
#include "game/stage/stage_settings.h"
#include "game/stage/stage_water_surface.h"

namespace {

// Layout header words and the settings bits they switch.
struct FeatureBit {
  // Byte offset of the word in the layout header, as GetActiveLayoutHeaderWord takes it.
  uint32_t headerOffset;
  uint32_t bit;
};
constexpr FeatureBit kFeatureBits[] = {{kLayoutSkyBlendWord, kStageSettingsSky}, {kLayoutWaterWord, kStageSettingsWater},
                                       {42, 0x80}, {44, 0x100}, {34, 0x200}, {36, 0x400}};

// Points into the image without copying; the position is written only on success.
bool SubFile(const LinkDataContainer& file, const uint8_t* image, uint32_t n, const uint8_t** at, uint32_t* bytes) {
  uint32_t offset = 0;
  if (!file.GetSubFileRange(n, &offset, bytes)) return false;
  *at = image + offset;
  return true;
}

// Both textures made, or none kept.
bool LoadWaterTextures(StageWaterTexturePair* pair, const uint8_t* image, uint32_t size) {
  LinkDataContainer file;
  if (image == nullptr || !file.Attach(0, const_cast<uint8_t*>(image), size)) return false;
  if (file.GetSubFileCount() != kStageWaterTextureImages) return false;
  const StageServices& services = GetStageServices();
  for (uint32_t i = 0; i < kStageWaterTextureImages; ++i) {
    const uint8_t* at = nullptr;
    uint32_t bytes = 0;
    // The slot is overwritten without dropping what it held, so the pair must arrive with null
    // textures; the one caller passes a pair it has just made. An empty or unreadable sub-file
    // leaves its slot alone, which the check after the loop turns into a failure.
    if (SubFile(file, image, i, &at, &bytes) && bytes != 0) pair->textures[i] = services.createFilteredTexContext(at, bytes);
  }
  if (pair->textures[0] != nullptr && pair->textures[1] != nullptr) return true;
  // If image 0 loads and image 1 does not, the first loses its reference here, before the caller
  // deletes the record.
  for (hxgl::CDX9TexContext*& texture : pair->textures) hxgl::HoldTexContext(&texture, nullptr);
  return false;
}

}  // namespace

void ReleaseStageSettingsResources(StageSettings* settings) {
  if (settings == nullptr) return;
  hxgl::HoldTexContext(&settings->textureContext, nullptr);
  if (settings->waterPair != nullptr) {
    // The ocean first: the drawing thread may still hold it.
    ReleaseWaterSurface(settings->waterPair);
    for (hxgl::CDX9TexContext*& texture : settings->waterPair->textures) hxgl::HoldTexContext(&texture, nullptr);
    // The record's memory goes back to the settings' allocator only while there is an arena;
    // without one the pointer is just cleared. The ocean and textures were released above in both
    // cases. The sky below follows the same rule.
    if (settings->arena != nullptr) {
      DeleteOnAllocator(&settings->allocator, &settings->waterPair);
    } else {
      settings->waterPair = nullptr;
    }
  }
  if (settings->sky != nullptr) {
    if (settings->arena != nullptr) {
      DeleteOnAllocator(&settings->allocator, &settings->sky);
    } else {
      settings->sky = nullptr;
    }
  }
}

bool LoadSharedStageSettings(StageSettings* settings) {
  // A missing file reaches the image load as no image: the settings'
  // resources are released there all the same.
  WholeLinkDataFile file(kStageSharedSettingsFile);
  return LoadSharedStageSettingsImage(settings, file.data(), file.size());
}

bool LoadSharedStageSettingsImage(StageSettings* settings, const uint8_t* image, uint32_t size) {
  // The sky and water records come from the settings' allocator, so an arena is required. This
  // refusal comes before the release, so an unprepared record keeps what it has.
  if (settings == nullptr || settings->arena == nullptr) return false;
  ReleaseStageSettingsResources(settings);
  LinkDataContainer file;
  if (image == nullptr || !file.Attach(0, const_cast<uint8_t*>(image), size)) return false;
  if (file.GetSubFileCount() < kStageSharedSettingsSubFiles) return false;
  const uint8_t* at = nullptr;
  uint32_t bytes = 0;

  // The parts are counted before the sky record is made, so a bad container fails with nothing
  // allocated. When the word is 0, sub-file 0 is not looked at and the sky stays null from the
  // release above.
  if (GetActiveLayoutHeaderWord(kLayoutSkyBlendWord) != 0) {
    LinkDataContainer sky;
    if (!SubFile(file, image, 0, &at, &bytes) || !sky.Attach(0, const_cast<uint8_t*>(at), bytes) ||
        sky.GetSubFileCount() != kStageSkyParts) {
      return false;
    }
    settings->sky = NewOnAllocator<StageSky>(&settings->allocator, kGameWorkTag, true);
    if (settings->sky == nullptr) return false;
  }

  settings->waterPair = NewOnAllocator<StageWaterTexturePair>(&settings->allocator, kGameWorkTag, true);
  // A sky record may already have been made, so this failure releases it as well.
  if (settings->waterPair == nullptr) {
    ReleaseStageSettingsResources(settings);
    return false;
  }
  if (!SubFile(file, image, 1, &at, &bytes) || !LoadWaterTextures(settings->waterPair, at, bytes)) {
    // No pair of textures: no ocean on this stage.
    DeleteOnAllocator(&settings->allocator, &settings->waterPair);
  }

  // An absent or empty image is no failure: the context stays null from the release at the top.
  if (SubFile(file, image, 2, &at, &bytes) && bytes != 0) {
    settings->textureContext = GetStageServices().createFilteredTexContext(at, bytes);
  }

  // Reached only once the image has been accepted, so a refused one leaves flagWord as it was.
  // With the word at 42 set and the one at 34 zero, 0x80 is set and 0x200 cleared; bits outside
  // the table keep their values.
  for (const FeatureBit& feature : kFeatureBits) {
    if (GetActiveLayoutHeaderWord(feature.headerOffset) != 0) {
      settings->flagWord |= feature.bit;
    } else {
      settings->flagWord &= ~feature.bit;
    }
  }
  return true;
}

bool ReadStageEnvParamHeader(const uint8_t* image, uint32_t size, const uint8_t** records, uint32_t* count,
                             uint32_t* bytes) {
  if (image == nullptr || size < kStageEnvParamHeaderBytes) return false;
  uint32_t word = 0;
  // Copied bytewise because the image need not be aligned for a 32-bit read. Each output may be
  // null when the caller does not want it. A 48-byte image gives records at byte 16 and 32 bytes
  // of them.
  std::memcpy(&word, image + kStageEnvParamCountOffset, sizeof(word));
  if (records != nullptr) *records = image + kStageEnvParamHeaderBytes;
  if (count != nullptr) *count = word;
  if (bytes != nullptr) *bytes = size - kStageEnvParamHeaderBytes;
  return true;
}

bool LoadStageEnvParams(int32_t stageNumber, StageSettings* settings) {
  if (settings == nullptr) return false;
  WholeLinkDataFile file(StageFileId(kStageEnvParamFiles, stageNumber));
  const uint8_t* records = nullptr;
  uint32_t count = 0;
  uint32_t bytes = 0;
  if (!ReadStageEnvParamHeader(file.data(), file.size(), &records, &count, &bytes)) return false;
  // The records still lie inside the file's bytes, so they are handed on while the file object is
  // alive.
  GetStageServices().applyEnvParamRecords(settings, records, count, bytes);
  return true;
}
