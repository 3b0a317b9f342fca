/*
 * Keeps the table images in one flat byte block and answers lookups by turning ids into 16-bit
 * cell indexes. The block is first cleared to its fills, then the files are copied over it, and
 * after that the lookups only read. That order matters, because a file shorter than its part
 * leaves the fill visible behind it. Reads of table cells end in ReadU16, which checks the table
 * id and index, while the row and column lookups add their own checks so that a bad column cannot
 * slide into a neighbouring row.
 */
#include "game/actor/resource/actor_rsc_tables.h"

#include <cstring>

#include "game/data/archive/whole_link_data_file.h"

namespace {

// Indexed by table id, so the order of the entries is fixed. Where the fill is 0xFF, cells that no
// file has written read as empty.
constexpr ActorRscTableLayout kLayouts[kActorRscTableCount] = {
    {0, 169960, 0x00},        {169960, 391012, 0x00},   {560972, 64196, 0x00},
    {625168, 4200, 0xFF},     {629368, 79104, 0x00},    {708472, 1600, 0x00},
    {710072, 7200, 0x00},     {717272, 374400, 0x00},   {1091672, 448, 0x00},
    {1092120, 48, 0x00},      {1092168, 140, 0x00},     {1092308, 1500, 0x00},
    {1093808, 6732, 0x00},    {1100540, 288, 0xFF},     {1100828, 4302, 0xFF},
};

// Walks the entries with a running end, each of which must start where the one before stopped:
// table 2 at 169960 + 391012 = 560972. A changed size that is not carried through the later
// offsets stops the build.
constexpr bool LayoutTiles() {
  uint32_t end = 0;
  for (const ActorRscTableLayout& layout : kLayouts) {
    if (layout.offset != end) return false;
    end += layout.bytes;
  }
  return end == kActorRscTableBlockBytes;
}
static_assert(LayoutTiles(), "the tables tile the block");

// One table file: where its image goes, how many bytes at most, and
// whether a shorter image is accepted (its table keeps the rest).
struct TableFile {
  int32_t fileId;
  uint32_t offset;
  uint32_t bytes;
  bool shortAllowed;
};

// The four files of CharaMotionIdTable follow one another in its part.
constexpr TableFile kTableFiles[] = {
    {23059, 0, 169960, false},        {23060, 169960, 391012, false},
    {23061, 560972, 64196, false},    {23062, 625168, 4200, true},
    {23063, 629368, 79104, false},    {23064, 708472, 1600, false},
    {23065, 710072, 7200, false},     {23066, 717272, 374400, false},
    {23067, 1091672, 448, false},     {23068, 1092120, 48, false},
    {23069, 1092168, 140, false},     {23070, 1092308, 1500, false},
    {23054, 1093808, 4080, false},    {23055, 1097888, 500, false},
    {23056, 1098388, 1872, false},    {23057, 1100260, 280, false},
    {23079, 1100540, 288, false},     {23058, 1100828, 4302, true},
};

constexpr int32_t kAppearanceFile = 23060;
constexpr int32_t kFallbackRows = 82;
constexpr int32_t kFallbackFirstCostume = 16;
constexpr int32_t kFallbackLastCostume = 63;
// In bytes, and halved before use because reads count cells: 3570 / 2 = 1785, which is 7 * 255,
// the start of the eighth motion type row.
constexpr uint32_t kTrainingRunOffset = 3570;

const TableFile* FindTableFile(int32_t fileId) {
  for (const TableFile& file : kTableFiles) {
    if (file.fileId == fileId) return &file;
  }
  return nullptr;
}

// Building the value from single bytes needs no alignment and gives the same result on a host of
// either byte order.
uint16_t LoadU16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

void StoreU16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

// 16-bit value `index` of table `id`, unsigned; -1 outside the table.
int32_t ReadU16(const ActorRscTables* tables, int32_t id, int64_t index) {
  if (tables == nullptr || id < 0 || id >= kActorRscTableCount || index < 0) return -1;
  const ActorRscTableLayout& layout = kLayouts[id];
  // The limit is in cells, not bytes: table 14 has 4302 bytes, so indexes 0..2150 pass. An empty
  // cell comes back as 65535 here, which keeps it apart from the -1 of a failed read.
  if (index >= layout.bytes / 2) return -1;
  return LoadU16(tables->bytes + layout.offset + 2 * index);
}

// Signed form of ReadU16. An empty cell and a failed read both give -1, so callers cannot tell
// them apart.
int32_t ReadI16(const ActorRscTables* tables, int32_t id, int64_t index) {
  const int32_t value = ReadU16(tables, id, index);
  return value < 0 ? -1 : static_cast<int16_t>(value);
}

// Empty costume cells 16..63 of rows 0..81 take costume 0's pair.
void FillCostumeFallback(ActorRscTables* tables) {
  uint8_t* table = tables->bytes + kLayouts[AppearanceRscTable].offset;
  for (int32_t row = 0; row < kFallbackRows; ++row) {
    // The 3 skips the values ahead of the costume pairs, and the 2 turns cells into bytes: for row
    // 1 the pairs start at byte 2 * (67 + 3) = 140 of the table.
    uint8_t* pairs = table + 2 * (row * kAppearanceRowValues + 3);
    const uint16_t first = LoadU16(pairs);
    for (int32_t c = kFallbackFirstCostume; c <= kFallbackLastCostume; ++c) {
      // Filled cells keep their value, so a second run changes nothing. If costume 0 is itself
      // empty, the cell stays empty.
      if (LoadU16(pairs + 2 * c) == 0xFFFF) StoreU16(pairs + 2 * c, first);
    }
  }
}

// Weapon-part substitution rows: [0] weapon id, then (key, value) pairs.
constexpr int32_t kSubstRows = 100;
// One weapon id and ten pairs. The lookups below take cells 1..8, 9..16 and 17..18 as separate
// groups.
constexpr int32_t kSubstRowValues = 21;

// Shared walk behind the three substitute lookups, which differ in the first cell and the number
// of pairs they search. The first matching key wins, and its value is returned even if that value
// is -1. With null tables the first read gives -1, the walk ends and the key comes back unchanged.
int32_t FindSubstitute(const ActorRscTables* tables, int32_t key, int32_t weaponId, int32_t firstPair,
                       int32_t pairs) {
  if (weaponId < 0 || weaponId >= kWeaponIdCount) return key;
  for (int32_t row = 0; row < kSubstRows; ++row) {
    const int32_t base = row * kSubstRowValues;
    const int32_t weapon = ReadI16(tables, WeaponPartSubstTable, base);
    // Rows that no file has written hold the 0xFF fill and read -1, so the walk stops at the first
    // of them.
    if (weapon < 0 || weapon >= kWeaponIdCount) break;
    // A weapon may own several rows: when one lacks the key, the search goes on with the later
    // ones.
    if (weapon != weaponId) continue;
    for (int32_t p = 0; p < pairs; ++p) {
      // For row 2, first pair cell 9 and p = 1, the key is in cell 42 + 9 + 2 = 53 and its value
      // in cell 54.
      const int32_t at = base + firstPair + 2 * p;
      if (ReadI16(tables, WeaponPartSubstTable, at) == key) {
        return ReadI16(tables, WeaponPartSubstTable, at + 1);
      }
    }
  }
  return key;
}

}  // namespace

