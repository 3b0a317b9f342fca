/*
 * Holds fixed tables of texture counts and sizes for each resource kind and turns them into
 * answers for the texture managers. A layout query picks a row, returns its object count and, when
 * asked, copies its descriptors shrunk for the texture setting. The Vorda plan takes its position
 * count from the same rows and walks the positions once, deciding which file texture goes into
 * which object and where a blank follows. Nothing is kept between calls; callers supply the output
 * arrays, and twelve entries are enough for either.
 */
#include "game/actor/resource/act_texture_layouts.h"

#include "game/actor/core/actor_manager.h"

// Sections: the tables, the reduction, slot 9, the Vorda load plan.

namespace {

constexpr uint32_t D1 = kTexFormatDxt1;
constexpr uint32_t D5 = kTexFormatDxt5;

// n is the number of texture objects to set up, k the number of leading entries of d in use. They
// can differ: kHuman has six objects but four descriptors.
struct LayoutRow {
  uint32_t n;
  uint32_t k;
  TextureDescriptor d[kTextureLayoutPlaces];
};

// ------------------------------------------------------------- the tables

constexpr LayoutRow kHuman = {
    6, 4, {{1024, 512, 8, D5, 0, 0}, {1024, 512, 8, D1, 1, 0}, {256, 128, 6, D5, 2, 0}, {256, 128, 6, D1, 3, 0}}};
constexpr LayoutRow kHumanSmall = {6,
                                   5,
                                   {{512, 512, 8, D5, 0, 0},
                                    {512, 512, 8, D1, 1, 0},
                                    {512, 512, 8, D1, 2, 0},
                                    {256, 256, 7, D5, 3, 0},
                                    {256, 256, 7, D1, 4, 0}}};
constexpr LayoutRow kAnimal = {4,
                               4,
                               {{1024, 1024, 9, D5, 0, 0},
                                {1024, 1024, 9, D1, 1, 0},
                                {1024, 1024, 9, D1, 2, 0},
                                {1024, 1024, 9, D1, 3, 0}}};
constexpr LayoutRow kWeapon = {5,
                               5,
                               {{256, 256, 7, D5, 0, 0},
                                {256, 256, 7, D1, 1, 0},
                                {256, 256, 7, D1, 2, 0},
                                {256, 256, 7, D5, 3, 0},
                                {256, 256, 7, D1, 4, 0}}};

constexpr LayoutRow kVordaBase = {
    6, 4, {{1024, 1024, 9, D5, 0, 0}, {1024, 1024, 9, D1, 1, 0}, {512, 256, 7, D1, 2, 0}, {512, 512, 8, D1, 4, 0}}};
constexpr LayoutRow kVorda0 = {6,
                               6,
                               {{512, 256, 7, D5, 0, 0},
                                {512, 256, 7, D1, 1, 0},
                                {512, 256, 1, D1, 2, 0},
                                {512, 256, 5, D1, 3, 0},
                                {512, 256, 5, D1, 4, 0},
                                {512, 256, 1, D5, 5, 0}}};
// Eleven descriptors serve twelve objects because index 5 is absent, the position the load plan
// skips for variant 1. From place 5 on, the index is one more than the place.
constexpr LayoutRow kVorda1 = {12,
                               11,
                               {{64, 64, 5, D5, 0, 0},
                                {64, 64, 5, D5, 1, 0},
                                {256, 64, 5, D5, 2, 0},
                                {256, 64, 5, D1, 3, 0},
                                {256, 64, 1, D1, 4, 0},
                                {256, 64, 5, D1, 6, 0},
                                {256, 64, 5, D1, 7, 0},
                                {256, 64, 1, D5, 8, 0},
                                {256, 64, 1, D5, 9, 0},
                                {256, 64, 1, D5, 10, 0},
                                {256, 64, 1, D5, 11, 0}}};
constexpr LayoutRow kVorda2 = {6,
                               6,
                               {{128, 64, 5, D5, 0, 0},
                                {128, 64, 5, D1, 1, 0},
                                {128, 64, 1, D1, 2, 0},
                                {128, 64, 5, D1, 3, 0},
                                {128, 64, 5, D1, 4, 0},
                                {128, 64, 1, D5, 5, 0}}};
constexpr LayoutRow kVorda3 = {7,
                               7,
                               {{256, 64, 5, D5, 0, 0},
                                {256, 64, 5, D1, 1, 0},
                                {256, 64, 1, D1, 2, 0},
                                {256, 64, 5, D1, 3, 0},
                                {256, 64, 5, D1, 4, 0},
                                {256, 64, 1, D5, 5, 0},
                                {256, 64, 1, D5, 6, 0}}};
// Place and index differ here: index 2 comes before index 1.
constexpr LayoutRow kVorda45 = {3, 3, {{256, 128, 6, D5, 0, 0}, {256, 128, 1, D1, 2, 0}, {256, 128, 6, D1, 1, 0}}};
constexpr LayoutRow kVorda6 = {5,
                               5,
                               {{512, 256, 7, D5, 0, 0},
                                {512, 256, 1, D1, 1, 0},
                                {512, 256, 7, D1, 2, 0},
                                {512, 256, 7, D5, 3, 0},
                                {512, 256, 7, D1, 4, 0}}};
constexpr LayoutRow kVorda7 = {3, 3, {{512, 256, 7, D5, 0, 0}, {512, 256, 1, D1, 2, 0}, {512, 256, 7, D1, 1, 0}}};
constexpr LayoutRow kVorda89 = {3, 3, {{128, 256, 6, D5, 0, 0}, {128, 256, 1, D1, 2, 0}, {128, 256, 6, D1, 1, 0}}};
constexpr LayoutRow kVorda10to13 = {3, 3, {{128, 64, 7, D5, 0, 0}, {128, 64, 1, D1, 2, 0}, {128, 64, 7, D1, 1, 0}}};

// The largest N and K of the Vorda variants.
constexpr uint32_t kVordaLargestN = 12;
// Both maxima come from kVorda1 and must be raised by hand if a larger row is added.
constexpr uint32_t kVordaLargestK = 11;

// Null stands for a variant outside 0 to 13, so negative variants have to be sent to kVordaBase by
// the caller.
const LayoutRow* VordaRow(int32_t variant) {
  switch (variant) {
    case 0: return &kVorda0;
    case 1: return &kVorda1;
    case 2: return &kVorda2;
    case 3: return &kVorda3;
    case 4:
    case 5: return &kVorda45;
    case 6: return &kVorda6;
    case 7: return &kVorda7;
    case 8:
    case 9: return &kVorda89;
    case 10:
    case 11:
    case 12:
    case 13: return &kVorda10to13;
    default: return nullptr;
  }
}

void WriteDescriptors(const LayoutRow& row, uint32_t k, const TextureReduction& reduction,
                      TextureDescriptor* out) {
  for (uint32_t i = 0; i < k; ++i) {
    TextureDescriptor d = row.d[i];
    // A one-level descriptor keeps its size.
    if (d.levels > 1) {
      d.width /= reduction.divisor;
      d.height /= reduction.divisor;
      // The result stays at least 1. With 2 levels dropped, 256 by 128 with 6 levels becomes 64 by
      // 32 with 4, and a 2-level descriptor ends with 1. ReduceTextureSize instead leaves a
      // 2-level texture whole.
      d.levels = d.levels > reduction.levelsDropped ? d.levels - reduction.levelsDropped : 1;
    }
    out[i] = d;
  }
}

}  // namespace

