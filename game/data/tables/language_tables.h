#pragma once
// Per-language table packages: an archive file that is a container with one
// entry per language (the game ships one), whose entry is itself a
// container of XL tables. The text tables of file 4 and the edit texts are
// read this way.

#include <cstdint>

class CXLSBinary;
class LinkDataContainer;

// Reads the current language's entry of file `fileId` into a new
// program-heap block, which the caller frees, and stores its size in
// `bytes`. Null when the file is not a container whose count word is 1, or
// when its entry is empty or cannot be read.
uint8_t* ReadLanguageEntry(int32_t fileId, uint32_t* bytes);

// Sees the `bytes` bytes at `entry` through `container` as a container of
// exactly `count` sub-files and attaches sub-file i to tables[i]. False when
// the entry is no such container or any table fails its check; every table
// is then detached again and the container reset. The entry stays the
// caller's either way.
bool AttachLanguageTables(LinkDataContainer* container, uint8_t* entry, uint32_t bytes, CXLSBinary* tables,
                          uint32_t count);

// Detaches the tables and resets the container; the caller frees the entry
// afterwards.
void DetachLanguageTables(LinkDataContainer* container, CXLSBinary* tables, uint32_t count);
