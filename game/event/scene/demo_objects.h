#pragma once
// The demo objects the rest of the game meets the demo system through:
// made by the 3D scenes' shared set-up, emptied for a scene load and
// destroyed by the scenes' shared release. In order: the demo heap holder,
// the demo actor table, the prop table, the event-object list, the fade,
// the realm event player (DemoRequest) and the event scene with its five
// subtitle windows.
//
// Threads: the thread of the scene's set-up, load or release step; the
// program heap takes its own lock around each block.

// Makes each object that does not exist yet, in the order above, on the
// program heap; one the heap has no room for stays null, and every query
// then answers neutrally. The event scene is given the tables, its
// correction and the frame rate to go back to.
void CreateDemoObjects();
// Gives back whatever a demo still holds (DemoSystem::Release), then
// destroys the event scene, the realm event player, the fade, the
// event-object list, the prop table, the actor table and the heap holder,
// clearing each pointer.
void ReleaseDemoObjects();
// Before a scene load: while an event scene runs, the resource registry
// cleared (when it holds a load) and the character loader's demo slot
// flags; while a realm event runs, its light let go; then every demo actor
// handed back.
void ResetDemoForSceneLoad();
// Its first two steps on their own: the resource registry cleared when it
// exists holding a load, then the character loader's demo slot flags
// (each skipped while its object is missing).
void ResetDemoRegistryAndLoader();
