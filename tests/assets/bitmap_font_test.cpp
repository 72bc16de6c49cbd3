// The bitmap font: glyph mapping, proportional quads, alignments, shadow and states.
#include "assets/bitmap_font.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assets/draw_recipes.h"
#include "platform/recording_device.h"
#include "support/image_compare.h"
#include "support/table_calls.h"

namespace kv {
namespace {

// Draws text into a RecordingDevice and checks the vertices and calls that come out. Each glyph is
// one draw of four vertices, and GlyphVertex gives the recorded bytes their field names, so its
// layout must match what BitmapFont writes. FontFixture prepares a font without a texture and with
// known widths, and its helpers read the edges of the i-th quad. The last test works on real files
// instead and moves the process into a temporary directory for that.
struct GlyphVertex {
  float x, y, z, rhw;
  std::uint32_t colour;
  float u, v;
};

struct FontFixture : ::testing::Test {
  RecordingDevice device;
  BitmapFont font;

  FontFixture() {
    font.LoadFont(&device, "no-such-font.tga", 16, 7);  // texture absent: plain quads
    // Widths are fractions of the width passed when drawing: at 20 pixels 'A' takes 0.5 * 20 = 10
    // and 'B' takes 5.
    font.SetWidth(BitmapFont::GlyphIndex('A'), 0.5f);
    font.SetWidth(BitmapFont::GlyphIndex('B'), 0.25f);
    font.SetWidth(BitmapFont::GlyphIndex('?'), 0.4f);
    // Drops whatever loading logged, so that the tests see only the calls made by drawing.
    device.log.clear();
  }

  // Throws through at() when the draw does not exist. The pointer is good only until device.draws
  // changes.
  const GlyphVertex* Quad(std::size_t i) const {
    return reinterpret_cast<const GlyphVertex*>(device.draws.at(i).vertices.data());
  }
  // Vertices 0 and 1 form the left edge of the strip, 2 and 3 the right one, so one vertex of each
  // pair is enough.
  float Left(std::size_t i) const { return Quad(i)[0].x; }
  float Right(std::size_t i) const { return Quad(i)[2].x; }
};

TEST(GlyphIndex, MapsPrintablesUmlautsAndEverythingElseToQuestionMark) {
  struct Case {
    // Printable bytes map to byte - 32: 'A' is 65 - 32 = 33 and '~' is 94. Byte 127 would give 95
    // by that rule but falls back to '?', glyph 31, like the control bytes.
    int byte, glyph;
  } cases[] = {{' ', 0},  {'!', 1},  {'?', 31}, {'A', 33},  {'~', 94},  {228, 96},
               {246, 97}, {252, 98}, {223, 99}, {196, 100}, {214, 101}, {220, 102},
               {0, 31},   {31, 31},  {127, 31}, {128, 31},  {255, 31}};
  for (const Case& c : cases)
    EXPECT_EQ(BitmapFont::GlyphIndex(static_cast<unsigned char>(c.byte)), c.glyph) << c.byte;
}

TEST_F(FontFixture, GlyphsTakeTheirOwnWidthAndCell) {
  EXPECT_FLOAT_EQ(font.TextWidth("A", 20), 10);
  EXPECT_FLOAT_EQ(font.TextWidth("AB", 20), 15);
  font.DrawTextRun("AB", 100, 50, 20, 30, 255, 128, 64, 200, D3DBLEND_SRCALPHA,
                   D3DBLEND_INVSRCALPHA, &device);
  ASSERT_EQ(device.draws.size(), 2u);
  EXPECT_FLOAT_EQ(Left(0), 100);
  EXPECT_FLOAT_EQ(Right(0), 110);  // 'A' covers 10 pixels
  EXPECT_FLOAT_EQ(Left(1), 110);   // and moves the pen 10 pixels
  EXPECT_FLOAT_EQ(Right(1), 115);
  const GlyphVertex* a = Quad(0);
  // Strip order: left bottom, left top, right bottom, right top.
  EXPECT_FLOAT_EQ(a[0].y, 80);
  EXPECT_FLOAT_EQ(a[1].y, 50);
  EXPECT_FLOAT_EQ(a[0].z, -2.0f);
  EXPECT_FLOAT_EQ(a[0].rhw, 1.0f);
  // Packed as alpha, red, green, blue: 200 is C8, 255 is FF, 128 is 80 and 64 is 40.
  EXPECT_EQ(a[0].colour, 0xC8FF8040u);
  // 'A' is glyph 33: column 1, row 2 of 16 x 7; the top 6 % of the cell is cut.
  EXPECT_FLOAT_EQ(a[1].u, 1.0f / 16);
  // The quad shows only as much of the cell as the glyph is wide, here half of one sixteenth.
  EXPECT_FLOAT_EQ(a[3].u, 1.0f / 16 + 0.5f / 16);
  EXPECT_FLOAT_EQ(a[1].v, 2.06f / 7);
  EXPECT_FLOAT_EQ(a[0].v, 3.0f / 7);
}

TEST_F(FontFixture, UnmappedBytesDrawAsQuestionMark) {
  font.DrawTextRun("\x80", 0, 0, 10, 10, 255, 255, 255, 255, 5, 6, &device);
  ASSERT_EQ(device.draws.size(), 1u);
  const GlyphVertex* q = Quad(0);
  EXPECT_FLOAT_EQ(q[2].x, 4);           // the width of '?'
  EXPECT_FLOAT_EQ(q[1].u, 15.0f / 16);  // glyph 31: column 15, row 1
  EXPECT_FLOAT_EQ(q[1].v, 1.06f / 7);
}

TEST_F(FontFixture, AlignmentsPlaceTheTextAndOthersDrawNothing) {
  struct Case {
    int alignment;
    // Alignment 1 starts at x, 2 ends there (200 - 15 = 185) and 3 is centred on it (200 - 7.5 =
    // 192.5).
    float left;  // of "AB" (15 pixels wide) at x = 200
  } cases[] = {{1, 200}, {2, 185}, {3, 192.5f}};
  for (const Case& c : cases) {
    // Makes the quads of this case start at index 0 again.
    device.draws.clear();
    font.DrawAlignedText("AB", 200, 0, 20, 20, 255, 255, 255, 255, 5, 6, &device, c.alignment, 0);
    ASSERT_EQ(device.draws.size(), 2u) << c.alignment;
    EXPECT_FLOAT_EQ(Left(0), c.left) << c.alignment;
  }
  for (int other : {0, 4, -1}) {
    device.log.clear();
    device.draws.clear();
    // A shadow is asked for as well, and still not even a render state may be sent.
    font.DrawAlignedText("AB", 200, 0, 20, 20, 255, 255, 255, 255, 5, 6, &device, other, 1);
    EXPECT_TRUE(device.log.empty()) << other;
  }
}

TEST_F(FontFixture, ShadowIsDrawnFirstOffsetAndInMagenta) {
  font.DrawAlignedText("A", 10, 20, 20, 20, 255, 255, 0, 180, 5, 6, &device, 1, 1.0f);
  ASSERT_EQ(device.draws.size(), 2u);
  // The shadow offset of 1 is added to both coordinates: (10, 20) becomes (11, 21).
  EXPECT_FLOAT_EQ(Quad(0)[1].x, 11);
  EXPECT_FLOAT_EQ(Quad(0)[1].y, 21);
  EXPECT_EQ(Quad(0)[0].colour, 0xB4640064u);  // (100, 0, 100) with the text's alpha
  EXPECT_FLOAT_EQ(Quad(1)[1].x, 10);
  EXPECT_FLOAT_EQ(Quad(1)[1].y, 20);
  EXPECT_EQ(Quad(1)[0].colour, 0xB4FFFF00u);
}

TEST_F(FontFixture, EmptyTextSendsTheRunsTablesWithItsBlendAndDrawsNothing) {
  font.DrawTextRun("", 0, 0, 20, 20, 255, 255, 255, 255, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA,
                   &device);
  DrawInputs in;  // no glyph sheet was found, so the bind is empty
  in.values[kTextSrcBlend] = D3DBLEND_ONE;
  in.values[kTextDestBlend] = D3DBLEND_INVSRCALPHA;
  // The expectation comes from the same tables the font uses. The test therefore pins which tables
  // are sent, in which order and with which blend values, not what the tables contain.
  const std::vector<std::string> expected = testing::Calls(
      {testing::TableCalls(kTextRunStates, in), testing::TableCalls(kTextRunRestore)});
  EXPECT_EQ(device.log, expected);
  EXPECT_TRUE(device.draws.empty());
}

TEST(FontFiles, WidthsFileAndTexturesAtLoadAndRestore) {
  // The working directory belongs to the whole process, so it is saved here and put back at the
  // end for the tests that follow.
  const std::filesystem::path previous = std::filesystem::current_path();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kelvara-font-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "textures");
  std::filesystem::current_path(dir);
  // The unnamed stream closes at the end of the statement, so the file is complete before it is
  // read. Blanks and newlines separate numbers alike.
  std::ofstream("font_size.dat") << "0.5 0.25\n-1e3 0.75 x 0.9";
  testing::Frame picture;
  picture.width = 32;
  picture.height = 28;
  picture.argb.assign(32 * 28, 0xFFFFFFFFu);
  std::string error;
  ASSERT_TRUE(testing::WritePngFrame("textures/font.png", picture, &error)) << error;

  RecordingDevice device;
  BitmapFont font;
  // Set before reading, as the proof that entries beyond the last number read are left alone.
  font.SetWidth(10, 0.125f);
  font.LoadGlyphWidths("font_size.dat");
  EXPECT_FLOAT_EQ(font.Width(0), 0.5f);
  EXPECT_FLOAT_EQ(font.Width(2), -1000.0f);
  EXPECT_FLOAT_EQ(font.Width(3), 0.75f);
  EXPECT_FLOAT_EQ(font.Width(4), 0.0f);     // reading stops at the first non-number
  EXPECT_FLOAT_EQ(font.Width(10), 0.125f);  // entries not read keep their value
  // A missing file is no error and leaves the widths already read in place.
  font.LoadGlyphWidths("no-such-widths.dat");
  EXPECT_FLOAT_EQ(font.Width(0), 0.5f);

  font.LoadFont(&device, "font.png", 16, 7);
  ASSERT_NE(font.GetTexture(), nullptr);
  EXPECT_EQ(font.GetTexture()->Format(), D3DFMT_A8R8G8B8);
  EXPECT_EQ(font.GetTexture()->LevelCount(), FullMipCount(32, 28));
  EXPECT_EQ(std::filesystem::current_path(), dir);  // back from "textures"
  font.RestoreFont(&device);
  ASSERT_NE(font.GetTexture(), nullptr);
  EXPECT_EQ(font.GetTexture()->Width(), 32u);
  font.ReleaseFont();
  EXPECT_EQ(font.GetTexture(), nullptr);
  // A second release finds no texture and must be harmless.
  font.ReleaseFont();

  // Goes back first, so that the process is not left in a directory that no longer exists.
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kv
