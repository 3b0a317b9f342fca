/*
 * Turns character rows, edit officers and resource ids into model ids, texture ids, pair ids and
 * managers. A row or an edit officer's part first gives a pair id, and ResolveRscPair then splits
 * the pair into a model and a texture id. Separately, a model or texture id is matched against the
 * range tables to get a category, which picks a manager out of the set. The code keeps no state of
 * its own, but the range lookups read the game-mode flags, so the same id can give another
 * category once those change.
 */
#include "game/actor/resource/chara_rsc_lookups.h"

#include "game/actor/resource/act_edit_rsc_readers.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/battle/mode/game_mode_state.h"

namespace {

struct IdRange {
  int32_t first;
  int32_t last;
};

struct ManagerRule {
  int32_t category;
  IdRange ranges[8];
  // A rule with this set is passed over unless game-mode flag 0x2 is on; model id 11880 then
  // matches nothing and comes out as kHuman.
  bool needsEditSoldierMode;
};

constexpr int32_t kVorda = 0;
constexpr int32_t kHuman = 1;
constexpr int32_t kEditSoldier = 2;
constexpr int32_t kAnimal = 3;
constexpr int32_t kArms = 4;
constexpr int32_t kWeapon = 5;
constexpr int32_t kItem = 6;
constexpr int32_t kEvent = 7;
constexpr uint32_t kGameModeEditSoldiers = 0x2;

// First match wins; the ranges after a rule's last one are left {0, 0}.
constexpr ManagerRule kModelRules[] = {
    {kWeapon, {{1350, 1841}, {3174, 4965}, {4976, 5120}, {7190, 9271}, {9282, 9604}}, false},
    {kItem, {{1842, 1861}, {5121, 5121}}, false},
    {kEvent, {{1862, 1911}, {11889, 11908}}, false},
    {kAnimal, {{183, 192}, {3144, 3173}, {7170, 7189}, {9274, 9281}, {11885, 11888}, {21146, 21246}}, false},
    {kArms, {{193, 489}}, false},
    {kVorda,
     {{0, 175}, {1912, 3143}, {4966, 4975}, {5122, 7169}, {9272, 9273}, {9605, 11874}, {15133, 21046}},
     false},
    {kEditSoldier, {{11875, 11884}, {21047, 21146}}, true},
};

// Order matters where ranges meet: 43037 is in both the kAnimal and the kEditSoldier rule and goes
// to kAnimal, which comes first. Ids 6819 to 6821 are in no range and so give kHuman.
constexpr ManagerRule kTextureRules[] = {
    {kWeapon, {{6299, 6797}, {8134, 9925}, {9936, 10080}, {12151, 13322}, {14633, 14955}}, false},
    {kItem, {{6798, 6818}, {10081, 10081}}, false},
    {kEvent, {{6822, 6871}, {24090, 24109}}, false},
    {kAnimal, {{251, 266}, {8104, 8133}, {12131, 12150}, {14625, 14632}, {24082, 24089}, {43037, 43137}}, false},
    {kArms, {{267, 280}}, false},
    {kVorda,
     {{0, 243}, {6872, 8103}, {9926, 9935}, {10083, 12130}, {14623, 14624}, {14956, 23981}, {27334, 42487},
      {43138, 43775}},
     false},
    {kEditSoldier, {{23982, 24081}, {42488, 43037}}, true},
};

template <size_t N>
int32_t CategoryByRules(const ManagerRule (&rules)[N], int32_t id) {
  const bool editSoldiers = TestGameModeFlags(kGameModeEditSoldiers, 0);
  for (const ManagerRule& rule : rules) {
    if (rule.needsEditSoldierMode && !editSoldiers) continue;
    for (const IdRange& range : rule.ranges) {
      // Stops at the unused {0, 0} tail; without this, id 0 would match the tail of the first rule
      // and come out as kWeapon instead of kVorda.
      if (range.first == 0 && range.last == 0 && &range != &rule.ranges[0]) break;
      if (id >= range.first && id <= range.last) return rule.category;
    }
  }
  return kHuman;
}

// The cast turns a negative index into a huge number, so one comparison rejects both -1 and 1200.
bool IsEditIndex(int32_t editIndex) { return static_cast<uint32_t>(editIndex) < 1200u; }

// The pair of a row's costume, or of the edit officer's part; -1 for none.
int32_t PairOf(int32_t row, int32_t editIndex, int32_t costume, bool current) {
  if (IsEditIndex(editIndex)) return GetEditPartPair(editIndex, GetCategoryOfId(row), current);
  if (costume < 0 || costume >= kAppearanceCostumeCount) return -1;
  // The costume pairs start at cell 3 of the row, so costume 2 is read from cell 5.
  const int32_t pair = ReadAppearanceValue(GetActorRscTables(), row, 3 + costume);
  return pair >= 0 && pair < kRscPairCount ? pair : -1;
}

}  // namespace

