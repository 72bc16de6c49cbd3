// The reference device: the Device back end that ties the software pipeline
// together (vertex stage, setup, tile bins, pixel stage) and owns the back
// buffer, the depth buffer, the presented frame and the worker threads.
// See ref_device.h for what it implements.
#include "platform/ref/ref_device.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/ref/ref_pixel.h"
#include "platform/ref/ref_raster.h"
#include "platform/ref/ref_setup.h"
#include "platform/ref/ref_thread_pool.h"
#include "platform/ref/ref_vertex.h"

namespace kv {

namespace {

using namespace ref;

// Pending work is rendered before it grows past this many triangles.
constexpr std::size_t kMaxPendingTriangles = 1 << 20;
// Vertices and primitives per parallel chunk of a draw's geometry work.
constexpr std::uint32_t kVertexChunk = 4096;
constexpr std::uint32_t kPrimitiveChunk = 2048;

bool FormatHasAlpha(D3DFORMAT f) {
  return f == D3DFMT_A8R8G8B8 || f == D3DFMT_A1R5G5B5 || f == D3DFMT_A4R4G4B4;
}

class RefDevice;

// Lets textures made by the device flush its pending work before their texels go.
struct FlushLink {
  RefDevice* device = nullptr;
};

class RefTexture : public Texture {
 public:
  RefTexture(std::shared_ptr<FlushLink> link, std::uint32_t width, std::uint32_t height,
             std::uint32_t levels, D3DFORMAT format, D3DPOOL pool)
      : Texture(width, height, levels, format, pool), link_(std::move(link)) {}
  ~RefTexture() override;

 private:
  std::shared_ptr<FlushLink> link_;
};

class RefDevice : public Device {
 public:
  RefDevice(const D3DPRESENT_PARAMETERS& params, FrameSink* sink, const RefDeviceOptions& options)
      : Device(D3DDEVTYPE_REF, params),
        sink_(sink),
        pool_(options.threads),
        link_(std::make_shared<FlushLink>()) {
    link_->device = this;
    Allocate(params);
  }
  ~RefDevice() override { link_->device = nullptr; }

  Result TestCooperativeLevel() override { return S_OK; }

  bool ReadFrame(std::vector<std::uint32_t>* argb, std::uint32_t* width,
                 std::uint32_t* height) override {
    if (!argb || !width || !height || !hasFrame_) return false;
    *argb = front_;
    *width = static_cast<std::uint32_t>(width_);
    *height = static_cast<std::uint32_t>(height_);
    return true;
  }

  Result CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                       std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                       std::unique_ptr<Texture>* out) override {
    if (!out || width == 0 || height == 0 || width > 16384 || height > 16384)
      return D3DERR_INVALIDCALL;
    *out = std::make_unique<RefTexture>(link_, width, height, levels, format, pool);
    return S_OK;
  }

  // Renders everything pending into the back buffer.
  void Flush() {
    if (bins_.Empty()) return;
    FrameWork work{colour_.data(), depth_.empty() ? nullptr : depth_.data(), width_, height_,
                   &triangles_, &states_, &clears_};
    pool_.ParallelFor(bins_.TileCount(), [&](int tile) { bins_.RenderTile(tile, work); });
    bins_.Reset();
    triangles_.clear();
    states_.clear();
    clears_.clear();
  }

