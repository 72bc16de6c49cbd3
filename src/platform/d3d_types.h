// Value types and constants of the device layer.
//
// The system's own code talks to the graphics device in the vocabulary of a
// fixed-function 3D API: render states, texture-stage states, vertex formats,
// lights and materials. This header is that vocabulary. Where stored files or
// the system's own tables rely on a numeric value (blend factors 5 and 6,
// texture ops 5 and 6, vertex formats 0x142 and 0x144, format ordering), the
// value is that one; the rest are ours. Nothing here depends on SDL or OpenGL.
#pragma once

#include <cstdint>
#include <cstring>

#include "math/vec3.h"

namespace kv {

// 32-bit result codes: negative means failure.
using Result = std::int32_t;

constexpr Result S_OK = 0;
constexpr Result E_FAIL = static_cast<Result>(0x80004005u);
constexpr Result E_INVALIDARG = static_cast<Result>(0x80070057u);
constexpr Result E_OUTOFMEMORY = static_cast<Result>(0x8007000Eu);
constexpr Result D3DERR_OUTOFVIDEOMEMORY = static_cast<Result>(0x8876017Cu);
constexpr Result D3DERR_DEVICELOST = static_cast<Result>(0x88760868u);
constexpr Result D3DERR_DEVICENOTRESET = static_cast<Result>(0x88760869u);
constexpr Result D3DERR_NOTAVAILABLE = static_cast<Result>(0x8876086Au);
constexpr Result D3DERR_INVALIDCALL = static_cast<Result>(0x8876086Cu);

inline bool Failed(Result r) { return r < 0; }
inline bool Succeeded(Result r) { return r >= 0; }

// ---- Colours, vectors, matrices ------------------------------------------------

// Packed 32-bit colour, alpha in the top byte.
using ArgbColour = std::uint32_t;

struct ColourValue {
  float r = 0, g = 0, b = 0, a = 0;
};

// The device's name for the system's one 3-vector (math/vec3.h): the same three floats.
using Vector3f = Vec3;

// 4x4 float matrix, row-vector convention (v' = v * M, translation in row 3).
struct Matrix {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  static Matrix Identity() { return Matrix{}; }
};

// a then b: with row vectors, v * Multiply(a, b) = (v * a) * b.
inline Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

// ---- Formats ---------------------------------------------------------------------
// Ordering matters: the device enumeration sorts modes by format value.
enum D3DFORMAT : std::int32_t {
  D3DFMT_UNKNOWN = 0,
  D3DFMT_R8G8B8 = 20,
  D3DFMT_A8R8G8B8 = 21,
  D3DFMT_X8R8G8B8 = 22,
  D3DFMT_R5G6B5 = 23,
  D3DFMT_X1R5G5B5 = 24,
  D3DFMT_A1R5G5B5 = 25,
  D3DFMT_A4R4G4B4 = 26,
  D3DFMT_L8 = 50,
  D3DFMT_D16_LOCKABLE = 70,
  D3DFMT_D32 = 71,
  D3DFMT_D15S1 = 73,
  D3DFMT_D24S8 = 75,
  D3DFMT_D16 = 80,
  D3DFMT_D24X8 = 77,
  D3DFMT_D24X4S4 = 79,
  D3DFMT_DXT1 = 0x31545844,
  D3DFMT_DXT3 = 0x33545844,
  D3DFMT_DXT5 = 0x35545844,
};

enum D3DPOOL : std::int32_t {
  D3DPOOL_DEFAULT = 0,
  D3DPOOL_MANAGED = 1,
  D3DPOOL_SYSTEMMEM = 2,
};

enum D3DRESOURCETYPE : std::int32_t {
  D3DRTYPE_SURFACE = 1,
  D3DRTYPE_TEXTURE = 3,
};

constexpr std::uint32_t D3DUSAGE_RENDERTARGET = 0x1;
constexpr std::uint32_t D3DUSAGE_DEPTHSTENCIL = 0x2;

// ---- Device types, capabilities, creation ---------------------------------------

enum D3DDEVTYPE : std::int32_t {
  D3DDEVTYPE_HAL = 1,
  D3DDEVTYPE_REF = 2,
};

constexpr std::uint32_t D3DCREATE_PUREDEVICE = 0x10;
constexpr std::uint32_t D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr std::uint32_t D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
constexpr std::uint32_t D3DCREATE_MIXED_VERTEXPROCESSING = 0x80;

constexpr std::uint32_t D3DCAPS2_CANRENDERWINDOWED = 0x00080000;
constexpr std::uint32_t D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x00010000;
constexpr std::uint32_t D3DDEVCAPS_PUREDEVICE = 0x00100000;

struct D3DCAPS8 {
  D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
  std::uint32_t adapterOrdinal = 0;
  std::uint32_t caps2 = 0;
  std::uint32_t devCaps = 0;
  std::uint32_t maxTextureWidth = 4096;
  std::uint32_t maxTextureHeight = 4096;
  std::uint32_t maxActiveLights = 8;
};

struct D3DDISPLAYMODE {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t refreshRate = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;
};

struct D3DADAPTER_IDENTIFIER8 {
  char driver[512] = {};
  char description[512] = {};
};

// The value is the number of samples per pixel.
enum D3DMULTISAMPLE_TYPE : std::int32_t {
  D3DMULTISAMPLE_NONE = 0,
  D3DMULTISAMPLE_2_SAMPLES = 2,
  D3DMULTISAMPLE_4_SAMPLES = 4,
  D3DMULTISAMPLE_8_SAMPLES = 8,
};
enum D3DSWAPEFFECT : std::int32_t { D3DSWAPEFFECT_DISCARD = 1 };

class Window;  // platform/system/window.h

struct D3DPRESENT_PARAMETERS {
  std::uint32_t backBufferWidth = 0;
  std::uint32_t backBufferHeight = 0;
  D3DFORMAT backBufferFormat = D3DFMT_UNKNOWN;
  std::uint32_t backBufferCount = 0;
  D3DMULTISAMPLE_TYPE multiSampleType = D3DMULTISAMPLE_NONE;
  D3DSWAPEFFECT swapEffect = D3DSWAPEFFECT_DISCARD;
  Window* deviceWindow = nullptr;  // borrowed
  bool windowed = false;
  bool enableAutoDepthStencil = false;
  D3DFORMAT autoDepthStencilFormat = D3DFMT_UNKNOWN;
  std::uint32_t flags = 0;
  std::uint32_t fullScreenRefreshRate = 0;
  std::uint32_t presentationInterval = 0;
};

struct D3DSURFACE_DESC {
  D3DFORMAT format = D3DFMT_UNKNOWN;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct D3DVIEWPORT8 {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  float minZ = 0.0f, maxZ = 1.0f;
};

struct D3DGAMMARAMP {
  std::uint16_t red[256];
  std::uint16_t green[256];
  std::uint16_t blue[256];
};

// ---- Clear -----------------------------------------------------------------------
constexpr std::uint32_t D3DCLEAR_TARGET = 0x1;
constexpr std::uint32_t D3DCLEAR_ZBUFFER = 0x2;
constexpr std::uint32_t D3DCLEAR_STENCIL = 0x4;

// ---- Transforms ------------------------------------------------------------------
enum D3DTRANSFORMSTATETYPE : std::int32_t {
  D3DTS_VIEW = 2,
  D3DTS_PROJECTION = 3,
  D3DTS_WORLD = 256,
};

// ---- Render states ---------------------------------------------------------------
enum D3DRENDERSTATETYPE : std::int32_t {
  D3DRS_ZENABLE = 7,
  D3DRS_FILLMODE = 8,
  D3DRS_SHADEMODE = 9,
  D3DRS_ZWRITEENABLE = 14,
  D3DRS_ALPHATESTENABLE = 15,
  D3DRS_SRCBLEND = 19,
  D3DRS_DESTBLEND = 20,
  D3DRS_CULLMODE = 22,
  D3DRS_ZFUNC = 23,
  D3DRS_ALPHAREF = 24,
  D3DRS_ALPHAFUNC = 25,
  D3DRS_DITHERENABLE = 26,
  D3DRS_ALPHABLENDENABLE = 27,
  D3DRS_FOGENABLE = 28,
  D3DRS_SPECULARENABLE = 29,
  D3DRS_FOGCOLOR = 34,
  D3DRS_FOGTABLEMODE = 35,
  D3DRS_FOGSTART = 36,  // float bits
  D3DRS_FOGEND = 37,    // float bits
  D3DRS_FOGDENSITY = 38,
  D3DRS_RANGEFOGENABLE = 48,
  D3DRS_TEXTUREFACTOR = 60,
  D3DRS_LIGHTING = 137,
  D3DRS_AMBIENT = 139,
  D3DRS_FOGVERTEXMODE = 140,
  D3DRS_COLORVERTEX = 141,
  D3DRS_LOCALVIEWER = 142,
  D3DRS_NORMALIZENORMALS = 143,
  D3DRS_DIFFUSEMATERIALSOURCE = 145,
  D3DRS_SPECULARMATERIALSOURCE = 146,
  D3DRS_AMBIENTMATERIALSOURCE = 147,
  D3DRS_EMISSIVEMATERIALSOURCE = 148,
};

// The word a float render state (D3DRS_FOGSTART, D3DRS_FOGEND) holds: the float's bits.
inline std::uint32_t FloatBits(float f) {
  std::uint32_t bits;
  static_assert(sizeof bits == sizeof f, "float state values are 32 bits");
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

constexpr int kRenderStateCount = 256;  // render-state values index a table of this size

enum D3DSHADEMODE : std::uint32_t { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2 };
enum D3DFILLMODE : std::uint32_t { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum D3DCULL : std::uint32_t { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum D3DCMPFUNC : std::uint32_t {
  D3DCMP_NEVER = 1,
  D3DCMP_LESS = 2,
  D3DCMP_EQUAL = 3,
  D3DCMP_LESSEQUAL = 4,
  D3DCMP_GREATER = 5,
  D3DCMP_NOTEQUAL = 6,
  D3DCMP_GREATEREQUAL = 7,
  D3DCMP_ALWAYS = 8,
};
enum D3DBLEND : std::uint32_t {
  D3DBLEND_ZERO = 1,
  D3DBLEND_ONE = 2,
  D3DBLEND_SRCCOLOR = 3,
  D3DBLEND_INVSRCCOLOR = 4,
  D3DBLEND_SRCALPHA = 5,
  D3DBLEND_INVSRCALPHA = 6,
  D3DBLEND_DESTALPHA = 7,
  D3DBLEND_INVDESTALPHA = 8,
  D3DBLEND_DESTCOLOR = 9,
  D3DBLEND_INVDESTCOLOR = 10,
  D3DBLEND_SRCALPHASAT = 11,
};
enum D3DFOGMODE : std::uint32_t { D3DFOG_NONE = 0, D3DFOG_EXP = 1, D3DFOG_EXP2 = 2, D3DFOG_LINEAR = 3 };
enum D3DMATERIALCOLORSOURCE : std::uint32_t {
  D3DMCS_MATERIAL = 0,
  D3DMCS_COLOR1 = 1,
  D3DMCS_COLOR2 = 2,
};
enum D3DZBUFFERTYPE : std::uint32_t { D3DZB_FALSE = 0, D3DZB_TRUE = 1 };

// ---- Texture-stage states --------------------------------------------------------
enum D3DTEXTURESTAGESTATETYPE : std::int32_t {
  D3DTSS_COLOROP = 1,
  D3DTSS_COLORARG1 = 2,
  D3DTSS_COLORARG2 = 3,
  D3DTSS_ALPHAOP = 4,
  D3DTSS_ALPHAARG1 = 5,
  D3DTSS_ALPHAARG2 = 6,
  D3DTSS_TEXCOORDINDEX = 11,
  D3DTSS_ADDRESSU = 13,
  D3DTSS_ADDRESSV = 14,
  D3DTSS_BORDERCOLOR = 15,
  D3DTSS_MAGFILTER = 16,
  D3DTSS_MINFILTER = 17,
  D3DTSS_MIPFILTER = 18,
};
constexpr int kTextureStageStateCount = 32;
constexpr int kMaxTextureStages = 8;

enum D3DTEXTUREOP : std::uint32_t {
  D3DTOP_DISABLE = 1,
  D3DTOP_SELECTARG1 = 2,
  D3DTOP_SELECTARG2 = 3,
  D3DTOP_MODULATE = 4,
  D3DTOP_MODULATE2X = 5,
  D3DTOP_MODULATE4X = 6,
  D3DTOP_ADD = 7,
};
// Texture arguments.
constexpr std::uint32_t D3DTA_DIFFUSE = 0;
constexpr std::uint32_t D3DTA_CURRENT = 1;
constexpr std::uint32_t D3DTA_TEXTURE = 2;
constexpr std::uint32_t D3DTA_TFACTOR = 3;
constexpr std::uint32_t D3DTA_SPECULAR = 4;

enum D3DTEXTUREADDRESS : std::uint32_t {
  D3DTADDRESS_WRAP = 1,
  D3DTADDRESS_MIRROR = 2,
  D3DTADDRESS_CLAMP = 3,
};
enum D3DTEXTUREFILTERTYPE : std::uint32_t {
  D3DTEXF_NONE = 0,
  D3DTEXF_POINT = 1,
  D3DTEXF_LINEAR = 2,
};

// ---- Vertex formats --------------------------------------------------------------
constexpr std::uint32_t D3DFVF_XYZ = 0x002;
constexpr std::uint32_t D3DFVF_XYZRHW = 0x004;
constexpr std::uint32_t D3DFVF_POSITION_MASK = 0x00E;
constexpr std::uint32_t D3DFVF_NORMAL = 0x010;
constexpr std::uint32_t D3DFVF_DIFFUSE = 0x040;
constexpr std::uint32_t D3DFVF_SPECULAR = 0x080;
constexpr std::uint32_t D3DFVF_TEX1 = 0x100;
constexpr std::uint32_t D3DFVF_TEXCOUNT_MASK = 0xF00;
constexpr std::uint32_t D3DFVF_TEXCOUNT_SHIFT = 8;

enum D3DPRIMITIVETYPE : std::int32_t {
  D3DPT_POINTLIST = 1,
  D3DPT_LINELIST = 2,
  D3DPT_LINESTRIP = 3,
  D3DPT_TRIANGLELIST = 4,
  D3DPT_TRIANGLESTRIP = 5,
  D3DPT_TRIANGLEFAN = 6,
};

// ---- Lights and materials --------------------------------------------------------
enum D3DLIGHTTYPE : std::int32_t {
  D3DLIGHT_POINT = 1,
  D3DLIGHT_SPOT = 2,
  D3DLIGHT_DIRECTIONAL = 3,
};

struct D3DLIGHT8 {
  D3DLIGHTTYPE type = D3DLIGHT_POINT;
  ColourValue diffuse;
  ColourValue specular;
  ColourValue ambient;
  Vector3f position;
  Vector3f direction;
  float range = 0;
  float falloff = 0;
  float attenuation0 = 0;
  float attenuation1 = 0;
  float attenuation2 = 0;
  float theta = 0;
  float phi = 0;
};

struct D3DMATERIAL8 {
  ColourValue diffuse;
  ColourValue ambient;
  ColourValue specular;
  ColourValue emissive;
  float power = 0;
};

// Lock flags for textures and vertex buffers (none of the system's locks use hints).
constexpr std::uint32_t D3DLOCK_READONLY = 0x10;
constexpr std::uint32_t D3DLOCK_DISCARD = 0x2000;

}  // namespace kv
