#pragma once
// The front end's part of the modes' services: the title and main-menu
// screens that the title, main-menu, options and online modes create (with
// the online lobby's set-up and release), and movie playback.

// Installs them into the modes' services, keeping every other member of
// the set in place. The program calls it once before WinMain.
void InstallFrontEndScreens();
