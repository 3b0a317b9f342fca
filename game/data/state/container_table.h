#pragma once
// The master files are containers whose sub-files are XL tables; their
// loaders walk a list of (sub-file, reader) pairs and point a read-only
// archive at each table's rows.

#include <cstdint>

class CArchive;
class LinkDataContainer;

// Points `archive` read-only at the rows of the XL table at `image`; false
// (the archive left closed) when the table is not a sound XL table or its
// rows leave the image.
bool OpenTableRows(const void* image, uint32_t size, CArchive* archive);

// The same for sub-file `index` of `container`; false when the container has
// no such sub-file.
bool OpenContainerTable(const LinkDataContainer& container, uint32_t index, CArchive* archive);
