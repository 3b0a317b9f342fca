#pragma once
// What each texture manager kind prepares for a variant slot: how many
// texture objects its context needs and the textures it may have to create
// blank (slot 9 of the texture managers), the size reduction of the
// "Texture" setting, and where each texture of a Vorda file goes.

#include <cstdint>

// Format codes of the engine's texture format table.
inline constexpr uint32_t kTexFormatDxt1 = 6;
inline constexpr uint32_t kTexFormatDxt3 = 7;
inline constexpr uint32_t kTexFormatDxt5 = 8;
inline constexpr uint32_t kTexFormatNone = 103;

struct TextureDescriptor {
  uint32_t width;
  uint32_t height;
  uint32_t levels;
  uint32_t format;
  uint32_t index;
  uint32_t zero;
};

inline constexpr int32_t kTextureLayoutPlaces = 12;

enum ActTextureRscKind : int32_t {
  kActTextureRscVorda,
  kActTextureRscHuman,
  kActTextureRscEditSoldier,
  kActTextureRscAnimal,
  kActTextureRscArms,
  kActTextureRscWeapon,
  kActTextureRscItem,
  kActTextureRscEvent,
  kActTextureRscKindCount
};

// The "Texture" setting 0, 1, 2 as a size divisor and a level reduction.
struct TextureReduction {
  uint32_t divisor;
  uint32_t levelsDropped;
};
TextureReduction TextureReductionOfSetting(int32_t setting);

// Slot 9: returns N, the texture objects variant `variant` (negative: the
// base) needs; when the pointers are not null writes the K descriptors
// (at most kTextureLayoutPlaces) and K, sized for `setting`. Actor mode
// flag 8 picks the Human layout of the reduced scenes.
uint32_t GetVariantLayout(ActTextureRscKind kind, uint32_t actorModeFlags, uint32_t variantCount,
                          int32_t variant, int32_t setting, TextureDescriptor* descriptors, uint32_t* count);

// The size and levels a texture is created with: a texture with more
// levels than the reduction drops is divided and loses those levels.
void ReduceTextureSize(const TextureReduction& reduction, uint32_t* width, uint32_t* height, uint32_t* levels);

// Where one position of a Vorda variant's texture set comes from.
enum VordaTextureSource : int32_t {
  kVordaFromFile,   // file texture `file` into texture object `object`
  kVordaSkipped,    // the position has no texture of its own
  kVordaMissing,    // an optional position the file does not fill
  kVordaEmpty,      // the file has too few textures: the object stays empty
};
struct VordaTexturePosition {
  VordaTextureSource source;
  int32_t file;
  int32_t object;
  bool blank;  // gets a blank texture made from descriptor place `position`
};

// The plan of a Vorda load of variant `variant` (negative: the base) whose
// file holds `fileTextures` textures, over the N positions slot 9
// reports; returns N. `places` says which descriptor places slot 9 wrote.
uint32_t PlanVordaTextureLoad(int32_t variant, uint32_t fileTextures, uint32_t placesWritten,
                              VordaTexturePosition* positions);
