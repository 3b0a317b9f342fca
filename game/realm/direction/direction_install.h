#pragma once
// The direction manager's answers to the services of the layers below it:
// the strategy event resolution's scenes and the short officer scenes of the battle result (release, joined, refused)
// play as direction scenes of the current manager with the officer as
// first speaker, and the realm event scenes' talks are prepared as the
// direction's talks are.

// Installs them over the realm services and the realm event services in
// place; run by the realm mode's installation after the services it
// builds on.
void InstallStrategyDirection();
