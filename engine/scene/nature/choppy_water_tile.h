#pragma once
// The wave patch of the statistical ocean: one square of sea synthesised
// from a wind-driven Phillips spectrum on a 16 x 16 lattice of wave vectors,
// advanced by deep-water dispersion and brought into space by five 2-D
// Fourier transforms a pass (height, two slopes, two choppy displacements),
// written as a ready 19 x 19 vertex grid with wrap rows and skirts.
//
// Passes run on the tile's own W worker threads (W in 1, 2, 4, 8, 16; each
// owns 16 / W rows and columns), kicked once a frame and collected at the
// start of the next; the grids are double-buffered so that drawing and the
// height queries read the finished grid while the workers fill the other.
//
// Sections: records, the common tile, the threaded tile.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/core/math/vector4.h"
#include "engine/core/memory/resource.h"
#include "engine/scene/nature/ocean_tile_mesh.h"

namespace pf::os {
class CEvent;
}

namespace hxgl {

class CDX9CriticalSection;
class CDX9SimpleThread;
class CDX9ChoppyWaterTile;
class IMemoryAllocator;

// ------------------------------------------------------------- records ---

// The grid's vertex and the ocean's vertex stream 0. The normal terms are
// the surface normal's x and z; readers rebuild y as
// sqrt(max(0, 1 - x*x - z*z)).
struct OceanGridVertex {
  float x;
  float y;
  float z;
  uint16_t normalX;  // truncated half float
  uint16_t normalZ;
};
static_assert(sizeof(OceanGridVertex) == 16);
static_assert(offsetof(OceanGridVertex, normalX) == 12);

// Bounding box of a grid: maximum, then minimum; w is 0.
struct OceanGridBox {
  S_VECTOR4 max;
  S_VECTOR4 min;
};

// The two words of the creator's thread parameters.
struct ChoppyWaterThreadParams {
  int32_t priorityIndex;  // 0..6; the stage uses 3
  uint32_t workerCount;   // W: 1, 2, 4, 8 or 16
};

// One worker thread's record; the tile holds W of them.
struct ChoppyWaterWorker {
  CDX9ChoppyWaterTile* tile;
  CDX9SimpleThread* thread;
  uint32_t index;
  std::atomic<uint8_t> quit;
  // Set once the thread waits for its next kick: a kick signals only then,
  // so that it can never merge with the thread's start signal.
  std::atomic<uint8_t> ready;
  OceanGridBox box;
};

inline constexpr uint32_t kOceanLatticeSize = kOceanGridCells * kOceanGridCells;  // 256
// Skirt rows and columns lie this far below the vertex they copy.
inline constexpr float kOceanSkirtDepth = 10.0f;

// ------------------------------------------------------ the common tile ---

class CChoppyWaterTileCommon : public CSafeResource {
 public:
  // Stores H and the Phillips constant A = (H / a^2)^2 with
  // a = (Lx + Lz) / 2 (A = 0 when a is 0).
  void SetWaveHeight(float height);
  // Refills both random arrays from the seed: for each wave vector in
  // row-major order one normal deviate for xi1, then one for xi2. The
  // threaded tile first waits for a running pass and rebuilds the spectrum
  // of both grids, so a new seed shows at the next kick.
  void GenerateGaussians();

  float GetSizeX() const { return sizeX_; }
  float GetSizeZ() const { return sizeZ_; }
  float GetPeriod() const { return period_; }
  float GetWaveHeight() const { return waveHeight_; }
  float GetAmplitude() const { return amplitude_; }

  // Written by the ocean between Collect and Kick (and by tests).
  S_VECTOR4 wind = {0.0f, 0.0f, 0.0f, 0.0f};  // w ignored
  float gravity = 980.0f;
  float choppiness = 0.0f;
  float smallWaveLength = 0.0f;
  float directionalExponent = 2.0f;
  // The state of the tile's random generator; the stage sets its own value
  // and calls GenerateGaussians so that the pattern of the sea follows it.
  uint32_t randomSeed = 0;

 protected:
  CChoppyWaterTileCommon();
  ~CChoppyWaterTileCommon() override = default;
  // Waits until no pass runs; the common tile runs none.
  virtual void WaitForPass() {}
  virtual void OnGaussiansChanged() {}

  IMemoryAllocator* allocator_ = nullptr;
  float amplitude_ = 0.0f;
  float period_ = 0.0f;
  float sizeX_ = 0.0f;
  float sizeZ_ = 0.0f;
  float waveHeight_ = 0.0f;
  float xi1_[kOceanLatticeSize] = {};
  float xi2_[kOceanLatticeSize] = {};
};

// ---------------------------------------------------- the threaded tile ---

class CDX9ChoppyWaterTile : public CChoppyWaterTileCommon {
 public:
  // A referenced tile with its first pass running (it fills grid 0), or
  // null. A null allocator means the system's. `indexMemory` receives the
  // mesh's index table (part of the tile's initialisation) and must hold
  // `indexCount` = CountOceanTileIndices(maxLevelDifference) indices; any
  // other count, a period, size or worker count outside the rules, or a
  // failed allocation, lock or thread start gives null and no tile.
  static CDX9ChoppyWaterTile* Create(IMemoryAllocator* allocator, uint16_t* indexMemory, float sizeX,
                                     float sizeZ, float period, uint32_t maxLevelDifference,
                                     uint32_t indexCount, const ChoppyWaterThreadParams& threads);

