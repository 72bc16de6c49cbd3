// Pack generation: folders, the lights file and the order in which the builders run.
// Depends on every builder of the tool.
#include "pack.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "font.h"
#include "sky.h"
#include "textures.h"

namespace kv::assetgen {
namespace {

bool MakeDir(const std::string& path, std::string* error) {
  if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return true;
  if (error) *error = path + ": cannot create the folder (" + std::strerror(errno) + ")";
  return false;
}

std::string Fmt(const char* fmt, double a, double b = 0, double c = 0, double d = 0) {
  char buf[160];
  std::snprintf(buf, sizeof buf, fmt, a, b, c, d);
  return buf;
}

struct Light {
  const char* label;
  V3 colour;
  V3 direction;  // where the light travels
};

std::string LightRecord(const Light& l) {
  std::string s;
  std::string p = l.label;
  s += p + "_type 3\n";
  s += p + "_diffuse_rgba " + Fmt("%.3f %.3f %.3f %.1f", l.colour.x, l.colour.y, l.colour.z, 0) +
       "\n";
  s += p + "_specular_rgba 0 0 0 0\n";
  s += p + "_ambient_rgba 0 0 0 0\n";
  V3 pos = l.direction * -10000.0f;
  s += p + "_position_xyz " + Fmt("%.1f %.1f %.1f", pos.x, pos.y, pos.z) + "\n";
  s += p + "_direction_xyz " + Fmt("%.4f %.4f %.4f", l.direction.x, l.direction.y, l.direction.z) +
       "\n";
  s += p + "_range 10000\n";
  s += p + "_falloff 0\n";
  s += p + "_attenuation0 1\n";
  s += p + "_attenuation1 0\n";
  s += p + "_attenuation2 0\n";
  s += p + "_theta 0\n";
  s += p + "_phi 0\n";
  return s;
}

}  // namespace

std::string DefaultFontPath() {
  return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
}

std::string LightsText() {
  // Ambient: the animated models are lit by ambient alone (their own shading is in their
  // normals and their warm and cool hues in their textures), so it stays bright with the
  // warmth of the low sun; the ice takes it at half, a base under the lights. The key is
  // the low orange sun on the camera's right (the sky's sun side), stronger than white so
  // lit faces stand out from the shadowed ones, a little behind the
  // camera's plane and higher than the disc so tops catch it; a clear blue fill comes
  // from behind the camera on the left: the floe and the icebergs turn a warm lit face to
  // the right and a cool blue shadow face to the left.
  V3 a = SceneAmbient() * 255.0f;
  std::uint32_t ambient = 0xFFu << 24 | std::uint32_t(std::lround(a.x)) << 16 |
                          std::uint32_t(std::lround(a.y)) << 8 | std::uint32_t(std::lround(a.z));
  std::string s = "ambient_argb " + std::to_string(ambient) + "\n";
  s += LightRecord({"sun", KeyLight().colour, KeyLight().toward * -1.0f});
  s += LightRecord({"fill", FillLight().colour, FillLight().toward * -1.0f});
  return s;
}

std::vector<std::string> ExpectedFiles() {
  std::vector<std::string> f = {"lights1.txt",
                                "font_size.dat",
                                "textures/font.tga",
                                "textures/intro.jpg",
                                "textures/load_line.jpg",
                                "textures/shade.tga",
                                "textures/snow.tga",
                                "textures/clouds.tga",
                                "model/bear_intro.mdl",
                                "model/bear_intro01.mdl",
                                "model/gull1.mdl",
                                "model/gull1T.mdl",
                                "xfiles/iceberg1.x",
                                "xfiles/ice_1.x",
                                "xfiles/ice_2.x",
                                "xfiles/skybox3.x",
                                "xfiles/cessna.x",
                                "xfiles/ces_prop.x",
                                "xfiles/resque.x",
                                "xfiles/res_prop.x"};
  for (int i = 0; i < 20; ++i) f.push_back("textures/water1_" + std::to_string(i) + ".tga");
  return f;
}

bool GeneratePack(const std::string& dir, const std::string& fontPath, GeneratedPack* out,
                  std::string* error) {
  GeneratedPack& r = *out;
  r = GeneratedPack{};
  for (const char* sub : {"", "/textures", "/xfiles", "/model"})
    if (!MakeDir(dir + sub, error)) return false;
  PackWriter writer(dir);
  writer.Text("lights1.txt", LightsText());
  BuildFont(&writer, fontPath);
  BuildTextures(&writer, fontPath);
  // The props first: the bear plants its paws on the floe's snow.
  r.meshes = BuildProps(&writer, fontPath);
  const Mesh* floe = nullptr;
  for (const BuiltMesh& m : r.meshes)
    if (m.file == "iceberg1.x") floe = &m.mesh;
  r.models.push_back(BuildBear(&writer, floe));
  r.models.push_back(BuildGull(&writer));
  r.files = writer.Written();
  if (!writer.Ok()) {
    if (error) *error = writer.Error();
    return false;
  }
  return true;
}

}  // namespace kv::assetgen
