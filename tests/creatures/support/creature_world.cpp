// The bear's test model, and the model-file writer of the model tests linked in once.
#include "creatures/support/creature_world.h"

#include "anim/support/mdl_writer.cpp"  // NOLINT: one definition for every creature test

namespace kv::test {

FixtureModel BearModel() {
  FixtureModel m = TwoBoneModel();
  for (const auto& [name, frames] :
       {std::pair<const char*, int>{"act1", 21}, {"shake", 11}, {"drink", 11}, {"Weav", 11}}) {
    FixtureSequence clip;
    clip.name = name;
    clip.fps = 10;
    clip.frames = frames;
    m.sequences.push_back(clip);
  }
  const FixtureBodyPart part = m.bodyParts[0];
  m.bodyParts.clear();
  int base = 1;
  for (int p = 0; p < 4; ++p, base *= 3) {
    FixtureBodyPart bodyPart;
    bodyPart.base = base;
    bodyPart.submodels = {part.submodels[0], part.submodels[0], part.submodels[0]};
    m.bodyParts.push_back(bodyPart);
  }
  return m;
}

}  // namespace kv::test
