#pragma once
// HRESULT-shaped results of the device-edge groups (gfx, audio, movie, com).
// Negative means failure; the numbers are the public ones so call traces and
// tests read the same as on the original platform.

#include <cstdint>

namespace pf {

using HResult = int32_t;

inline constexpr HResult S_OK = 0;
inline constexpr HResult S_FALSE = 1;
inline constexpr HResult E_FAIL = static_cast<HResult>(0x80004005u);
inline constexpr HResult E_POINTER = static_cast<HResult>(0x80004003u);
inline constexpr HResult E_NOINTERFACE = static_cast<HResult>(0x80004002u);
inline constexpr HResult E_INVALIDARG = static_cast<HResult>(0x80070057u);
inline constexpr HResult E_UNEXPECTED = static_cast<HResult>(0x8000FFFFu);
inline constexpr HResult E_OUTOFMEMORY = static_cast<HResult>(0x8007000Eu);
inline constexpr HResult CO_E_NOTINITIALIZED = static_cast<HResult>(0x800401F0u);
inline constexpr HResult D3DERR_OUTOFVIDEOMEMORY = static_cast<HResult>(0x8876017Cu);
inline constexpr HResult D3DERR_DEVICELOST = static_cast<HResult>(0x88760868u);
inline constexpr HResult D3DERR_DEVICENOTRESET = static_cast<HResult>(0x88760869u);
inline constexpr HResult D3DERR_NOTAVAILABLE = static_cast<HResult>(0x8876086Au);
inline constexpr HResult D3DERR_INVALIDCALL = static_cast<HResult>(0x8876086Cu);
inline constexpr HResult VFW_S_STATE_INTERMEDIATE = static_cast<HResult>(0x00040237u);
// A WAV / xWMA reader given a RIFF file of another form.
inline constexpr HResult E_UNSUPPORTED_TYPE = static_cast<HResult>(0x8007065Eu);

constexpr bool Succeeded(HResult hr) { return hr >= 0; }
constexpr bool Failed(HResult hr) { return hr < 0; }

}  // namespace pf
