/*
 * Turns one container into a set of lookup tables and answers byte reads from them. Attaching or
 * loading first clears what was there, then takes in the container, then hands its sub-files to
 * the tables; a failure on the way ends with the container released. The tables read from the
 * container's bytes, so they are detached before it is released. The cell read goes through the
 * table lookup, so an absent table and a bad index both come back as a plain false.
 */
#include "game/modes/gallery/screens/gallery_tables.h"

#include "engine/core/memory/program_heap.h"

namespace {

// Count word, then an offset and a size per sub-file.
constexpr uint32_t kContainerKind = 0;

GalleryTables* g_tables = nullptr;

void DetachAll(GalleryTables* tables) {
  for (CXLSBinary& table : tables->tables) table.Detach();
}

// The sub-files into the tables; false, all detached, unless the container
// holds exactly eight that lie inside it.
bool AttachSubFiles(GalleryTables* tables) {
  const LinkDataContainer& container = tables->container;
  if (container.GetCount() != static_cast<uint32_t>(kGalleryTableCount)) return false;
  // The ranges are all checked before the first table is attached, so a container refused for a
  // bad sub-file never leaves some tables filled and others empty.
  for (uint32_t i = 0; i < static_cast<uint32_t>(kGalleryTableCount); ++i) {
    uint32_t offset = 0;
    uint32_t size = 0;
    if (!container.GetSubFileRange(i, &offset, &size)) {
      DetachAll(tables);
      return false;
    }
  }
  for (uint32_t i = 0; i < static_cast<uint32_t>(kGalleryTableCount); ++i) {
    const void* image = container.GetSubFile(i);
    const uint32_t size = container.GetSubFileSize(i);
    CXLSBinary& table = tables->tables[i];
    // A sub-file that is not a sound table stays empty by itself, so its
    // lookups answer as for an absent table.
    if (image == nullptr || !table.Attach(image, size)) table.Detach();
  }
  return true;
}

}  // namespace

void ClearGalleryTables(GalleryTables* tables) {
  if (tables == nullptr) return;
  DetachAll(tables);
  tables->container.Release();
}

bool AttachGalleryTables(GalleryTables* tables, void* buffer, uint32_t size) {
  if (tables == nullptr) return false;
  ClearGalleryTables(tables);
  if (!tables->container.Attach(kContainerKind, buffer, size)) return false;
  if (AttachSubFiles(tables)) return true;
  tables->container.Release();
  return false;
}

bool LoadGalleryVoiceTable(GalleryTables* tables) {
  if (tables == nullptr) return false;
  ClearGalleryTables(tables);
  if (!tables->container.Load(kGalleryTablesFile, kContainerKind)) return false;
  if (AttachSubFiles(tables)) return true;
  tables->container.Release();
  return false;
}

GalleryTables* CreateGalleryTables() {
  // A later call returns the same object with whatever is attached to it; creating does not load
  // the file.
  if (g_tables == nullptr) g_tables = NewOnProgramHeap<GalleryTables>();
  return g_tables;
}

void ReleaseGalleryTables() {
  if (g_tables == nullptr) return;
  ClearGalleryTables(g_tables);
  DeleteOnProgramHeap(g_tables);
  g_tables = nullptr;
}

GalleryTables* GetGalleryTables() { return g_tables; }

const CXLSBinary* GetGalleryTable(const GalleryTables* tables, int32_t table) {
  if (tables == nullptr || table < 0 || table >= kGalleryTableCount) return nullptr;
  const CXLSBinary& binary = tables->tables[table];
  return binary.GetImage() != nullptr ? &binary : nullptr;
}

bool ReadGalleryTableByte(const GalleryTables* tables, int32_t table, int32_t row, int32_t column, int8_t* value) {
  const CXLSBinary* binary = GetGalleryTable(tables, table);
  if (binary == nullptr || row < 0 || column < 0 || value == nullptr) return false;
  // Negative indices are already refused above, as the cast would turn -1 into 4294967295. On each
  // false return *value is left as the caller set it.
  if (binary->GetColumnKind(static_cast<uint32_t>(column)) != XL_KIND_INT8) return false;
  if (static_cast<uint32_t>(row) >= binary->GetRowCount()) return false;
  *value = binary->GetInt8(static_cast<uint32_t>(column), static_cast<uint32_t>(row));
  return true;
}
