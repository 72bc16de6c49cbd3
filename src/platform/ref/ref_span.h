// The span stages of the reference device, built once per instruction set from
// ref_span_stages.inc: four lanes on every x86-64 and other processor, eight
// where AVX2 is there. Both give the same pixels; MakePixelState picks one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/ref/ref_pixel.h"

namespace kv {
namespace ref {

// The gamma table of a presented frame, each channel's value already in its place in the
// word (alpha 255 with red).
struct GammaTables {
  std::uint32_t red[256], green[256], blue[256];
};

namespace lanes4 {
void PickSpanStages(PixelState* s);
// out[i] = red[in[i] >> 16 & 255] | green[in[i] >> 8 & 255] | blue[in[i] & 255], i < n.
void GammaRow(const std::uint32_t* in, std::uint32_t* out, std::size_t n, const GammaTables& t);
}  // namespace lanes4

namespace lanes8 {
// False when this build or processor has no eight-lane code.
bool Available();
void PickSpanStages(PixelState* s);
void GammaRow(const std::uint32_t* in, std::uint32_t* out, std::size_t n, const GammaTables& t);
}  // namespace lanes8

}  // namespace ref
}  // namespace kv
