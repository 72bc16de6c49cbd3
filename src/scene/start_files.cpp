// The start's files: see start_files.h.
#include "scene/start_files.h"

#include "assets/bitmap_font.h"
#include "assets/texture_cache.h"
#include "assets/texture_loader.h"
#include "platform/d3dx/prepared_assets.h"

namespace kv {

namespace {

// Turns a fixed table of start files into requests on a PreparedAssets store. Each row gives a
// subfolder, a file name and a Use. QueueStartFiles walks the rows from top to bottom, builds each
// path and lets the Use choose the call: MeshAhead for an X file, TextureAhead with matching
// parameters for the rest. Nothing is kept between calls, so a new file normally needs just a new
// row, while a new kind of request needs a Use value and its case in the switch.
enum class Use { kPicture, kLine, kFont, kScene, kMesh, kXFile };

struct StartFile {
  // Subfolder of the installation folder, without slashes. It does not settle the use: "textures"
  // holds overlay pictures, the font and scene textures alike.
  const char* folder;
  // File name with its extension. It need not be unique: font.tga has two rows, since its two uses
  // ask for different parameters.
  const char* name;
  Use use;
};

// The loading picture and its line first: the first frame waits for them.
constexpr StartFile kStartFiles[] = {
    {"textures", "intro.jpg", Use::kPicture},
    {"textures", "load_line.jpg", Use::kLine},
    {"textures", "font.tga", Use::kFont},
    {"model", "bear_fur.tga", Use::kScene},
    {"model", "bear_dark.tga", Use::kScene},
    {"model", "bear_mouth.tga", Use::kScene},
    {"model", "bear_tongue.tga", Use::kScene},
    {"model", "bear_scarf.tga", Use::kScene},
    {"model", "bear_glint.tga", Use::kScene},
    {"xfiles", "iceberg1.x", Use::kXFile},
    {"xfiles", "floe_top.tga", Use::kMesh},
    {"xfiles", "floe_side.tga", Use::kMesh},
    {"xfiles", "floe_slush.tga", Use::kMesh},
    {"textures", "shade.tga", Use::kScene},
    {"model", "gull_body.tga", Use::kScene},
    {"model", "gull_wing.tga", Use::kScene},
    {"model", "gull_beak.tga", Use::kScene},
    {"model", "gull_eye.tga", Use::kScene},
    {"xfiles", "ice_1.x", Use::kXFile},
    {"xfiles", "ice1_top.tga", Use::kMesh},
    {"xfiles", "ice1_side.tga", Use::kMesh},
    {"xfiles", "ice_2.x", Use::kXFile},
    {"xfiles", "ice2_top.tga", Use::kMesh},
    {"xfiles", "ice2_side.tga", Use::kMesh},
    {"xfiles", "cessna.x", Use::kXFile},
    {"xfiles", "cessna_white.tga", Use::kMesh},
    {"xfiles", "cessna_red.tga", Use::kMesh},
    {"xfiles", "cessna_glass.tga", Use::kMesh},
    {"xfiles", "cessna_dark.tga", Use::kMesh},
    {"xfiles", "ces_prop.x", Use::kXFile},
    {"xfiles", "prop_blur.tga", Use::kMesh},
    {"textures", "clouds.tga", Use::kScene},
    {"xfiles", "skybox3.x", Use::kXFile},
    {"xfiles", "sky_dome.tga", Use::kMesh},
    {"textures", "water1_0.tga", Use::kScene},
    {"textures", "water1_1.tga", Use::kScene},
    {"textures", "water1_2.tga", Use::kScene},
    {"textures", "water1_3.tga", Use::kScene},
    {"textures", "water1_4.tga", Use::kScene},
    {"textures", "water1_5.tga", Use::kScene},
    {"textures", "water1_6.tga", Use::kScene},
    {"textures", "water1_7.tga", Use::kScene},
    {"textures", "water1_8.tga", Use::kScene},
    {"textures", "water1_9.tga", Use::kScene},
    {"textures", "water1_10.tga", Use::kScene},
    {"textures", "water1_11.tga", Use::kScene},
    {"textures", "water1_12.tga", Use::kScene},
    {"textures", "water1_13.tga", Use::kScene},
    {"textures", "water1_14.tga", Use::kScene},
    {"textures", "water1_15.tga", Use::kScene},
    {"textures", "water1_16.tga", Use::kScene},
    {"textures", "water1_17.tga", Use::kScene},
    {"textures", "water1_18.tga", Use::kScene},
    {"textures", "water1_19.tga", Use::kScene},
    {"textures", "snow.tga", Use::kScene},
    // The reload's own parameters: the font again, with the scene's.
    {"textures", "font.tga", Use::kScene},
};

}  // namespace

// The separators are added here, so `folder` comes without a trailing slash: "pack" and the first
// row give "pack/textures/intro.jpg".
void QueueStartFiles(PreparedAssets& store, const std::string& folder) {
  // Table order is queue order, so moving a row changes when its file is asked for.
  for (const StartFile& f : kStartFiles) {
    const std::string path = folder + "/" + f.folder + "/" + f.name;
    // There is no default case: a Use value without a case of its own would queue nothing, and do
    // so silently.
    switch (f.use) {
      case Use::kPicture:  // the loading screen's quads (loading_screen.cpp)
        store.TextureAhead(path, OverlayTextureRequest(1, D3DFMT_R8G8B8));
        break;
      case Use::kLine:
        // Differs from the picture's request only in the first argument, 0 instead of 1; the
        // format is the same.
        store.TextureAhead(path, OverlayTextureRequest(0, D3DFMT_R8G8B8));
        break;
      case Use::kFont:
        store.TextureAhead(path, FirstFontRequest());
        break;
      case Use::kScene:
        // Names no pixel format, unlike the two overlay requests, which ask for 24-bit colour
        // without alpha.
        store.TextureAhead(path, SceneTextureRequest(D3DFMT_UNKNOWN));
        break;
      case Use::kMesh:  // an X file's textures, with the loader's defaults
        store.TextureAhead(path, TextureRequest{});
        break;
      case Use::kXFile:
        // Takes the path alone, with no texture parameters. The textures that go with an X file
        // have kMesh rows of their own, so adding a model means adding those rows too.
        store.MeshAhead(path);
        break;
    }
  }
}

}  // namespace kv
