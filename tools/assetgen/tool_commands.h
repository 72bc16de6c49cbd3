// The reading commands of kelvara-assets: inspect, validate and render. They read
// files only through the system's own readers (the model cache of anim/, the X-file
// loader of platform/d3dx/, the texture loader) so that what passes here loads in the
// screensaver. Each returns the process exit status and prints errors naming the file.
#pragma once

#include <string>

namespace kv::assetgen {

int InspectCommand(int argc, char** argv);
int ValidateCommand(const std::string& dir);
int RenderCommand(const std::string& packDir, const std::string& outDir);

}  // namespace kv::assetgen
