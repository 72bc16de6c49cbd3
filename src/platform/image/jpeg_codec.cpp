// JPEG through libjpeg, decoding from memory. libjpeg's error exits jump back here;
// its warnings about corrupt or missing data make the decode fail too, because
// libjpeg would otherwise pad a truncated file with grey and call it a success.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "platform/image/image_decode.h"
#include "platform/image/image_limits.h"

namespace kv {
namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  bool warned = false;
  char message[JMSG_LENGTH_MAX] = {};
};

void OnErrorExit(j_common_ptr info) {
  auto* mgr = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, mgr->message);
  std::longjmp(mgr->jump, 1);
}

void OnMessage(j_common_ptr info, int level) {
  auto* mgr = reinterpret_cast<ErrorManager*>(info->err);
  if (level < 0 && !mgr->warned) {  // a warning: the data is damaged
    mgr->warned = true;
    (*info->err->format_message)(info, mgr->message);
  }
}

// Kept apart so that no object with a destructor lives in the frame longjmp leaves.
bool Run(jpeg_decompress_struct* cinfo, ErrorManager* err, const std::uint8_t* data,
         std::size_t size, std::vector<std::uint8_t>* pixels, std::uint32_t* width,
         std::uint32_t* height, int* components, std::string* error) {
  if (setjmp(err->jump)) return false;
  jpeg_create_decompress(cinfo);
  jpeg_mem_src(cinfo, const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
  jpeg_read_header(cinfo, TRUE);
  if (!ImageSizeAcceptable(cinfo->image_width, cinfo->image_height)) {
    std::snprintf(err->message, sizeof err->message, "JPEG size %ux%u is too large",
                  cinfo->image_width, cinfo->image_height);
    return false;
  }
  if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK)
    cinfo->out_color_space = JCS_CMYK;
  else
#if defined(JCS_EXTENSIONS) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // B, G, R, 0xFF in memory is an ARGB word: the decoder writes the texels directly.
    cinfo->out_color_space = JCS_EXT_BGRA;
#else
    cinfo->out_color_space = JCS_RGB;
#endif
  jpeg_start_decompress(cinfo);
  *width = cinfo->output_width;
  *height = cinfo->output_height;
  *components = cinfo->output_components;
  pixels->resize(std::size_t(*width) * *height * *components);
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = pixels->data() + std::size_t(cinfo->output_scanline) * *width * *components;
    jpeg_read_scanlines(cinfo, &row, 1);
    if (err->warned) return false;
  }
  jpeg_finish_decompress(cinfo);
  return !err->warned;
}

}  // namespace

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, Image* out, std::string* error) {
  if (size < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF) {
    if (error) *error = "not a JPEG file (no start-of-image marker)";
    return false;
  }
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  cinfo.err = jpeg_std_error(&err.base);
  err.base.error_exit = OnErrorExit;
  err.base.emit_message = OnMessage;
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0, height = 0;
  int components = 0;
  bool ok = Run(&cinfo, &err, data, size, &pixels, &width, &height, &components, error);
  const bool cmyk = cinfo.out_color_space == JCS_CMYK;
  jpeg_destroy_decompress(&cinfo);
  if (!ok) {
    if (error)
      *error = std::string("damaged JPEG: ") + (err.message[0] ? err.message : "decode failed");
    return false;
  }
  Image img;
  img.width = width;
  img.height = height;
  img.argb.resize(std::size_t(width) * height);
  if (components == 4 && !cmyk) {
    std::memcpy(img.argb.data(), pixels.data(), pixels.size());
    *out = std::move(img);
    return true;
  }
  for (std::size_t i = 0; i < img.argb.size(); ++i) {
    const std::uint8_t* p = &pixels[i * components];
    std::uint32_t r, g, b;
    if (cmyk) {  // Adobe writes CMYK inverted: the values are 255 - ink
      r = p[0] * p[3] / 255;
      g = p[1] * p[3] / 255;
      b = p[2] * p[3] / 255;
    } else {
      r = p[0];
      g = p[1];
      b = p[2];
    }
    img.argb[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
  }
  *out = std::move(img);
  return true;
}

}  // namespace kv
