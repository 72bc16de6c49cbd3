// The X-file object reader over the token stream.
#include "platform/d3dx/x_file.h"

#include <strings.h>

#include <map>

#include "platform/d3dx/d3dx_math.h"
#include "platform/d3dx/x_mszip.h"
#include "platform/d3dx/x_tokens.h"

namespace kv {
namespace {

// Parses an X file into an XFileContent. ParseXFile checks the 16-byte header, inflates a packed
// body, puts an XTokenizer over it and runs a Reader, which descends recursively through the
// objects. The methods that read an object start just after its '{' and consume its closing '}',
// which keeps the nesting in step. Syntax errors leave through t_.Fail as an XSyntaxError that
// ParseXFile turns into a message; the content is built in a local, so *out changes only on
// success.
constexpr int kMaxDepth = 200;  // deeper nesting than any exporter writes: refuse, don't recurse on

// Object type names are compared without regard to case; the word "template" and the names of
// materials must match exactly.
bool Is(const std::string& a, const char* b) {
  return strcasecmp(a.c_str(), b) == 0;
}

// The wording is made to follow "found" in an error message.
std::string Describe(const XToken& t) {
  switch (t.kind) {
    case XTokenKind::End:
      return "the end of the file";
    case XTokenKind::Name:
      return "name \"" + t.text + "\"";
    case XTokenKind::String:
      return "string \"" + t.text + "\"";
    case XTokenKind::Integer:
      return "integer " + std::to_string(t.integer);
    case XTokenKind::Float:
      return "number " + std::to_string(t.number);
    case XTokenKind::Guid:
      return "a GUID";
    case XTokenKind::OpenBrace:
      return "'{'";
    case XTokenKind::CloseBrace:
      return "'}'";
    case XTokenKind::Separator:
      return "a separator";
    default:
      return "a stray symbol";
  }
}

class Reader {
 public:
  Reader(XTokenizer* tokens, bool binary) : t_(*tokens), valueBytes_(binary ? 4 : 1) {}

  // Top-level loop. Template definitions are skipped, since the layouts of the objects read here
  // are built into the Reader; objects of other types are skipped whole.
  void ReadFile(XFileContent* out) {
    for (;;) {
      XToken tok = t_.Next();
      if (tok.kind == XTokenKind::End) return;
      if (tok.kind == XTokenKind::Separator) continue;
      if (tok.kind == XTokenKind::OpenBrace) {  // a lone reference at top level means nothing
        SkipBlock();
        continue;
      }
      if (tok.kind != XTokenKind::Name)
        t_.Fail("expected a template or a data object, found " + Describe(tok));
      if (tok.text == "template") {
        XToken name = t_.Next();
        if (name.kind != XTokenKind::Name)
          t_.Fail("expected a template name, found " + Describe(name));
        Expect(XTokenKind::OpenBrace, "'{' after template " + name.text);
        SkipBlock();
        continue;
      }
      std::string name = OpenObject(tok.text);
      if (Is(tok.text, "Mesh")) {
        out->meshes.push_back(ReadMesh(name));
      } else if (Is(tok.text, "Frame")) {
        // The outermost frame counts as depth 1 and delivers its meshes straight into the file's
        // list.
        ReadFrame(out, &out->meshes, 1);
      } else if (Is(tok.text, "Material")) {
        XMaterial m = ReadMaterial();
        // A top-level material matters only through later references, so one without a name is
        // read and dropped. A repeated name replaces the earlier material for the references that
        // follow.
        if (!name.empty()) namedMaterials_[name] = m;
      } else {
        SkipBlock();
      }
    }
  }

 private:
  // After a type name: an optional object name, an optional GUID, then '{'.
  std::string OpenObject(const std::string& type) {
    std::string name;
    if (t_.Peek().kind == XTokenKind::Name) name = t_.Next().text;
    if (t_.Peek().kind == XTokenKind::Guid) t_.Next();
    Expect(XTokenKind::OpenBrace, "'{' to open " + type + (name.empty() ? "" : " " + name));
    return name;
  }

  void Expect(XTokenKind kind, const std::string& what) {
    XToken tok = t_.Next();
    if (tok.kind != kind) t_.Fail("expected " + what + ", found " + Describe(tok));
  }

