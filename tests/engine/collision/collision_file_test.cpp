/*
 * Feeds collision file images, whole, altered or cut short, to the loader and checks what it
 * builds or refuses. The images come from the data writers: a primitive list is a file in itself,
 * while a mesh or hull block has to be wrapped first, as storage 1 or 2. Load goes through a
 * stream; the tests for broken offsets and tree shapes call BuildCollisionData straight on the
 * bytes. A container that loads belongs to the test, which must release it before teardown counts
 * the live blocks.
 */
#include "engine/collision/collision_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/collision/collision_blocks.h"
#include "engine/collision/collision_object.h"
#include "engine/core/files/byte_array_input_stream.h"
#include "tests/engine/collision/block_fixtures.h"
#include "tests/engine/collision/collision_fixture.h"
#include "tools/data_writers/collision_file_writer.h"

namespace {

using blockfixtures::GetWord;
using blockfixtures::PutHalf;
using blockfixtures::PutWord;
using Bytes = std::vector<uint8_t>;
using hxgl::CCollisionData;

class CollisionFileTest : public CollisionFixture {
 protected:
  // Read through a stream, then built; the file block is freed either way.
  CCollisionData* Load(const Bytes& image) {
    hxgl::CByteArrayInputStream stream;
    EXPECT_TRUE(stream.Open(image.data(), static_cast<uint32_t>(image.size())));
    uint8_t* block = hxgl::ReadCollisionFile(&stream, &allocator_);
    if (block == nullptr) return nullptr;
    CCollisionData* data = hxgl::BuildCollisionData(block, system_);
    // The tests use the container after this point, so nothing in it may point into the file
    // block.
    allocator_.Free(block);
    return data;
  }
  // True when the image loads; the container is released.
  bool Loads(const Bytes& image) {
    CCollisionData* data = Load(image);
    if (data == nullptr) return false;
    data->Release();
    return true;
  }

  // One element of each kind, four in all; later tests overwrite single bytes of this image, such
  // as the count in byte 10.
  static Bytes Primitives() {
    datawriters::CollisionFileWriter w;
    w.AddBox({1, 2, 3}, {0.5f, 0.5f, 0.5f});
    w.AddSphere({4, 5, 6}, 2.0f);
    w.AddCylinder({0, 0, 0}, {0, 1, 0}, 1.0f, 0.25f);
    w.AddCapsule({0, 3, 0}, {0, 1, 0}, 2.0f, 0.5f);
    return w.Build();
  }
  // A bare block, not yet a file. The box has 8 vertices and 12 faces, so 8 and 12 are the first
  // indices out of range.
  static Bytes Hull() { return blockfixtures::HullBlock(blockfixtures::BoxHull({1, 1, 1})); }
  // Also a bare block: 5 x 5 vertices and two triangles for each of the 16 quads, 32 in all.
  static Bytes Mesh() { return blockfixtures::MeshBlock(blockfixtures::GridMesh(4)); }
};

TEST_F(CollisionFileTest, PrimitiveListCreatesTheShapesInOrder) {
  CCollisionData* data = Load(Primitives());
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->GetObjectCount(), 4);
  const uint8_t types[] = {hxgl::CE_SHAPE_BOX, hxgl::CE_SHAPE_SPHERE, hxgl::CE_SHAPE_CYLINDER,
                           hxgl::CE_SHAPE_CAPSULE};
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(data->GetObject(i), nullptr);
    EXPECT_EQ(data->GetObject(i)->shapeType, types[i]);
    EXPECT_EQ(data->GetObject(i)->world, nullptr);
  }
  EXPECT_TRUE(VecEq(data->GetObject(0)->data.box.centre, {1, 2, 3, 0}));
  EXPECT_EQ(data->GetObject(1)->data.sphere.radius, 2.0f);
  EXPECT_EQ(data->GetObject(3)->data.capsule.halfHeight, 2.0f);
  EXPECT_EQ(data->GetMesh(), nullptr);
  EXPECT_EQ(data->GetHull(), nullptr);
  data->Release();
}

