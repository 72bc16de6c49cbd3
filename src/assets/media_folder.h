// The fallback folder for textures: the sample media folder of an installed
// developer kit, when its owner knows one.
//
// The folder comes from a setting that another part of the system reads (the
// registry stand-in); this only forms the path from it. Empty in, empty out, and
// an empty media folder turns the fallback off.
#pragma once

#include <string>

namespace kv {

// samplesPath + "/Media/" (one separator), or "" when samplesPath is empty.
std::string MediaFolder(const std::string& samplesPath);

}  // namespace kv
