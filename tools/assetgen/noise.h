// Periodic gradient noise for tileable textures and looping animations.
//
// Every function wraps its lattice at the given integer periods, so a texture
// sampled over one period tiles seamlessly, and a third periodic axis makes a
// seamless loop in time. Pure functions of their arguments and the seed.
#pragma once

#include <cstdint>

namespace kv::assetgen {

// Gradient noise in about [-1, 1], lattice periodic with px, py cells.
float PeriodicNoise2(float x, float y, int px, int py, std::uint32_t seed);
// The same in three dimensions (periods px, py, pz).
float PeriodicNoise3(float x, float y, float z, int px, int py, int pz, std::uint32_t seed);

// Fractal sums of octaves; each octave doubles the frequency and the periods, so the
// sum stays periodic. Result normalised to about [-1, 1].
float Fbm2(float x, float y, int px, int py, int octaves, float gain, std::uint32_t seed);
float Fbm3(float x, float y, float z, int px, int py, int pz, int octaves, float gain,
           std::uint32_t seed);

}  // namespace kv::assetgen
