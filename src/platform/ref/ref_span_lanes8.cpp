// The span stages on eight-lane vectors, for x86-64 processors with AVX2. This file
// alone is built with -mavx2 (and without FMA, so no operation is fused); it uses no
// inline function of a header (the intrinsics are never emitted out of line), so no
// AVX2 code can stand in for the baseline's.
#include <cstdint>

#include "platform/ref/ref_span.h"

#if defined(__x86_64__) && defined(__AVX2__)

#include <immintrin.h>

#define KV_REF_LANES 8
#define KV_REF_GATHER 1  // texel fetches by the gather instruction

namespace kv {
namespace ref {
namespace lanes8 {
#include "platform/ref/ref_simd.inc"
#include "platform/ref/ref_span_stages.inc"

bool Available() {
  return __builtin_cpu_supports("avx2");
}
}  // namespace lanes8
}  // namespace ref
}  // namespace kv

#else

namespace kv {
namespace ref {
namespace lanes8 {
bool Available() {
  return false;
}
void PickSpanStages(PixelState*) {}
void GammaRow(const std::uint32_t* in, std::uint32_t* out, std::size_t n, const GammaTables& t) {
  lanes4::GammaRow(in, out, n, t);
}
}  // namespace lanes8
}  // namespace ref
}  // namespace kv

#endif
