/*
 * Builds the per-instance vertex streams of an instanced model and fills stream 0 with one matrix
 * per instance. Create makes the streams from the model's strides and instance limit, or undoes
 * its work and returns null. SetInstanceWriter maps stream 0, and WriteInstanceMatrix stores
 * nothing until that is done. AssignInstanceRanges gives each group a run of slots off a shared
 * counter; the writer adds the group's running count to the start of its run.
 */
#include "engine/scene/model_instance_context.h"

#include <cstring>
#include <new>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_index_stream.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "engine/scene/model_object.h"

namespace hxgl {

namespace {

constexpr AllocTag kContextTag = MakeAllocTag(ALLOC_KIND_DISPLAY_LIST);  // kind 7: scene resources
constexpr uint32_t kDynamicStream = 1;
constexpr uint32_t kInstanceGroups = 16;

}  // namespace

CModelInstanceContext* CModelInstanceContext::Create(IMemoryAllocator* allocator,
                                                     const CModelData* model) {
  if (model == nullptr || model->indexBuffers == nullptr || model->indexBuffers->count == 0 ||
      model->indexBuffers->entries[0].stream == nullptr || model->device == nullptr) {
    return nullptr;
  }
  if (allocator == nullptr) {
    CDX9System* system = GetGlobalSystem();
    if (system == nullptr) return nullptr;
    allocator = system->GetAllocator();
  }
  void* block = allocator->Alloc(sizeof(CModelInstanceContext), kContextTag);
  if (block == nullptr) return nullptr;
  auto* context = new (block) CModelInstanceContext();
  context->refCount_ = 1;
  context->allocator = allocator;
  context->maxInstances = static_cast<uint16_t>(model->maxInstances);
  for (uint32_t i = 0; i < model->instanceStreamCount && i < kModelMaxInstanceStreams; ++i) {
    // The standard writer puts a three-row matrix per instance in stream 0.
    if (i == 0 && model->instanceStrides[0] < kInstanceMatrixBytes) {
      context->Destroy();
      return nullptr;
    }
    // Multiplied in 64 bits so that an oversized product is refused below rather than wrapping to
    // a small stream.
    const uint64_t bytes = uint64_t{model->instanceStrides[i]} * model->maxInstances;
    CDX9VertexStream* stream =
        bytes == 0 || bytes > UINT32_MAX
            ? nullptr
            : model->device->CreateVertexStream(nullptr, static_cast<uint32_t>(bytes), kDynamicStream);
    if (stream == nullptr) {
      context->Destroy();
      return nullptr;
    }
    stream->stride = static_cast<uint16_t>(model->instanceStrides[i]);
    stream->perVertex = 0;  // stepped once per instance
    // One stream serves all three frames, with a reference for each.
    context->streams[0][i] = stream;
    for (uint32_t f = 1; f < kInstanceFrames; ++f) {
      stream->AddRef();
      context->streams[f][i] = stream;
    }
    context->slots[i] = model->instanceSlots[i];
    context->streamCount = static_cast<uint8_t>(i + 1);
  }
  return context;
}

CModelInstanceContext::~CModelInstanceContext() {
  for (auto& frame : streams) {
    for (CDX9VertexStream*& stream : frame) ReleaseAndClear(&stream);
  }
}

void CModelInstanceContext::Destroy() {
  // Copied out first: the member is gone once the destructor has run, yet the memory must go back
  // to this allocator.
  IMemoryAllocator* owner = allocator;
  this->~CModelInstanceContext();
  owner->Free(this);
}

void CModelInstanceContext::SetInstanceWriter(InstanceWriterFn callback) {
  if (writer == nullptr) {
    if (callback == nullptr) return;
    writer = callback;
    written = 0;
    // Stays null when there is no stream to lock; mapped is then null and WriteInstanceMatrix
    // drops its items.
    void* bytes = nullptr;
    if (streams[writeFrame][0] != nullptr) streams[writeFrame][0]->Lock(&bytes);
    mapped = static_cast<uint8_t*>(bytes);
    return;
  }
  if (callback == nullptr) {
    // Only stream 0 was locked for the writer.
    if (streams[writeFrame][0] != nullptr) streams[writeFrame][0]->Unlock();
    mapped = nullptr;
  }
  // One writer replacing another comes straight here and keeps the mapping and the written count.
  // Null comes here after the unmap, so the next install maps afresh.
  writer = callback;
}

// Links the caller's own node without copying it, so the node must stay alive until RemoveUser
// takes it out.
void CModelInstanceContext::AddUser(S_INSTANCE_USER* user) {
  user->next = users;
  users = user;
}

void CModelInstanceContext::RemoveUser(const void* owner) {
  for (S_INSTANCE_USER** link = &users; *link != nullptr; link = &(*link)->next) {
    if ((*link)->owner == owner) {
      *link = (*link)->next;
      return;
    }
  }
}

bool WriteInstanceMatrix(CModelObject* owner, const S_INSTANCE_ITEM* item) {
  if (owner == nullptr || item == nullptr || item->table == nullptr || item->matrix == nullptr) {
    return false;
  }
  CModelInstanceContext* context = owner->instanceContext;
  const uint32_t group = uint32_t{item->kind} * 8 + item->index;
  if (context == nullptr || context->mapped == nullptr || group >= kInstanceGroups) return false;
  uint16_t& count = item->table[group];
  // Kind 1, index 3 is group 11; with table[27] = 40 and a count of 2 the slot is 42, at byte 42 x
  // 48 = 2016.
  const uint32_t slot = uint32_t{item->table[kInstanceGroups + group]} + count;
  if (slot >= context->maxInstances) return false;
  float rows[12];
  const S_MATRIX44& m = *item->matrix;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) rows[4 * r + c] = m.m[c][r];
  }
  std::memcpy(context->mapped + slot * kInstanceMatrixBytes, rows, sizeof rows);
  const bool first = count == 0;
  ++count;
  return first;
}

// With the counter at 10 and counts 3, 0, 2 the first three groups start at 10, 13 and 13: an
// empty group shares its start with the next. If the rest are empty, the counter ends at 15.
void AssignInstanceRanges(S_INSTANCE_RANGES* ranges) {
  uint16_t next = *ranges->counter;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < kInstanceGroups; ++i) {
    ranges->first[i] = next;
    next = static_cast<uint16_t>(next + ranges->counts[i]);
    sum += ranges->counts[i];
  }
  *ranges->counter = static_cast<uint16_t>(*ranges->counter + sum);
}

}  // namespace hxgl
