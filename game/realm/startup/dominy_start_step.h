#pragma once
// The realm mode's first two screens: the load screen it runs before its
// step table (made through the mode services' screen factory) and the
// start step (step 0), which runs one set-up frame and chooses the next
// step from its result and from whether it created a realm.
//
// Sections: the next-step choice, the step, installation.
//
// Threads: the main thread (the mode loop).

#include <cstdint>

class CDominyFrame;

// ------------------------------------------------------- the next-step choice

// After a set-up frame with `result`: 2 (backed out), 4 (soft reset) and
// 5 (quit) end the mode; without a realm just created the opening event
// follows; with one, the battle when the realm carries one over, else the
// residence.
int32_t ChooseStartNextStep(int32_t result, bool newRealm, bool battleCarriedOver);

// ------------------------------------------------------------------- the step

// Runs a built frame to its result code (production: HostDominyFrame).
using DominyFrameHost = int32_t (*)(CDominyFrame* frame);

// RunFrame with the menu-screen flag (0x20) set while it runs.
int32_t HostDominyFrame(CDominyFrame* frame);

// The start step: the frame built on the program heap (a heap without room
// ends the mode), hosted and deleted, the blank pictures and bound objects
// dropped, the game before's strategy event context released; a realm just
// created has its flag cleared, its created officers written back into the
// edit table (when it exists) and starts with a fresh residence controller.
// The next step index.
int32_t RunDominyStartStep(DominyFrameHost host);

// -------------------------------------------------------------- installation

// The load screen into the screen factory and the start step into the
// realm's step table; the other screens and steps keep what was installed
// before.
void InstallDominyStartup();