  // Starts a pass that fills the grid at the write index; its box is reset
  // first.
  void Kick();
  // Waits for the running pass, flips the write index and returns the grid
  // just finished.
  const OceanGridVertex* Collect();
  // Waits for the running pass and lets the next kick fill the same grid
  // again: the finished grid and the write index stay as they are.
  void Settle();
  // Stops the workers (after any running pass) and frees the tile.
  void Destroy() override;

  // The time of the next pass, in seconds (the ocean keeps it in 0..T).
  void SetTime(float seconds) { time_ = seconds; }
  float GetTime() const { return time_; }
  // A parameter of the spectrum changed: the grid just handed over is
  // rebuilt from a new spectrum when it is next filled.
  void MarkSpectrumDirty() { dirty_[1 - writeIndex_.load(std::memory_order_relaxed)] = 1; }

  uint32_t GetWorkerCount() const { return workerCount_; }
  uint32_t GetWriteIndex() const { return writeIndex_.load(std::memory_order_acquire); }
  // The grid of the last collected pass and its box.
  const OceanGridVertex* GetFinishedGrid() const { return grids_[1 - GetWriteIndex()]; }
  const OceanGridBox& GetFinishedBox() const { return boxes_[1 - GetWriteIndex()]; }
  const OceanTileRange* GetRangeTable() const { return rangeTable_; }
  uint32_t GetLevelCount() const { return levelCount_; }
  uint32_t GetIndexCount() const { return indexCount_; }

 private:
  CDX9ChoppyWaterTile() = default;
  ~CDX9ChoppyWaterTile() override = default;

  void WaitForPass() override;
  void OnGaussiansChanged() override;
  bool StartWorkers(const ChoppyWaterThreadParams& threads);
  void StopWorkers();

  static uint32_t WorkerProc(CDX9SimpleThread* thread, void* workerRecord);
  void RunPass(ChoppyWaterWorker* worker);
  void Barrier(std::atomic<uint32_t>* counter, ChoppyWaterWorker* worker);
  void BuildSpectrumRows(uint32_t firstRow, uint32_t rowCount);
  void MirrorSpectrumRows(uint32_t firstRow, uint32_t rowCount);
  void AdvanceRows(uint32_t firstRow, uint32_t rowCount);
  void TransformRows(uint32_t firstRow, uint32_t rowCount);
  void TransformColumns(uint32_t firstColumn, uint32_t columnCount);
  void WriteRows(ChoppyWaterWorker* worker, uint32_t firstRow, uint32_t rowCount);
  void WriteWrapAndSkirtRows(ChoppyWaterWorker* worker);

  // The five transformed fields, real and imaginary.
  enum Field { kHeight, kSlopeX, kSlopeZ, kDisplaceX, kDisplaceZ, kFieldCount };

  float h0Re_[kOceanLatticeSize] = {};
  float h0Im_[kOceanLatticeSize] = {};
  float h0MinusRe_[kOceanLatticeSize] = {};  // h0(-k)
  float h0MinusIm_[kOceanLatticeSize] = {};
  float fieldRe_[kFieldCount][kOceanLatticeSize] = {};
  float fieldIm_[kFieldCount][kOceanLatticeSize] = {};
  OceanGridVertex grids_[2][kOceanGridVertexCount] = {};
  OceanGridBox boxes_[2] = {};
  OceanTileRange rangeTable_[kOceanRangeCount] = {};
  float cosZ_[kOceanGridCells / 2] = {};
  float negSinZ_[kOceanGridCells / 2] = {};
  float cosX_[kOceanGridCells / 2] = {};
  float negSinX_[kOceanGridCells / 2] = {};

  std::atomic<uint32_t> writeIndex_{0};
  uint8_t dirty_[2] = {1, 1};
  float time_ = 0.0f;
  uint32_t levelCount_ = 1;
  uint32_t indexCount_ = 0;
  ChoppyWaterWorker* workers_ = nullptr;
  uint32_t workerCount_ = 1;
  uint32_t startedWorkers_ = 0;
  CDX9CriticalSection* lock_ = nullptr;
  std::atomic<uint32_t> barriers_[3] = {};
  std::atomic<uint32_t> finished_{0};
  // A pass was kicked and not yet collected.
  bool passRunning_ = false;
};

}  // namespace hxgl
