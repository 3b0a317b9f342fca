/*
 * Builds the buffers, declarations and wave patch of the sea, steps them once a frame and answers
 * height queries. Create allocates a zeroed block and hands it to Initialize; a failure there goes
 * back through Release. Update takes the patch's finished grid into the next slot of the grid
 * ring, eases the wave parameters and then kicks the following pass, so its parameter changes fall
 * between the collect and the kick. Height queries read the patch's finished grid through View,
 * while the wave amplitude comes from the box that Update stores. Destroy gives the resources back
 * before the block itself is freed.
 */
#include "engine/scene/nature/statistical_ocean.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/vector_rotation.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_index_stream.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/dx9_vertex_declaration.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "engine/scene/nature/nature_alloc.h"
#include "engine/scene/nature/nature_view_distance.h"
#include "engine/scene/nature/ocean_surface_query.h"

namespace hxgl {

namespace {

// The nature objects (wind, trees, the sea, the sky) share one kind.
constexpr float kNatureSmallLength = 0.0011920929f;

// Engine codes: type 2 three floats, 10 two half floats, 1 two floats;
// usage 0 position, 3 normal, 5 texture coordinate.
constexpr S_DX9_GD_VERTEX_ELEMENT kTileElements[] = {
    {0, 0, 2, 0, 0, 0}, {0, 12, 10, 0, 3, 0}, {1, 0, 1, 0, 5, 0}, {2, 0, 10, 0, 5, 1}};
constexpr S_DX9_GD_VERTEX_ELEMENT kFarQuadElements[] = {{0, 0, 2, 0, 0, 0}, {0, 12, 10, 0, 3, 0}};
// Strip order over corners stored as (xmin, zmin), (xmax, zmin), (xmin, zmax), (xmax, zmax): 0, 2,
// 1 make the first triangle and 2, 1, 3 the second.
constexpr uint16_t kFarQuadIndices[4] = {0, 2, 1, 3};

float Length3(const S_VECTOR4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// One scalar eased towards its target; true when it changed.
bool Ease(float* value, float target, float rate, float t) {
  float next = *value + rate * t;
  // A negative product means the step passed the target, whichever sign the rate has. From 2
  // towards 3 at rate 4 with t = 0.5, next is 4 and (3 - 4) * 4 < 0, so the value lands on 3. For
  // positive t, a rate pointing away from the target jumps to it at once, and a rate of 0 leaves
  // the value alone.
  if ((target - next) * rate < 0.0f) next = target;
  const bool changed = next != *value;
  *value = next;
  return changed;
}

template <typename T>
void ReleaseDeclaration(T** declaration) {
  // A declaration's count changes under the device's lock.
  if (*declaration != nullptr) (*declaration)->Release();
  *declaration = nullptr;
}

}  // namespace

CStatisticalOcean* CStatisticalOcean::Create(IMemoryAllocator* allocator, CDX9GraphicsDevice* device,
                                             float sizeX, float sizeZ, float period,
                                             const ChoppyWaterThreadParams& threads) {
  if (device == nullptr) return nullptr;
  // Written as !(x > 0) so that a NaN size is refused along with zero and negative ones; the tile
  // arithmetic divides by both sizes.
  if (!(sizeX > 0.0f) || !(sizeZ > 0.0f) || !std::isfinite(sizeX) || !std::isfinite(sizeZ)) return nullptr;
  if (allocator == nullptr) allocator = GetSystemAllocator();
  if (allocator == nullptr) return nullptr;
  void* block = allocator->AllocAlignedZeroed(sizeof(CStatisticalOcean), 16, kNatureAllocTag);
  if (block == nullptr) return nullptr;
  CStatisticalOcean* ocean = new (block) CStatisticalOcean();
  ocean->SetRefCount(1);
  ocean->allocator_ = allocator;
  ocean->device_ = device;
  if (!ocean->Initialize(sizeX, sizeZ, period, threads)) {
    // The device reference is taken only after Initialize succeeds. Clearing the pointer here
    // keeps ReleaseAll from dropping a reference that was never added.
    ocean->device_ = nullptr;
    ocean->Release();
    return nullptr;
  }
  device->AddRef();
  return ocean;
}

bool CStatisticalOcean::Initialize(float sizeX, float sizeZ, float period,
                                   const ChoppyWaterThreadParams& threads) {
  CDX9GraphicsDevice* device = device_;
  sizeX_ = sizeX;
  sizeZ_ = sizeZ;
  period_ = period;
  farDistance_ = GetNatureViewDistance();
  // Room for every tile of the view in any direction, five times over.
  const double grid = std::ceil(static_cast<double>(farDistance_) / std::min(sizeX, sizeZ));
  // With a far distance of 45,000 and tiles of 10,000, grid is ceil(4.5) = 5 and the capacity 5 *
  // 5 * 5 = 125.
  const double capacity = 5.0 * grid * grid;
  // Tested in double before the cast, so a huge grid cannot wrap the 32-bit capacity or the byte
  // counts made from it.
  if (capacity > 1.0e7) return false;
  instanceCapacity_ = static_cast<uint32_t>(capacity);
  instanceRanges_ = static_cast<const OceanTileRange**>(
      allocator_->AllocZeroed(instanceCapacity_ * static_cast<uint32_t>(sizeof(OceanTileRange*)), kNatureAllocTag));
  if (instanceRanges_ == nullptr) return false;
  BuildOceanLevelThresholds(thresholds_, sizeX, sizeZ, farDistance_);
  const uint32_t maxDifference = OceanMaxLevelDifference(sizeX, sizeZ, farDistance_);
  indexCount_ = CountOceanTileIndices(maxDifference);

  for (uint32_t slot = 0; slot < kRingSize; ++slot) {
    gridStreams_[slot] = device->CreateVertexStream(
        nullptr, kOceanGridVertexCount * sizeof(OceanGridVertex), kStreamUsageDynamic);
    farQuadStreams_[slot] = device->CreateVertexStream(nullptr, 4 * sizeof(OceanGridVertex), kStreamUsageDynamic);
    // Eight bytes an instance: the x and z of a tile's centre as two floats, matching the stream 1
    // element of kTileElements.
    instanceStreams_[slot] = device->CreateVertexStream(nullptr, instanceCapacity_ * 8, kStreamUsageDynamic);
    if (gridStreams_[slot] == nullptr || farQuadStreams_[slot] == nullptr || instanceStreams_[slot] == nullptr) {
      return false;
    }
  }
  // Only the first three elements are declared; the fourth reads stream 2, which does not exist
  // until CreateTexcoordStream makes it.
  tileDeclaration_ = device->CreateVertexDeclaration(kTileElements, 3);
  farQuadDeclaration_ = device->CreateVertexDeclaration(kFarQuadElements, 2);
  tileIndices_ = device->CreateIndexStream(0, nullptr, indexCount_ * 2, kIndexFormat16, 0);
  farQuadIndices_ = device->CreateIndexStream(0, nullptr, sizeof(kFarQuadIndices), kIndexFormat16, 0);
  if (tileDeclaration_ == nullptr || farQuadDeclaration_ == nullptr || tileIndices_ == nullptr ||
      farQuadIndices_ == nullptr) {
    return false;
  }
  void* indices = nullptr;
  tileIndices_->Lock(&indices);
  if (indices == nullptr) return false;
  tile_ = CDX9ChoppyWaterTile::Create(allocator_, static_cast<uint16_t*>(indices), sizeX, sizeZ, period,
                                      maxDifference, indexCount_, threads);
  // The patch writes the tile indices through the locked pointer while it is created, so the lock
  // spans Create and ends before the result is tested, on success and failure alike.
  tileIndices_->Unlock();
  if (tile_ == nullptr) return false;
  void* quad = nullptr;
  farQuadIndices_->Lock(&quad);
  if (quad == nullptr) return false;
  std::memcpy(quad, kFarQuadIndices, sizeof(kFarQuadIndices));
  farQuadIndices_->Unlock();
  return true;
}

// Builds the stream and its four-element declaration in locals and stores them only once both
// exist, so a failure leaves the ocean drawing with its old declaration. A second call finds the
// stream and returns true.
bool CStatisticalOcean::CreateTexcoordStream() {
  if (texcoordStream_ != nullptr) return true;
  CDX9VertexStream* stream =
      device_->CreateVertexStream(nullptr, kOceanGridVertexCount * sizeof(OceanGridTexcoord), 0);
  if (stream == nullptr) return false;
  void* bytes = nullptr;
  stream->Lock(&bytes);
  // A failed lock also leaves declaration null, so one test below covers both failures, and bytes
  // tells whether an unlock is due.
  CDX9VertexDeclaration* declaration = bytes != nullptr ? device_->CreateVertexDeclaration(kTileElements, 4) : nullptr;
  if (declaration == nullptr) {
    if (bytes != nullptr) stream->Unlock();
    stream->Release();
    return false;
  }
  FillOceanGridTexcoords(static_cast<OceanGridTexcoord*>(bytes));
  stream->Unlock();
  texcoordStream_ = stream;
  ReleaseDeclaration(&tileDeclaration_);
  tileDeclaration_ = declaration;
  return true;
}

void CStatisticalOcean::ReleaseAll() {
  for (uint32_t slot = 0; slot < kRingSize; ++slot) {
    ReleaseAndClear(&gridStreams_[slot]);
    ReleaseAndClear(&farQuadStreams_[slot]);
    ReleaseAndClear(&instanceStreams_[slot]);
  }
  ReleaseAndClear(&texcoordStream_);
  HoldTexContext(&statisticsTextures_, nullptr);
  ReleaseDeclaration(&tileDeclaration_);
  ReleaseDeclaration(&farQuadDeclaration_);
  ReleaseAndClear(&tileIndices_);
  // Its destruction stops the workers.
  ReleaseAndClear(&tile_);
  ReleaseAndClear(&farQuadIndices_);
  if (instanceRanges_ != nullptr) allocator_->Free(instanceRanges_);
  instanceRanges_ = nullptr;
  if (device_ != nullptr) {
    // The pointer is cleared under the global resource lock, but the reference is dropped after
    // leaving it, so the device's Release does not run with that lock held by this function.
    pf::os::CCriticalSection& lock = GetGlobalResourceLock();
    lock.Enter();
    CDX9GraphicsDevice* device = device_;
    device_ = nullptr;
    lock.Leave();
    device->Release();
  }
}

COcean::~COcean() {
  HoldTexContext(&normalMaps_, nullptr);
  for (CDX9Texture*& map : maps_) ReleaseAndClear(&map);
  HoldTexContext(&animatedTextures_, nullptr);
}

void COcean::SetNormalMaps(CDX9TexContext* maps) { HoldTexContext(&normalMaps_, maps); }

void COcean::SetMap(uint32_t which, CDX9Texture* map) {
  if (which < kOceanMaps) HoldTexture(&maps_[which], map);
}

void COcean::SetAnimatedTextures(CDX9TexContext* list) { HoldTexContext(&animatedTextures_, list); }

void CStatisticalOcean::SetStatisticsTextures(CDX9TexContext* list) { HoldTexContext(&statisticsTextures_, list); }

void CStatisticalOcean::Destroy() {
  ReleaseAll();
  // Copied out first because the member may not be read once the destructor has run. ReleaseAll
  // comes earlier still, since it frees through allocator_ and this class's own destructor
  // releases nothing.
  IMemoryAllocator* allocator = allocator_;
  this->~CStatisticalOcean();
  allocator->Free(this);
}

bool CStatisticalOcean::Update(float dt) {
  gridRing_ = (gridRing_ + 1) % kRingSize;
  if (frozen == 0) {
    void* bytes = nullptr;
    gridStreams_[gridRing_]->Lock(&bytes);
    // Collected even when the lock gave no bytes; only the copy depends on the lock.
    const OceanGridVertex* grid = tile_->Collect();
    if (bytes != nullptr) {
      std::memcpy(bytes, grid, kOceanGridVertexCount * sizeof(OceanGridVertex));
      gridStreams_[gridRing_]->Unlock();
    }
  } else {
    tile_->Settle();
  }
  time += dt;
  EaseParameters(dt);
  // The remainder is taken in double before narrowing, so a long running time keeps its fraction.
  // At time 250 with a period of 100 the patch gets 50.
  tile_->SetTime(static_cast<float>(std::fmod(time, static_cast<double>(period_))));
  // Must follow the easing and SetTime, so that the new pass starts from this frame's parameters
  // and time.
  tile_->Kick();
  box_ = tile_->GetFinishedBox();
  return true;
}

void CStatisticalOcean::EaseParameters(float dt) {
  const float t = dt / rateDivisor;
  CDX9ChoppyWaterTile* tile = tile_;
  S_VECTOR4& wind = tile->wind;
  // An exact comparison works because an overshoot below copies the target bit for bit; w takes no
  // part in it.
  if (wind.x != windTarget.x || wind.y != windTarget.y || wind.z != windTarget.z) {
    const float length = Length3(wind);
    const float newLength = length + windSpeedRate * t;
    S_VECTOR4 next;
    // A wind of nearly no length has no direction to scale or turn, and dividing by it would blow
    // up, so it starts as the fraction t of the target.
    if (length < kNatureSmallLength) {
      next = {windTarget.x * t, windTarget.y * t, windTarget.z * t, windTarget.w};
    } else {
      const float scale = newLength / length;
      const S_VECTOR4 scaled{wind.x * scale, wind.y * scale, wind.z * scale, wind.w};
      RotateVectorAboutY(&next, &scaled, windTurnRate * t);
    }
    const bool overshootsSpeed = (windSpeedTarget - newLength) * windSpeedRate < 0.0f;
    // The bracket is the y part of next x windTarget, telling on which side of next the target
    // lies. With the target at (0, 0, 1), next at (0.1, 0, 1) and a positive turn rate it is -0.1,
    // which counts as turned too far.
    const bool overshootsTurn = (windTarget.x * next.z - windTarget.z * next.x) * windTurnRate < 0.0f;
    // Either overshoot takes the whole target, length and direction together.
    wind = overshootsSpeed || overshootsTurn ? windTarget : next;
    tile->MarkSpectrumDirty();
  }
  float waveHeight = tile->GetWaveHeight();
  bool dirty = Ease(&waveHeight, waveHeightTarget, waveHeightRate, t);
  if (dirty) tile->SetWaveHeight(waveHeight);
  // Ease stands before || dirty on purpose: the other way round, a change already found would
  // short-circuit the call and this parameter would miss its step.
  dirty = Ease(&tile->gravity, gravityTarget, gravityRate, t) || dirty;
  dirty = Ease(&tile->smallWaveLength, smallWaveLengthTarget, smallWaveLengthRate, t) || dirty;
  if (dirty) tile->MarkSpectrumDirty();
  // Applied after the transforms: no new spectrum.
  Ease(&tile->choppiness, choppinessTarget, choppinessRate, t);

  // wind refers to the patch's own vector, so the heading and scroll below use the value just
  // eased.
  const float windLength = Length3(wind);
  if (windLength > kNatureSmallLength) {
    const S_VECTOR4 unit{wind.x / windLength, wind.y / windLength, wind.z / windLength, 0.0f};
    if (computeWindHeading != 0) {
      const S_VECTOR4& r = headingReference;
      // Rounding can carry the dot product of two unit vectors just past 1, where acos returns
      // NaN.
      const float dot = std::clamp(unit.x * r.x + unit.y * r.y + unit.z * r.z, -1.0f, 1.0f);
      const float crossY = r.z * unit.x - r.x * unit.z;
      float heading = std::acos(dot) * kRadToDeg;
      // acos gives only 0 to 180 degrees, so the side comes from the cross product's y part.
      // Against the reference (0, 0, 1), a wind along +x gives 90 and one along -x gives -90.
      // Exactly opposite, crossY is 0 and the dot product decides, giving -180.
      if (std::abs(crossY) <= kNatureSmallLength ? dot < 0.0f : crossY < 0.0f) heading = -heading;
      windHeading = heading;
    }
    if (alignScrollWithWind != 0) {
      // The scroll keeps its speed and takes only its direction from the wind; w is copied from
      // the wind as well.
      const float speed = Length3(scrollVelocity);
      scrollVelocity = {unit.x * speed, unit.y * speed, unit.z * speed, wind.w};
    }
  }
  // fmod keeps the sign of its first operand, so offsets lie between -wrap and +wrap: 1 - 3 * 1
  // with a wrap of 10 leaves -2, not 8.
  if (texcoordStream_ != nullptr) {
    // A wrap of 0 would make every offset a NaN; such an offset stays.
    if (scrollWrapX != 0.0f) scrollOffsetU = std::fmod(scrollOffsetU - scrollVelocity.x * dt, scrollWrapX);
    if (scrollWrapZ != 0.0f) scrollOffsetV = std::fmod(scrollOffsetV - scrollVelocity.z * dt, scrollWrapZ);
  }
}

// Put together anew for each query, so a sea level the stage has just written counts from the next
// call.
OceanSurfaceView CStatisticalOcean::View() const {
  return {tile_->GetFinishedGrid(), sizeX_, sizeZ_, seaLevel, farDistance_};
}

float CStatisticalOcean::GetHeight(S_VECTOR4* position) { return OceanBilinearHeight(View(), position); }

float CStatisticalOcean::GetHeightAndNormal(S_VECTOR4* position, S_VECTOR4* normal) {
  return OceanBilinearHeightAndNormal(View(), position, normal);
}

bool CStatisticalOcean::GetSurfaceHeight(S_VECTOR4* position, const S_CAMERA* camera) {
  return OceanSurfaceHeight(View(), position, nullptr, camera);
}

bool CStatisticalOcean::GetSurfaceHeightAndNormal(S_VECTOR4* position, S_VECTOR4* normal,
                                                  const S_CAMERA* camera) {
  return OceanSurfaceHeight(View(), position, normal, camera);
}

// box_ is all zero until the first Update has stored the patch's box.
float CStatisticalOcean::GetWaveAmplitude() { return OceanWaveAmplitude(box_); }

}  // namespace hxgl