 protected:
  Result Draw(const DrawCall& call) override {
    if (width_ == 0 || height_ == 0) return S_OK;
    if (call.type != D3DPT_TRIANGLELIST && call.type != D3DPT_TRIANGLESTRIP &&
        call.type != D3DPT_TRIANGLEFAN)
      return S_OK;  // points and lines are not drawn
    auto index = [&](std::uint32_t i) -> std::uint32_t {
      if (!call.indices) return i;
      return call.indices32 ? static_cast<const std::uint32_t*>(call.indices)[i]
                            : static_cast<const std::uint16_t*>(call.indices)[i];
    };
    // An indexed draw often addresses a few of many vertices (one subset of a mesh).
    const std::uint8_t* used = nullptr;
    if (call.indices) {
      used_.assign(call.vertexCount, 0);
      const std::uint32_t n = VerticesForPrimitives(call.type, call.primitiveCount);
      for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t v = index(i);
        if (v < call.vertexCount) used_[v] = 1;
      }
      used = used_.data();
    }
    SetupContext ctx;
    if (!MappingFor(call, state_, &ctx.mapping)) return D3DERR_INVALIDCALL;
    vertices_.resize(call.vertexCount);
    // Large draws are transformed and lit in parallel chunks (vertices are independent).
    const std::uint32_t chunks = (call.vertexCount + kVertexChunk - 1) / kVertexChunk;
    pool_.ParallelFor(static_cast<int>(chunks), [&](int c) {
      const std::uint32_t begin = static_cast<std::uint32_t>(c) * kVertexChunk;
      ProcessVertices(call, state_, used, begin, std::min(call.vertexCount, begin + kVertexChunk), vertices_.data());
    });
    ctx.scissor = ViewportScissor();
    if (ctx.scissor.x0 >= ctx.scissor.x1 || ctx.scissor.y0 >= ctx.scissor.y1) return S_OK;
    ctx.targetWidth = width_;
    ctx.targetHeight = height_;
    switch (state_.Rs(D3DRS_CULLMODE)) {
      case D3DCULL_NONE: ctx.cull = CullMode::kNone; break;
      case D3DCULL_CW: ctx.cull = CullMode::kClockwise; break;
      default: ctx.cull = CullMode::kCounterClockwise; break;
    }
    ctx.flat = state_.Rs(D3DRS_SHADEMODE) == D3DSHADE_FLAT;
    PreparePlanes(&ctx);
    const PixelState ps = MakePixelState(state_, !depth_.empty(), targetHasAlpha_);
    if (states_.empty() || std::memcmp(&states_.back(), &ps, sizeof ps) != 0) states_.push_back(ps);
    ctx.state = static_cast<std::uint32_t>(states_.size() - 1);

    const std::size_t first = triangles_.size();
    // Set-up runs in parallel chunks of primitives too; the pieces are joined in order.
    const std::uint32_t setupChunks = (call.primitiveCount + kPrimitiveChunk - 1) / kPrimitiveChunk;
    if (chunkTriangles_.size() < setupChunks) chunkTriangles_.resize(setupChunks);
    pool_.ParallelFor(static_cast<int>(setupChunks), [&](int c) {
      std::vector<RasterTriangle>* out = &chunkTriangles_[c];
      out->clear();
      const std::uint32_t begin = static_cast<std::uint32_t>(c) * kPrimitiveChunk;
      const std::uint32_t end = std::min(call.primitiveCount, begin + kPrimitiveChunk);
      SetupPrimitives(call, ctx, index, begin, end, out);
    });
    for (std::uint32_t c = 0; c < setupChunks; ++c)
      triangles_.insert(triangles_.end(), chunkTriangles_[c].begin(), chunkTriangles_[c].end());
    for (std::size_t i = first; i < triangles_.size(); ++i)
      bins_.AddTriangle(triangles_[i], static_cast<std::uint32_t>(i));
    if (triangles_.size() > kMaxPendingTriangles) Flush();
    return S_OK;
  }

  template <typename Index>
  void SetupPrimitives(const DrawCall& call, const SetupContext& ctx, const Index& index, std::uint32_t begin,
                       std::uint32_t end, std::vector<RasterTriangle>* out) const {
    for (std::uint32_t p = begin; p < end; ++p) {
      std::uint32_t i0, i1, i2;
      switch (call.type) {
        case D3DPT_TRIANGLELIST: i0 = index(3 * p); i1 = index(3 * p + 1); i2 = index(3 * p + 2); break;
        case D3DPT_TRIANGLESTRIP:
          // Every second triangle is turned back so that all keep the strip's winding;
          // the first vertex (the flat-shading colour) stays first.
          i0 = index(p);
          i1 = index(p + (p & 1 ? 2 : 1));
          i2 = index(p + (p & 1 ? 1 : 2));
          break;
        default: i0 = index(p + 1); i1 = index(p + 2); i2 = index(0); break;  // fan
      }
      if (i0 >= vertices_.size() || i1 >= vertices_.size() || i2 >= vertices_.size()) continue;
      SetupTriangle(ctx, vertices_[i0], vertices_[i1], vertices_[i2], out);
    }
  }

