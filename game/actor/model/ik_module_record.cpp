/*
 * Fills weight records in place: every array of whole-number words goes to zero and every weight
 * group to 1.0, with the loop lengths taken from the array types, so they follow the declared
 * layout.
 */
#include "game/actor/model/ik_module_record.h"

namespace {

template <int32_t N>
void Clear(int32_t (&words)[N]) {
  for (int32_t& w : words) w = 0;
}

void FullWeights(float (&weights)[kIkWeightCount]) {
  for (float& w : weights) w = 1.0f;
}

}  // namespace

void InitIkWeights(IkWeightRecord* record) {
  if (record == nullptr) return;
  Clear(record->cleared);
  FullWeights(record->weights);
}

void InitIkModule(IkModuleRecord* module) {
  if (module == nullptr) return;
  Clear(module->head);
  Clear(module->block);
  FullWeights(module->weights0);
  Clear(module->cleared0);
  FullWeights(module->weights1);
  Clear(module->cleared1);
  FullWeights(module->weights2);
  Clear(module->tail);
}