  // Skips to the '}' that closes the object whose '{' was just read.
  void SkipBlock() {
    // Starts at 1 for the '{' already consumed. The end of the file has to fail here, or the loop
    // would never finish.
    int depth = 1;
    while (depth > 0) {
      XToken tok = t_.Next();
      if (tok.kind == XTokenKind::OpenBrace)
        ++depth;
      else if (tok.kind == XTokenKind::CloseBrace)
        --depth;
      else if (tok.kind == XTokenKind::End)
        t_.Fail("the file ends inside an object (a '}' is missing)");
    }
  }

  // The rest of an object after its known members: nested objects go to `child`
  // (which returns false to have them skipped), references to `reference`.
  template <typename Child, typename Ref>
  void ReadBody(Child child, Ref reference) {
    // A child that returns true must have consumed its own '}'. One that returns false must have
    // read nothing, because SkipBlock counts from the '{' that OpenObject just took.
    for (;;) {
      XToken tok = t_.Next();
      switch (tok.kind) {
        case XTokenKind::CloseBrace:
          return;
        // No break is needed: Fail throws.
        case XTokenKind::End:
          t_.Fail("the file ends inside an object (a '}' is missing)");
        case XTokenKind::OpenBrace: {
          XToken name = t_.Next();
          if (name.kind == XTokenKind::Guid)
            name = XToken{};  // reference by GUID only
          else if (name.kind != XTokenKind::Name)
            t_.Fail("expected a name inside a reference {...}, found " + Describe(name));
          // A name may be followed by a GUID, which is read and ignored; references are resolved
          // by name alone.
          if (t_.Peek().kind == XTokenKind::Guid) t_.Next();
          Expect(XTokenKind::CloseBrace, "'}' to close the reference {" + name.text + "}");
          reference(name.text);
          break;
        }
        case XTokenKind::Name: {
          std::string name = OpenObject(tok.text);
          if (!child(tok.text, name)) SkipBlock();
          break;
        }
        default:
          break;  // members beyond the ones we read, and separators
      }
    }
  }
  // Brings a method that has read its known members to the closing '}', ignoring whatever else the
  // object holds.
  void SkipRest() {
    ReadBody([](const std::string&, const std::string&) { return false; },
             [](const std::string&) {});
  }

  void SkipSeparators() {
    while (t_.Peek().kind == XTokenKind::Separator) t_.Next();
  }
  std::uint32_t ReadUInt(const char* what) {
    SkipSeparators();
    XToken tok = t_.Next();
    if (tok.kind == XTokenKind::Integer) return tok.integer;
    // A whole number may arrive as a float token: 3.0 is accepted, 3.5 and -1 are refused. The
    // range is tested before the cast because converting a double outside the range is undefined.
    if (tok.kind == XTokenKind::Float && tok.number >= 0 && tok.number <= 4294967295.0 &&
        tok.number == static_cast<double>(static_cast<std::uint32_t>(tok.number)))
      return static_cast<std::uint32_t>(tok.number);
    t_.Fail(std::string("expected ") + what + " (a whole number), found " + Describe(tok));
  }
  float ReadFloat(const char* what) {
    SkipSeparators();
    XToken tok = t_.Next();
    // Takes `number` for integer tokens as well, so the tokenizer must fill it for both kinds.
    if (tok.kind == XTokenKind::Integer || tok.kind == XTokenKind::Float)
      return static_cast<float>(tok.number);
    t_.Fail(std::string("expected ") + what + " (a number), found " + Describe(tok));
  }
  // A count of items of `values` values each, checked against what the file can still hold.
  std::uint32_t ReadCount(const char* what, std::size_t values) {
    std::uint32_t n = ReadUInt(what);
    // Refuses a damaged count before anything is resized to it. The product is formed in 64 bits,
    // as a large count times 3 would wrap in 32. In a binary file 1000 vertices need at least 1000
    // * 3 * 4 = 12000 bytes.
    if (std::uint64_t(n) * values * valueBytes_ > t_.RemainingBytes())
      t_.Fail(std::string(what) + " " + std::to_string(n) +
              " is more than the rest of the file can hold");
    return n;
  }
  Vector3f ReadVector(const char* what) {
    Vector3f v;
    v.x = ReadFloat(what);
    v.y = ReadFloat(what);
    v.z = ReadFloat(what);
    return v;
  }

