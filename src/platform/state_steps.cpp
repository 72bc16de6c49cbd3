// Applying a table of state steps: see state_steps.h.
#include "platform/state_steps.h"

namespace kv {

// Replays a table of state steps on the device, one call per step in table order, taking per-draw
// values, texture and stream from the inputs; texture steps address stage 0 and stream steps
// stream 0.
void ApplyStateSteps(Device* device, StateTable table, const DrawInputs& inputs) {
  for (const StateStep& step : table) {
    // Slots 0 to 5 read the draw's values; kTableValue (-1), like any number outside that range,
    // keeps the step's own value.
    const std::uint32_t value =
        step.slot >= 0 && step.slot < kDrawValueSlots ? inputs.values[step.slot] : step.value;
    switch (step.kind) {
      case StepKind::kRenderState:
        device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(step.state), value);
        break;
      case StepKind::kStageState:
        device->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(step.state), value);
        break;
      case StepKind::kVertexFormat:
        device->SetVertexShader(value);
        break;
      case StepKind::kBindTexture:
        device->SetTexture(0, inputs.texture);
        break;
      case StepKind::kBindStream:
        device->SetStreamSource(0, inputs.stream, inputs.streamStride);
        break;
    }
  }
}

}  // namespace kv
