#pragma once
// The realm mode's way-of-life, chronology and game-clear steps (12, 13
// and 14) put into the installed mode services. The step already there
// keeps every other step. Run once by main, before the residence's and the
// start-up's installers wrap the step in turn.

void InstallDominySimpleFrames();
