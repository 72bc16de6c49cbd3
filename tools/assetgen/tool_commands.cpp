// inspect and validate: what a model or X file holds, and whether a pack folder holds
// every file the scene loads in a form the system reads. Depends on pack_reader.h,
// pack.h (the list of expected files) and the system's loaders.
#include "tool_commands.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "anim/mdl_model.h"
#include "assets/glyph_widths.h"
#include "assets/lights_file.h"
#include "pack.h"
#include "pack_reader.h"
#include "platform/d3dx/texture_from_file.h"

namespace kv::assetgen {
namespace {

// The size test comes first because s.size() - tail.size() would wrap round for a string shorter
// than the tail. The match is case-sensitive.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// bytes from 0x80 up are where char is signed.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Json(const std::string& s) {
  std::string o = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      o += '\\';
      o += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      o += buf;
    } else {
      o += static_cast<char>(c);
    }
  }
  return o + "\"";
}

// JSON has no NaN or infinity, so those become null. Others keep six significant digits: 1234567
// gives 1.23457e+06.
std::string Num(double v) {
  if (!std::isfinite(v)) return "null";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

// Bone transforms of clip `clip` at play position `frame`, through the system's playback.
bool PoseLines(const std::string& path, const std::string& clip, float frame, bool json,
               std::string* out, std::string* error) {
  // The model is loaded afresh here as a playable instance, apart from the data InspectModel
  // already holds, because stepping a clip needs playback state. On failure *error is set and *out
  // stays untouched.
  MdlCache cache;
  TextureCache textures(100);
  std::unique_ptr<MdlModel> model = LoadInstance(path, &cache, &textures, nullptr, error);
  if (!model) return false;
  const MdlData& data = model->Data();
  // Any index at or past ClipCount() counts as "not found", so an unknown name stops here before
  // PlayClip sees it.
  if (model->FindClip(clip) >= model->ClipCount()) {
    *error = path + ": no clip named \"" + clip + "\"";
    return false;
  }
  model->PlayClip(clip);
  // Read after PlayClip, since SequenceIndex() has to refer to the clip just started.
  MdlSequence seq = SequenceAt(data.Main(), MdlHeader{data.Main()}, model->SequenceIndex());
  // A rate of zero or less would break the division into seconds below, so it counts as 1.
  float fps = seq.Fps() > 0 ? seq.Fps() : 1;
  // Positions past the end wrap as playback does (and a huge number cannot stall us).
  int frames = seq.FrameCount();
  // A clip of N frames has N - 1 intervals, so position 45 in a 21-frame clip becomes 45 mod 20 =
  // 5, and position 20 becomes 0.
  if (frames > 1) frame = std::fmod(frame, float(frames - 1));
  // The position in seconds: frame 5 at 10 fps is 0.5 s. A clip of one frame or none has nothing
  // to advance and stays at its start.
  float remaining = frames > 1 ? frame / fps : 0.0f;
  // Advances in steps of at most 0.1 s, so 0.25 s runs as 0.1, 0.1 and 0.05. The small threshold
  // ends the loop when rounding leaves a sliver of time. The caller must pass a finite frame, 0 or
  // more.
  while (remaining > 1e-6f) {
    float step = std::min(remaining, 0.1f);
    model->StepAnimation(step);
    remaining -= step;
  }
  ModelDrawScratch scratch;
  model->ComputeBoneTransforms(*scratch.bones);
  ModelSummary s = Summarise(data);
  std::ostringstream o;
  // The JSON form is a bare "pose" member without outer braces, because InspectModel splices it
  // into its own object. The frame shown is the one playback reached, which rounding may set
  // slightly apart from the one asked for.
  if (json)
    o << "\"pose\":{\"clip\":" << Json(clip) << ",\"frame\":" << Num(model->Frame())
      << ",\"bones\":[";
  else
    o << "pose of \"" << clip << "\" at frame " << model->Frame() << " (rotation | translation):\n";
  for (std::size_t b = 0; b < s.bones.size(); ++b) {
    // Transforms and summary names are paired by bone index, so both must follow the model's bone
    // order.
    const Affine3x4& m = scratch.bones->transforms[b];
    if (json) {
      o << (b ? "," : "") << "{\"name\":" << Json(s.bones[b].name) << ",\"matrix\":[";
      // Twelve numbers, row by row; the fourth of each row is the translation. The comma test
      // leaves out just the one before the first number.
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) o << ((r || c) ? "," : "") << Num(m.m[r][c]);
      o << "]}";
    } else {
      char buf[256];
      std::snprintf(buf, sizeof buf, "  %-16s", s.bones[b].name.c_str());
      o << buf;
      for (int r = 0; r < 3; ++r) {
        std::snprintf(buf, sizeof buf, " [%7.3f %7.3f %7.3f | %8.3f]", m.m[r][0], m.m[r][1],
                      m.m[r][2], m.m[r][3]);
        o << buf;
      }
      o << "\n";
    }
  }
  if (json) o << "]}";
  *out = o.str();
  return true;
}

