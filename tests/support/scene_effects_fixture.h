#pragma once
// ScopedSceneEffects: the effect root a scene test watches. Made on the
// program heap in place (so it lives beyond the scene, as in the program),
// with the shell's scene-release members on it in the modes' set and its
// updates counted: the update latches the frame's time step from the
// game's time scale exactly once, and the fake counts the reads. The root
// is destroyed, and both sets put back, at the end of the scope.

#include <atomic>
#include <cstdint>

#include "game/app/effect_services_shell.h"
#include "game/app/mode_services.h"
#include "game/effect/effect_root.h"
#include "game/effect/effect_services.h"
#include "tests/support/scoped_services.h"

class ScopedSceneEffects {
 public:
  ScopedSceneEffects() {
    FillEffectRootModeServices(&*mode_);
    Updates() = 0;
    effects_->gameTimeScale = [] {
      ++Updates();
      return 1.0f;
    };
    root_ = Effect::CreateEffectRoot();
  }
  ~ScopedSceneEffects() { Effect::DestroyEffectRoot(); }
  ScopedSceneEffects(const ScopedSceneEffects&) = delete;
  ScopedSceneEffects& operator=(const ScopedSceneEffects&) = delete;

  // Null when the program heap had no room.
  Effect::SEffectRoot* root() const { return root_; }
  int32_t updates() const { return Updates().load(); }
  // A scene's start ran on the root: its objects advance in the work
  // channels and its lock (made with the render queue's effect lists) is
  // there.
  bool Started() const {
    return root_ != nullptr && (root_->flags & Effect::ERF_SCENE_RUNNING) != 0 && root_->lock != nullptr;
  }
  // Runs a scene's load job, then its release: true when the job started
  // the root and the release ended it (a main texture range named between
  // the two is gone).
  template <typename Job, typename Release>
  bool StartsAndEnds(Job job, Release release) {
    job();
    if (!Started()) return false;
    root_->resources.MainTextureRangeEnd[0] = 40;
    release();
    return Ended();
  }
  // A scene's end ran on the root: its lock is gone and no main texture
  // file is named for the next scene.
  bool Ended() const {
    if (root_ == nullptr || root_->lock != nullptr) return false;
    for (uint32_t end : root_->resources.MainTextureRangeEnd) {
      if (end != Effect::kNoMoreTextureFiles) return false;
    }
    return true;
  }

 private:
  // Read by the scene's stepping thread, which may be a worker.
  static std::atomic<int32_t>& Updates() {
    static std::atomic<int32_t> updates{0};
    return updates;
  }

  ScopedServices<&GetModeServices, &InstallModeServices> mode_;
  ScopedServices<&Effect::GetEffectServices, &Effect::InstallEffectServices> effects_;
  Effect::SEffectRoot* root_ = nullptr;
};
