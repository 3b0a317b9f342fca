#pragma once
// What the shell fills into the services of the effects, the light
// manager, the render queue, the text getters, the camera views and the
// actors from owners those libraries cannot see: the active stage's ground
// (terrain, collision surfaces, height grid) and the collision world's
// step, the camera slots' view frusta the stage and the actors cull
// against, the stage settings' ambient kind and the layout's shadow
// switch, the officers' names and character models, and the players'
// model height scale. InstallGameServices runs them on the sets it
// installs.

struct ActorServices;
struct LightServices;
struct RenderFrameServices;
struct TablesServices;
struct ViewServices;

namespace Effect {
struct EffectServices;
}  // namespace Effect

void FillStageGroundEffectServices(Effect::EffectServices* services);
void FillStageFrustumActorServices(ActorServices* services);
void FillStageFrustumLightServices(LightServices* services);
void FillStageRenderFrameServices(RenderFrameServices* services);
void FillEditOfficerTablesServices(TablesServices* services);
void FillActorModelViewServices(ViewServices* services);
