// The reading commands of kelvara-assets: inspect, validate and render. They read
// files only through the system's own readers (the model cache of anim/, the X-file
// loader of platform/d3dx/, the texture loader) so that what passes here loads in the
// screensaver. Each returns the process exit status and prints errors naming the file.
#pragma once

#include <cstdint>
#include <utility>
#include <string>
#include <vector>

namespace kv::assetgen {

int InspectCommand(int argc, char** argv);
int ValidateCommand(const std::string& dir);
int RenderCommand(const std::string& packDir, const std::string& outDir);

// The scene camera's view (width x height, software device) of the sky dome and the
// bear's floe, with or without the bear posed at `frame` of `clip` (its idle pose by
// default), showing the given body-part choices (part, choice): what the tests look at.
bool RenderBearProbe(const std::string& packDir, bool withBear, int width, int height,
                     std::vector<std::uint32_t>* argb, std::string* error,
                     const std::vector<std::pair<int, int>>& choices = {{3, 1}},
                     const std::string& clip = "idle", float frame = 0);

}  // namespace kv::assetgen