  Result PresentFrame() override {
    Flush();
    front_.resize(colour_.size());
    if (GammaIsIdentity()) {
      for (std::size_t i = 0; i < colour_.size(); ++i) front_[i] = colour_[i] | 0xFF000000u;
    } else {
      const std::uint8_t* r = GammaLut(0);
      const std::uint8_t* g = GammaLut(1);
      const std::uint8_t* b = GammaLut(2);
      for (std::size_t i = 0; i < colour_.size(); ++i) {
        const std::uint32_t c = colour_[i];
        front_[i] = 0xFF000000u | (std::uint32_t(r[(c >> 16) & 255]) << 16) |
                    (std::uint32_t(g[(c >> 8) & 255]) << 8) | b[c & 255];
      }
    }
    hasFrame_ = true;
    if (sink_ && width_ > 0 && height_ > 0)
      sink_->ShowFrame(front_.data(), static_cast<std::uint32_t>(width_),
                       static_cast<std::uint32_t>(height_));
    return S_OK;
  }

  Result ClearTargets(std::uint32_t flags, ArgbColour colour, float z, std::uint32_t) override {
    ClearCommand c;
    c.flags = flags;
    c.colour = targetHasAlpha_ ? colour : (colour | 0xFF000000u);
    c.z = std::min(1.0f, std::max(0.0f, z));
    c.rect = ViewportScissor();
    clears_.push_back(c);
    bins_.AddClear(c.rect, static_cast<std::uint32_t>(clears_.size() - 1));
    return S_OK;
  }

  Result ResetBackBuffer(const D3DPRESENT_PARAMETERS& params) override {
    Allocate(params);
    return S_OK;
  }

 private:
  // The platform clips drawing and clears to the viewport.
  Scissor ViewportScissor() const {
    const D3DVIEWPORT8& vp = state_.viewport;
    Scissor s;
    s.x0 = static_cast<int>(std::min<std::uint32_t>(vp.x, width_));
    s.y0 = static_cast<int>(std::min<std::uint32_t>(vp.y, height_));
    s.x1 = static_cast<int>(std::min<std::uint64_t>(std::uint64_t(vp.x) + vp.width, width_));
    s.y1 = static_cast<int>(std::min<std::uint64_t>(std::uint64_t(vp.y) + vp.height, height_));
    return s;
  }

  void Allocate(const D3DPRESENT_PARAMETERS& params) {
    bins_.Reset();
    triangles_.clear();
    states_.clear();
    clears_.clear();
    width_ = static_cast<int>(std::min<std::uint32_t>(params.backBufferWidth, 16384));
    height_ = static_cast<int>(std::min<std::uint32_t>(params.backBufferHeight, 16384));
    targetHasAlpha_ = FormatHasAlpha(params.backBufferFormat);
    colour_.assign(std::size_t(width_) * height_, targetHasAlpha_ ? 0u : 0xFF000000u);
    depth_.assign(params.enableAutoDepthStencil ? colour_.size() : 0, 1.0f);
    bins_.Resize(width_, height_);
    hasFrame_ = false;
  }

  FrameSink* sink_;
  ThreadPool pool_;
  std::shared_ptr<FlushLink> link_;
  int width_ = 0, height_ = 0;
  bool targetHasAlpha_ = false;
  std::vector<std::uint32_t> colour_;
  std::vector<float> depth_;
  std::vector<std::uint32_t> front_;
  bool hasFrame_ = false;

  std::vector<ClipVertex> vertices_;  // scratch of the current draw
  std::vector<std::uint8_t> used_;    // vertices the current indexed draw refers to
  std::vector<std::vector<RasterTriangle>> chunkTriangles_;  // set-up output per chunk
  std::vector<RasterTriangle> triangles_;
  std::vector<PixelState> states_;
  std::vector<ClearCommand> clears_;
  TileBins bins_;
};

RefTexture::~RefTexture() {
  if (link_->device) link_->device->Flush();
}

}  // namespace

std::unique_ptr<Device> CreateRefDevice(const D3DPRESENT_PARAMETERS& params, FrameSink* sink) {
  return CreateRefDevice(params, sink, RefDeviceOptions{});
}

std::unique_ptr<Device> CreateRefDevice(const D3DPRESENT_PARAMETERS& params, FrameSink* sink,
                                        const RefDeviceOptions& options) {
  return std::make_unique<RefDevice>(params, sink, options);
}

}  // namespace kv