int32_t GetCategoryOfId(int32_t row) {
  // type + 1 reaches 14, so kPartTypeFirstRows needs 15 entries, the last being the first row past
  // the final type.
  for (int32_t type = 0; type < 14; ++type) {
    if (row >= kPartTypeFirstRows[type] && row < kPartTypeFirstRows[type + 1]) return type;
  }
  return -1;
}

int32_t GetModelRscCategory(int32_t modelId) { return CategoryByRules(kModelRules, modelId); }
int32_t GetTextureRscCategory(int32_t textureId) { return CategoryByRules(kTextureRules, textureId); }

// Repeats the last three kVorda ranges of kTextureRules; change both together.
bool IsLaterVordaTextureId(int32_t id) {
  return (id >= 14956 && id <= 23981) || (id >= 27334 && id <= 42487) || (id >= 43138 && id <= 43775);
}

CActModelRscMgrBase* MapIdToRscSlotB(ActorRscSet* set, int32_t modelId) {
  return GetActorModelRscMgr(set, GetModelRscCategory(modelId));
}

CActTextureRscMgrBase* MapIdToRscSlotA(ActorRscSet* set, int32_t textureId) {
  return GetActorTextureRscMgr(set, GetTextureRscCategory(textureId));
}

int32_t LookupCharaRscTable(int32_t row, int32_t editIndex, int32_t costume, bool current) {
  int32_t model = -1;
  ResolveRscPair(GetActorRscTables(), PairOf(row, editIndex, costume, current), &model, nullptr);
  return model;
}

int32_t LookupCharaRscTableB(int32_t row, int32_t editIndex, int32_t costume, bool current) {
  int32_t texture = -1;
  ResolveRscPair(GetActorRscTables(), PairOf(row, editIndex, costume, current), nullptr, &texture);
  return texture;
}

int32_t LookupCharaRscPairIds(int32_t row, int32_t editIndex, int32_t costume, int32_t* outModel,
                              int32_t* outTexture) {
  int32_t pair = -1;
  if (IsEditIndex(editIndex)) {
    pair = GetEditPartPair(editIndex, GetCategoryOfId(row), false);
    // Leaves before the outputs are written, so a caller that reads them has to preset them.
    if (pair < 0 || pair >= kRscPairCount) return pair;
  } else {
    pair = PairOf(row, editIndex, costume, false);
  }
  if (!ResolveRscPair(GetActorRscTables(), pair, outModel, outTexture)) {
    if (outModel != nullptr) *outModel = -1;
    if (outTexture != nullptr) *outTexture = -1;
    return -1;
  }
  return pair;
}

int32_t GetPartSharedTextureId(int32_t editIndex, int32_t row) {
  if (!IsEditIndex(editIndex)) {
    const int32_t value = ReadAppearanceValue(GetActorRscTables(), row, 0);
    // The cell value 65535 stands for no shared texture and becomes -1.
    return value == 0xFFFF ? -1 : value;
  }
  return GetEditPartSharedTextureId(editIndex, GetCategoryOfId(row));
}
