#pragma once
// The gallery's part of the modes' services: its screen and the request
// block that the gallery mode keeps over its screens, and the replays of
// its event and ending requests.

#include "game/event/scene/demo_event_run.h"

struct GalleryRequest;

// Installs them into the modes' services, keeping every other member of
// the set in place (the screens of other libraries are still made by the
// creator that was installed before). The program calls it once before
// WinMain.
void InstallGalleryScreens();

// The event request played: the first scene id with the first nine cast
// ids (any outside 0..2102 played as officer 0) and the scene flag as the
// replay option (RunOneDemoEventFrame). True when the event ran to its
// end; false for a null request, a reset or a quit (the mode then ends).
bool PlayGalleryEvent(const GalleryRequest* request, DemoFrameHost host = &HostDemoEventFrame);
// The ending request played: the five scene ids with their five casts as
// they are and the scene flag (RunDemoEventFrame, which skips the ids
// outside 0..39). The same answers.
bool PlayGalleryEnding(const GalleryRequest* request, DemoFrameHost host = &HostDemoEventFrame);
