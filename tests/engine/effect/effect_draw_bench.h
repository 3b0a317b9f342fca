#pragma once
// EffectDrawBench: a render context and a display-list frame of
// `vertexCapacity` vertices and `commandCapacity` commands held in memory
// (no device), the camera at the origin looking along -z, for the tests of
// the draw list builder and of the groups' draws. Item i of a build names
// the owner `ownerBase + i`.

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/effect/effect_display_list.h"
#include "engine/effect/effect_draw_list_builder.h"
#include "engine/effect/effect_render_context.h"
#include "engine/effect/particle_vertex_writer.h"

namespace hxgl::test {

class EffectDrawBench {
 public:
  explicit EffectDrawBench(uint32_t vertexCapacity = 64, uint32_t commandCapacity = 16, uintptr_t ownerBase = 0x1000)
      : staging_(size_t{vertexCapacity} * 32), commands_(commandCapacity), ownerBase_(ownerBase) {
    EffectRenderContext::Init(&context, nullptr);
    frame.staging = staging_.data();
    frame.vertexBufferBytes = vertexCapacity * 32;
    frame.commands = commands_.data();
    frame.commandCapacity = commandCapacity;
    SetBillboard(kIdentity);
  }
  void SetBillboard(const S_MATRIX44& billboard) {
    frame.camera.VertexWriterTable = VertexWriterTable;
    frame.camera.ShadingVariantMap = ShadingVariantMap;
    frame.camera.BillboardMatrix = billboard;
    EffectRenderContext::SetCamera(&frame.camera, kIdentity);
    static_cast<EffectCameraPart&>(context) = frame.camera;
  }
  // Builds the items in order (the first is drawn first).
  void Build(std::vector<void*> commands, uint32_t limit = 100) {
    items_.assign(commands.size(), DisplayListItem{});
    for (size_t i = 0; i < commands.size(); ++i) {
      items_[i] = {commands[i], reinterpret_cast<void*>(ownerBase_ + i),
                   i + 1 < commands.size() ? &items_[i + 1] : nullptr, 0.5f};
    }
    BuildDrawList(&context, items_.empty() ? nullptr : items_.data(), &frame, limit);
  }
  void BuildOne(void* command) { Build(std::vector<void*>{command}); }
  EffectVertexB Vertex(uint32_t i) const {
    EffectVertexB v;
    std::memcpy(&v, staging_.data() + 32 * i, sizeof(v));
    return v;
  }
  const FrameDrawCommand& Command(uint32_t i) const { return commands_[i]; }

  static constexpr S_MATRIX44 kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

  EffectRenderContext context;
  DisplayListFrame frame{};

 private:
  std::vector<uint8_t> staging_;
  std::vector<FrameDrawCommand> commands_;
  std::vector<DisplayListItem> items_;
  uintptr_t ownerBase_;
};

}  // namespace hxgl::test