TEST_F(CollisionFileTest, VersionsAndLimits) {
  // The version is the word at byte 4, both in a primitive file and in a bare mesh or hull block.
  // The image is taken by value, so the caller's copy keeps its version.
  auto withVersion = [](Bytes b, uint32_t v) {
    PutWord(&b, 4, v);
    return b;
  };
  auto hullFile = [](Bytes block) { return datawriters::WrapCollisionBlock(block, 2); };
  // Lengthens the hull with zeros and writes the new length to the size word at byte 12, so that
  // the block still agrees with itself and only its length can decide the result.
  auto padded = [](size_t size) {
    Bytes b = Hull();
    b.resize(size, 0);
    PutWord(&b, 12, static_cast<uint32_t>(size));
    return b;
  };
  struct Case {
    const char* name;
    Bytes image;
    bool loads;
  };
  // The cases come in pairs on either side of a limit. Mesh and hull versions are set in the block
  // before it is wrapped. A hull block may be 65535 bytes long, the largest size that fits sixteen
  // bits, and one byte more is refused.
  const Case cases[] = {
      {"OC1G 49", withVersion(Primitives(), 49), false},
      {"OC1G 50", withVersion(Primitives(), 50), true},
      {"HVB_ 49", datawriters::WrapCollisionBlock(withVersion(Mesh(), 49), 1), false},
      {"HVB_ 50", datawriters::WrapCollisionBlock(withVersion(Mesh(), 50), 1), true},
      {"HLP_ 50", hullFile(withVersion(Hull(), 50)), false},
      {"HLP_ 51", hullFile(withVersion(Hull(), 51)), true},
      {"HLP_ 65535 bytes", hullFile(padded(65535)), true},
      {"HLP_ 65536 bytes", hullFile(padded(65536)), false},
  };
  for (const Case& c : cases) EXPECT_EQ(Loads(c.image), c.loads) << c.name;
}

TEST_F(CollisionFileTest, HullIsStoredAsVersion51AndMeshKeepsItsBlock) {
  CCollisionData* hull = Load(datawriters::WrapCollisionBlock(
      [] {
        Bytes b = Hull();
        // 77 is accepted, being above the minimum of 51, and differs from 51, so the check below
        // passes only if the loader writes the version itself.
        PutWord(&b, 4, 77);
        return b;
      }(),
      2));
  ASSERT_NE(hull, nullptr);
  ASSERT_NE(hull->GetHull(), nullptr);
  EXPECT_EQ(hull->GetHull()->Word(4), 51u);
  EXPECT_EQ(std::memcmp(hull->GetHull()->Bytes(), "HLP_", 4), 0);
  ASSERT_EQ(hull->GetObjectCount(), 1);
  EXPECT_EQ(hull->GetObject(0)->shapeType, hxgl::CE_SHAPE_CONVEX);
  // The object shares the container's hull instead of holding a second copy.
  EXPECT_EQ(hull->GetObject(0)->data.convex.hull, hull->GetHull());
  EXPECT_EQ(hull->GetHull()->GetRefCount(), 2);  // the container's and the object's
  hull->Release();

  const Bytes mesh = Mesh();
  CCollisionData* data = Load(datawriters::WrapCollisionBlock(mesh, 1));
  ASSERT_NE(data, nullptr);
  ASSERT_NE(data->GetMesh(), nullptr);
  // The sizes must agree before the bytes are compared, or memcmp could run past the shorter
  // block.
  ASSERT_EQ(data->GetMesh()->Size(), mesh.size());
  EXPECT_EQ(std::memcmp(data->GetMesh()->Bytes(), mesh.data(), mesh.size()), 0);
  EXPECT_EQ(data->GetObject(0)->shapeType, hxgl::CE_SHAPE_MESH);
  data->Release();
}

TEST_F(CollisionFileTest, OffsetByteSkipsBytesBeforeTheKinds) {
  datawriters::CollisionFileWriter w;
  w.AddSphere({7, 8, 9}, 1.5f);
  // Version 50 with three extra bytes in front of the kinds. If they were not skipped, the kinds
  // and the sphere's data would be read from the wrong place.
  CCollisionData* data = Load(w.Build(50, 3));
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->GetObjectCount(), 1);
  EXPECT_TRUE(VecEq(data->GetObject(0)->data.sphere.centre, {7, 8, 9, 0}));
  data->Release();
}

TEST_F(CollisionFileTest, CountAndKindRules) {
  Bytes zero = Primitives();
  zero[10] = 0;
  Bytes negative = Primitives();
  // The count is read as signed: 0x80 is -128 and is refused just like zero.
  negative[10] = 0x80;
  EXPECT_FALSE(Loads(zero));
  EXPECT_FALSE(Loads(negative));

  datawriters::CollisionFileWriter w;
  // Kinds 9 and 4 yield no object and do not make the load fail, so three listed kinds give one
  // object. The radius shows that the 9 in front did not shift the sphere's data.
  w.AddKind(9);
  w.AddSphere({1, 1, 1}, 1.0f);
  w.AddKind(4);
  CCollisionData* data = Load(w.Build());
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->GetObjectCount(), 1);
  EXPECT_EQ(data->GetObject(0)->data.sphere.radius, 1.0f);
  data->Release();
}

