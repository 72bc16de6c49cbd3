// Pack reading through the system's loaders. Depends on pack_reader.h.
#include "pack_reader.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include "anim/mdl_layout.h"
#include "assets/fatal_error.h"
#include "platform/ref/ref_device.h"

namespace kv::assetgen {
namespace {

// Loads models and X files and reduces them to plain summaries. Model loading first checks that
// the path is readable, then changes the process's working directory for as long as a scope object
// lives, hands the loader the bare file name, and turns a FatalError into a null result with a
// message. Because the working directory is shared by the whole process, other threads must not
// rely on relative paths meanwhile. The folder part of "pack/model/a.mdl" is "pack/model", that of
// "/a.mdl" is "/", and a bare name gives ".".
std::string DirName(const std::string& p) {
  std::size_t s = p.find_last_of('/');
  return s == std::string::npos ? "." : (s == 0 ? "/" : p.substr(0, s));
}
std::string BaseName(const std::string& p) {
  std::size_t s = p.find_last_of('/');
  return s == std::string::npos ? p : p.substr(s + 1);
}

// Enters a folder from which "model" leads to dir; leaves it (and cleans up) on exit.
class ModelFolderScope {
 public:
  // Each early return leaves ok_ false, and the destructor undoes whatever was done up to then, so
  // callers must test Ok() before loading.
  explicit ModelFolderScope(const std::string& dir) {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return;
    back_ = cwd;
    char resolved[4096];
    // The absolute path is needed twice: the link's target must not depend on where the link sits,
    // and a folder given as "." must show its real name for the "model" test.
    if (!realpath(dir.c_str(), resolved)) return;
    std::string abs = resolved;
    if (BaseName(abs) == "model") {
      ok_ = chdir(DirName(abs).c_str()) == 0;
      return;
    }
    char tmpl[] = "/tmp/kelvara-assets-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    // Recorded before the link is made, so the folder is removed even when symlink or chdir fails.
    temp_ = tmpl;
    ok_ = symlink(abs.c_str(), (temp_ + "/model").c_str()) == 0 && chdir(temp_.c_str()) == 0;
  }
  ~ModelFolderScope() {
    // Goes back before the temporary folder is removed, so the process is not left standing in a
    // deleted directory.
    if (!back_.empty() && chdir(back_.c_str()) != 0) std::perror("kelvara-assets: chdir");
    if (!temp_.empty()) {
      // unlink removes the link itself and leaves the model folder it points to untouched; rmdir
      // then finds the folder empty.
      unlink((temp_ + "/model").c_str());
      rmdir(temp_.c_str());
    }
  }
  ModelFolderScope(const ModelFolderScope&) = delete;
  ModelFolderScope& operator=(const ModelFolderScope&) = delete;
  bool Ok() const { return ok_; }

