// How long the scene's textures take to decode and upload: the 20 water frames
// alone, and the whole set a device restore reloads (water, clouds, font, loading
// pictures, sky box, ice, creature and sprite textures), at the sizes and in the
// formats of the asset pack. The files are made here from deterministic noise so the
// benchmark needs no pack; the device is the recording one, whose textures keep
// their texels in memory as the software device's do.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "assets/scoped_directory.h"
#include "assets/texture_cache.h"
#include "platform/d3dx/texture_from_file.h"
#include "platform/recording_device.h"

namespace kv {
namespace {

// Generates a folder of noise images and times loading them through TextureCache. SceneSet writes
// the files on its first call and returns the list of assets; LoadAll then enters the folder and,
// in each iteration, loads its list into a new cache and checks the result. The folder name is
// relative, so the files must be written before LoadAll changes directory, and both benchmarks
// call SceneSet first. That also keeps the writing outside the measured loop.
const char kFolder[] = "d3dx_bench_textures";

// The same size, seed and alpha flag give the same pixels on every run, because unsigned
// arithmetic simply wraps.
std::vector<std::uint32_t> Noise(std::uint32_t w, std::uint32_t h, std::uint32_t seed, bool alpha) {
  std::vector<std::uint32_t> px(std::size_t(w) * h);
  std::uint32_t s = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < px.size(); ++i) {
    s = s * 1664525u + 1013904223u;
    const std::uint32_t x = i % w, y = static_cast<std::uint32_t>(i / w);
    const std::uint32_t base = ((x * 7 + y * 3 + seed * 11) & 0xFF);
    const std::uint32_t n = (s >> 24) & 0x3F;
    const std::uint32_t a = alpha ? ((base + n) & 0xFF) : 0xFF;
    // The sums cannot spill into the neighbouring channel: base / 2 is at most 127 and n at most
    // 63, so red stops at 190, green at 230 and blue at 191. Alpha needs its mask above, since
    // base + n can reach 318.
    px[i] = (a << 24) | ((base / 2 + n) << 16) | ((base / 2 + 40 + n) << 8) | (160 + n / 2);
  }
  return px;
}

// Width and height go in low byte first, so 256 is stored as 0, 1. The depth of 32 or 24 must
// agree with the pixel loop, which appends blue, green, red and, for alpha images, a fourth byte.
void WriteTga(const std::string& path, std::uint32_t w, std::uint32_t h, bool alpha,
              std::uint32_t seed) {
  std::vector<std::uint8_t> b = {0,
                                 0,
                                 2,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 std::uint8_t(w),
                                 std::uint8_t(w >> 8),
                                 std::uint8_t(h),
                                 std::uint8_t(h >> 8),
                                 std::uint8_t(alpha ? 32 : 24),
                                 std::uint8_t(alpha ? 0x28 : 0x20)};
  for (std::uint32_t c : Noise(w, h, seed, alpha)) {
    b.push_back(c & 0xFF);
    b.push_back((c >> 8) & 0xFF);
    b.push_back((c >> 16) & 0xFF);
    if (alpha) b.push_back(c >> 24);
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

// libjpeg dictates the order: the error handler is set before the compressor is created, the input
// colour space before jpeg_set_defaults, and the quality after it, since the defaults would
// overwrite it.
void WriteJpeg(const std::string& path, std::uint32_t w, std::uint32_t h, std::uint32_t seed) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = w;
  c.image_height = h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  const std::vector<std::uint32_t> px = Noise(w, h, seed, false);
  std::vector<std::uint8_t> row(std::size_t(w) * 3);
  // jpeg_write_scanlines advances next_scanline, which both ends the loop and selects the source
  // row.
  while (c.next_scanline < h) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint32_t p = px[std::size_t(c.next_scanline) * w + x];
      row[x * 3] = (p >> 16) & 0xFF;
      row[x * 3 + 1] = (p >> 8) & 0xFF;
      row[x * 3 + 2] = p & 0xFF;
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  // Writes out what the compressor still buffers, so it has to come before fclose.
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
}

// Level count 0 together with D3DFMT_UNKNOWN makes LoadAll use plain Load. Other pairs go through
// LoadWithFormat, as for font.tga, which has a full chain but a fixed format.
struct Asset {
  std::string name;
  std::uint32_t mipLevels;  // 0: full chain
  D3DFORMAT format;
};

std::vector<Asset> WaterFrames() {
  std::vector<Asset> a;
  for (int i = 0; i < 20; ++i)
    a.push_back({"water" + std::to_string(i) + ".tga", 0, D3DFMT_UNKNOWN});
  return a;
}

// Writes the set once per process and lists it with the parameters its loader passes.
const std::vector<Asset>& SceneSet() {
  // The lambda runs on the first call only, and the static vector outlives the benchmarks, so the
  // returned reference stays valid. It ends up with 41 entries, the water frames being the first
  // 20.
  static std::vector<Asset> set = [] {
    ::mkdir(kFolder, 0755);
    const std::string d = std::string(kFolder) + "/";
    std::vector<Asset> a = WaterFrames();
    for (int i = 0; i < 20; ++i) WriteTga(d + a[i].name, 256, 256, true, i);
    auto tga = [&](const std::string& n, std::uint32_t w, std::uint32_t h, bool alpha,
                   D3DFORMAT f) {
      // The list size is the noise seed, read before the entry is added. Water used 0 to 19, so
      // clouds1.tga gets 20 and intro.jpg 23, and no two files share a seed.
      WriteTga(d + n, w, h, alpha, static_cast<std::uint32_t>(a.size()));
      a.push_back({n, 0, f});
    };
    auto jpg = [&](const std::string& n, std::uint32_t w, std::uint32_t h, std::uint32_t levels,
                   D3DFORMAT f) {
      WriteJpeg(d + n, w, h, static_cast<std::uint32_t>(a.size()));
      a.push_back({n, levels, f});
    };
    tga("clouds1.tga", 256, 256, true, D3DFMT_UNKNOWN);
    tga("clouds2.tga", 256, 256, true, D3DFMT_UNKNOWN);
    tga("font.tga", 256, 256, true, D3DFMT_A8R8G8B8);
    jpg("intro.jpg", 1024, 768, 1, D3DFMT_R8G8B8);
    jpg("load_line.jpg", 512, 16, 0, D3DFMT_R8G8B8);
    for (const char* side :
         {"sky_n.jpg", "sky_e.jpg", "sky_s.jpg", "sky_w.jpg", "sky_up.jpg", "sky_dn.jpg"})
      jpg(side, 256, 256, 0, D3DFMT_UNKNOWN);
    for (const char* ice : {"ice1.jpg", "ice2.jpg", "iceberg.jpg"})
      jpg(ice, 256, 256, 0, D3DFMT_UNKNOWN);
    jpg("plane.jpg", 256, 256, 0, D3DFMT_UNKNOWN);
    jpg("heli.jpg", 256, 256, 0, D3DFMT_UNKNOWN);
    tga("bear.tga", 256, 256, false, D3DFMT_UNKNOWN);
    tga("gull.tga", 128, 128, false, D3DFMT_UNKNOWN);
    for (const char* s : {"snow.tga", "shadow.tga", "splash.tga"})
      tga(s, 64, 64, true, D3DFMT_UNKNOWN);
    return a;
  }();
  return set;
}

void LoadAll(benchmark::State& state, const std::vector<Asset>& assets) {
  RecordingDevice device;
  ScopedDirectory folder(kFolder);
  if (!folder.Entered()) {
    state.SkipWithError("cannot enter the texture folder");
    return;
  }
  std::size_t texels = 0;
  for (auto _ : state) {
    // A new cache per iteration, so that no texture is found already loaded. Its destruction falls
    // inside the measured time too.
    TextureCache pool(500);
    for (const Asset& a : assets) {
      if (a.mipLevels == 0 && a.format == D3DFMT_UNKNOWN)
        pool.Load(a.name, &device);
      else
        pool.LoadWithFormat(a.name, &device, a.mipLevels, a.format);
    }
    for (int i = 0; i < pool.Count(); ++i) {
      // A file that could not be written or decoded would make the figure too good, so an empty
      // slot ends the run with an error.
      if (!pool.At(i)) {
        state.SkipWithError(("not loaded: " + pool.NameAt(i)).c_str());
        return;
      }
      texels += std::size_t(pool.At(i)->Width()) * pool.At(i)->Height();
    }
    benchmark::DoNotOptimize(texels);
  }
  state.counters["textures"] = static_cast<double>(assets.size());
}

void BM_WaterFrames(benchmark::State& state) {
  SceneSet();
  LoadAll(state, WaterFrames());
}
BENCHMARK(BM_WaterFrames)->Unit(benchmark::kMillisecond);

void BM_SceneTextures(benchmark::State& state) {
  LoadAll(state, SceneSet());
}
BENCHMARK(BM_SceneTextures)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv
