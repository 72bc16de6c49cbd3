// Lights file: header, records, the 9999 default rules and the errors of a
// truncated or malformed record.
#include "assets/lights_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace kv {

// Components are compared exactly, so a value parsed from text must come out as the same float as
// the literal in the test. The operator sits in kv rather than in the unnamed namespace below
// because EXPECT_EQ finds it through the namespace of its arguments.
bool operator==(const ColourValue& a, const ColourValue& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

namespace {

// One record in the file's layout, every field given.
std::string Record(const std::string& type = "1", const std::string& diffuse = "0.2 0.3 0.4 0.5",
                   const std::string& position = "0 100 -300",
                   const std::string& direction = "0 -1 0", const std::string& range = "500") {
  return "Type " + type + "\nDiffuse " + diffuse + "\nSpecular 0.1 0.1 0.1 1\n" +
         "Ambient 9999 9999 0.25 7\nPosition " + position + "\nDirection " + direction +
         "\nRange " + range + "\nFalloff 3\nAttenuation0 1\nAttenuation1 0.01\n" +
         "Attenuation2 9999\nTheta 0.5\nPhi 9999\n";
}

// The value is 2^32 - 1, the largest that fits 32 bits, and the line break makes the header
// exactly one line long.
const char kHeader[] = "Ambient 4294967295\n";

TEST(LightsFileTest, HeaderOnlySetsNoLights) {
  const LightsFile f = ParseLightsFile(kHeader, "lights1.txt");
  EXPECT_EQ(f.ambient, 0xFFFFFFFFu);
  EXPECT_TRUE(f.lights.empty());
  EXPECT_FALSE(f.error.has_value());
}

TEST(LightsFileTest, BuildsRecordsWithDefaults) {
  // The header ends in a space here instead of a line break, so the first record begins on the
  // header's line. Labels and values are thus split at any white space, not line by line.
  const LightsFile f =
      ParseLightsFile(std::string("Ambient 4278190080 ") + Record() +
                          Record("3", "9999 0.5 9999 1", "3 0 4", "9999 0 0", "9999") + "\n\n",
                      "lights1.txt");
  ASSERT_FALSE(f.error.has_value()) << f.error->Message();
  EXPECT_EQ(f.ambient, 0xFF000000u);
  // ASSERT rather than EXPECT, since the code below indexes lights[0] and lights[1].
  ASSERT_EQ(f.lights.size(), 2u);  // a trailing line break adds nothing

  const D3DLIGHT8& a = f.lights[0];
  EXPECT_EQ(a.type, D3DLIGHT_POINT);
  EXPECT_EQ(a.diffuse, (ColourValue{0.2f, 0.3f, 0.4f, 0.0f}));  // alpha never used
  EXPECT_EQ(a.specular, (ColourValue{0.1f, 0.1f, 0.1f, 0.0f}));
  EXPECT_EQ(a.ambient, (ColourValue{0.0f, 0.0f, 0.25f, 0.0f}));  // each component on its own
  EXPECT_EQ(a.position, (Vector3f{0, 100, -300}));
  EXPECT_EQ(a.direction, (Vector3f{0, -1, 0}));  // explicit: used as written
  EXPECT_EQ(a.range, 500.0f);
  EXPECT_EQ(a.falloff, 0.0f);  // read but never used
  EXPECT_EQ(a.attenuation0, 1.0f);
  EXPECT_EQ(a.attenuation1, 0.01f);
  // Written as 9999 in the record; the default for attenuation and for the phi angle below is 0.
  EXPECT_EQ(a.attenuation2, 0.0f);
  EXPECT_EQ(a.theta, 0.5f);
  EXPECT_EQ(a.phi, 0.0f);

  const D3DLIGHT8& b = f.lights[1];
  EXPECT_EQ(b.type, D3DLIGHT_DIRECTIONAL);
  // Red and blue are 9999 and become 1, whereas 9999 in an ambient component becomes 0: the
  // default depends on the field.
  EXPECT_EQ(b.diffuse, (ColourValue{1.0f, 0.5f, 1.0f, 0.0f}));
  // Position (3, 0, 4) has length 5, so the direction becomes (3/5, 0, 4/5). The division may
  // round, hence the tolerance.
  EXPECT_NEAR(b.direction.x, 0.6f, 1e-6f);  // the normalised position
  EXPECT_EQ(b.direction.y, 0.0f);
  EXPECT_NEAR(b.direction.z, 0.8f, 1e-6f);
  EXPECT_EQ(b.range, 1000.0f);
}

TEST(LightsFileTest, DirectionDefaultLooksAtXOnly) {
  LightRecord r;
  r.type = 2;
  // The position is (0, -5, 0), which normalises to (0, -1, 0). Had y = 3 been used, the direction
  // would differ.
  r.position[1] = -5;
  r.direction[0] = 9999;
  r.direction[1] = 3;  // ignored: the test looks at x only
  EXPECT_EQ(BuildLight(r).direction, (Vector3f{0, -1, 0}));
  // Position and direction both have length zero here, so plain normalising would divide 0 by 0,
  // and a NaN would fail the comparison.
  LightRecord atOrigin;
  atOrigin.direction[0] = 9999;
  EXPECT_EQ(BuildLight(atOrigin).direction, (Vector3f{0, 0, 0}));  // no NaN
}

TEST(LightsFileTest, BadRecordStopsReadingAndKeepsEarlierLights) {
  // One complete record precedes each faulty one, so the error belongs to record 2 and one light
  // must survive.
  const std::string good = std::string(kHeader) + Record();
  const std::string full = Record();
  struct Case {
    const char* label;
    std::string text;
    LightsFileError::Kind kind;
    int record;
    const char* message;
  } cases[] = {
      {"ends inside a record", good + full.substr(0, full.find("Range")),
       LightsFileError::Kind::kTruncated, 2,
       "lights1.txt: light record 2: expected the label of range, but the file ends"},
      {"ends after a label", good + "Type", LightsFileError::Kind::kTruncated, 2,
       "lights1.txt: light record 2: expected type (an integer), but the file ends"},
      {"word for a number", good + Record("1", "0.2 green 0.4 0.5"),
       LightsFileError::Kind::kMalformed, 2,
       "lights1.txt: light record 2 (line 16): expected diffuse green (a number), found 'green'"},
      {"fraction for the type", good + Record("1.5"), LightsFileError::Kind::kMalformed, 2,
       "lights1.txt: light record 2 (line 15): expected type (an integer), found '1.5'"},
      {"missing label", good + Record().replace(Record().find("Range "), 6, ""),
       LightsFileError::Kind::kMalformed, 2,
       "lights1.txt: light record 2 (line 22): expected range (a number), found 'Falloff'"},
  };
  for (const Case& c : cases) {
    const LightsFile f = ParseLightsFile(c.text, "lights1.txt");
    ASSERT_TRUE(f.error.has_value()) << c.label;
    // The faulty record adds no light, not even with the fields read before the error.
    EXPECT_EQ(f.lights.size(), 1u) << c.label;
    EXPECT_EQ(f.ambient, 0xFFFFFFFFu) << c.label;  // still applied
    EXPECT_EQ(f.error->kind, c.kind) << c.label;
    EXPECT_EQ(f.error->record, c.record) << c.label;
    EXPECT_EQ(f.error->Message(), c.message) << c.label;
  }
}

TEST(LightsFileTest, HeaderProblems) {
  // 4294967296 is one more than 32 bits can hold and is refused, while -1 wraps round to
  // 0xFFFFFFFF and is accepted.
  struct Case {
    const char* text;
    std::uint32_t ambient;
    bool error;
  } cases[] = {
      {"", 0, true},
      {"Ambient", 0, true},
      {"Ambient white", 0, true},
      {"Ambient 4294967296", 0, true},
      {"Ambient 0.5", 0, true},
      {"Ambient -1", 0xFFFFFFFFu, false},  // as an unsigned read would take it
      {"Ambient +16777215", 0x00FFFFFFu, false},
  };
  for (const Case& c : cases) {
    const LightsFile f = ParseLightsFile(c.text, "l.txt");
    EXPECT_EQ(f.ambient, c.ambient) << c.text;
    EXPECT_EQ(f.error.has_value(), c.error) << c.text;
    if (c.error) {
      // Record 0 stands for the header; light records count from 1.
      EXPECT_EQ(f.error->record, 0) << c.text;
    }
  }
  EXPECT_EQ(ParseLightsFile("", "l.txt").error->Message(),
            "l.txt: header: expected the label of ambient, but the file ends");
}

TEST(LightsFileTest, MissingAndUnreadableFiles) {
  const LightsFile missing = ReadLightsFile("/nonexistent/lights1.txt");
  ASSERT_TRUE(missing.error.has_value());
  EXPECT_EQ(missing.error->kind, LightsFileError::Kind::kMissing);
  EXPECT_EQ(missing.error->Message(), "/nonexistent/lights1.txt: lights file not found");
  // The path exists but is a directory, so the kind is kUnreadable and not kMissing.
  const LightsFile folder = ReadLightsFile("/tmp");
  ASSERT_TRUE(folder.error.has_value());
  EXPECT_EQ(folder.error->kind, LightsFileError::Kind::kUnreadable);
  EXPECT_EQ(folder.error->Message(), "/tmp: not a regular file");
}

}  // namespace
}  // namespace kv
