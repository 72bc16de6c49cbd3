// Draw state as data: one ordered table of steps per kind of draw.
//
// Every kind of draw (a mesh subset, a sprite, a cloud layer, a text run...)
// declares its device state once, as a constexpr table of steps beside its
// user, and sends it with ApplyStateSteps. The table is the recipe: the device
// sees exactly its steps in its order, so a table can be read, reviewed and
// checked as data. What a draw decides per call (its blend factors, its
// texture) the table names as a slot or a bind step, and the draw supplies it
// in DrawInputs. Pieces that several draws share are declared once and joined
// into their tables with JoinSteps. Redundant changes are not filtered here: a
// table sends what it says, and any filtering belongs in the device's front.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/device.h"

namespace kv {

enum class StepKind : std::uint8_t {
  kRenderState,   // SetRenderState(state, value)
  kStageState,    // SetTextureStageState(0, state, value)
  kVertexFormat,  // SetVertexShader(value)
  kBindTexture,   // SetTexture(0, the draw's texture)
  kBindStream,    // SetStreamSource(0, the draw's buffer, its stride)
};

// A step whose value is the draw's, not the table's, names the slot it reads.
constexpr std::int8_t kTableValue = -1;
constexpr int kDrawValueSlots = 6;

struct StateStep {
  StepKind kind;
  std::uint32_t state;  // the render or stage state; unused by the other kinds
  std::uint32_t value;
  std::int8_t slot;  // kTableValue, or the DrawInputs value that replaces `value`
};

// What one draw brings to its table.
struct DrawInputs {
  std::uint32_t values[kDrawValueSlots] = {};
  Texture* texture = nullptr;      // borrowed; null unbinds
  VertexBuffer* stream = nullptr;  // borrowed
  std::uint32_t streamStride = 0;
};

constexpr StateStep Rs(D3DRENDERSTATETYPE state, std::uint32_t value) {
  return {StepKind::kRenderState, static_cast<std::uint32_t>(state), value, kTableValue};
}
constexpr StateStep RsFromDraw(D3DRENDERSTATETYPE state, int slot) {
  return {StepKind::kRenderState, static_cast<std::uint32_t>(state), 0,
          static_cast<std::int8_t>(slot)};
}
constexpr StateStep Tss(D3DTEXTURESTAGESTATETYPE state, std::uint32_t value) {
  return {StepKind::kStageState, static_cast<std::uint32_t>(state), value, kTableValue};
}
constexpr StateStep TssFromDraw(D3DTEXTURESTAGESTATETYPE state, int slot) {
  return {StepKind::kStageState, static_cast<std::uint32_t>(state), 0,
          static_cast<std::int8_t>(slot)};
}
constexpr StateStep VertexFormat(std::uint32_t fvf) {
  return {StepKind::kVertexFormat, 0, fvf, kTableValue};
}
constexpr StateStep BindTexture() {
  return {StepKind::kBindTexture, 0, 0, kTableValue};
}
constexpr StateStep BindStream() {
  return {StepKind::kBindStream, 0, 0, kTableValue};
}

// A table as passed around: its steps in order.
struct StateTable {
  const StateStep* steps;
  std::size_t count;

  template <std::size_t N>
  constexpr StateTable(const StateStep (&table)[N]) : steps(table), count(N) {}  // NOLINT
  template <std::size_t N>
  constexpr StateTable(const std::array<StateStep, N>& table)  // NOLINT
      : steps(table.data()), count(N) {}
  constexpr const StateStep* begin() const { return steps; }
  constexpr const StateStep* end() const { return steps + count; }
};

// One table made of pieces that several draws share, the pieces' steps in order.
template <std::size_t... N>
constexpr std::array<StateStep, (N + ...)> JoinSteps(const StateStep (&... pieces)[N]) {
  std::array<StateStep, (N + ...)> table{};
  std::size_t i = 0;
  for (const StateTable piece : {StateTable(pieces)...})
    for (const StateStep& step : piece) table[i++] = step;
  return table;
}

// Sends the table's steps to the device, in order, nothing else.
void ApplyStateSteps(Device* device, StateTable table, const DrawInputs& inputs = {});

}  // namespace kv