  // Meshes of this frame and its subframes gather in `parts` first, because the frame's matrix may
  // stand after them in the file. Only when the body is finished is the matrix applied and the
  // meshes passed up to `into`.
  void ReadFrame(XFileContent* file, std::vector<XMeshPart>* into, int depth) {
    if (depth > kMaxDepth)
      t_.Fail("frames nested more than " + std::to_string(kMaxDepth) + " deep");
    ++file->frames;
    Matrix local;
    std::vector<XMeshPart> parts;
    ReadBody(
        [&](const std::string& type, const std::string& name) {
          if (Is(type, "FrameTransformMatrix")) {
            // The elements are stored row by row: element 7 goes to m[1][3].
            for (int i = 0; i < 16; ++i)
              local.m[i / 4][i % 4] = ReadFloat("a FrameTransformMatrix element");
            SkipRest();
          } else if (Is(type, "Frame")) {
            // The subframe's meshes come back with its own matrix already applied.
            ReadFrame(file, &parts, depth + 1);
          } else if (Is(type, "Mesh")) {
            parts.push_back(ReadMesh(name));
          } else {
            return false;
          }
          return true;
        },
        [](const std::string&) {});
    for (XMeshPart& p : parts) {
      // The inner transform stands on the left and the outer one on the right: a mesh in frame B
      // inside frame A ends up with B * A. Swapping the factors would apply the outer frame first.
      MatrixMultiply(&p.transform, p.transform, local);
      into->push_back(std::move(p));
    }
  }

  // Positions and faces come first in fixed order and are complete before any nested object is
  // read, so the methods for normals, coordinates, colours and materials can size their data by
  // them.
  XMeshPart ReadMesh(const std::string& name) {
    XMeshPart m;
    m.name = name;
    const std::uint32_t nv = ReadCount("the vertex count", 3);
    m.positions.resize(nv);
    for (auto& p : m.positions) p = ReadVector("a vertex coordinate");
    // Two values per face: its corner count and at least one index.
    const std::uint32_t nf = ReadCount("the face count", 2);
    m.faceSizes.resize(nf);
    for (std::uint32_t f = 0; f < nf; ++f) {
      const std::uint32_t n = ReadCount("a face's corner count", 1);
      m.faceSizes[f] = n;
      for (std::uint32_t k = 0; k < n; ++k) {
        std::uint32_t v = ReadUInt("a face's vertex index");
        // Checked while reading, so that later users of faceIndices can index positions directly.
        if (v >= nv)
          t_.Fail("face " + std::to_string(f) + " uses vertex " + std::to_string(v) +
                  ", but mesh " + (name.empty() ? "(unnamed)" : name) + " has " +
                  std::to_string(nv) + " vertices");
        // Corners of all faces lie one after another without start offsets: with face sizes 3 and
        // 4, the second face starts at index 3.
        m.faceIndices.push_back(v);
      }
    }
    ReadBody(
        [&](const std::string& type, const std::string&) {
          if (Is(type, "MeshNormals"))
            ReadNormals(&m);
          else if (Is(type, "MeshTextureCoords"))
            ReadTexCoords(&m);
          else if (Is(type, "MeshVertexColors"))
            ReadColours(&m);
          else if (Is(type, "MeshMaterialList"))
            ReadMaterialList(&m);
          else
            return false;
          return true;
        },
        [](const std::string&) {});
    return m;
  }

  void ReadNormals(XMeshPart* m) {
    const std::uint32_t nn = ReadCount("the normal count", 3);
    m->normals.resize(nn);
    for (auto& n : m->normals) n = ReadVector("a normal coordinate");
    const std::uint32_t nf = ReadCount("the normal face count", 2);
    std::vector<std::uint32_t> indices;
    // Normal indices are kept only if face count and every corner count agree with the mesh, so
    // that normalIndices runs parallel to faceIndices. After a mismatch reading still goes on,
    // since the tokens must be consumed; normals stays filled and the empty normalIndices shows
    // that they are not to be used.
    bool usable = nf == m->faceSizes.size();
    for (std::uint32_t f = 0; f < nf; ++f) {
      const std::uint32_t n = ReadCount("a normal face's corner count", 1);
      if (usable && n != m->faceSizes[f]) usable = false;
      for (std::uint32_t k = 0; k < n; ++k) {
        std::uint32_t i = ReadUInt("a normal index");
        if (i >= nn)
          t_.Fail("normal face " + std::to_string(f) + " uses normal " + std::to_string(i) +
                  " of " + std::to_string(nn));
        indices.push_back(i);
      }
    }
    // Normals that do not match the faces are dropped; the loader computes its own.
    if (usable) m->normalIndices = std::move(indices);
    SkipRest();
  }

