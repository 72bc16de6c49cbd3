// Text X-file output with fixed formatting (six decimals), so the bytes depend only on
// the mesh. Depends on mesh.h.
#include "xfile_writer.h"

#include <cstdio>
#include <string>

namespace kv::assetgen {
namespace {

// Appends one formatted line. fmt must hold three floating-point conversions and then a %s for
// end, in that order, as snprintf cannot check them.
void Add(std::string* s, const char* fmt, double a, double b, double c, const char* end) {
  char buf[160];
  std::snprintf(buf, sizeof buf, fmt, a, b, c, end);
  *s += buf;
}

}  // namespace

// Builds the whole text in memory, then writes it in one go. nrm, u and v must have an entry for
// each position, since all are indexed up to nv.
bool WriteXFile(const std::string& path, const std::string& meshName, const Mesh& mesh,
                const std::vector<XMaterialDesc>& materials, std::string* error) {
  std::string s = "xof 0303txt 0032\n\n";
  s += "Mesh " + meshName + " {\n";
  std::size_t nv = mesh.pos.size(), nf = mesh.tris.size();
  s += " " + std::to_string(nv) + ";\n";
  // Each vector closes with ";" and is then followed by "," or, for the last, a second ";". Two
  // vertices thus end in ";," and ";;".
  for (std::size_t i = 0; i < nv; ++i)
    Add(&s, " %.6f;%.6f;%.6f;%s\n", mesh.pos[i].x, mesh.pos[i].y, mesh.pos[i].z,
        i + 1 < nv ? "," : ";");
  s += " " + std::to_string(nf) + ";\n";
  // Used for both the mesh and its normals: each vertex has one normal at the same index, so the
  // two face lists are identical.
  auto faces = [&](std::string* out) {
    for (std::size_t i = 0; i < nf; ++i) {
      const Tri& t = mesh.tris[i];
      *out += " 3;" + std::to_string(t.a) + "," + std::to_string(t.b) + "," + std::to_string(t.c) +
              ";" + (i + 1 < nf ? "," : ";") + "\n";
    }
  };
  faces(&s);
  s += "\n MeshNormals {\n  " + std::to_string(nv) + ";\n";
  for (std::size_t i = 0; i < nv; ++i)
    Add(&s, "  %.6f;%.6f;%.6f;%s\n", mesh.nrm[i].x, mesh.nrm[i].y, mesh.nrm[i].z,
        i + 1 < nv ? "," : ";");
  s += "  " + std::to_string(nf) + ";\n";
  faces(&s);
  s += " }\n\n MeshTextureCoords {\n  " + std::to_string(nv) + ";\n";
  for (std::size_t i = 0; i < nv; ++i) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "  %.6f;%.6f;%s\n", mesh.u[i], mesh.v[i],
                  i + 1 < nv ? "," : ";");
    s += buf;
  }
  s += " }\n\n MeshMaterialList {\n  " + std::to_string(materials.size()) + ";\n  " +
       std::to_string(nf) + ";\n";
  // One material index per triangle, in face order; it refers to the position in the material
  // blocks written next.
  for (std::size_t i = 0; i < nf; ++i)
    s += "  " + std::to_string(mesh.tris[i].material) + (i + 1 < nf ? "," : ";") + "\n";
  for (std::size_t m = 0; m < materials.size(); ++m) {
    const XMaterialDesc& mat = materials[m];
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "\n  Material {\n   %.6f;%.6f;%.6f;1.000000;;\n   0.000000;\n"
                  "   0.000000;0.000000;0.000000;;\n   0.000000;0.000000;0.000000;;\n",
                  mat.r, mat.g, mat.b);
    s += buf;
    // Appended directly, not through buf, so a long texture name is not cut.
    s += "   TextureFilename {\n    \"" + mat.texture + "\";\n   }\n  }\n";
  }
  s += " }\n}\n";
  // Binary mode keeps line ends as written on platforms that would translate them.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(s.data(), 1, s.size(), f) == s.size();
  // fclose flushes buffered data and can fail itself, so its result counts. It stands before "&&
  // ok" so the file is closed even after a failed write.
  if (f) ok = std::fclose(f) == 0 && ok;
  if (!ok) *error = path + ": cannot write the file";
  return ok;
}

}  // namespace kv::assetgen
