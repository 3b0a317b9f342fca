#pragma once
// The direction manager's answers to the realm services: the short officer
// scenes of the battle result (release, joined, refused) play as direction
// scenes of the current manager with the officer as first speaker.

// Installs them over the realm services in place; run by the realm mode's
// installation after the services it builds on.
void InstallDirectionOfficerScenes();