  void ReadTexCoords(XMeshPart* m) {
    const std::uint32_t n = ReadCount("the texture coordinate count", 2);
    // One pair per vertex whatever the file gives: with 4 vertices and 3 pairs the last vertex
    // keeps (0, 0). Surplus pairs are read and dropped.
    m->texCoords.assign(m->positions.size(), {0.0f, 0.0f});
    for (std::uint32_t i = 0; i < n; ++i) {
      float u = ReadFloat("a texture coordinate");
      float v = ReadFloat("a texture coordinate");
      if (i < m->texCoords.size()) m->texCoords[i] = {u, v};
    }
    SkipRest();
  }

  void ReadColours(XMeshPart* m) {
    // Five values per entry: the vertex index and four components.
    const std::uint32_t n = ReadCount("the vertex colour count", 5);
    // Vertices that no entry names stay opaque white.
    m->colours.assign(m->positions.size(), 0xFFFFFFFFu);
    for (std::uint32_t i = 0; i < n; ++i) {
      std::uint32_t index = ReadUInt("a vertex colour's index");
      std::uint32_t c = 0;
      for (int k = 0; k < 4; ++k) {
        float f = ReadFloat("a colour component");
        f = f < 0 ? 0 : f > 1 ? 1 : f;
        // Components arrive as red, green, blue, alpha and are shifted in from the right. The
        // clamp keeps each within 8 bits, and 0.5 rounds to 128.
        c = (c << 8) | static_cast<std::uint32_t>(f * 255.0f + 0.5f);
      }
      // Red at half alpha is 0xFF000080 in c and becomes 0x80FF0000. An index beyond the vertices
      // is ignored, and the last entry for a vertex wins.
      if (index < m->colours.size()) m->colours[index] = (c << 24) | (c >> 8);  // RGBA -> ARGB
    }
    SkipRest();
  }

  void ReadMaterialList(XMeshPart* m) {
    const std::uint32_t nm = ReadCount("the material count", 1);
    const std::uint32_t ni = ReadCount("the face material index count", 1);
    std::vector<std::uint32_t> indices(ni);
    for (std::uint32_t i = 0; i < ni; ++i) {
      indices[i] = ReadUInt("a face material index");
      // With a material count of 0 any index fails here, so such a list can only go on with no
      // indices at all.
      if (indices[i] >= nm)
        t_.Fail("face " + std::to_string(i) + " uses material " + std::to_string(indices[i]) +
                ", but the list has " + std::to_string(nm));
    }
    // Inline materials and references go into one list in file order, because the face indices
    // count both kinds together.
    std::vector<XMaterial> materials;
    ReadBody(
        [&](const std::string& type, const std::string&) {
          if (!Is(type, "Material")) return false;
          materials.push_back(ReadMaterial());
          return true;
        },
        [&](const std::string& name) {
          // Finds only top-level materials already read; those written inside a mesh's list are
          // not registered.
          auto it = namedMaterials_.find(name);
          if (it == namedMaterials_.end())
            t_.Fail("material reference {" + name + "} names no material defined before it");
          materials.push_back(it->second);
        });
    // Fewer indices than faces: the last one holds for the rest.
    const std::size_t faces = m->faceSizes.size();
    if (nm > 0) {
      // Indices 0 1 for five faces become 0 1 1 1 1; without indices every face takes material 0.
      // Indices beyond the face count are cut.
      std::uint32_t last = ni ? indices.back() : 0;
      indices.resize(faces, last);
    } else {
      // Faces get index 0 although the material list stays empty, so users must check for an empty
      // list before looking a material up.
      indices.assign(faces, 0);
    }
    m->faceMaterials = std::move(indices);
    // The announced count rules: absent materials are filled with the grey default and extra ones
    // dropped, which keeps every face index valid.
    materials.resize(nm, DefaultMaterial());
    m->materials = std::move(materials);
  }

  static XMaterial DefaultMaterial() {
    XMaterial d;
    d.material.diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
    return d;
  }

