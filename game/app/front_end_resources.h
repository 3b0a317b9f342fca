#pragma once
// The front-end screens' resources: the title's and the main menu's pack
// file, read on background reader 0 into the front-end texture pack while
// the screen waits, and released once the screen has ended.
//
// The jobs run on the reader's thread and write only the file buffer, the
// pack and the ready flags; the screens poll from the stepping thread.

#include <cstdint>

class CFrame;

// The pack file for the "Texture" graphics setting: the first file at
// setting 0, the second at any other.
inline constexpr int32_t kTitlePackFiles[2] = {25865, 25867};
inline constexpr int32_t kMainMenuPackFiles[2] = {25872, 25873};
// Reader 0's priority value for both jobs.
inline constexpr uint32_t kFrontEndReadPriority = 32;

// Background jobs (reader 0). The title's also makes the front-end sprite
// sheets of its pack and is ready only when the second sheet has a picture.
void LoadTitleResources();
void LoadMainMenuResources();

// False while the job is queued or running. Once it has finished its slot
// is freed and the answer is the ready flag. A clear flag with no request
// left to run (finished, refused or dropped by a stop) ends `frame` with
// result 5 (quit).
bool IsTitleResourceReady(CFrame* frame);
bool IsMainMenuResourceReady(CFrame* frame);
bool IsTitleResourceFlagSet();
bool IsMainMenuResourceFlagSet();

// Stops and drains both readers when busy, releases the pack's textures
// when it is in use, frees the file buffer and clears the ready flag; the
// title's also releases the front-end sprite sheets.
void ReleaseTitleResources();
void ReleaseMainMenuResources();

// ------------------------------------------------------ the options screen ---

// The options screen's picture file, read on reader 0 like the packs, with
// the shared sprite record of archive entries 23 and 24 made beside it;
// both are released with the picture.
inline constexpr int32_t kOptionPictureFile = 25881;
void LoadOptionResources();
// As IsTitleResourceReady, but a job that ended without its picture ends
// `frame` with result 2 (back to the main menu).
bool IsOptionResourceReady(CFrame* frame);
bool IsOptionResourceFlagSet();
void ReleaseOptionResources();
