// PNG through libpng: decoding from memory with libpng's error jumps kept inside this
// file, and writing ARGB pixels as RGBA.
#include "platform/image/png_codec.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/image/image_decode.h"
#include "platform/replace_file.h"

namespace kv {
namespace {

// Decodes PNG bytes into ARGB texels and writes ARGB texels as a PNG file, both through libpng. A
// libpng error goes to OnError, which stores the text in an ErrorSink and jumps to the setjmp in
// DecodeInto or EncodeTo. Their callers, DecodePng and WritePng, own the buffers and the libpng
// structs and release them on either outcome. Input is read through a cursor over the caller's
// bytes; output gathers in memory and is handed to the file only after encoding succeeds.
struct ReadSource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};

// Lives in the frame of DecodePng or WritePng, so the message is still there after the jump.
struct ErrorSink {
  std::string message;
};

// libpng requires that an error handler does not return, hence the jump at the end; the message is
// copied before it.
void OnError(png_structp png, png_const_charp msg) {
  auto* sink = static_cast<ErrorSink*>(png_get_error_ptr(png));
  if (sink) sink->message = msg ? msg : "unknown libpng error";
  png_longjmp(png, 1);
}

// Warnings are dropped and do not fail the decode; passing no handler would let libpng print them.
void OnWarning(png_structp, png_const_charp) {}

void ReadFromSpan(png_structp png, png_bytep out, png_size_t count) {
  auto* src = static_cast<ReadSource*>(png_get_io_ptr(png));
  // pos stays at or below size, so the subtraction cannot wrap, whereas pos + count could.
  // png_error does not return, so the copy runs only when enough bytes remain.
  if (count > src->size - src->pos) png_error(png, "file is truncated");
  std::memcpy(out, src->data + src->pos, count);
  src->pos += count;
}

// Images larger than this are refused before any allocation: no texture is that big.
constexpr std::uint32_t kMaxSide = 16384;

// Runs the libpng decode; kept free of C++ objects with destructors that a longjmp
// would skip (rows and pixels are owned by the caller).
bool DecodeInto(png_structp png, png_infop info, ReadSource* src, Image* out,
                std::vector<png_bytep>* rows, std::vector<std::uint8_t>* rgba) {
  // Has to come before the libpng calls below, as their errors land here and turn into a false
  // result.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, src, ReadFromSpan);
  // Set before png_read_info, which checks the header's dimensions against these limits.
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_read_info(png, info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, colour = 0;
  png_get_IHDR(png, info, &w, &h, &depth, &colour, nullptr, nullptr, nullptr);
  // Taken from the file's own colour type and transparency chunk, because after the conversions
  // below each image has four channels.
  bool alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
  // From here to the filler, the conversions bring each colour type to 8-bit RGBA. A 2-bit grey of
  // 2, for instance, expands to 170 and is then copied to red, green and blue.
  if (depth == 16) png_set_strip_16(png);
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(png);
  // Adds an opaque fourth byte only to rows that have no alpha by then.
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  // Lets png_read_image run all the passes of an interlaced file.
  png_set_interlace_handling(png);
  // Applies the conversions requested above, so it has to follow them; rows are then w * 4 bytes,
  // as the buffer below assumes.
  png_read_update_info(png, info);
  rgba->resize(static_cast<std::size_t>(w) * h * 4);
  // The row pointers are filled after rgba has its final size, since a later resize could move the
  // buffer under them.
  rows->resize(h);
  for (png_uint_32 y = 0; y < h; ++y)
    (*rows)[y] = rgba->data() + static_cast<std::size_t>(y) * w * 4;
  png_read_image(png, rows->data());
  out->width = w;
  out->height = h;
  out->hasAlpha = alpha;
  return true;
}

}  // namespace

// The length test comes first because the comparison reads 8 bytes.
bool LooksLikePng(const std::uint8_t* data, std::size_t size) {
  return size >= 8 && png_sig_cmp(data, 0, 8) == 0;
}

// Checks the signature, decodes to RGBA bytes, then repacks them; the output is assigned only on
// success.
bool DecodePng(const std::uint8_t* data, std::size_t size, Image* out, std::string* error) {
  if (!LooksLikePng(data, size)) {
    if (error) *error = "not a PNG file (bad signature)";
    return false;
  }
  ErrorSink sink;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &sink, OnError, OnWarning);
  if (!png) {
    if (error) *error = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  ReadSource src{data, size, 0};
  std::vector<png_bytep> rows;
  std::vector<std::uint8_t> rgba;
  Image img;
  // A failed info allocation skips the decode and ends in the same cleanup and error path.
  bool ok = info && DecodeInto(png, info, &src, &img, &rows, &rgba);
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  if (!ok) {
    if (error)
      *error =
          "damaged PNG: " + (sink.message.empty() ? std::string("decode failed") : sink.message);
    return false;
  }
  img.argb.resize(static_cast<std::size_t>(img.width) * img.height);
  for (std::size_t i = 0; i < img.argb.size(); ++i) {
    const std::uint8_t* p = &rgba[i * 4];
    // Builds the word by shifts, independent of host byte order: bytes 10 20 30 FF become
    // 0xFF102030.
    img.argb[i] = (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[0]) << 16) |
                  (std::uint32_t(p[1]) << 8) | p[2];
  }
  *out = std::move(img);
  return true;
}