 private:
  std::string back_, temp_;
  bool ok_ = false;
};

}  // namespace

std::unique_ptr<MdlData> LoadModel(const std::string& path, TextureCache* textures, Device* device,
                                   std::string* error) {
  // Must run before the scope is entered, since a relative path is only valid from the caller's
  // directory. On failure error is written without a null check, so callers must pass one.
  if (access(path.c_str(), R_OK) != 0) {
    *error = "unable to open " + path;
    return nullptr;
  }
  ModelFolderScope scope(DirName(path));
  if (!scope.Ok()) {
    *error = path + ": cannot enter the model's folder";
    return nullptr;
  }
  auto data = std::make_unique<MdlData>();
  try {
    std::fflush(stdout);
    data->LoadModelFiles(BaseName(path), *textures, device);
  } catch (const FatalError& e) {
    *error = e.text();
    while (!error->empty() && error->back() == '\n') error->pop_back();
    return nullptr;
  }
  return data;
}

std::unique_ptr<MdlModel> LoadInstance(const std::string& path, MdlCache* cache,
                                       TextureCache* textures, Device* device, std::string* error) {
  if (access(path.c_str(), R_OK) != 0) {
    *error = "unable to open " + path;
    return nullptr;
  }
  ModelFolderScope scope(DirName(path));
  if (!scope.Ok()) {
    *error = path + ": cannot enter the model's folder";
    return nullptr;
  }
  try {
    std::fflush(stdout);
    ModelContext ctx{*cache, *textures, device};
    // The instance is fully constructed before scope is destroyed, so its loading still happens
    // inside the entered folder.
    return std::make_unique<MdlModel>(ctx, BaseName(path), 0.0f, 0.0f, 0.0f);
  } catch (const FatalError& e) {
    *error = e.text();
    while (!error->empty() && error->back() == '\n') error->pop_back();
    return nullptr;
  }
}

ModelSummary Summarise(const MdlData& data) {
  ModelSummary s;
  ByteView f = data.Main();
  MdlHeader h{f};
  for (int i = 0; i < h.BoneCount(); ++i) {
    MdlBone b = BoneAt(f, h, i);
    // The name is read from the start of the bone record, at most 32 bytes; body parts and
    // submodels below use 64.
    s.bones.push_back({f.Text(b.at, 32), b.Parent()});
  }
  for (int i = 0; i < h.SequenceCount(); ++i) {
    MdlSequence q = SequenceAt(f, h, i);
    s.sequences.push_back({q.Name(), q.Fps(), q.FrameCount(), q.Group()});
  }
  // Textures are read through their own view and header, because they may live in a companion
  // file; offsets from one view must not be used with the other.
  ByteView tf = data.Textures();
  MdlHeader th{tf};
  for (int i = 0; i < th.TextureCount(); ++i) {
    MdlTexture t = TextureAt(tf, th, i);
    s.textures.push_back({t.Name(), t.Width(), t.Height(), t.Flags()});
  }
  for (int i = 0; i < h.BodyPartCount(); ++i) {
    MdlBodyPart p = BodyPartAt(f, h, i);
    ModelSummary::BodyPart part{f.Text(p.at, 64), p.Base(), {}};
    for (int k = 0; k < p.SubmodelCount(); ++k) {
      MdlSubmodel sm = SubmodelAt(p, k);
      int tris = 0;
      // A submodel's triangle count is the sum over its meshes.
      for (int m = 0; m < sm.MeshCount(); ++m) tris += MeshAt(sm, m).TriangleCount();
      part.submodels.push_back(
          {f.Text(sm.at, 64), sm.VertexCount(), sm.NormalCount(), sm.MeshCount(), tris});
    }
    s.bodyParts.push_back(part);
  }
  s.groupFiles = data.GroupFilesLoaded();
  s.textureFile = data.HasTextureFile();
  return s;
}

bool LoadXSummary(const std::string& path, XSummary* out, std::string* error) {
  std::vector<XMaterial> materials;
  std::unique_ptr<Mesh> mesh;
  // A negative result means failure, and the counts in out are then left as they were. No device
  // is passed, as the mesh is asked for in system memory.
  if (LoadMeshFromX(path, D3DXMESH_SYSTEMMEM, nullptr, &materials, &mesh, error, &out->file) < 0)
    return false;
  out->vertices = mesh->NumVertices();
  out->faces = mesh->NumFaces();
  out->normals = mesh->NumVertices();
  for (const XMaterial& m : materials) out->textures.push_back(m.textureFilename);
  return true;
}

// The braces zero every parameter that is not set here.
std::unique_ptr<Device> MakeRefDevice(int width, int height) {
  D3DPRESENT_PARAMETERS params{};
  params.backBufferWidth = width;
  params.backBufferHeight = height;
  params.backBufferFormat = D3DFMT_X8R8G8B8;
  params.backBufferCount = 1;
  params.windowed = true;
  params.enableAutoDepthStencil = true;
  params.autoDepthStencilFormat = D3DFMT_D16;
  return CreateRefDevice(params, nullptr);
}

}  // namespace kv::assetgen
