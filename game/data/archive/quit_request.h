#pragma once
// Whether the program is ending. The quit flag lives in the application
// shell's main object, which sits above this library; the shell installs a
// query for it at start-up. Until it does nobody has asked to quit.

using QuitRequestQuery = bool (*)();

// Installs (or, with null, removes) the query.
void SetQuitRequestQuery(QuitRequestQuery query);

// True once the program has been asked to end; long reads give up then.
bool IsQuitRequested();
