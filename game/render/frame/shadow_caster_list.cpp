/*
 * Holds the process's one caster list and one submission block, each built on first call.
 */
#include "game/render/frame/shadow_caster_list.h"

ShadowCasterList& GetSceneShadowCasterList() {
  static ShadowCasterList list;
  return list;
}

ShadowSubmissionBlock& GetSceneShadowSubmissionBlock() {
  static ShadowSubmissionBlock block;
  return block;
}