// An id out of range gets table 0's layout, so the reference is valid but does not signal the
// error.
const ActorRscTableLayout& GetActorRscTableLayout(int32_t id) {
  return kLayouts[id >= 0 && id < kActorRscTableCount ? id : 0];
}

void ClearActorRscTables(ActorRscTables* tables) {
  if (tables == nullptr) return;
  for (const ActorRscTableLayout& layout : kLayouts) {
    std::memset(tables->bytes + layout.offset, layout.fill, layout.bytes);
  }
}

bool PlaceActorRscTableFile(ActorRscTables* tables, int32_t fileId, const uint8_t* data, uint32_t size) {
  const TableFile* file = FindTableFile(fileId);
  if (tables == nullptr || file == nullptr || data == nullptr) return false;
  if (size < file->bytes && !file->shortAllowed) return false;
  // A longer image is cut to its part, since the bytes behind it belong to the next part of the
  // block.
  const uint32_t bytes = size < file->bytes ? size : file->bytes;
  std::memcpy(tables->bytes + file->offset, data, bytes);
  // Has to follow the copy, which writes the file's empty cells back over any filled earlier.
  if (fileId == kAppearanceFile) FillCostumeFallback(tables);
  return true;
}

void LoadBattleParameterBlock(ActorRscTables* tables) {
  if (tables == nullptr) return;
  for (const TableFile& file : kTableFiles) {
    const WholeLinkDataFile image(file.fileId);
    // The result is ignored, so one refused file does not stop the rest. The bytes are copied into
    // the block before the image goes out of scope at the end of the pass.
    PlaceActorRscTableFile(tables, file.fileId, image.data(), image.size());
  }
}

int32_t ReadActorRscTableValue(const ActorRscTables* tables, int32_t id, int32_t index) {
  return ReadI16(tables, id, index);
}