TEST_F(CollisionFileTest, FileCutAtEveryOffsetLoadsNothing) {
  const int32_t before = allocator_.LiveBlocks();  // the system's own
  for (const Bytes& full : {Primitives(), datawriters::WrapCollisionBlock(Hull(), 2),
                            datawriters::WrapCollisionBlock(Mesh(), 1)}) {
    // Stops one byte short of the whole file, which would load.
    for (size_t cut = 0; cut < full.size(); ++cut) {
      const Bytes part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
      hxgl::CByteArrayInputStream stream;
      // Opening an empty stream may fail, so cut 0 is let through; the read after it must still
      // return null.
      ASSERT_TRUE(stream.Open(part.data(), static_cast<uint32_t>(part.size())) || cut == 0);
      EXPECT_EQ(hxgl::ReadCollisionFile(&stream, &allocator_), nullptr) << cut;
      // A read that fails halfway must also free the block it had allocated.
      EXPECT_EQ(allocator_.LiveBlocks(), before) << cut;
    }
  }
}

// Each edit breaks one offset, range or index that the loader checks.
TEST_F(CollisionFileTest, BrokenOffsetsAndIndicesAreRefused) {
  using Edit = std::function<void(Bytes*)>;
  struct Case {
    const char* name;
    int storage;  // 0 primitives, 1 mesh, 2 hull: the file is edited as a whole for 0
    Edit edit;
  };
  const Bytes mesh = Mesh();
  const uint32_t root = GetWord(mesh, 20);
  // Follows first children down from the root. In a 48-byte node the word at +32 is the number of
  // children, zero in a leaf, and the word at +36 is the distance to the first child counted in
  // nodes, so a distance of 2 moves on by 96 bytes.
  const uint32_t firstLeaf = [&] {
    // The root's first child of the 4-level grid tree is an inner node; find a leaf.
    uint32_t at = root;
    while (GetWord(mesh, at + 32) != 0) at += 48 * GetWord(mesh, at + 36);
    return at;
  }();
  // Edits for storage 1 and 2 work on the bare block, so their offsets count from the block's
  // start and not from the file's.
  const Case cases[] = {
      {"file size below the header", 0, [](Bytes* b) { PutWord(b, 12, 15); }},
      {"elements past the file's end", 0, [](Bytes* b) { PutWord(b, 12, GetWord(*b, 12) - 1); }},
      {"negative element offset", 0, [](Bytes* b) { (*b)[9] = 0xF0; }},
      {"mesh block larger than the file", 1, [](Bytes* b) { PutWord(b, 12, GetWord(*b, 12) + 1); }},
      {"mesh root outside", 1, [](Bytes* b) { PutWord(b, 20, GetWord(*b, 12) - 8); }},
      {"mesh triangles outside", 1, [](Bytes* b) { PutWord(b, 28, GetWord(*b, 12) + 4); }},
      {"mesh vertices outside", 1, [](Bytes* b) { PutWord(b, 36, GetWord(*b, 12) + 16); }},
      {"nine children", 1, [root](Bytes* b) { PutWord(b, root + 32, 9); }},
      {"child before its parent", 1, [root](Bytes* b) { PutWord(b, root + 36, 0); }},
      {"children past the block", 1, [root](Bytes* b) { PutWord(b, root + 36, 100000); }},
      {"leaf triangles outside", 1, [firstLeaf](Bytes* b) { PutWord(b, firstLeaf + 44, 0x10000); }},
      {"leaf triangle just past the block", 1,
       [firstLeaf](Bytes* b) {
         // The last vertex zeroed, so that the bytes read as indices pass.
         std::fill(b->end() - 16, b->end(), 0);
         // In a leaf, +40 holds the number of triangles and +44 the first one.
         PutWord(b, firstLeaf + 40, 1);
         // A triangle is three 16-bit indices, 6 bytes, so the quotient is the first triangle that
         // does not fit before the block's end. With 592 bytes left it is 98, which covers bytes
         // 588 to 593, the last two of them outside.
         PutWord(b, firstLeaf + 44, (GetWord(*b, 12) - GetWord(*b, 28)) / 6);
       }},
      {"vertex index beyond", 1,
       [](Bytes* b) { PutHalf(b, GetWord(*b, 28), 0xFFFF); }},
      {"hull faces outside", 2, [](Bytes* b) { PutWord(b, 16, 5000); }},
      {"hull vertices outside", 2, [](Bytes* b) { PutWord(b, 24, 5000); }},
      {"hull face index beyond", 2, [](Bytes* b) { PutHalf(b, GetWord(*b, 20), 8); }},
      {"hull no faces", 2, [](Bytes* b) { PutWord(b, 16, 0); }},
      {"vertex octant list outside", 2, [](Bytes* b) { PutHalf(b, 32, 0xFFF0); }},
      {"vertex octant entry beyond", 2, [](Bytes* b) { PutHalf(b, blockfixtures::GetHalf(*b, 32), 8); }},
      {"face octant table outside", 2, [](Bytes* b) { PutHalf(b, 30, 0xFFF0); }},
      {"face octant entry beyond", 2,
       [](Bytes* b) {
         // The half word at 30 leads to the table, and the table's entries count from the table
         // itself, hence the sum. The vertex lists differ: the half word at 32 is used as an
         // offset from the block's start.
         const uint16_t table = blockfixtures::GetHalf(*b, 30);
         PutHalf(b, table + blockfixtures::GetHalf(*b, table), 12);
       }},
  };
  for (const Case& c : cases) {
    Bytes image;
    if (c.storage == 0) {
      image = Primitives();
      c.edit(&image);
    } else {
      Bytes block = c.storage == 1 ? Mesh() : Hull();
      c.edit(&block);
      image = datawriters::WrapCollisionBlock(block, static_cast<uint8_t>(c.storage));
      // For this case the size is changed after wrapping, in the block's size word behind the
      // 16-byte file header. The file's own size stays right, and only the block claims one byte
      // too many.
      if (std::string(c.name) == "mesh block larger than the file") {
        image = datawriters::WrapCollisionBlock(Mesh(), 1);
        PutWord(&image, 16 + 12, GetWord(image, 16 + 12) + 1);
      }
    }
    // Built from the bytes directly (a stream would stop at the header's
    // size), in a block of exactly their size so that a read past the end
    // is caught.
    const std::unique_ptr<uint8_t[]> file(new uint8_t[image.size()]);
    std::memcpy(file.get(), image.data(), image.size());
    CCollisionData* data = hxgl::BuildCollisionData(file.get(), system_);
    EXPECT_EQ(data, nullptr) << c.name;
    // A case that loads by mistake is released, so that the loop can go on and teardown does not
    // report a leak as well.
    if (data != nullptr) data->Release();
  }
}

