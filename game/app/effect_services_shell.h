#pragma once
// What the shell fills into the services between the game effect managers
// and the layers above them: the effects' view cameras and camera
// distance (read from the render manager's camera slots), the stage
// effects' stage objects, dynamic lights and positional sounds, and the
// actors' calls of the action effect manager; and the effect root's
// members of the modes' services, the scene releases' steps on it.
// InstallGameServices runs them on the sets it installs.

struct ActorServices;
struct ModeServices;

namespace Effect {
struct EffectServices;
}  // namespace Effect

void FillShellEffectServices(Effect::EffectServices* services);
void FillStageEffectServices(Effect::EffectServices* services);
void FillActorEffectServices(ActorServices* services);
// The world release's two steps on the effect root (its work-channel flags
// cleared once the channels are idle; its resources released, its objects
// reset and its range ends back to none) and the scene release's (its
// scene memory and engine system given back): Effect::ClearWorkChannelFlags,
// Effect::ReleaseSceneEffects, Effect::ReleaseEffectEngine. Each does
// nothing while no root exists.
void FillEffectRootModeServices(ModeServices* services);