  XMaterial ReadMaterial() {
    XMaterial x;
    D3DMATERIAL8& m = x.material;
    m.diffuse.r = ReadFloat("a material colour");
    m.diffuse.g = ReadFloat("a material colour");
    m.diffuse.b = ReadFloat("a material colour");
    m.diffuse.a = ReadFloat("a material colour");
    m.power = ReadFloat("the material power");
    // The reads inside the braces run from left to right, as the language guarantees for brace
    // lists, so they follow the file's order; arguments of an ordinary function call would have no
    // such guarantee. The file has no alpha here, so 1 is set.
    m.specular = {ReadFloat("a specular colour"), ReadFloat("a specular colour"),
                  ReadFloat("a specular colour"), 1.0f};
    m.emissive = {ReadFloat("an emissive colour"), ReadFloat("an emissive colour"),
                  ReadFloat("an emissive colour"), 1.0f};
    ReadBody(
        [&](const std::string& type, const std::string&) {
          if (!Is(type, "TextureFilename")) return false;
          SkipSeparators();
          XToken tok = t_.Next();
          // The file name may be quoted or a bare word. It is stored as written, folders included,
          // and a second one in the same material replaces the first.
          if (tok.kind != XTokenKind::String && tok.kind != XTokenKind::Name)
            t_.Fail("expected a texture file name, found " + Describe(tok));
          x.textureFilename = tok.text;
          SkipRest();
          return true;
        },
        [](const std::string&) {});
    return x;
  }

  // Borrowed: the tokenizer must outlive the Reader, and reading moves its position on.
  XTokenizer& t_;
  // The fewest bytes one value can take, 4 in binary and 1 in text; ReadCount uses it as a lower
  // bound.
  std::size_t valueBytes_;
  // Filled by ReadFile and used by material lists at every frame depth, so a definition has to
  // come before the reference to it.
  std::map<std::string, XMaterial> namedMaterials_;
};

}  // namespace

// Error messages from the header checks begin with the byte where the trouble lies; error may be
// null.
bool ParseXFile(const std::uint8_t* data, std::size_t size, XFileContent* out, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // The size is tested before data is touched.
  if (size < 16)
    return fail("byte 0: the 16-byte header is incomplete (" + std::to_string(size) + " bytes)");
  // Four fields of four characters: signature, version, encoding and float size, as in "xof
  // 0302txt 0032".
  std::string header(reinterpret_cast<const char*>(data), 16);
  if (header.compare(0, 4, "xof ") != 0)
    return fail("byte 0: expected \"xof \", the X-file signature");
  XFileContent content;
  content.version = header.substr(4, 4);
  if (content.version != "0302" && content.version != "0303")
    return fail("byte 4: version " + content.version + " (expected 0302 or 0303)");
  std::string format = header.substr(8, 4);
  // The three-letter encodings are padded with a blank to fill their field; it is removed so that
  // the comparisons below and content.format use the bare word.
  if (format == "txt " || format == "bin ") format.resize(3);
  if (format != "txt" && format != "bin" && format != "tzip" && format != "bzip")
    return fail("byte 8: encoding \"" + format + "\" (expected txt, bin, tzip or bzip)");
  content.format = format;
  std::string floats = header.substr(12, 4);
  if (floats != "0032" && floats != "0064")
    return fail("byte 12: float size \"" + floats + "\" (expected 0032 or 0064)");
  content.floatBits = floats == "0064" ? 64 : 32;

  // Declared outside the branch because `body` points into it for as long as the tokenizer reads.
  std::vector<std::uint8_t> inflated;
  const std::uint8_t* body = data + 16;
  std::size_t bodySize = size - 16;
  if (format == "tzip" || format == "bzip") {
    std::string why;
    if (!InflateMsZip(body, bodySize, &inflated, &why)) return fail(why);
    body = inflated.data();
    bodySize = inflated.size();
  }
  const bool binary = format == "bin" || format == "bzip";
  // The header's float size is handed on so that the tokenizer knows the width of binary floats.
  XTokenizer tokens(body, bodySize, binary, content.floatBits == 64);
  try {
    Reader reader(&tokens, binary);
    reader.ReadFile(&content);
  } catch (const XSyntaxError& e) {
    // The tokenizer sees only the inflated bytes, so for packed binary the message says that the
    // position refers to them and not to the file.
    const bool packed = format == "tzip" || format == "bzip";
    return fail(e.where + (packed && binary ? " of the inflated data" : "") + ": " + e.what);
  }
  *out = std::move(content);
  return true;
}

}  // namespace kv