// Trees the loader must refuse: deeper than 64 levels, or a node reached
// twice.
TEST_F(CollisionFileTest, MeshTreeShapeIsChecked) {
  const blockfixtures::Shape grid = blockfixtures::GridMesh(1);
  // Makes a tree of the given depth: each node has one child, the node right after it, and the
  // last is a leaf with both triangles of the grid. A depth of 1 is the leaf alone.
  auto chain = [&](int depth) {
    std::vector<datawriters::MeshNodeSpec> nodes(static_cast<size_t>(depth));
    for (int i = 0; i + 1 < depth; ++i) nodes[i] = {1, 1, 0, 0};
    nodes.back() = {0, 0, 2, 0};
    return datawriters::BuildMeshBlock(grid.vertices, grid.faces, nodes);
  };
  auto loads = [&](const Bytes& block) {
    // The wrapped image is a temporary that lives until the end of this statement, so the
    // container must not refer to its bytes later.
    CCollisionData* data = hxgl::BuildCollisionData(datawriters::WrapCollisionBlock(block, 1).data(), system_);
    if (data == nullptr) return false;
    data->Release();
    return true;
  };
  // 64 levels is the deepest tree accepted; the next line adds one node.
  EXPECT_TRUE(loads(chain(64)));
  EXPECT_FALSE(loads(chain(65)));
  // Two children pointing at the same leaf, twice over: node 0 -> (1, 2),
  // node 1 -> (3, 4), node 2 -> (3, 4) by its own count.
  std::vector<datawriters::MeshNodeSpec> shared = {
      {2, 1, 0, 0}, {2, 2, 0, 0}, {2, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 1, 1}};
  // The child distances all lead forward and stay within the five nodes, and the tree is only
  // three levels deep; what is wrong is the second visit to nodes 3 and 4.
  EXPECT_FALSE(loads(datawriters::BuildMeshBlock(grid.vertices, grid.faces, shared)));
}

}  // namespace