// ------------------------------------------------------------ the reduction

TextureReduction TextureReductionOfSetting(int32_t setting) {
  // The divisor is 2 to the power of the dropped levels, so the first level kept from a file has
  // the reduced size. Any value other than 1 or 2 means full size.
  if (setting == 1) return {2, 1};
  if (setting == 2) return {4, 2};
  return {1, 0};
}

void ReduceTextureSize(const TextureReduction& reduction, uint32_t* width, uint32_t* height, uint32_t* levels) {
  // Size and levels change together or not at all. At setting 2, 1024 by 512 with 10 levels
  // becomes 256 by 128 with 8; a 2-level texture returns here, as dropping both would leave it
  // none.
  if (*levels <= reduction.levelsDropped) return;
  *width /= reduction.divisor;
  *height /= reduction.divisor;
  *levels -= reduction.levelsDropped;
}

// ------------------------------------------------------------------ slot 9

uint32_t GetVariantLayout(ActTextureRscKind kind, uint32_t actorModeFlags, uint32_t variantCount,
                          int32_t variant, int32_t setting, TextureDescriptor* descriptors, uint32_t* count) {
  const TextureReduction reduction = TextureReductionOfSetting(setting);
  const LayoutRow* row = nullptr;
  uint32_t n = 0;
  uint32_t reportedK = 0;
  uint32_t written = 0;
  switch (kind) {
    case kActTextureRscHuman:
    case kActTextureRscEditSoldier:
      row = (actorModeFlags & kActorModeEditGallery) != 0 ? &kHumanSmall : &kHuman;
      break;
    case kActTextureRscAnimal: row = &kAnimal; break;
    case kActTextureRscWeapon: row = &kWeapon; break;
    case kActTextureRscVorda: {
      if (variant < 0) {
        row = &kVordaBase;
        n = row->n;
        reportedK = written = row->k;
        // A single-variant manager sizes its one set for any variant.
        if (variantCount <= 1) {
          // Variant 1 needs the most, so these numbers fit every variant. written stays at 4, so
          // the base query reports 11 while places 4 to 10 of the caller's array keep what they
          // held.
          n = kVordaLargestN;
          reportedK = kVordaLargestK;
        }
      } else {
        row = VordaRow(variant);
        if (row != nullptr) {
          n = row->n;
          reportedK = written = row->k;
        }
      }
      if (row != nullptr && descriptors != nullptr && count != nullptr) {
        WriteDescriptors(*row, written, reduction, descriptors);
        *count = reportedK;
      } else if (count != nullptr) {
        *count = 0;
      }
      return n;
    }
    default:
      if (count != nullptr) *count = 0;
      return 0;
  }
  // Only the base query, or a manager without variants, reports the
  // descriptors.
  const bool reports = variant < 0 || variantCount <= 1;
  // For variant 0 and up in a manager with several variants the count is 0, yet the object count
  // returned is still the row's.
  if (descriptors != nullptr && count != nullptr) {
    if (reports) WriteDescriptors(*row, row->k, reduction, descriptors);
    *count = reports ? row->k : 0;
  }
  return row->n;
}

