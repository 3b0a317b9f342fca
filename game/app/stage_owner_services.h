#pragma once
// What the shell fills into the stage's services from owners the stage
// cannot see: where each view's player actor stands (the actor core), who
// holds a base (the battle's unit records), a stage part's collision made
// and released in the collision world (the gimmick part services), the
// sun-light record handed to the deferred lighting, and the area effects'
// effect objects (the effect root).
// InstallGameServices runs it on the set it installs.

struct StageServices;

void FillStageOwnerServices(StageServices* services);
