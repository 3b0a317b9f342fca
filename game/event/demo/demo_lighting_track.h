#pragma once
// The evaluation of a demo lighting record: its nine keyed sub-tracks,
// point lights and spot lights, stepped over [t, t + s); and the return of
// its buffers.

struct DemoLightingTrack;
struct CurveTable;

// Evaluates sub-track 0, the four directional lights, vector E, channels
// A and B, the point lights, the spot lights, vector F and sub-track 8 in
// that order. Nothing for a null track.
void UpdateDemoLightingTrack(DemoLightingTrack* track, const CurveTable* curves, float t, float s);

// Every buffer of the record back to its allocator (the sub-tracks' keys,
// each light's keys, the light definitions and states, the override
// flags), each pointer null and both light counts 0. Nothing for a null
// track.
void ReleaseDemoLightingBuffers(DemoLightingTrack* track);
