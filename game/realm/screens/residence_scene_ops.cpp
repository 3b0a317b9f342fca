/*
 * Keeps one borrowed pointer to the installed operations and answers with a constant do-nothing
 * set while that pointer is null.
 */
#include "game/realm/screens/residence_scene_ops.h"

namespace {

const ResidenceSceneOps kNoResidence{};
const ResidenceSceneOps* installed = nullptr;

}  // namespace

bool IsResidenceSceneInstalled() { return installed != nullptr; }

const ResidenceSceneOps& GetResidenceSceneOps() { return installed != nullptr ? *installed : kNoResidence; }

void InstallResidenceSceneOps(const ResidenceSceneOps* ops) { installed = ops; }
