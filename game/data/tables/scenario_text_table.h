#pragma once
// The realm's scenario text table: the XL table a scenario container
// carries beside its set-up blocks, kept for the realm while that scenario
// is the loaded one.
//
// The table is held as a private copy of the image it was given, so the
// container it came from may be released at once.
//
// Threads: the main thread.

class CXLSBinary;

// Makes a copy of `table`'s image the scenario text table, replacing the
// previous one. A table without an image, or whose copy does not attach as
// a whole XL table, leaves no scenario text table (false).
bool SetScenarioTextTable(const CXLSBinary& table);
// The current scenario text table; null when there is none.
const CXLSBinary* GetScenarioTextTable();
// Drops the table and its copy.
void ReleaseScenarioTextTable();
