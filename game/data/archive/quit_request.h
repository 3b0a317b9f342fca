#pragma once
// Whether the program is ending. The quit flag lives in the application
// shell's main object, which sits above this library; the shell's query for
// it is the ArchiveServices member `quitRequested` (archive_services.h).
// Without it nobody has asked to quit.

using QuitRequestQuery = bool (*)();

// True once the program has been asked to end; long reads give up then.
bool IsQuitRequested();
