#pragma once
// hxgl::TerrainServices: what the terrain loader asks of the layers above
// it: the reader of the height map that may follow a terrain file's
// texture containers. The shell installs the set at start-up; tests install theirs through ScopedServices
// (tests/support/scoped_services.h).
//
// A member set to null counts as absent.

namespace hxgl {

class CHeightFieldResource;
class IInputStream;
class IMemoryAllocator;

// Reads one height map from the stream: a field with one reference, or null
// (the terrain is then refused).
using TerrainHeightMapReader = CHeightFieldResource* (*)(IInputStream* stream, IMemoryAllocator* allocator);

struct TerrainServices {
  // Production: the rendering layer's reader of one "_MHQ" height map
  // (CreateHeightMapCallback), installed by the shell. Default: absent; the terrain loader then leaves the
  // height-map block unread and goes on with what follows it.
  TerrainHeightMapReader readHeightMap = nullptr;
};

// The set in place: the installed one, else the defaults.
const TerrainServices& GetTerrainServices();
// Installs `services` (null: back to the defaults). The set is not copied.
void InstallTerrainServices(const TerrainServices* services);

}  // namespace hxgl
