#pragma once
// Loading a stage's layout file into a StageLayout (slot 0 of a set).
//
// The layout file is a container (count word, then offset and size per
// entry) of three sub-files:
//   0  the 128-byte header; the cells (cellsX x cellsZ records of 32 bytes,
//      the counts in the header words at bytes 8 and 12); the 2,048-byte
//      area records and the 512-byte area settings; the sound points (count
//      in the header half-word at byte 116, 4 bytes each) and the sound
//      lines (count at byte 118, 8 bytes each)
//   1  the occluder quads ("_COQ"), read into both occluders of the layout
//      (one per player view)
//   2  a container of the three bit maps (see CopyLayoutBitMaps)
// After the copy the wall-segment index is built from the cells.
//
// The file is outside data: every count, offset and size is checked before
// anything is copied, so a bad file fails the load with the layout empty
// (no cells, no lists, zeroed header, tables and maps, no walls) rather
// than half filled. Unreadable occluder data only leaves the occluders
// empty: a stage without occlusion still plays.

#include <cstdint>

struct StageLayout;

// Header offsets of the two list counts and the byte of an entry that marks
// it unused when it trails the list.
inline constexpr uint32_t kStageSoundPointMarkerByte = 2;
inline constexpr uint32_t kStageSoundLineMarkerByte = 4;
inline constexpr uint8_t kStageListUnusedMarker = 0xFF;

// Sub-files of the layout file.
inline constexpr uint32_t kStageLayoutMainSubFile = 0;
inline constexpr uint32_t kStageLayoutOccluderSubFile = 1;
inline constexpr uint32_t kStageLayoutBitMapSubFile = 2;
inline constexpr uint32_t kStageLayoutSubFiles = 3;

// Clears what an earlier load left in `layout` (lists, cells, maps, walls,
// occluder quads, header and tables), stores `stageNumber`, then reads the
// stage's layout file from the archive and loads it (LoadStageLayoutImage).
// False for a layout that was not reset (no arena), a missing or unreadable
// file, or a file the image load refuses. The file's memory goes back to
// the program heap in every case.
bool LoadStageLayout(int32_t stageNumber, StageLayout* layout);

// What a load writes, back to nothing (lists, cells, maps, walls, occluder
// quads, header and tables); the arena and the tables made from it stay.
// Nothing for null.
void EmptyLoadedLayout(StageLayout* layout);

// Empties the layout as LoadStageLayout does, then loads a layout file image
// of `size` bytes into it. False, with the layout left empty, for a null image,
// a container of fewer than three sub-files or one whose entries leave the
// image, a header whose cell counts lie outside 1..256, a main sub-file too
// short for its cells, tables and lists, a bit-map container the maps do not
// fit, or an arena without room for the cells or lists.
bool LoadStageLayoutImage(StageLayout* layout, const uint8_t* image, uint32_t size);