// Pair 10 is cells 20 and 21. They are read unsigned so that ids from 32768 up stay positive and
// 0xFFFF alone means empty. Either output may be null if the caller needs just one id.
bool ResolveRscPair(const ActorRscTables* tables, int32_t pair, int32_t* model, int32_t* texture) {
  if (tables == nullptr || pair < 0 || pair >= kRscPairCount) return false;
  const int32_t m = ReadU16(tables, RscPairTable, 2 * pair);
  const int32_t t = ReadU16(tables, RscPairTable, 2 * pair + 1);
  if (model != nullptr) *model = m == 0xFFFF ? -1 : m;
  if (texture != nullptr) *texture = t == 0xFFFF ? -1 : t;
  return true;
}

// An empty cell reads 65535 here, not -1, so callers must range-check the result before using it
// as an id.
int32_t ReadAppearanceValue(const ActorRscTables* tables, int32_t row, int32_t column) {
  if (row < 0 || row >= kAppearanceRowCount || column < 0 || column >= kAppearanceRowValues) return -1;
  return ReadU16(tables, AppearanceRscTable, static_cast<int64_t>(row) * kAppearanceRowValues + column);
}

int32_t FindWeaponPartSubstitute(const ActorRscTables* tables, int32_t part, int32_t weaponId) {
  return FindSubstitute(tables, part, weaponId, 1, 4);
}

int32_t FindWeaponPartSubstituteKind2(const ActorRscTables* tables, int32_t key, int32_t weaponId) {
  return FindSubstitute(tables, key, weaponId, 17, 1);
}

int32_t FindWeaponHitSound(const ActorRscTables* tables, int32_t sound, int32_t weaponId) {
  return FindSubstitute(tables, sound, weaponId, 9, 4);
}

int32_t GetWeaponPartPairWithVariant(const ActorRscTables* tables, int32_t part, int32_t variant) {
  constexpr int32_t kVariantPart = 3593;
  const int32_t pair = ReadActorRscTableValue(tables, WeaponPartPairTable, part);
  // The sign test comes before the addition, because an empty cell plus variant 2 would otherwise
  // give 1, a valid pair number.
  return pair >= 0 && part == kVariantPart ? pair + variant : pair;
}

int32_t GetTrainingMotionId(const ActorRscTables* tables, int32_t value, int32_t index) {
  // A value of 120 reads cell 1785 + 120 = 1905. Below 100 the value is dropped and index counts
  // from cell 1785 + 380 = 2165, the start of the alternative weapon type row. The 64-bit sum
  // cannot overflow for a large index.
  const int64_t position = value >= 100 ? value : 380 + static_cast<int64_t>(index);
  if (position < 0) return -1;
  return ReadI16(tables, CharaMotionIdTable, kTrainingRunOffset / 2 + position);
}

int32_t GetVoiceRscValue(const ActorRscTables* tables, int32_t voice, int32_t column) {
  if (voice < 0 || voice >= kVoiceIdCount || column < 0 || column >= kVoiceRscColumns) return -1;
  return ReadI16(tables, VoiceRscTable, voice * kVoiceRscColumns + column);
}

bool GetRandomParts(const ActorRscTables* tables, int32_t variant, int32_t charaClass, int32_t* first,
                    int32_t* second) {
  if (variant < 0 || variant >= kRandomPartVariants || charaClass < 0 || charaClass >= kRandomPartClasses) {
    return false;
  }
  // Each class takes two cells: variant 2, class 3 gives (2 * 6 + 3) * 2 = 30, so the numbers are
  // in cells 30 and 31.
  const int32_t cell = (variant * kRandomPartClasses + charaClass) * 2;
  const int32_t a = ReadU16(tables, RandomPartsTable, cell);
  const int32_t b = ReadU16(tables, RandomPartsTable, cell + 1);
  // Fails when there are no tables. An empty cell is 65535 and passes, so the caller has to check
  // the numbers. The outputs are written after both reads have succeeded.
  if (a < 0 || b < 0) return false;
  if (first != nullptr) *first = a;
  if (second != nullptr) *second = b;
  return true;
}

bool GetRandomPartRows(const ActorRscTables* tables, int32_t variant, int32_t charaClass, int32_t* body,
                       int32_t* head) {
  int32_t first = -1;
  int32_t second = -1;
  if (!GetRandomParts(tables, variant, charaClass, &first, &second)) return false;
  // Also turns the 65535 of an empty cell into -1. Number 5 becomes body row 318 + 5 = 323 or head
  // row 143 + 5 = 148.
  const auto row = [](int32_t number, int32_t rowFirst) {
    return number >= 0 && number < kSoldierPartNumbers ? rowFirst + number : -1;
  };
  if (body != nullptr) *body = row(second, kSoldierBodyRowFirst);
  if (head != nullptr) *head = row(first, kSoldierHeadRowFirst);
  return true;
}
