#include "game/data/state/character_resource_numbers.h"

// Sections: models and groups, resource numbers, relation and line forms.

#include "game/data/state/character_record.h"
#include "game/data/state/growth_record.h"

namespace {

// ------------------------------------------------------- models and groups

constexpr int32_t kPlayableModels = 100;
constexpr int32_t kGroupCount = 4;
constexpr int32_t kRelationFlagBit = 1;

struct ModelGroup {
  int32_t first;
  int32_t last;
};
constexpr ModelGroup kModelGroups[kGroupCount] = {{0, 82}, {100, 107}, {149, 188}, {189, 228}};

// One row of the table in the header: the sub-index bound, the count and
// the base of each model group.
struct ResourceKind {
  int32_t subCount;
  int32_t count;
  int32_t base[kGroupCount];
};
constexpr ResourceKind kPartFile = {33, 33, {0, -561, 8915, 13912}};
constexpr ResourceKind kResourceA = {5, 5, {6188, 6103, 15807, 21924}};
constexpr ResourceKind kResourceB = {9, 9, {5369, 5216, 14851, 20808}};
constexpr ResourceKind kResourceC = {7, 7, {4732, 4613, 14869, 20906}};
constexpr ResourceKind kLine = {19, 19, {3003, 2680, 12321, 17878}};

const CharacterRecord* CharacterAt(int32_t character) {
  return GetCharacterRecord(GetCharacterTable(), character);
}

// The model field when it is 0..238, else -1 (also without the record).
int32_t ModelOf(const CharacterRecord* record) {
  return GetCharacterField(record, CHARACTER_MODEL);
}

int32_t GroupOf(int32_t model) {
  for (int32_t g = 0; g < kGroupCount; ++g) {
    if (model >= kModelGroups[g].first && model <= kModelGroups[g].last) return g;
  }
  return -1;
}

// ------------------------------------------------------- resource numbers

int32_t ResourceNumber(const ResourceKind& kind, int32_t character, int32_t sub) {
  if (sub < 0 || sub >= kind.subCount) return -1;
  const int32_t model = ModelOf(CharacterAt(character));
  const int32_t group = GroupOf(model);
  if (group < 0) return -1;
  return kind.count * model + sub + kind.base[group];
}

}  // namespace

int32_t GetCharacterPartFileId(int32_t character, int32_t part) {
  return ResourceNumber(kPartFile, character, part);
}

int32_t GetCharacterResourceA(int32_t character, int32_t n) {
  return ResourceNumber(kResourceA, character, n);
}

int32_t GetCharacterResourceB(int32_t character, int32_t n) {
  return ResourceNumber(kResourceB, character, n);
}

int32_t GetCharacterResourceC(int32_t character, int32_t n, int32_t other) {
  if (other < 0 || other >= kCharacterCount) return -1;
  return ResourceNumber(kResourceC, character, n);
}

int32_t GetCharacterLineResource(int32_t speaker, int32_t listener, int32_t line) {
  if (listener < 0 || listener >= kCharacterCount || line < 0 || line >= kLine.subCount) {
    return -1;
  }
  return ResourceNumber(kLine, speaker, SelectLineForm(speaker, listener, line));
}

// ============================================== relation and line forms

bool CharacterOutranks(int32_t a, int32_t b) {
  const CharacterRecord* first = CharacterAt(a);
  const CharacterRecord* second = CharacterAt(b);
  const int32_t modelA = ModelOf(first);
  const int32_t modelB = ModelOf(second);
  // Playable models relate through model A's growth record; "none" (-1) is
  // no playable model, so such a pair is judged by rank.
  if (modelA >= 0 && modelA < kPlayableModels && modelB >= 0 && modelB < kPlayableModels) {
    return !TestGrowthRelation(GetGrowthRecord(GetGrowthTable(), modelA), modelB);
  }
  return GetCharacterField(first, CHARACTER_RANK) > GetCharacterField(second, CHARACTER_RANK) ||
         TestCharacterFlag(first, kRelationFlagBit);
}

bool CharacterDoesNotOutrank(int32_t a, int32_t b) { return !CharacterOutranks(a, b); }

int32_t SelectLineForm(int32_t a, int32_t b, int32_t line) {
  // Each pair of forms: the first when the speaker outranks the listener.
  struct Pair {
    int32_t outranks;
    int32_t otherwise;
  };
  Pair pair{};
  switch (line) {
    case 0: case 5: case 12: pair = {0, 5}; break;
    case 1: case 6: pair = {1, 6}; break;
    case 2: case 7: pair = {2, 7}; break;
    case 3: case 8: pair = {3, 8}; break;
    case 4: case 9: pair = {4, 9}; break;
    case 10: case 11: pair = {10, 11}; break;
    default: return line;
  }
  return CharacterOutranks(a, b) ? pair.outranks : pair.otherwise;
}
