#pragma once
// The light presets of the residence's appearance windows: archive file
// 30413, a header of four 32-bit words whose fourth is the byte offset of
// the records, then records of 96 bytes (a light-manager preset each). The
// appearance window keeps records 0, 2 and 4, the costume list record 0.
//
// The file is outside data: every offset and record is checked against
// the bytes the file has, and a refused record leaves its destination as
// it was.
//
// Threads: the thread that steps the residence (the archive read takes the
// file-system lock).

#include <cstdint>

inline constexpr int32_t kLightPresetFileId = 30413;
inline constexpr uint32_t kLightPresetBytes = 96;
inline constexpr uint32_t kLightPresetHeaderBytes = 16;
// Byte position of the header word that holds the records' offset.
inline constexpr uint32_t kLightPresetDataOffsetAt = 12;

// Record `index` of the file image `image` (`size` bytes) into `out`.
// False, `out` untouched, for a null image, a size too small for the
// header, a data offset inside the header or past the end, a negative
// index, or a record that does not lie wholly inside the image.
bool ReadLightPresetRecord(const uint8_t* image, uint32_t size, int32_t index, uint8_t* out);

// Records `indexes[0..count)` of the archive's light-preset file into
// `out[0..count)`, all or none: false, `out` untouched, when the file
// cannot be read or any record is refused. The file buffer is freed
// before the return.
bool LoadLightPresetRecords(const int32_t* indexes, int32_t count, uint8_t (*out)[kLightPresetBytes]);
// The same over archive file `fileId` of the same layout (the armour
// selection's camera targets, file 30412, are one): at most 30 records.
inline constexpr int32_t kPresetFileMostRecords = 30;
bool LoadPresetFileRecords(int32_t fileId, const int32_t* indexes, int32_t count,
                           uint8_t (*out)[kLightPresetBytes]);

// The preview lights of a record (the light-manager preset layout: the
// ambient colour, three colours, three yaw and pitch pairs in degrees,
// the level and the gamma, 32-bit floats) into the scene's view-0 lights:
// the ambient and the three directional lights. The level and the gamma
// are the model viewer's and not applied here. False, the lights as they
// were, for a null record or one holding a value that is not a finite
// number (the record is outside data).
bool ApplyPreviewLights(const uint8_t* record);
