// The span stages of the reference device, built once per instruction set from
// ref_span_stages.inc: four lanes on every x86-64 and other processor, eight
// where AVX2 is there. Both give the same pixels; MakePixelState picks one.
#pragma once

#include "platform/ref/ref_pixel.h"

namespace kv {
namespace ref {

namespace lanes4 {
void PickSpanStages(PixelState* s);
}  // namespace lanes4

namespace lanes8 {
// False when this build or processor has no eight-lane code.
bool Available();
void PickSpanStages(PixelState* s);
}  // namespace lanes8

}  // namespace ref
}  // namespace kv
