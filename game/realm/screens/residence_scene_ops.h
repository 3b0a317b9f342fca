#pragma once
// ResidenceSceneOps: what the appearance controls and the costume list ask
// of the residence scene they sit on (its castles, its preview actor and
// character-resource loader, its camera and light, its music). The residence frame installs its set while it exists and
// removes it when it ends; without a set every operation does nothing and
// every query answers "none", which is what the controls need when no
// residence runs.
//
// Threads: the thread that steps the residence.

#include <cstdint>

struct ResidenceSceneOps {
  // Records castle `castle` for category 0..2 and has the scene reload it
  // with `mode` when it differs from the loaded one.
  void (*changeResidenceCastle)(int32_t category, int32_t castle, int32_t mode) = [](int32_t, int32_t, int32_t) {};
  // Deletes the preview actor (actor 0 of the actor table) when there is
  // one.
  void (*deletePreviewActor)() = [] {};
  // Light preset 0..2 of the appearance window (its 96-byte record) into
  // the scene.
  void (*applyScenePosePreset)(int32_t preset, const uint8_t* record) = [](int32_t, const uint8_t*) {};
  // Drops the character-resource slots no actor references any more (after
  // the preview actor was deleted).
  void (*purgeCharaRscSlots)() = [] {};
  // Whether the loader accepts a model of person `person` in `costume`;
  // without a residence no costume can be loaded.
  bool (*canLoadCostume)(int32_t person, int32_t costume) = [](int32_t, int32_t) { return false; };
  // The loader rebuilds the model of officer master row `row`.
  void (*reloadOfficerModel)(int32_t row) = [](int32_t) {};
  // A loader slot for officer master row `row`, then the preview actor
  // spawned from it.
  void (*spawnOfficerPreview)(int32_t row) = [](int32_t) {};
  // The character-resource preloading starts again.
  void (*restartCharaRscPreload)() = [] {};
  // Whether the character-resource loader is idle.
  bool (*isCharaRscLoaderIdle)() = [] { return true; };
  // The actor preview's state reset before a costume preview is built.
  void (*resetActorPreview)() = [] {};
  // The word of the actor core's shared scene block that the appearance
  // window sets to 150 when it closes (the viewed actor: 0 is the preview
  // actor).
  void (*setSceneBlockWord)(int32_t value) = [](int32_t) {};
  // Asks camera slot 0 for view kind `kind` unless it is current.
  void (*requestCameraView)(int32_t kind) = [](int32_t) {};
  // Whether camera slot 0 shows the gallery view the previews are seen in
  // (view kind 13); without a residence it does not.
  bool (*isGalleryViewShown)() = [] { return false; };
  // The residence scene's default music, -1 when it has none.
  int32_t (*defaultMusic)() = [] { return -1; };
  // Look kind 0 soldier, 1 horse, 2 banner. The running copy of look
  // `entry` used for drawing takes `bytes` (a whole design record).
  void (*setRunningLook)(int32_t kind, int32_t entry, const void* bytes, int32_t size) =
      [](int32_t, int32_t, const void*, int32_t) {};
  // The preview of running look `entry`: its model built when it is not
  // loaded yet, the preview actor spawned and the camera turned to it (a
  // banner: the stage's banner objects take the design).
  void (*buildLookPreview)(int32_t kind, int32_t entry) = [](int32_t, int32_t) {};
  // The banner preview removed from the stage.
  void (*removeBannerPreview)() = [] {};
  // The gallery camera moved to a 96-byte camera target record of the
  // armour selection.
  void (*showCameraTarget)(const void* record) = [](const void*) {};
  // A preview model is being built: the frame's wait cursor comes up at
  // once (one already up is left as it is).
  void (*showModelWait)() = [] {};
  // The preview's model has been built: the wait cursor goes at once and
  // the preview actor is marked for the refresh of its parts.
  void (*endModelWait)() = [] {};
};

// Whether a residence has installed its set.
bool IsResidenceSceneInstalled();
// The installed set, else the do-nothing one.
const ResidenceSceneOps& GetResidenceSceneOps();
// Installs `ops` (null: none). Not copied: it must outlive its install.
void InstallResidenceSceneOps(const ResidenceSceneOps* ops);
