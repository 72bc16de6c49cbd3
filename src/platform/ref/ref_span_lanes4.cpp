// The span stages on four-lane vectors (SSE2 on x86-64, NEON on ARM): the baseline.
#include <cstdint>

#include "platform/ref/ref_span.h"

#define KV_REF_LANES 4

namespace kv {
namespace ref {
namespace lanes4 {
#include "platform/ref/ref_simd.inc"
#include "platform/ref/ref_span_stages.inc"
}  // namespace lanes4
}  // namespace ref
}  // namespace kv