// Prints one model's contents and returns 0, or 1 with a message on stderr. The model is loaded
// with a null device, as only its description is wanted.
int InspectModel(const std::string& path, bool json, const std::string& poseClip, float poseFrame) {
  TextureCache textures(100);
  std::string error;
  std::unique_ptr<MdlData> data = LoadModel(path, &textures, nullptr, &error);
  if (!data) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  ModelSummary s = Summarise(*data);
  std::string pose;
  // The pose is worked out before any output, so a wrong clip name leaves stdout empty instead of
  // half a JSON object. An empty clip name means no pose was asked for.
  if (!poseClip.empty() && !PoseLines(path, poseClip, poseFrame, json, &pose, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::ostringstream o;
  if (json) {
    o << "{\"file\":" << Json(path) << ",\"kind\":\"model\",\"bones\":[";
    for (std::size_t i = 0; i < s.bones.size(); ++i)
      o << (i ? "," : "") << "{\"name\":" << Json(s.bones[i].name)
        << ",\"parent\":" << s.bones[i].parent << "}";
    o << "],\"sequences\":[";
    for (std::size_t i = 0; i < s.sequences.size(); ++i) {
      const auto& q = s.sequences[i];
      o << (i ? "," : "") << "{\"name\":" << Json(q.name) << ",\"fps\":" << Num(q.fps)
        << ",\"frames\":" << q.frames << ",\"group\":" << q.group << "}";
    }
    o << "],\"textures\":[";
    for (std::size_t i = 0; i < s.textures.size(); ++i) {
      const auto& t = s.textures[i];
      o << (i ? "," : "") << "{\"name\":" << Json(t.name) << ",\"width\":" << t.width
        << ",\"height\":" << t.height << ",\"flags\":" << t.flags << "}";
    }
    o << "],\"bodyparts\":[";
    for (std::size_t i = 0; i < s.bodyParts.size(); ++i) {
      const auto& p = s.bodyParts[i];
      o << (i ? "," : "") << "{\"name\":" << Json(p.name) << ",\"base\":" << p.base
        << ",\"submodels\":[";
      for (std::size_t k = 0; k < p.submodels.size(); ++k) {
        const auto& m = p.submodels[k];
        o << (k ? "," : "") << "{\"name\":" << Json(m.name) << ",\"vertices\":" << m.vertices
          << ",\"normals\":" << m.normals << ",\"meshes\":" << m.meshes
          << ",\"triangles\":" << m.triangles << "}";
      }
      o << "]}";
    }
    o << "],\"textureFile\":" << (s.textureFile ? "true" : "false")
      << ",\"groupFiles\":" << s.groupFiles;
    if (!pose.empty()) o << "," << pose;
    o << "}\n";
  } else {
    o << path << ": model\n";
    o << "bones (" << s.bones.size() << "):\n";
    for (std::size_t i = 0; i < s.bones.size(); ++i)
      o << "  " << i << " " << s.bones[i].name << " (parent " << s.bones[i].parent << ")\n";
    o << "clips (" << s.sequences.size() << "):\n";
    // The length counts intervals, not frames: 21 frames at 10 fps last 2 s, and a single frame
    // lasts 0 s.
    for (const auto& q : s.sequences)
      o << "  \"" << q.name << "\" " << q.frames << " frames at " << q.fps << " fps ("
        << (q.frames > 1 ? (q.frames - 1) / q.fps : 0) << " s), group " << q.group << "\n";
    o << "textures (" << s.textures.size() << (s.textureFile ? ", from the companion file" : "")
      << "):\n";
    for (const auto& t : s.textures)
      o << "  " << t.name << " " << t.width << " x " << t.height << " flags " << t.flags << "\n";
    o << "body parts (" << s.bodyParts.size() << "):\n";
    for (const auto& p : s.bodyParts) {
      o << "  " << p.name << " (base " << p.base << "), choices:\n";
      for (std::size_t k = 0; k < p.submodels.size(); ++k) {
        const auto& m = p.submodels[k];
        o << "    " << k << " " << m.name << ": " << m.vertices << " vertices, " << m.normals
          << " normals, " << m.meshes << " meshes, " << m.triangles << " triangles\n";
      }
    }
    o << "sequence-group files: " << s.groupFiles << "\n";
    o << pose;
  }
  std::fputs(o.str().c_str(), stdout);
  return 0;
}

int InspectX(const std::string& path, bool json) {
  XSummary x;
  std::string error;
  if (!LoadXSummary(path, &x, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::ostringstream o;
  if (json) {
    o << "{\"file\":" << Json(path) << ",\"kind\":\"xfile\",\"format\":" << Json(x.file.format)
      << ",\"meshes\":" << x.file.meshes << ",\"vertices\":" << x.vertices
      << ",\"faces\":" << x.faces << ",\"normals\":" << x.normals << ",\"materials\":[";
    for (std::size_t i = 0; i < x.textures.size(); ++i)
      o << (i ? "," : "") << "{\"texture\":" << Json(x.textures[i]) << "}";
    o << "]}\n";
  } else {
    o << path << ": X file (" << x.file.format << ")\n";
    // Both face counts are shown because they differ when a file stores polygons: one stored quad
    // is two triangles after splitting.
    o << "  meshes " << x.file.meshes << ", vertices " << x.vertices << ", faces " << x.faces
      << " (triangles after splitting; " << x.file.facesStored << " as stored), normals "
      << x.normals << "\n";
    o << "  materials (" << x.textures.size() << "):\n";
    // A material without a texture reads "(none)" here, while the JSON form gives an empty string.
    for (std::size_t i = 0; i < x.textures.size(); ++i)
      o << "    " << i << " texture " << (x.textures[i].empty() ? "(none)" : x.textures[i]) << "\n";
  }
  std::fputs(o.str().c_str(), stdout);
  return 0;
}

// A directory of the expected name does not count; stat follows links, so a link to a regular file
// does.
bool Exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Loads the picture in full and drops it on return, so the test covers decoding and not just the
// header. The loader's own message is kept if it gave one.
bool CheckPicture(Device* device, const std::string& path, std::string* error) {
  std::unique_ptr<Texture> t;
  D3DXIMAGE_INFO info;
  if (CreateTextureFromFileEx(device, path, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                              D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info,
                              &t, error) < 0) {
    if (error->empty()) *error = path + ": the picture does not read";
    return false;
  }
  return true;
}

}  // namespace

// Parsing starts at argv[0], so the caller must already have removed the program and command
// names. Returns 2 for wrong usage and 1 for a file that cannot be inspected.
int InspectCommand(int argc, char** argv) {
  bool json = false;
  std::string file, clip;
  float frame = 0;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--json") {
      json = true;
    } else if (a == "--pose" && i + 2 < argc) {
      // Reached only with two more arguments present; a --pose short of them falls through to the
      // usage message.
      clip = argv[++i];
      char* end = nullptr;
      frame = std::strtof(argv[++i], &end);
      // Text left after the number ("12x"), negative values, NaN and overflow to infinity ("1e99")
      // are refused here, which PoseLines relies on for its stepping loop to end.
      if (!end || *end || !std::isfinite(frame) || frame < 0) {
        std::fprintf(stderr, "inspect: FRAME must be a number of frames, 0 or more\n");
        return 2;
      }
    } else if (file.empty() && a.rfind("--", 0) != 0) {
      file = a;
    } else {
      std::fprintf(stderr, "usage: kelvara-assets inspect [--json] FILE [--pose CLIP FRAME]\n");
      return 2;
    }
  }
  if (file.empty()) {
    std::fprintf(stderr, "usage: kelvara-assets inspect [--json] FILE [--pose CLIP FRAME]\n");
    return 2;
  }
  // Just the extension test uses the lowered copy; the file is opened under the name as typed.
  std::string ext = Lower(file);
  if (EndsWith(ext, ".mdl")) return InspectModel(file, json, clip, frame);
  if (EndsWith(ext, ".x")) {
    if (!clip.empty()) {
      std::fprintf(stderr, "%s: --pose applies to models only\n", file.c_str());
      return 2;
    }
    return InspectX(file, json);
  }
  std::fprintf(stderr, "%s: not a model (.mdl) or X file (.x)\n", file.c_str());
  return 1;
}

// Checks each expected file and carries on after a failure, so one run lists the problems of the
// whole pack. Returns 1 if there were any, else 0.
int ValidateCommand(const std::string& dir) {
  std::unique_ptr<Device> device = MakeRefDevice(64, 64);
  int problems = 0;
  auto fail = [&](const std::string& what) {
    std::printf("FAIL %s\n", what.c_str());
    ++problems;
  };
  for (const std::string& rel : ExpectedFiles()) {
    std::string path = dir + "/" + rel;
    // Remembered so that the "ok" line at the end of the loop appears only if this file added no
    // problem; one file can add several.
    int before = problems;
    if (!Exists(path)) {
      fail(path + ": missing");
      continue;
    }
    std::string error;
    if (EndsWith(rel, ".x")) {
      XSummary x;
      if (!LoadXSummary(path, &x, &error)) {
        fail(error);
        continue;
      }
      // Texture names in an X file are taken relative to the pack's xfiles folder. A material with
      // no texture is a failure too.
      for (const std::string& t : x.textures) {
        std::string tp = dir + "/xfiles/" + t;
        if (t.empty() || !CheckPicture(device.get(), tp, &error))
          fail(path + ": texture " + (t.empty() ? "(none)" : t) + ": " + error);
      }
    } else if (EndsWith(rel, ".mdl")) {
      // Companion files get no load of their own: once present, they are noted and skipped,
      // without an "ok" line.
      if (rel.find("T.mdl") != std::string::npos || rel.find("01.mdl") != std::string::npos) {
        std::printf("     %s: read with its main file\n", rel.c_str());
        continue;
      }
      // A new cache for each model, so the loop over its entries reports this model's textures and
      // no other's.
      TextureCache textures(100);
      std::unique_ptr<MdlData> data = LoadModel(path, &textures, device.get(), &error);
      if (!data) {
        fail(error);
        continue;
      }
      for (int i = 0; i < textures.Count(); ++i)
        if (!textures.At(i)) fail(path + ": texture " + textures.NameAt(i) + " does not load");
      // What the creatures' behaviour asks of their models.
      ModelSummary s = Summarise(*data);
      auto hasClip = [&](const std::string& n) {
        for (const auto& q : s.sequences)
          if (q.name == n) return true;
        return false;
      };
      // The default demand on a main model is an "idle" clip; the bear replaces the list with its
      // longer one. Names must match in case as well.
      std::vector<std::string> clips = {"idle"};
      if (rel == "model/bear_intro.mdl") {
        clips = {"idle", "act1", "shake", "drink", "Weav"};
        if (s.bodyParts.size() < 4) fail(path + ": the bear needs at least four body parts");
      }
      for (const std::string& c : clips)
        if (!hasClip(c)) fail(path + ": no clip named \"" + c + "\"");
    } else if (EndsWith(rel, ".tga") || EndsWith(rel, ".jpg")) {
      if (!CheckPicture(device.get(), path, &error)) fail(error);
    } else if (rel == "lights1.txt") {
      LightsFile lf = ReadLightsFile(path);
      if (lf.error)
        fail(lf.error->Message());
      else if (lf.lights.empty())
        fail(path + ": no lights");
    } else if (rel == "font_size.dat") {
      std::array<float, kGlyphWidthCount> widths{};
      // The reader's result is the number of widths it got, so a file cut short fails here even
      // though it opens.
      if (ReadGlyphWidths(path, widths) < 103) fail(path + ": fewer than 103 glyph widths");
    }
    if (problems == before) std::printf("ok   %s\n", rel.c_str());
  }
  if (problems) {
    std::printf("%d problem%s in %s\n", problems, problems == 1 ? "" : "s", dir.c_str());
    return 1;
  }
  std::printf("all %zu files of the pack read\n", ExpectedFiles().size());
  return 0;
}

}  // namespace kv::assetgen
