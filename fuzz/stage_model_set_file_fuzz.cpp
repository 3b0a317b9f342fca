// The model set step's two files as a set load reads them: the input as
// the stage's texture list (a texture image made into the set's texture
// context by the engine's loader, as the shell's texture service does)
// and as the model set file (a container whose first sub-file holds the
// model lists). A list the count word puts at 1,024 textures or more must
// be refused; an accepted one holds no more entries than that count. The
// set is released after each input: every model, context and block must
// go back.
//
// Input: the file image.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "fuzz/support/fuzz_world.h"
#include "game/stage/stage_model_set.h"
#include "game/stage/stage_model_set_load.h"
#include "game/stage/stage_services.h"

namespace {

constexpr size_t kLargestFile = 1u << 20;

// As the shell's texture service: an image whose levels its bytes do not
// hold is refused before any texture is made.
hxgl::CDX9TexContext* LoadContext(const void* data, uint32_t size) {
  hxgl::CByteArrayInputStream stream;
  if (data == nullptr || !hxgl::MeasureTexContainer(data, size) || !stream.Open(data, size)) return nullptr;
  return hxgl::GetGraphicsDevice()->LoadTexContext(&stream, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kLargestFile) return 0;
  fuzz::EnsureWorld();
  (void)fuzz::GraphicsDevice("StageModelSetFileFuzz");
  static const StageServices services = [] {
    StageServices made;
    made.createFilteredTexContext = &LoadContext;
    return made;
  }();
  InstallStageServices(&services);
  fuzz::HeapCheck heapCheck;
  StageModelSet set;
  if (!PrepareStageModelSet(&set)) std::abort();
  const auto length = static_cast<uint32_t>(size);
  uint32_t count = 0;
  if (size >= 20) std::memcpy(&count, data + 16, sizeof(count));
  const bool listed = LoadStageTextureListImage(&set, data, length);
  if (listed && size >= 20 && count >= kStageTextureListLimit) __builtin_trap();
  if (set.textureCount < 0 || static_cast<uint32_t>(set.textureCount) > count) __builtin_trap();
  if (set.textureCount != 0 && set.textureContext == nullptr) __builtin_trap();
  (void)LoadStageModelDataImage(&set, data, length);
  int32_t counted = 0;
  for (int32_t list = 0; list < kStageModelLists; ++list) counted += set.listCounts[list];
  if (counted != set.modelCount || set.modelCount >= kStageModelEntryCapacity) __builtin_trap();
  ReleaseStageModelSet(&set);
  return 0;
}
