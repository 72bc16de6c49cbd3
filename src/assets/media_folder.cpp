// Media folder path from the samples path.
#include "assets/media_folder.h"

namespace kv {

std::string MediaFolder(const std::string& samplesPath) {
  if (samplesPath.empty()) return std::string();
  std::string folder = samplesPath;
  if (folder.back() != '/') folder += '/';
  return folder + "Media/";
}

}  // namespace kv
