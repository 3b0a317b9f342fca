#pragma once
// The dictionary's part of the modes' services: its screen.

// Installs it into the modes' services, keeping every other member of the
// set in place (the screens of other libraries are still made by the
// creator that was installed before). The program calls it once before
// WinMain.
void InstallDictionaryScreens();
