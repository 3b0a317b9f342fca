// The menu model scene's preset files as the record reads them: the input
// is one file given to each of the three parts (officer, entry and weapon
// camera records; view presets; light presets). A part either takes its
// bytes or leaves the record as it was; nothing is read past the input.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "game/app/scene_menu_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto* record = new CModelDispMgr();
  static const auto* fresh = new CModelDispMgr();
  const uint32_t bytes = size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
  for (const MODEL_PRESET_PART_ID part : {MODEL_PRESET_RECORDS, MODEL_PRESET_VIEWS, MODEL_PRESET_LIGHTS}) {
    const bool read = ReadModelPresetPart(record, part, data, bytes);
    if (read != (bytes >= GetModelPresetPartBytes(part))) {
      std::fprintf(stderr, "fuzz: part %d took %u bytes wrongly\n", part, bytes);
      std::abort();
    }
  }
  // The shown lights of any read preset stay usable.
  ApplyModelLighting(record, 0);
  *record = *fresh;
  return 0;
}
