/*
 * Finds a table's rows in memory, directly or through a container's sub-file range, and leaves the
 * caller's archive reading from that same memory, so the image must outlive the archive's use.
 */
#include "game/data/state/container_table.h"

#include "game/data/archive/linkdata_container.h"
#include "game/data/tables/serial_stream.h"
#include "game/data/tables/xls_binary.h"

bool OpenTableRows(const void* image, uint32_t size, CArchive* archive) {
  if (image == nullptr) return false;
  CXLSBinary table;
  const bool sound = table.Attach(image, size) && table.OpenRows(archive);
  // Runs on failure too, which is why the result is held in a local first.
  table.Detach();
  return sound;
}

bool OpenContainerTable(const LinkDataContainer& container, uint32_t index, CArchive* archive) {
  uint32_t offset = 0;
  uint32_t size = 0;
  if (!container.GetSubFileRange(index, &offset, &size)) return false;
  return OpenTableRows(container.GetSubFile(index), size, archive);
}
