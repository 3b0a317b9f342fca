#pragma once
// The gallery's part of the modes' services: its screen and the request
// block that the gallery mode keeps over its screens.

// Installs them into the modes' services, keeping every other member of
// the set in place (the screens of other libraries are still made by the
// creator that was installed before). The program calls it once before
// WinMain.
void InstallGalleryScreens();
