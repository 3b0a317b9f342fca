#pragma once
// The 2D shader record: the user interface's own pixel shader, made at
// start-up from archive file 40 and released at shutdown. The record is a
// program-wide object on the program heap; its shader stays null when the
// file is missing or the device refuses the code (the draws that would use
// it then keep the draw list's shaders).

#include <cstdint>

namespace hxgl {
class CDX9HLPixelShader;
}  // namespace hxgl

// The archive file holding the shader's compiled code.
inline constexpr int32_t kUiPixelShaderFile = 40;

struct ShaderRecord2D {
  hxgl::CDX9HLPixelShader* shader = nullptr;
};

// Makes the record (nothing when it exists) and, with a graphics device,
// the shader from file 40. False only when the heap has no room for the
// record.
bool Create2DShaderRecord();
// Releases the shader, then frees the record.
void Release2DShaderRecord();
// Null before Create2DShaderRecord and after Release2DShaderRecord.
ShaderRecord2D* Get2DShaderRecord();
// The record's shader; null without a record or a shader.
hxgl::CDX9HLPixelShader* GetUiPixelShader();
