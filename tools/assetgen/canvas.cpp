// Canvas quantisation and the TGA/JPEG/PNG writers. Depends on libjpeg and the
// system's PNG writer (platform/image/png_codec.h).
#include "canvas.h"

#include <jpeglib.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "platform/image/png_codec.h"

namespace kv::assetgen {
namespace {

// The cast truncates, so adding a half rounds to nearest: 0.5 gives 128.0 and 128, while 1.0 gives
// 255.5 and still fits as 255.
std::uint8_t Quantise(float v) {
  return static_cast<std::uint8_t>(Saturate(v) * 255.0f + 0.5f);
}

// unique_ptr skips its deleter for a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

// Threads draw row numbers from one shared counter, so slow rows don't hold up the rest. Rows run
// concurrently in no fixed order, so paint must not write anything another row uses without
// synchronising.
void PaintRows(int rows, const std::function<void(int)>& paint) {
  std::atomic<int> next{0};
  // hardware_concurrency may return 0, hence the floor of one. The calling thread counts as a
  // worker, so eight means seven spawned.
  const int workers = static_cast<int>(std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
  std::vector<std::thread> pool;
  for (int w = 1; w < workers; ++w)
    pool.emplace_back([&] {
      for (int y; (y = next++) < rows;) paint(y);
    });
  for (int y; (y = next++) < rows;) paint(y);
  // The workers hold references to next, rows and paint, so they must end before this returns.
  for (std::thread& t : pool) t.join();
}

void Canvas::Blend(int x, int y, const Rgba& c, float t) {
  // Pixels off the canvas are dropped, so callers may draw past the edges.
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  float k = Saturate(t * c.a);
  Rgba& d = At(x, y);
  d.r = Mix(d.r, c.r, k);
  d.g = Mix(d.g, c.g, k);
  d.b = Mix(d.b, c.b, k);
  // Coverage builds up towards 1: 0.5 blended with k = 0.5 gives 0.75.
  d.a = d.a + (1 - d.a) * k;
}

std::vector<std::uint32_t> Canvas::ToArgb() const {
  std::vector<std::uint32_t> out(px_.size());
  for (std::size_t i = 0; i < px_.size(); ++i) {
    const Rgba& p = px_[i];
    out[i] = (std::uint32_t(Quantise(p.a)) << 24) | (std::uint32_t(Quantise(p.r)) << 16) |
             (std::uint32_t(Quantise(p.g)) << 8) | Quantise(p.b);
  }
  return out;
}

bool WriteTga(const std::string& path, const Canvas& c, std::string* error) {
  // The vector starts zeroed, so header bytes not set below stay 0. Widening first keeps the
  // product out of int.
  std::vector<std::uint8_t> bytes(18 + std::size_t(c.Width()) * c.Height() * 4);
  bytes[2] = 2;  // uncompressed true colour
  // Sizes are 16-bit, low byte first: 300 is stored as 44, 1.
  bytes[12] = c.Width() & 0xff;
  bytes[13] = (c.Width() >> 8) & 0xff;
  bytes[14] = c.Height() & 0xff;
  bytes[15] = (c.Height() >> 8) & 0xff;
  bytes[16] = 32;
  bytes[17] = 8;  // eight alpha bits, bottom-left origin
  std::size_t o = 18;
  // The bottom row goes first to match the origin declared in byte 17.
  for (int y = c.Height() - 1; y >= 0; --y) {
    for (int x = 0; x < c.Width(); ++x) {
      const Rgba& p = c.At(x, y);
      bytes[o++] = Quantise(p.b);
      bytes[o++] = Quantise(p.g);
      bytes[o++] = Quantise(p.r);
      bytes[o++] = Quantise(p.a);
    }
  }
  File f(std::fopen(path.c_str(), "wb"));
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) {
    *error = path + ": cannot write the file";
    return false;
  }
  return true;
}

bool WriteJpeg(const std::string& path, const Canvas& c, int quality, std::string* error) {
  File f(std::fopen(path.c_str(), "wb"));
  if (!f) {
    *error = path + ": cannot write the file";
    return false;
  }
  jpeg_compress_struct info;
  jpeg_error_mgr jerr;
  info.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, f.get());
  info.image_width = c.Width();
  info.image_height = c.Height();
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // This reads in_color_space and resets the other parameters, so the colour space is set before
  // it and the DCT method and quality after.
  jpeg_set_defaults(&info);
  info.dct_method = JDCT_ISLOW;  // the exact integer transform: the same bytes everywhere
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> row(std::size_t(c.Width()) * 3);
  // jpeg_write_scanlines advances next_scanline, which ends the loop.
  while (info.next_scanline < info.image_height) {
    int y = info.next_scanline;
    for (int x = 0; x < c.Width(); ++x) {
      const Rgba& p = c.At(x, y);
      row[x * 3] = Quantise(p.r);
      row[x * 3 + 1] = Quantise(p.g);
      row[x * 3 + 2] = Quantise(p.b);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  // Finishing writes out the remaining compressed data, so ferror is checked only afterwards.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  if (std::ferror(f.get())) {
    *error = path + ": cannot write the file";
    return false;
  }
  return true;
}

bool WritePreviewPng(const std::string& path, const Canvas& c, std::string* error) {
  std::vector<std::uint32_t> argb = c.ToArgb();
  return WritePng(path, argb.data(), c.Width(), c.Height(), error);
}

}  // namespace kv::assetgen