// ---------------------------------------------------------- Vorda load plan

namespace {

// The positions a variant may leave to the file (filled when it has them).
bool IsOptionalVordaPosition(int32_t variant, int32_t i, uint32_t n, uint32_t c) {
  const uint32_t u = static_cast<uint32_t>(i);
  switch (variant) {
    case 1: return i >= 8 && i <= 11 && u >= c;
    case 0:
    case 2:
    case 3: return i >= 5 && i <= 6 && u >= c;
    // n is 5 here. A file with 5 textures fills every position, one with 4 lacks position 2, one
    // with 3 lacks positions 3 and 4, and one with 2 or fewer lacks all three.
    case 6: return (i >= 3 && i <= 4 && n - 2 >= c) || (i == 2 && (c < 3 || c == 4));
    case 5:
    case 7:
    case 8:
    case 9: return i == 2 && c < 3;
    case 10:
    case 11: return i == 2 && c <= 2;
    default: return false;
  }
}

// The positions of variants 0-3 that get a blank texture after the load.
bool HasBlankVordaPosition(int32_t variant, int32_t i) {
  if (variant == 1) return i >= 8 && i <= 11;
  if (variant == 0 || variant == 2 || variant == 3) return i == 5 || i == 6;
  return false;
}

}  // namespace

uint32_t PlanVordaTextureLoad(int32_t variant, uint32_t fileTextures, uint32_t placesWritten,
                              VordaTexturePosition* positions) {
  const LayoutRow* row = variant < 0 ? &kVordaBase : VordaRow(variant);
  if (row == nullptr) return 0;
  const uint32_t n = row->n;
  const uint32_t c = fileTextures;
  int32_t skipped = 0;
  int32_t missing = 0;
  for (int32_t i = 0; i < static_cast<int32_t>(n); ++i) {
    VordaTexturePosition& p = positions[i];
    p = {kVordaFromFile, -1, -1, false};
    if (variant < 0) {
      // The base has no texture at position 3, so position 4 reads file texture 3. Position 5
      // reads file texture 4, but only when the file holds at least 6.
      const bool absent = i == 3 || i >= 6 || (i == 5 && c <= 5);
      if (absent) {
        p.source = kVordaMissing;
        ++missing;
        continue;
      }
      const int32_t file = i - skipped - missing;
      if (static_cast<uint32_t>(file) >= c) {
        p.source = kVordaEmpty;
        continue;
      }
      p.file = file;
      p.object = i;
      continue;
    }
    if (variant == 1 && i == 5) {
      p.source = kVordaSkipped;
      ++skipped;
    } else if (IsOptionalVordaPosition(variant, i, n, c)) {
      p.source = kVordaMissing;
      ++missing;
    } else {
      const int32_t file = i - skipped - missing;
      // A file with fewer textures than the position needs leaves the
      // object empty rather than reading past its table.
      if (static_cast<uint32_t>(file) >= c) {
        p.source = kVordaEmpty;
      } else {
        p.file = file;
        // A missing position closes the gap in the objects as well. For variant 6 with 4 textures,
        // position 3 puts file texture 2 into object 2. A skipped position keeps its object: in
        // variant 1, position 6 puts file texture 5 into object 6.
        p.object = i - missing;
      }
    }
    // The source plays no part in this flag. In variants 0 to 3 any missing positions come last,
    // so object and position numbers agree and the loader may find the blank's object by position.
    // A position at or past placesWritten has no descriptor to build from.
    p.blank = HasBlankVordaPosition(variant, i) && static_cast<uint32_t>(i) < placesWritten;
  }
  return n;
}
