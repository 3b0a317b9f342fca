#pragma once
// A residence scene for the residence tests that is always ready and
// settled, shows no message and changes nothing; a test derives from it
// and overrides what it watches.

#include "game/realm/residence/residence_turn_rules.h"

namespace residence_test {

class ReadyResidenceScene : public IResidenceScene {
 public:
  bool IsSceneReady() override { return true; }
  int32_t GetSceneStateWord() override { return 0; }
  void SetSceneShown(bool) override {}
  void EndFrame(int32_t) override {}
  void OpenMessage(const char*, float, void*, void (*)(void*)) override {}
  bool IsMessageFinished() override { return true; }
  bool CanChangeScene() override { return true; }
  int32_t GetActiveStageSet() override { return 0; }
  int32_t GetMainOfficerLook() override { return 0; }
  void SetActiveStageSet(int32_t, bool) override {}
  void StartFade(bool, float) override {}
  void ApplySceneRequest(const ResidenceSceneRequest&) override {}
  bool IsTutorialQueueEmpty() override { return true; }
};

}  // namespace residence_test
