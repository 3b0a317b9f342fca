// A battle map image set as its load meets it: the set's container of five
// XL tables into the parameter block, the image file's two textures made
// into the two map images on the recording device, and the whole load of
// set 0 from an archive holding both files.
//
// Input: parts (fuzz_world.h): the container, then the image file; a
// missing part is a missing file.

#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/support/fuzz_world.h"
#include "game/battle/hud/battle_map_image_set.h"
#include "game/battle/script/battle_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  fuzz::GraphicsDevice("MapImageSetFuzz");
  const std::vector<fuzz::Part> parts = fuzz::SplitParts(data, size);
  const fuzz::Part container = parts[0];
  const fuzz::Part image = parts.size() > 1 ? parts[1] : fuzz::Part{nullptr, 0};
  fuzz::HeapCheck heap;

  // A container the reader refuses leaves every word of the block as it was.
  MapImageParameters parameters;
  std::memset(&parameters, 0x5A, sizeof parameters);
  const fuzz::Bytes copy = container.Copy();
  if (!ReadMapImageParameters(copy.data(), static_cast<uint32_t>(copy.size()), &parameters)) {
    if (parameters.presets[0].values[0] != 0x5A5A || parameters.rowsD[kMapRowsD - 1][9] != 0x5A5A) {
      __builtin_trap();
    }
  }

  BattleMapImageSet set;
  if (image.size > 0) LoadMapImages(image.data, static_cast<uint32_t>(image.size), &set);
  ResetBattleMapImageSet(&set);

  fuzz::ArchivePair pair = fuzz::ArchivePair::Empty();
  pair.AddStored(kMapImageSetContainerFile, container.data, container.size);
  pair.AddStored(kMapImageSetImageFile, image.data, image.size);
  if (fuzz::MountArchive(pair)) {
    // Set 40 shows set 0's files.
    if (LoadMapImageSet(40, &set) != 0) __builtin_trap();
  }
  ResetBattleMapImageSet(&set);
  return 0;
}