// Unlike LoadImageFile, accepts PNG only; decode errors get the path prefixed here.
bool ReadPngFile(const std::string& path, Image* out, std::string* error) {
  std::vector<std::uint8_t> bytes;
  if (!ReadFileBytes(path, &bytes, error)) return false;
  std::string why;
  if (!DecodePng(bytes.data(), bytes.size(), out, &why)) {
    if (error) *error = path + ": " + why;
    return false;
  }
  return true;
}

namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Memory output has nothing to flush, but with a null function libpng would install its stdio
// flush, which takes the io pointer for a FILE.
void NoFlush(png_structp) {}

// Writes 8-bit RGBA without interlacing. The rows belong to the caller, so a jump back to the
// setjmp skips no destructor.
bool EncodeTo(png_structp png, png_infop info, std::vector<std::uint8_t>* out,
              std::uint32_t width, std::uint32_t height, std::vector<png_bytep>* rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, AppendBytes, NoFlush);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows->data());
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

// Splits each ARGB word into R, G, B, A bytes, the reverse of the repacking in DecodePng, and
// encodes the whole picture in memory first. Empty dimensions or null pixels are refused.
bool WritePng(const std::string& path, const std::uint32_t* argb, std::uint32_t width,
              std::uint32_t height, std::string* error) {
  if (width == 0 || height == 0 || !argb) {
    if (error) *error = "empty image";
    return false;
  }
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
    std::uint32_t c = argb[i];
    rgba[i * 4 + 0] = (c >> 16) & 0xFF;
    rgba[i * 4 + 1] = (c >> 8) & 0xFF;
    rgba[i * 4 + 2] = c & 0xFF;
    rgba[i * 4 + 3] = (c >> 24) & 0xFF;
  }
  std::vector<png_bytep> rows(height);
  for (std::uint32_t y = 0; y < height; ++y)
    rows[y] = rgba.data() + static_cast<std::size_t>(y) * width * 4;
  ErrorSink sink;
  std::vector<std::uint8_t> encoded;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const bool ok = png && info && EncodeTo(png, info, &encoded, width, height, &rows);
  // Released before the result is examined, so success and failure share one cleanup; either
  // struct may be null here.
  if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  if (!ok) {
    if (error) *error = "writing " + path + " failed: " + sink.message;
    return false;
  }
  // Whole or not at all: a full disk must not leave a truncated picture behind.
  return ReplaceFile(path, encoded.data(), encoded.size(), error);
}

}  // namespace kv
