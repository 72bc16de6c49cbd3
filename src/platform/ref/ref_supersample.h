// Supersampling of the reference device: the sample pattern and the resolve.
//
// With samples on, the device renders every pending draw once per sample
// position, each time with the geometry shifted so that the pixel centre falls
// on that sample, into a layer of its own (colour and depth), and the present
// averages the layers (a box filter). The positions are the rotated patterns
// that graphics hardware uses for 2, 4 and 8 samples, so edges come out as on
// the OpenGL device, and near-horizontal and near-vertical edges get as many
// steps as there are samples. The rasterizer, its fill rule and the pixel stage
// stay as they are; every sample is shaded like a pixel. The resolve sums
// integers, so the frame does not depend on the number of threads.
#pragma once

#include <cstdint>

#include "platform/d3d_types.h"
#include "platform/ref/ref_vertex.h"

namespace kv {
namespace ref {

constexpr int kMaxSamples = 8;

struct SamplePattern {
  int count = 1;
  // Sample positions in the pixel, from its top-left corner, in sixteenths of a pixel.
  int x[kMaxSamples] = {8}, y[kMaxSamples] = {8};
};

// The pattern for a sample count; false (leaving one sample at the centre) for a count the
// device does not offer.
bool PatternFor(D3DMULTISAMPLE_TYPE samples, SamplePattern* pattern);

// The pixel mapping with every pixel's centre moved onto sample `sample`.
ScreenMapping AtSample(const ScreenMapping& mapping, const SamplePattern& pattern, int sample);

// Rows rowBegin..rowEnd-1 of the back buffer (width pixels a row) from pattern.count layers
// of `layerSize` words each: every channel the rounded mean of the samples.
void ResolveRows(const std::uint32_t* layers, std::size_t layerSize, int count, int width,
                 int rowBegin, int rowEnd, std::uint32_t* out);

}  // namespace ref
}  // namespace kv
