#pragma once
// The point and spot lights of a playing entry handed to the light
// manager when the entry starts and taken back when it stops. The handles
// are kept in the scene's per-entry handle tables, which the loading gives
// each entry (one word per light of the entry's first lighting record).

struct DemoEventScene;

// The current entry's point and spot lights (its first lighting record)
// registered with the light manager, their handles kept. Nothing without a
// manager, a current entry, a lighting record, or the entry's handle
// tables (lights whose handles could not be kept would never go back).
void RegisterDemoLights(DemoEventScene* scene);
// The current entry's registered lights returned: point handles below 256
// while the manager still counts live lights, then every spot handle.
// Nothing without a manager or a current entry.
void UnregisterDemoLights(DemoEventScene* scene);
