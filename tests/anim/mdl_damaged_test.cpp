// Damaged model files end the program with a line naming the file and the first problem,
// never with a crash or a read outside the file: truncated headers, offsets past the end,
// counts over the limits, indices out of range, unwalkable streams.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <random>

#include "anim/support/model_fixture.h"
#include "assets/current_texture_name.h"
#include "assets/fatal_error.h"

namespace kv {
namespace {

using namespace kv::test;

// What a damage function may change. It can patch bytes in main directly, or alter the model and
// call Rewrite to have a consistent file built around the bad value.
struct Files {
  FixtureModel model = TwoBoneModel();
  // Offsets of the tables within main, filled in by Rewrite; they mean nothing before its first
  // call.
  FixtureLayout at;
  std::vector<std::uint8_t> main;
  std::map<std::string, std::vector<std::uint8_t>> others;  // companions by file name
  // Builds main afresh, so byte patches made earlier are lost and the offsets are renewed. Patches
  // therefore have to come after it.
  void Rewrite() { main = model.Write(&at); }
};

// The damage runs on a good file that has already been written once, so its offsets can be used at
// once.
struct Case {
  std::string name;
  std::function<void(Files&)> damage;
  std::string file;    // the file the message must name
  std::string expect;  // a piece of the message
};

// Any ordering comparison with this value is false, so a plain range test of the form "below low
// or above high" would let it through.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Each case breaks one thing in an otherwise good file, so that the first problem the loader meets
// is the one expected. Offsets into the header are plain numbers; those into tables are taken from
// the layout.
std::vector<Case> Cases() {
  std::vector<Case> cases;
  // Truncated inside the header, at every field the loader reads.
  for (int field :
       {0, 4, 140, 144, 148, 152, 164, 168, 172, 176, 180, 184, 192, 196, 200, 204, 208, 211}) {
    // Keeps just the first bytes of the file, so the header ends before or inside the named field.
    // The longest cut, 211, is a single byte short of the full header.
    cases.push_back({"truncated_at_" + std::to_string(field),
                     [field](Files& f) { f.main.resize(field); }, "m.mdl",
                     "too short for its 212-byte header"});
  }
  // Makes a case that points an offset field at the end of the file, or a few bytes before it.
  // With back at 0 the table starts exactly at the file size, where not even one byte can be read;
  // a larger value starts it inside the file and lets it run over the end.
  auto past = [](const std::string& name, std::function<std::int64_t(const Files&)> field,
                 const std::string& expect, std::int64_t back = 0) {
    // The functions are captured by copy because the case runs long after this helper has
    // returned.
    return Case{name,
                [field, back](Files& f) {
                  // The size is read when the damage is applied, as no file exists yet while the
                  // list is being built.
                  PutI32(f.main, field(f), static_cast<std::int32_t>(f.main.size() - back));
                },
                "m.mdl", expect};
  };
  // Offsets past the end.
  cases.push_back(past(
      "bones_past_end", [](const Files&) { return 144; }, "bone table"));
  cases.push_back(past(
      "controllers_past_end", [](const Files&) { return 152; }, "bone controller table"));
  cases.push_back(past(
      "sequences_past_end", [](const Files&) { return 168; }, "sequence table"));
  cases.push_back(past(
      "groups_past_end", [](const Files&) { return 176; }, "sequence group table"));
  cases.push_back(past(
      "textures_past_end", [](const Files&) { return 184; }, "texture table"));
  cases.push_back(past(
      "skins_past_end", [](const Files&) { return 200; }, "skin table"));
  cases.push_back(past(
      "body_parts_past_end", [](const Files&) { return 208; }, "body part table"));
  // From here on the fields lie inside tables whose place depends on the fixture, so the layout
  // supplies their start.
  cases.push_back(past(
      "submodels_past_end", [](const Files& f) { return f.at.bodyParts + 72; },
      "body group 0 submodel table"));
  cases.push_back(past(
      "meshes_past_end", [](const Files& f) { return f.at.firstSubmodel + 76; }, "mesh table"));
  // Starting 12 bytes before the end leaves room for one position of three floats, while the
  // submodel has five vertices. The start is valid and the length is what has to be caught.
  cases.push_back(past(
      "vertices_past_end", [](const Files& f) { return f.at.firstSubmodel + 88; }, "vertex tables",
      12));
  // Four bytes are less than a single normal, so here even the first one crosses the end.
  cases.push_back(past(
      "normals_past_end", [](const Files& f) { return f.at.firstSubmodel + 100; }, "normal tables",
      4));
  // At the very end of the file there is no room even for the first count, so the walk fails
  // before it has seen a command.
  cases.push_back(past(
      "commands_past_end", [](const Files& f) { return f.at.firstMesh + 4; },
      "triangle commands of mesh 0 of submodel 0 of body group 0 run out"));
  cases.push_back(past(
      "animation_past_end", [](const Files& f) { return f.at.sequences + 124; },
      "animation records of sequence 0 (idle)"));
  cases.push_back({"stream_past_end",
                   [](Files& f) {
                     // A record holds one 16-bit stream offset per channel, so channel 1 is at
                     // byte 2. Both bytes set to 0xff give 65535, well beyond this small file.
                     f.main[f.at.firstRecords + 2] = 0xff;  // channel 1 of the root: far away
                     f.main[f.at.firstRecords + 3] = 0xff;
                   },
                   "m.mdl", "value stream of sequence 0 (idle), blend 0, bone 0, channel 1"});
  // The sequence is moved into a group file, so the message has to name that file and not the main
  // one. Frames count from 0, which makes 39 the last of the 40 promised.
  cases.push_back({"stream_short_of_the_frames",
                   [](Files& f) {
                     f.model.groupCount = 2;
                     f.model.sequences[0].group = 1;
                     f.model.sequences[0].frames = 40;  // the streams cover 11
                     f.Rewrite();
                     // The group file comes from the same altered model as main, so the two agree
                     // on everything but the length of the streams.
                     f.others["m01.mdl"] = f.model.WriteGroup(1);
                   },
                   "m01.mdl", "runs out of the file before frame 39"});
  // The group file is present but holds 76 zero bytes and no animation data, so the complaint is
  // about the records of the sequence that was moved there.
  cases.push_back({"group_file_without_records",
                   [](Files& f) {
                     f.model.groupCount = 2;
                     f.model.sequences[1].group = 1;
                     f.Rewrite();
                     f.others["m01.mdl"] = std::vector<std::uint8_t>(76);
                   },
                   "m01.mdl", "animation records of sequence 1 (walk)"});
  // A main file without textures sends the loader to the companion, whose 100 bytes are fewer than
  // the 212 of a header.
  cases.push_back({"companion_truncated",
                   [](Files& f) {
                     f.model.textures.clear();
                     f.Rewrite();
                     f.others["mT.mdl"] = std::vector<std::uint8_t>(100);
                   },
                   "mT.mdl", "the file is 100 bytes"});
  // The companion holds both the texture table and the skin table, so it is the file named when
  // the two disagree: its one texture has index 0, and the skin entry asks for 4.
  cases.push_back(
      {"companion_skin_names_missing_texture",
       [](Files& f) {
         f.model.textures.clear();
         f.Rewrite();
         f.others["mT.mdl"] = FixtureModel::WriteTextureFile({{"a.png", 0, 8, 8}}, {{4}});
       },
       "mT.mdl", "skin reference 0 names texture 4 of 1"});

  // Makes a case that overwrites one 32-bit field of main with a fixed value, leaving the rest of
  // the file as written.
  auto set32 = [](const std::string& name, std::function<std::int64_t(const Files&)> field,
                  std::int32_t value, const std::string& expect) {
    return Case{name, [field, value](Files& f) { PutI32(f.main, field(f), value); }, "m.mdl",
                expect};
  };
  // Counts over the limits.
  cases.push_back(set32(
      "bones_over_limit", [](const Files&) { return 140; }, 129,
      "bone count 129 is over the limit of 128"));
  // Counts are signed in the file, so a negative one must be refused before it is used as a size
  // or loop bound.
  cases.push_back(set32(
      "bones_negative", [](const Files&) { return 140; }, -1, "bone count -1 is below 0"));
  cases.push_back(set32(
      "controllers_over_limit", [](const Files&) { return 148; }, 9,
      "bone controller count 9 is over the limit of 8"));
  // Bones may number zero, but a model needs at least one sequence to play.
  cases.push_back(set32(
      "no_sequences", [](const Files&) { return 164; }, 0, "sequence count 0 is below 1"));
  cases.push_back(set32(
      "groups_over_limit", [](const Files&) { return 172; }, 33,
      "sequence group count 33 is over the limit of 32"));
  cases.push_back(set32(
      "vertices_over_limit", [](const Files& f) { return f.at.firstSubmodel + 80; }, 2049,
      "has 2049 vertices, outside 0-2048"));
  cases.push_back(set32(
      "normals_over_limit", [](const Files& f) { return f.at.firstSubmodel + 92; }, 2049,
      "has 2049 normals, outside 0-2048"));
  cases.push_back({"triangles_over_limit",
                   [](Files& f) {
                     FixtureCommand strip;
                     // 2003 vertices make a strip of 2001 triangles, one over the limit. Taking
                     // the index modulo 5 keeps it within the submodel's five vertices, so the
                     // total is the only thing wrong.
                     for (int i = 0; i < 2003; ++i) strip.vertices.push_back({i % 5, 0, 0, 0});
                     f.model.bodyParts[0].submodels[0].meshes[0].commands = {strip};
                     f.Rewrite();
                   },
                   "m.mdl", "submodel 0 of body group 0 has more than 2000 triangles"});
  // This fan would also yield 9999 triangles, far over the limit of 2000, so the expected message
  // shows that a command's length is judged before the triangle total.
  cases.push_back({"command_over_limit",
                   [](Files& f) {
                     FixtureCommand fan;
                     fan.fan = true;
                     fan.vertices.resize(10001);
                     f.model.bodyParts[0].submodels[0].meshes[0].commands = {fan};
                     f.Rewrite();
                   },
                   "m.mdl", "has 10001 vertices, over the limit of 10000"});
  // Indices and values out of range.
  cases.push_back(set32(
      "parent_is_itself", [](const Files& f) { return f.at.bones + 32; }, 0,
      "bone 0 has parent 0, which does not come before it"));
  // Bone records are 112 bytes long, so this reaches the parent field of bone 1. Index 1 is the
  // lowest value that does not come before it.
  cases.push_back(set32(
      "parent_after_child", [](const Files& f) { return f.at.bones + 112 + 32; }, 1,
      "bone 1 has parent 1"));
  // The fixture has one controller, number 0, so 1 is the first index that does not exist.
  cases.push_back(set32(
      "channel_controller_out_of_range", [](const Files& f) { return f.at.bones + 40; }, 1,
      "bone 0 channel 0 names bone controller 1 of 1"));
  cases.push_back(set32(
      "controller_number_negative", [](const Files& f) { return f.at.controllers + 20; }, -2,
      "bone controller 0 has the negative number -2"));
  // Groups are numbered from 0, so with one group the index 1 is already outside.
  cases.push_back(set32(
      "group_out_of_range", [](const Files& f) { return f.at.sequences + 156; }, 1,
      "sequence 0 (idle) is in sequence group 1 of 1"));
  cases.push_back({"motion_bone_out_of_range",
                   [](Files& f) {
                     PutI32(f.main, f.at.sequences + 68, 1);
                     // The two bones are 0 and 1, which makes 2 the first index out of range.
                     PutI32(f.main, f.at.sequences + 72, 2);
                   },
                   "m.mdl", "sequence 0 (idle) has motion bone 2 of 2"});
  // The bad rate goes in through the model, which takes a float as it is, and the file is then
  // rebuilt around it.
  cases.push_back({"fps_not_a_number",
                   [](Files& f) {
                     f.model.sequences[1].fps = kNaN;
                     f.Rewrite();
                   },
                   "m.mdl", "sequence 1 (walk) has frames per second nan"});
  cases.push_back(set32(
      "fps_negative", [](const Files& f) { return f.at.sequences + 32; },
      static_cast<std::int32_t>(0xbf800000u), "frames per second -1"));
  cases.push_back({"bone_value_not_a_number",
                   [](Files& f) {
                     f.model.bones[1].scales[4] = kNaN;
                     f.Rewrite();
                   },
                   "m.mdl", "bone 1 channel 4 has a value or scale that is not a number"});
  // Choosing a submodel divides the body number by the base, so a zero here would become a
  // division by zero at draw time.
  cases.push_back(set32(
      "base_zero", [](const Files& f) { return f.at.bodyParts + 68; }, 0,
      "body group 0 has base 0"));
  // The submodel count is the modulus of that same choice, so it can't be zero either.
  cases.push_back(set32(
      "no_submodels", [](const Files& f) { return f.at.bodyParts + 64; }, 0,
      "body group 0 submodel count 0 is below 1"));
  cases.push_back({"vertex_on_missing_bone",
                   [](Files& f) { f.main[GetI32(f.main, f.at.firstSubmodel + 84)] = 2; }, "m.mdl",
                   "vertex 0 of submodel 0 of body group 0 is on bone 2 of 2"});
  cases.push_back({"normal_on_missing_bone",
                   [](Files& f) { f.main[GetI32(f.main, f.at.firstSubmodel + 96) + 1] = 200; },
                   "m.mdl", "normal 1 of submodel 0 of body group 0 is on bone 200 of 2"});
  cases.push_back({"vertex_not_a_number",
                   [](Files& f) {
                     f.model.bodyParts[0].submodels[0].vertices[3].z = kNaN;
                     f.Rewrite();
                   },
                   "m.mdl", "vertex 3 of submodel 0 of body group 0 is not a number"});
  cases.push_back({"command_vertex_out_of_range",
                   [](Files& f) { PutI16(f.main, f.at.firstCommands + 2, 5); }, "m.mdl",
                   "names vertex 5 of 5"});
  cases.push_back({"command_vertex_negative",
                   [](Files& f) { PutI16(f.main, f.at.firstCommands + 10, -1); }, "m.mdl",
                   "names vertex -1 of 5"});
  cases.push_back({"command_normal_out_of_range",
                   [](Files& f) { PutI16(f.main, f.at.firstCommands + 4, 2); }, "m.mdl",
                   "names normal 2 of 2"});
  cases.push_back({"command_without_end",
                   [](Files& f) { f.main.resize(f.at.firstCommands + 2 + 8 * 3); }, "m.mdl",
                   "triangle commands of mesh 0 of submodel 0 of body group 0 run out"});
  cases.push_back(set32(
      "skin_reference_out_of_range", [](const Files& f) { return f.at.firstMesh + 8; }, 1,
      "mesh 0 of submodel 0 of body group 0 uses skin reference 1"));
  // The skin table holds 16-bit texture indices; its first entry is changed to 1 while the only
  // texture is 0.
  cases.push_back({"skin_names_missing_texture", [](Files& f) { PutI16(f.main, f.at.skins, 1); },
                   "m.mdl", "skin reference 0 names texture 1 of 1"});
  // A mesh's normal count is its share of the submodel's normals, so the shares together may not
  // exceed the two that exist.
  cases.push_back(set32(
      "mesh_normals_over_the_submodel's", [](const Files& f) { return f.at.firstMesh + 12; }, 3,
      "the meshes of submodel 0 of body group 0 claim 3 normals; it has 2"));
  return cases;
}

class MdlDamagedTest : public ::testing::TestWithParam<Case> {};

// Loads one damaged file and checks the whole error: exit code, start, content and final newline
// of the text, and that nothing stays behind in the cache.
TEST_P(MdlDamagedTest, EndsWithAClearLine) {
  const Case& c = GetParam();
  Files files;
  // The damage functions need both the bytes and the layout, so a good file is written first.
  files.Rewrite();
  c.damage(files);
  ModelWorld world;
  world.folder.Write("m.mdl", files.main);
  for (const auto& [name, bytes] : files.others) world.folder.Write(name, bytes);
  ScopedDirectory root(world.folder.Root());
  ::testing::internal::CaptureStdout();
  try {
    MdlModel model(world.Context(), "m.mdl", 0, 0, 0);
    ::testing::internal::GetCapturedStdout();
    // Ends the test at once. The capture has already been closed, since the failure text goes to
    // standard output and would otherwise be swallowed.
    FAIL() << "loaded";
  } catch (const FatalError& e) {
    // Taken before the checks, so that their own failure messages reach the console.
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(e.code(), 1);
    EXPECT_EQ(printed, "");  // the program entry prints the text
    // Searching backwards from position 0 can only match at the start, so this asks whether the
    // text begins with the prefix.
    EXPECT_EQ(e.text().rfind("bad model file " + c.file + ": ", 0), 0u) << e.text();
    EXPECT_NE(e.text().find(c.expect), std::string::npos) << e.text();
    EXPECT_EQ(e.text().back(), '\n');
    // Setting this environment variable lists the messages, so their wording can be read in one
    // run.
    if (getenv("KV_SHOW_MESSAGES")) std::fputs(e.text().c_str(), stderr);
  }
  // The load failed halfway, and no partly loaded entry may remain for a later model to find.
  EXPECT_EQ(world.cache.Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, MdlDamagedTest, ::testing::ValuesIn(Cases()), [](const auto& info) {
  std::string n = info.param.name;
  for (char& ch : n) {
    // Test names allow letters, digits and underscores, so the apostrophe in one case name becomes
    // an underscore. The cast matters because isalnum is undefined for negative values.
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return n;
});

// Every single-byte truncation of a good file either loads or ends cleanly.
TEST(MdlDamaged, EveryTruncationEndsCleanly) {
  const std::vector<std::uint8_t> good = TwoBoneModel().Write();
  ModelWorld world;
  ScopedDirectory root(world.folder.Root());
  // Lengths tried are 0, 3, 6 and so on, always below the full size.
  for (std::size_t size = 0; size < good.size(); size += 3) {
    world.folder.Write("t.mdl", std::vector<std::uint8_t>(good.begin(), good.begin() + size));
    // A fresh cache each round makes the loader read the file just written under the same name,
    // not an entry kept from the round before.
    MdlCache cache;
    ::testing::internal::CaptureStdout();
    try {
      // Loading is an accepted outcome too, as the bytes cut off may be ones the loader doesn't
      // need. An exception of any other type fails the test.
      cache.Attach("t.mdl", world.textures, &world.device);
    } catch (const FatalError& e) {
      EXPECT_EQ(e.code(), 1);
    }
    ::testing::internal::GetCapturedStdout();
  }
}

// Files with bytes flipped at random (a fixed seed, so every run sees the same files):
// each either ends cleanly at load or loads, plays every clip and draws without reading
// outside its image (run under AddressSanitizer to see that part).
TEST(MdlDamaged, FlippedBytesLoadCleanlyOrEndCleanly) {
  FixtureModel model = TwoBoneModel();
  model.sequences[1].blendCount = 4;  // walk every kind of set
  const std::vector<std::uint8_t> good = model.Write();
  // The generator's output is fixed by the standard, and the raw values are used with a remainder
  // because the library's distributions may differ between implementations.
  std::mt19937 random(20261218);
  ModelWorld world;
  ScopedDirectory root(world.folder.Root());
  ModelDrawScratch scratch;
  CurrentTextureName current;
  int loaded = 0, refused = 0;
  for (int trial = 0; trial < 400; ++trial) {
    std::vector<std::uint8_t> bytes = good;
    const int flips = 1 + static_cast<int>(random() % 4);
    for (int f = 0; f < flips; ++f) {
      // The assignment evaluates its right side first, so the new value is drawn before the
      // position; changing the order of draws changes all later files. The new byte may equal the
      // old one.
      bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
    }
    world.folder.Write("f.mdl", bytes);
    MdlCache cache;
    ::testing::internal::CaptureStdout();
    try {
      MdlModel m(ModelContext{cache, world.textures, &world.device}, "f.mdl", 0, 0, 0);
      ::testing::internal::GetCapturedStdout();
      ++loaded;
      for (int clip = 0; clip < m.ClipCount(); ++clip) {
        // The names come from the damaged image, so no claim is made here about which clip starts.
        m.PlayClip(SequenceAt(m.Data().Main(), MdlHeader{m.Data().Main()}, clip).Name());
        m.SetBlendValue(0, 0.7f);
        for (int step = 0; step < 6; ++step) {
          m.StepAnimation(0.07f);
          m.UpdateModel(0.07f);
          // The step is passed without a remainder, so choices up to 5 are asked for whatever the
          // submodel count is.
          m.SelectSubmodel(0, step);
          // The recordings are emptied every step, or they would grow through all the trials.
          world.device.draws.clear();
          world.device.log.clear();
          m.DrawModel(&world.device, world.textures, current, scratch);
        }
      }
    } catch (const FatalError& e) {
      ::testing::internal::GetCapturedStdout();
      EXPECT_EQ(e.code(), 1);
      // A flip can also ask for a companion file that is not there.
      EXPECT_TRUE(e.text().rfind("bad model file f", 0) == 0 ||
                  e.text().rfind("unable to open f", 0) == 0)
          << e.text();
      ++refused;
    }
  }
  // Both outcomes have to occur: with no file loaded the playing code would go untested, and with
  // none refused the error path would.
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 0);
  // The counts go into the test report, where a shift in the balance can be seen without a
  // failure.
  RecordProperty("loaded", loaded);
  RecordProperty("refused", refused);
}

}  // namespace
}  // namespace kv
