/*
 * Simulates one repeating patch of choppy sea: a random wave spectrum shaped by the wind is
 * advanced in time and turned by FFTs into a grid of displaced vertices with slopes. Create builds
 * the tables, starts the worker threads and launches the first pass. From then on the owner
 * alternates Collect, which waits for the workers and hands over the finished grid, and Kick,
 * which wakes them again. Two grids take turns, so one can be read while the other is filled.
 * Within a pass each worker handles its own rows or columns, and barriers separate steps that read
 * what others wrote.
 */
#include "engine/scene/nature/choppy_water_tile.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/math/fast_trig.h"
#include "engine/core/math/math_constants.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/threads/dx9_simple_thread.h"
#include "engine/effect/effect_random.h"
#include "engine/scene/nature/nature_alloc.h"
#include "engine/scene/nature/ocean_fft.h"
#include "engine/scene/nature/ocean_half_float.h"
#include "pf/os/sync.h"
#include "pf/os/time.h"
#include "pf/os/wait.h"

namespace hxgl {

namespace {

constexpr uint32_t kN = kOceanGridCells;  // columns
constexpr uint32_t kM = kOceanGridCells;  // rows
constexpr uint32_t kSide = kOceanGridSide;
// The nature objects (wind, trees, the sea) share one allocation kind.
constexpr uint32_t kWorkerStackBytes = 2048;

// The polar method keeps its second deviate for the next request. The kept
// value and its toggle are shared by every tile; each refill draws an even
// number of deviates, so a refill always starts and ends with nothing kept
// and two tiles of one seed get the same numbers. Tiles are created and
// reseeded on the one thread that updates the ocean.
struct GaussianState {
  bool haveKept = false;
  float kept = 0.0f;
};
GaussianState g_gaussian;

float NextUniform(uint32_t* seed) { return 2.0f * LocalRandom01(seed) - 1.0f; }

// Polar method: a random point in the unit disc yields two normal deviates, one returned and one
// kept. p = q = 0.5 gives s = 0.5, f = sqrt(-2 ln 0.5 / 0.5) = 1.665 and two deviates of 0.833.
// Points outside the disc are drawn again, as is s = 0, which would divide by zero.
float NextGaussian(uint32_t* seed) {
  if (g_gaussian.haveKept) {
    g_gaussian.haveKept = false;
    return g_gaussian.kept;
  }
  float p = 0.0f, q = 0.0f, s = 0.0f;
  do {
    p = NextUniform(seed);
    q = NextUniform(seed);
    s = p * p + q * q;
  } while (s >= 1.0f || s == 0.0f);
  const float f = std::sqrt(-2.0f * std::log(s) / s);
  g_gaussian.kept = q * f;
  g_gaussian.haveKept = true;
  return p * f;
}

// An inverted box: the first vertex given to Widen replaces both corners.
void ResetBox(OceanGridBox* box) {
  box->max = {-FLT_MAX, -FLT_MAX, -FLT_MAX, 0.0f};
  box->min = {FLT_MAX, FLT_MAX, FLT_MAX, 0.0f};
}

void Widen(OceanGridBox* box, const OceanGridVertex& v) {
  box->max.x = std::max(box->max.x, v.x);
  box->max.y = std::max(box->max.y, v.y);
  box->max.z = std::max(box->max.z, v.z);
  box->min.x = std::min(box->min.x, v.x);
  box->min.y = std::min(box->min.y, v.y);
  box->min.z = std::min(box->min.z, v.z);
}

// RunPass divides rows and columns by this count and assigns no remainder, so a count that did not
// divide the grid would leave rows unprocessed.
bool ValidWorkerCount(uint32_t count) {
  return count == 1 || count == 2 || count == 4 || count == 8 || count == 16;
}

// The time loops every T only if every frequency is a multiple of 2 pi / T.
float QuantisedFrequency(float gravity, float k, float period) {
  // The deep-water frequency sqrt(g k), rounded down to whole cycles per period. With g = 9.81, k
  // = 1 and T = 10: 3.132 x 10 / 2 pi = 4.98, so 4 cycles and 2.513. A wave that needs longer than
  // T for one cycle gets 0 and stands still.
  const float w0 = std::sqrt(gravity * k);
  return std::floor(w0 * period / kTwoPi) * kTwoPi / period;
}

}  // namespace

// ------------------------------------------------------ the common tile ---

CChoppyWaterTileCommon::CChoppyWaterTileCommon() {
  CDX9System* system = GetGlobalSystem();
  randomSeed = system != nullptr && system->HasHighResolutionTimer()
                   ? static_cast<uint32_t>(pf::os::QpcNow())
                   : pf::os::Clock();
}

// The sides must be set first, as the height is taken relative to their mean: height 2 on a 100 by
// 100 tile gives (2 / 10000)^2 = 4e-8. BuildSpectrumRows uses the result, so a change shows once a
// pass rebuilds the spectrum.
void CChoppyWaterTileCommon::SetWaveHeight(float height) {
  waveHeight_ = height;
  const float a = (sizeX_ + sizeZ_) / 2.0f;
  if (a == 0.0f) {
    amplitude_ = 0.0f;
    return;
  }
  const float root = height / (a * a);
  amplitude_ = root * root;
}

void CChoppyWaterTileCommon::GenerateGaussians() {
  // Workers read xi1_ and xi2_ while building the spectrum, so a running pass has to end before
  // they are overwritten.
  WaitForPass();
  for (uint32_t i = 0; i < kOceanLatticeSize; ++i) {
    xi1_[i] = NextGaussian(&randomSeed);
    xi2_[i] = NextGaussian(&randomSeed);
  }
  OnGaussiansChanged();
}

// ---------------------------------------------------- the threaded tile ---

CDX9ChoppyWaterTile* CDX9ChoppyWaterTile::Create(IMemoryAllocator* allocator, uint16_t* indexMemory,
                                                 float sizeX, float sizeZ, float period,
                                                 uint32_t maxLevelDifference, uint32_t indexCount,
                                                 const ChoppyWaterThreadParams& threads) {
  CDX9System* system = GetGlobalSystem();
  if (system == nullptr || indexMemory == nullptr) return nullptr;
  if (!ValidWorkerCount(threads.workerCount)) return nullptr;
  // Written as !(x > 0) so that NaN is refused too.
  if (!(sizeX > 0.0f) || !(sizeZ > 0.0f) || !(period > 0.0f) || !std::isfinite(sizeX) ||
      !std::isfinite(sizeZ) || !std::isfinite(period)) {
    return nullptr;
  }
  // BuildOceanTileIndexTable fills the caller's index memory without being told its size, so the
  // count must match exactly what this level difference produces.
  if (indexCount != CountOceanTileIndices(maxLevelDifference)) return nullptr;
  if (allocator == nullptr) allocator = system->GetAllocator();
  if (allocator == nullptr) return nullptr;

  // The worker records follow the tile in the same block, at the next multiple of their alignment:
  // a 1000-byte tile with alignment 16 puts them at 1008. One Free returns both.
  const uint64_t workersOffset =
      (sizeof(CDX9ChoppyWaterTile) + alignof(ChoppyWaterWorker) - 1) / alignof(ChoppyWaterWorker) *
      alignof(ChoppyWaterWorker);
  const uint64_t total = workersOffset + sizeof(ChoppyWaterWorker) * uint64_t{threads.workerCount};
  void* block = allocator->AllocAlignedZeroed(static_cast<uint32_t>(total), 16, kNatureAllocTag);
  if (block == nullptr) return nullptr;
  CDX9ChoppyWaterTile* tile = new (block) CDX9ChoppyWaterTile();
  tile->SetRefCount(1);
  tile->allocator_ = allocator;
  tile->sizeX_ = sizeX;
  tile->sizeZ_ = sizeZ;
  tile->period_ = period;
  tile->indexCount_ = indexCount;
  tile->workerCount_ = threads.workerCount;
  tile->workers_ = reinterpret_cast<ChoppyWaterWorker*>(static_cast<uint8_t*>(block) + workersOffset);
  tile->levelCount_ = kOceanLevelCount;
  ResetBox(&tile->boxes_[0]);
  ResetBox(&tile->boxes_[1]);

  tile->lock_ = CDX9CriticalSection::Create(system);
  if (tile->lock_ == nullptr) {
    tile->Release();
    return nullptr;
  }
  tile->GenerateGaussians();
  BuildOceanTileIndexTable(indexMemory, tile->rangeTable_, maxLevelDifference);
  BuildOceanTwiddles(tile->cosZ_, tile->negSinZ_, kM);
  BuildOceanTwiddles(tile->cosX_, tile->negSinX_, kN);
  if (!tile->StartWorkers(threads)) {
    tile->Release();
    return nullptr;
  }
  tile->Kick();
  return tile;
}

bool CDX9ChoppyWaterTile::StartWorkers(const ChoppyWaterThreadParams& threads) {
  CDX9System* system = GetGlobalSystem();
  for (uint32_t w = 0; w < workerCount_; ++w) {
    // The record is filled before the thread receives its address. startedWorkers_ grows only once
    // a thread exists, so after a failure StopWorkers joins just those that were created.
    ChoppyWaterWorker* worker = new (&workers_[w]) ChoppyWaterWorker{};
    worker->tile = this;
    worker->index = w;
    ResetBox(&worker->box);
    worker->thread = CDX9SimpleThread::Create(threads.priorityIndex, system, &WorkerProc, worker,
                                              kWorkerStackBytes, nullptr);
    if (worker->thread == nullptr) return false;
    ++startedWorkers_;
    worker->thread->GetStartEvent()->Set();
  }
  return true;
}

void CDX9ChoppyWaterTile::StopWorkers() {
  for (uint32_t w = 0; w < startedWorkers_; ++w) {
    ChoppyWaterWorker* worker = &workers_[w];
    // Until the thread waits for kicks, its start signal may still be
    // pending and a second one would merge with it.
    while (worker->ready.load(std::memory_order_acquire) == 0) pf::os::Sleep(0);
    // Stored before the join, so that the worker leaves its loop once woken instead of beginning a
    // pass.
    worker->quit.store(1, std::memory_order_release);
    JoinAndRelease(&worker->thread);
  }
  startedWorkers_ = 0;
}

void CDX9ChoppyWaterTile::Destroy() {
  // The pass ends first, then the threads, and only then do the lock and the block go, because
  // workers use both. The allocator is copied out before the destructor runs.
  WaitForPass();
  StopWorkers();
  ReleaseAndClear(&lock_);
  IMemoryAllocator* allocator = allocator_;
  this->~CDX9ChoppyWaterTile();
  allocator->Free(this);
}

void CDX9ChoppyWaterTile::WaitForPass() {
  // The flag means kicked and not yet collected. It stays set here, so Collect can still wait for
  // the same pass. The acquire load pairs with the workers' release increment and makes their
  // vertices visible.
  if (!passRunning_) return;
  while (finished_.load(std::memory_order_acquire) < workerCount_) pf::os::Sleep(0);
}

void CDX9ChoppyWaterTile::OnGaussiansChanged() {
  dirty_[0] = 1;
  dirty_[1] = 1;
}

void CDX9ChoppyWaterTile::Kick() {
  if (passRunning_) return;
  // All counters are reset before the first worker wakes; one that started earlier could count
  // itself at a barrier and then have that count wiped.
  ResetBox(&boxes_[writeIndex_.load(std::memory_order_relaxed)]);
  for (auto& counter : barriers_) counter.store(0, std::memory_order_relaxed);
  finished_.store(0, std::memory_order_relaxed);
  passRunning_ = true;
  for (uint32_t w = 0; w < workerCount_; ++w) {
    while (workers_[w].ready.load(std::memory_order_acquire) == 0) pf::os::Sleep(0);
    workers_[w].thread->GetStartEvent()->Set();
  }
}

// Ends a pass without taking its grid: the write index and dirty flag stay, so the next Kick fills
// the same grid again.
void CDX9ChoppyWaterTile::Settle() {
  WaitForPass();
  passRunning_ = false;
}

// Swaps the grids. The returned one stays untouched during the next pass and is overwritten by the
// one after, so the caller must be done with it before that second Kick. Call it once per Kick,
// since it swaps even when no pass ran.
const OceanGridVertex* CDX9ChoppyWaterTile::Collect() {
  WaitForPass();
  passRunning_ = false;
  const uint32_t filled = writeIndex_.load(std::memory_order_relaxed);
  dirty_[filled] = 0;
  writeIndex_.store(1 - filled, std::memory_order_release);
  return grids_[filled];
}

uint32_t CDX9ChoppyWaterTile::WorkerProc(CDX9SimpleThread* thread, void* workerRecord) {
  ChoppyWaterWorker* worker = static_cast<ChoppyWaterWorker*>(workerRecord);
  CDX9ChoppyWaterTile* tile = worker->tile;
  for (;;) {
    worker->ready.store(1, std::memory_order_release);
    pf::os::WaitOne(thread->GetStartEvent(), pf::os::kInfinite);
    // Relaxed is enough: the release increment of finished_ publishes it, so whoever has seen this
    // pass end cannot mistake the old 1 for a new wait.
    worker->ready.store(0, std::memory_order_relaxed);
    if (worker->quit.load(std::memory_order_acquire) != 0) break;
    tile->RunPass(worker);
    tile->lock_->Enter();
    tile->finished_.fetch_add(1, std::memory_order_release);
    tile->lock_->Leave();
  }
  return 0;
}

// Holds each worker until all have arrived. With 4 workers, the one that counts 4 sets all four
// events, its own included, and a worker not yet waiting finds its event already set. The lock is
// left before the wait, or the others could not count themselves. Kick clears the counters, so
// each barrier needs its own and serves once per pass.
void CDX9ChoppyWaterTile::Barrier(std::atomic<uint32_t>* counter, ChoppyWaterWorker* worker) {
  lock_->Enter();
  if (counter->fetch_add(1, std::memory_order_acq_rel) + 1 == workerCount_) {
    for (uint32_t w = 0; w < workerCount_; ++w) workers_[w].thread->GetStartEvent()->Set();
  }
  lock_->Leave();
  pf::os::WaitOne(worker->thread->GetStartEvent(), pf::os::kInfinite);
}

void CDX9ChoppyWaterTile::RunPass(ChoppyWaterWorker* worker) {
  const uint32_t rows = kM / workerCount_;
  const uint32_t columns = kN / workerCount_;
  const uint32_t firstRow = worker->index * rows;
  const uint32_t firstColumn = worker->index * columns;
  // The box of this pass only: a worker's box carried over from earlier
  // passes would keep waves that have since calmed.
  ResetBox(&worker->box);
  const uint32_t grid = writeIndex_.load(std::memory_order_relaxed);
  // All workers must take the same branch, or barrier 0 would wait for one that does not come.
  // Collect and GenerateGaussians therefore wait for the pass before they change the flag. The
  // barrier is needed because a mirrored row may belong to another worker.
  if (dirty_[grid] != 0) {
    BuildSpectrumRows(firstRow, rows);
    Barrier(&barriers_[0], worker);
    MirrorSpectrumRows(firstRow, rows);
  }
  AdvanceRows(firstRow, rows);
  TransformRows(firstRow, rows);
  // Columns cross the rows of all workers, so every row transform must be complete. The next
  // barrier does the reverse, as WriteRows reads whole rows.
  Barrier(&barriers_[1], worker);
  TransformColumns(firstColumn, columns);
  Barrier(&barriers_[2], worker);
  WriteRows(worker, firstRow, rows);
  // Needs no further barrier: it copies grid row 1, which worker 0 has just written itself.
  if (worker->index == 0) WriteWrapAndSkirtRows(worker);
  lock_->Enter();
  OceanGridBox* box = &boxes_[grid];
  box->max.x = std::max(box->max.x, worker->box.max.x);
  box->max.y = std::max(box->max.y, worker->box.max.y);
  box->max.z = std::max(box->max.z, worker->box.max.z);
  box->min.x = std::min(box->min.x, worker->box.min.x);
  box->min.y = std::min(box->min.y, worker->box.min.y);
  box->min.z = std::min(box->min.z, worker->box.min.z);
  lock_->Leave();
}

// Scales the gaussians by sqrt(P / 2), where P is the Phillips spectrum. Waves much longer than lw
// or shorter than smallWaveLength are damped. Without wind, or at wave vector 0, the amplitude
// stays 0, which avoids dividing by zero.
void CDX9ChoppyWaterTile::BuildSpectrumRows(uint32_t firstRow, uint32_t rowCount) {
  const float v2 = wind.x * wind.x + wind.y * wind.y + wind.z * wind.z;
  const float lw = v2 / gravity;
  for (uint32_t i = firstRow; i < firstRow + rowCount; ++i) {
    // Indices are centred: row kM / 2 has wave number 0, and three rows further on a 100-unit tile
    // kz = 3 x 2 pi / 100 = 0.188.
    const float kz = (static_cast<float>(i) - kM / 2.0f) * kTwoPi / sizeZ_;
    for (uint32_t j = 0; j < kN; ++j) {
      const float kx = (static_cast<float>(j) - kN / 2.0f) * kTwoPi / sizeX_;
      const float k2 = kx * kx + kz * kz;
      float amplitude = 0.0f;
      if (v2 != 0.0f && k2 != 0.0f) {
        const float along = kx * wind.x + kz * wind.z;
        // The squared cosine between wave and wind, hence the halved exponent below. At 60 degrees
        // it is 0.25, and directionalExponent 2 leaves 0.25. The minimum catches rounding above 1.
        const float c = std::min(1.0f, along * along / (k2 * v2));
        const float p = amplitude_ * std::exp(-1.0f / (k2 * lw * lw)) / (k2 * k2) *
                        std::pow(c, directionalExponent / 2.0f) *
                        std::exp(-k2 * smallWaveLength * smallWaveLength);
        amplitude = std::sqrt(p) * 0.70710677f;
      }
      const uint32_t n = i * kN + j;
      h0Re_[n] = xi1_[n] * amplitude;
      h0Im_[n] = xi2_[n] * amplitude;
    }
  }
}

void CDX9ChoppyWaterTile::MirrorSpectrumRows(uint32_t firstRow, uint32_t rowCount) {
  for (uint32_t i = firstRow; i < firstRow + rowCount; ++i) {
    // Row of the opposite wave vector: kM / 2 + 3 maps to kM / 2 - 3. Row 0 would map to kM, one
    // past the end, and the modulo sends it back to 0.
    const uint32_t mirrorRow = (kM - i) % kM;
    for (uint32_t j = 0; j < kN; ++j) {
      const uint32_t mirror = mirrorRow * kN + (kN - j) % kN;
      h0MinusRe_[i * kN + j] = h0Re_[mirror];
      h0MinusIm_[i * kN + j] = h0Im_[mirror];
    }
  }
}

void CDX9ChoppyWaterTile::AdvanceRows(uint32_t firstRow, uint32_t rowCount) {
  for (uint32_t i = firstRow; i < firstRow + rowCount; ++i) {
    const float kz = (static_cast<float>(i) - kM / 2.0f) * kTwoPi / sizeZ_;
    for (uint32_t j = 0; j < kN; ++j) {
      const float kx = (static_cast<float>(j) - kN / 2.0f) * kTwoPi / sizeX_;
      const float k = std::sqrt(kx * kx + kz * kz);
      float s = 0.0f, c = 0.0f;
      SinCos(QuantisedFrequency(gravity, k, period_) * time_, &s, &c);
      const uint32_t n = i * kN + j;
      const float a = h0Re_[n], b = h0Im_[n], p = h0MinusRe_[n], q = h0MinusIm_[n];
      // h0 e^(i phase) + conjugate(h0(-k)) e^(-i phase)
      const float hr = (a + p) * c - (b + q) * s;
      const float hi = (b - q) * c + (a - p) * s;
      fieldRe_[kHeight][n] = hr;
      fieldIm_[kHeight][n] = hi;
      // The slope is i k h: i kx (hr + i hi) = -kx hi + i kx hr. The displacement below is -i (k /
      // |k|) h, which has no direction at k = 0 and is set to 0 there.
      fieldRe_[kSlopeX][n] = -kx * hi;
      fieldIm_[kSlopeX][n] = kx * hr;
      fieldRe_[kSlopeZ][n] = -kz * hi;
      fieldIm_[kSlopeZ][n] = kz * hr;
      if (k == 0.0f) {
        fieldRe_[kDisplaceX][n] = fieldIm_[kDisplaceX][n] = 0.0f;
        fieldRe_[kDisplaceZ][n] = fieldIm_[kDisplaceZ][n] = 0.0f;
      } else {
        fieldRe_[kDisplaceX][n] = hi * kx / k;
        fieldIm_[kDisplaceX][n] = -hr * kx / k;
        fieldRe_[kDisplaceZ][n] = hi * kz / k;
        fieldIm_[kDisplaceZ][n] = -hr * kz / k;
      }
    }
  }
}

void CDX9ChoppyWaterTile::TransformRows(uint32_t firstRow, uint32_t rowCount) {
  // Rows have length N; the table of a direction is picked by length, and
  // with N = M both are the z table.
  for (uint32_t i = firstRow; i < firstRow + rowCount; ++i) {
    for (uint32_t f = 0; f < kFieldCount; ++f) {
      OceanFft(&fieldRe_[f][i * kN], &fieldIm_[f][i * kN], kN, 1, kN == kM ? cosZ_ : cosX_,
               kN == kM ? negSinZ_ : negSinX_);
    }
  }
}

void CDX9ChoppyWaterTile::TransformColumns(uint32_t firstColumn, uint32_t columnCount) {
  for (uint32_t j = firstColumn; j < firstColumn + columnCount; ++j) {
    for (uint32_t f = 0; f < kFieldCount; ++f) {
      // Neighbours within a column lie kN floats apart, hence the stride.
      OceanFft(&fieldRe_[f][j], &fieldIm_[f][j], kM, kN, cosZ_, negSinZ_);
    }
  }
}

void CDX9ChoppyWaterTile::WriteRows(ChoppyWaterWorker* worker, uint32_t firstRow, uint32_t rowCount) {
  OceanGridVertex* out = grids_[writeIndex_.load(std::memory_order_relaxed)];
  const float cellX = sizeX_ / static_cast<float>(kN);
  const float cellZ = sizeZ_ / static_cast<float>(kM);
  for (uint32_t r = firstRow; r < firstRow + rowCount; ++r) {
    // Sign and scale: (-1)^(r + c) undoes the centred wave-vector lattice.
    for (uint32_t c = 0; c < kN; ++c) {
      const uint32_t n = r * kN + c;
      const float s = ((r + c) & 1u) != 0 ? -1.0f : 1.0f;
      fieldRe_[kHeight][n] *= s;
      fieldRe_[kSlopeX][n] *= s;
      fieldRe_[kSlopeZ][n] *= s;
      // Multiplying in place does not accumulate, because AdvanceRows writes the fields afresh in
      // each pass.
      fieldRe_[kDisplaceX][n] *= s * choppiness;
      fieldRe_[kDisplaceZ][n] *= s * choppiness;
    }
    const float zr = static_cast<float>(r) * cellZ - sizeZ_ / 2.0f;
    // Rows and columns are shifted by one to make room for the skirt. Columns 0 and kN + 2 are
    // skirt, 1 to kN the surface, and kN + 1 repeats column 1 one tile width further on.
    OceanGridVertex* row = out + (r + 1) * kSide;
    for (uint32_t m = 0; m < kN; ++m) {
      const uint32_t n = r * kN + m;
      OceanGridVertex& v = row[m + 1];
      v.x = fieldRe_[kDisplaceX][n] + static_cast<float>(m) * cellX - sizeX_ / 2.0f;
      v.y = fieldRe_[kHeight][n];
      v.z = zr + fieldRe_[kDisplaceZ][n];
      v.normalX = FloatToHalfTruncated(fieldRe_[kSlopeX][n]);
      v.normalZ = FloatToHalfTruncated(fieldRe_[kSlopeZ][n]);
      Widen(&worker->box, v);
    }
    row[0] = row[1];
    row[0].y -= kOceanSkirtDepth;
    row[kN + 1] = row[1];
    row[kN + 1].x += sizeX_;
    // Only max.x can grow, as the copy's y and z are already counted. Skirt vertices stay out of
    // the box.
    worker->box.max.x = std::max(worker->box.max.x, row[kN + 1].x);
    row[kN + 2] = row[kN + 1];
    row[kN + 2].y -= kOceanSkirtDepth;
  }
}

void CDX9ChoppyWaterTile::WriteWrapAndSkirtRows(ChoppyWaterWorker* worker) {
  OceanGridVertex* out = grids_[writeIndex_.load(std::memory_order_relaxed)];
  OceanGridVertex* first = out + 1 * kSide;
  OceanGridVertex* wrap = out + (kM + 1) * kSide;
  // The wrap row must be complete before the skirt loop, which reads wrap[1] already at c = 0.
  for (uint32_t c = 0; c < kSide; ++c) {
    wrap[c] = first[c];
    wrap[c].z += sizeZ_;
    worker->box.max.z = std::max(worker->box.max.z, wrap[c].z);
  }
  // Skirt rows copy the nearest surface vertex (corners included), lowered.
  for (uint32_t c = 0; c < kSide; ++c) {
    // Clamping passes over the skirt columns, whose y is already lowered; copying first[0] would
    // drop the corners twice.
    const uint32_t nearest = std::clamp<uint32_t>(c, 1, kN + 1);
    out[c] = first[nearest];
    out[c].y -= kOceanSkirtDepth;
    out[(kM + 2) * kSide + c] = wrap[nearest];
    out[(kM + 2) * kSide + c].y -= kOceanSkirtDepth;
  }
}

}  // namespace hxgl
