#pragma once
// What the shell fills into the services between the game effect managers
// and the layers above them: the effects' view cameras and camera
// distance (read from the render manager's camera slots), the stage
// effects' stage objects, dynamic lights and positional sounds, the point
// the weather follows (the player actors), the stage's ambient effects
// (the weather effect manager's records), and the actors' calls of the
// action effect manager, their effect objects' colour, follow lights and
// hit-marker times (the light manager's point lights and class periods);
// the battle presentation's cameras, lights, blur
// and sounds, its camera motions for the views and its set-up, per-view
// light blend and releases for the scenes; and the effect root's members
// of the modes' services, the scene releases' steps on it.
// InstallGameServices runs them on the sets it installs.

struct ActorServices;
struct ModeServices;
struct StageServices;
struct ViewServices;

namespace Effect {
struct EffectServices;
}  // namespace Effect

void FillShellEffectServices(Effect::EffectServices* services);
void FillStageEffectServices(Effect::EffectServices* services);
void FillActorEffectServices(ActorServices* services);
void FillStageWeatherServices(StageServices* services);
void FillBattleFxEffectServices(Effect::EffectServices* services);
void FillBattleFxViewServices(ViewServices* services);
void FillBattleFxModeServices(ModeServices* services);
// The world release's two steps on the effect root (its work-channel flags
// cleared once the channels are idle; its resources released, its objects
// reset and its range ends back to none) and the scene release's (its
// scene memory and engine system given back): Effect::ClearWorkChannelFlags,
// Effect::ReleaseSceneEffects, Effect::ReleaseEffectEngine. Each does
// nothing while no root exists.
void FillEffectRootModeServices(ModeServices* services);
