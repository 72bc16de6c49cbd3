// The reference device: the Device back end that ties the software pipeline
// together (vertex stage, setup, tile bins, pixel stage) and owns the back
// buffer, the depth buffer, the presented frame and the worker threads.
// See ref_device.h for what it implements.
#include "platform/ref/ref_device.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "platform/ref/ref_pixel.h"
#include "platform/ref/ref_presenter.h"
#include "platform/ref/ref_raster.h"
#include "platform/ref/ref_setup.h"
#include "platform/ref/ref_span.h"
#include "platform/ref/ref_supersample.h"
#include "platform/ref/ref_thread_pool.h"
#include "platform/ref/ref_vertex.h"

namespace kv {

namespace {

using namespace ref;

// Pending work is rendered before it grows past these.
constexpr std::size_t kMaxPendingVertices = 1 << 20;
constexpr std::size_t kMaxPendingPrimitives = 1 << 20;
// Vertices and primitives per parallel chunk of a draw's geometry work.
constexpr std::uint32_t kVertexChunk = 1024;
constexpr std::uint32_t kPrimitiveChunk = 512;
// Rows per parallel job of the present's pass through the gamma table.
constexpr int kPresentBandRows = 32;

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

  // Its clear blocks, brought up to its texels.
  const ClearBlockMaps& ClearBlocks() const {
    clear_.Refresh(*this);
    return clear_;
  }

 private:
  std::shared_ptr<FlushLink> link_;
  mutable ClearBlockMaps clear_;
};

class RefDevice : public Device {
  // A draw waiting for the next flush.
  struct PendingDraw {
    DrawCall call;  // vertices and indices point into the copies below
    std::vector<std::uint8_t> vertexData;
    std::vector<std::uint32_t> indices;
    std::vector<std::uint8_t> used;  // vertices the indices refer to
    DeviceState state;
    SetupContext ctx;
    ScreenMapping mapping;             // ctx.mapping before it moves to a sample
    std::vector<ClipVertex> vertices;  // filled at the flush
    std::size_t firstJob = 0;          // its first set-up job
    std::atomic<std::uint32_t> vertexJobsLeft{0};
    std::uint8_t kind = 0;  // in a profiled frame: index into kinds_
  };
  struct Command {
    bool clear;
    std::uint32_t index;  // into clears_ or draws_
  };
  struct Job {
    std::size_t draw;
    std::uint32_t begin;
    bool vertices;  // a chunk of vertices, else of primitives to set up
  };

 public:
  RefDevice(const D3DPRESENT_PARAMETERS& params, FrameSink* sink, const RefDeviceOptions& options)
      : Device(D3DDEVTYPE_REF, params),
        sink_(sink),
        pool_(options.threads),
        wideVectors_(options.wideVectors),
        skipClearTexels_(options.skipClearTexels),
        link_(std::make_shared<FlushLink>()) {
    link_->device = this;
    if (wideVectors_ && lanes8::Available()) gammaRow_ = &lanes8::GammaRow;
    Allocate(params);
  }
  ~RefDevice() override {
    FinishTiles();
    link_->device = nullptr;
    presenter_.reset();  // the frame in flight is shown from fronts_
  }

  Result TestCooperativeLevel() override { return S_OK; }

  bool ReadFrame(std::vector<std::uint32_t>* argb, std::uint32_t* width,
                 std::uint32_t* height) override {
    FinishTiles();
    if (!argb || !width || !height || !hasFrame_) return false;
    if (presenter_) presenter_->Wait();  // the sink has had it too
    *argb = fronts_[frontIndex_ ^ 1];
    *width = static_cast<std::uint32_t>(width_);
    *height = static_cast<std::uint32_t>(height_);
    return true;
  }

  std::unique_ptr<Texture> MakeTexture(std::uint32_t width, std::uint32_t height,
                                       std::uint32_t levels, D3DFORMAT format,
                                       D3DPOOL pool) override {
    return std::make_unique<RefTexture>(link_, width, height, levels, format, pool);
  }

  bool ProfileNextFrame(FrameProfile* out) override {
    Flush();  // what is pending belongs to the frame before
    profile_ = out;
    if (!out) return true;
    kinds_.assign(1, DrawKindCost{});
    kinds_[kClearKind].kind = "clear";
    shadedPerPixel_.assign(std::size_t(width_) * height_, 0);
    profileWallMs_ = 0;
    return true;
  }

  // Renders everything pending into the back buffer: the geometry of every pending draw
  // (vertex chunks, then primitive chunks, in parallel), binning in submission order, and
  // the tiles (in parallel).
  // present: this is the frame's last flush; where it can, the tile pass also fills the
  // presented frame (frontReady_).
  void Flush(bool present = false) {
    // A present's geometry may run beside the last present's tiles (see RenderLayer).
    if (!(present && !commands_.empty() && pattern_.count == 1 && !profile_)) FinishTiles();
    if (commands_.empty()) return;
    const Clock::time_point flushStart = Clock::now();
    // Set-up, binning and tiles once for every sample position (one at the pixel centre
    // without samples); the vertices go with the first.
    for (int sample = 0; sample < pattern_.count; ++sample) {
      for (std::size_t d = 0; d < drawCount_; ++d) {
        SetupContext& ctx = draws_[d]->ctx;
        ctx.mapping = AtSample(draws_[d]->mapping, pattern_, sample);
        PreparePlanes(&ctx);
      }
      RenderLayer(sample, sample == 0, present && pattern_.count == 1);
    }
    DiscardPending();
    if (profile_) profileWallMs_ += MsSince(flushStart);
  }

 private:
  // Set-up, binning and tiles of the pending draws into sample layer `layer`, after the
  // vertices of every draw when `withVertices`. Vertices go in chunks, then set-up in chunks
  // of primitives, in one parallel pass: the vertex chunks are handed out first, and a
  // draw's set-up waits for the chunks of its own vertices still running (so the threads
  // are not woken twice). Each set-up chunk keeps its own output, which the caller bins in
  // submission order as soon as it is there, while the threads set up the chunks after.
  void RenderLayer(int layer, bool withVertices, bool toFront) {
    jobs_.clear();
    for (std::size_t d = 0; withVertices && d < drawCount_; ++d) {
      PendingDraw& draw = *draws_[d];
      const std::size_t before = jobs_.size();
      for (std::uint32_t b = 0; b < draw.call.vertexCount; b += kVertexChunk)
        jobs_.push_back(Job{d, b, true});
      draw.vertexJobsLeft.store(static_cast<std::uint32_t>(jobs_.size() - before),
                                std::memory_order_relaxed);
    }
    const std::size_t firstSetup = jobs_.size();
    for (std::size_t d = 0; d < drawCount_; ++d) {
      PendingDraw& draw = *draws_[d];
      draw.firstJob = jobs_.size();
      for (std::uint32_t b = 0; b < draw.call.primitiveCount; b += kPrimitiveChunk)
        jobs_.push_back(Job{d, b, false});
    }
    // The tiles of the last present may still read the other set.
    chunkSet_ ^= 1;
    std::vector<std::vector<RasterTriangle>>& chunks = chunkSets_[chunkSet_];
    if (chunks.size() < jobs_.size() - firstSetup) chunks.resize(jobs_.size() - firstSetup);
    jobMs_.assign(profile_ ? jobs_.size() : 0, 0.0);
    if (jobDone_.size() < jobs_.size()) jobDone_ = std::vector<std::atomic<bool>>(jobs_.size());
    for (std::size_t j = 0; j < jobs_.size(); ++j)
      jobDone_[j].store(false, std::memory_order_relaxed);
    const std::function<void(int)> job = [&](int j) {
      PendingDraw& draw = *draws_[jobs_[j].draw];
      const std::uint32_t first = jobs_[j].begin;
      if (jobs_[j].vertices) {
        const double begin = profile_ ? ThreadCpuMs() : 0.0;
        ProcessVertices(draw.call, draw.state, draw.call.indices ? draw.used.data() : nullptr,
                        first, std::min(draw.call.vertexCount, first + kVertexChunk),
                        draw.vertices.data());
        if (profile_) jobMs_[j] = ThreadCpuMs() - begin;
        draw.vertexJobsLeft.fetch_sub(1, std::memory_order_release);
        jobDone_[j].store(true, std::memory_order_release);
        return;
      }
      while (draw.vertexJobsLeft.load(std::memory_order_acquire) != 0) std::this_thread::yield();
      const double begin = profile_ ? ThreadCpuMs() : 0.0;
      std::vector<RasterTriangle>* out = &chunks[j - firstSetup];
      out->clear();
      SetupPrimitives(draw, first, std::min(draw.call.primitiveCount, first + kPrimitiveChunk),
                      out);
      if (profile_) jobMs_[j] = ThreadCpuMs() - begin;
      jobDone_[j].store(true, std::memory_order_release);
    };
    // The last present's tiles may still be running, from bins of their own: the threads go
    // on to this geometry as they run out of them, and the binning goes on beside them.
    const bool besideTiles = tilesRunning_;
    if (besideTiles) {
      pool_.Chain(static_cast<int>(jobs_.size()), job);
    } else {
      pool_.Begin(static_cast<int>(jobs_.size()), job);
    }
    ResetBins();
    // Binning in submission order: clears and triangles as they came.
    for (const Command& c : commands_) {
      if (c.clear) {
        bins_.AddClear(clears_[c.index].rect, c.index);
        continue;
      }
      const PendingDraw& draw = *draws_[c.index];
      for (std::size_t j = draw.firstJob; j < jobs_.size() && jobs_[j].draw == c.index; ++j) {
        // Waiting for a chunk, the caller sets up the next one not taken yet.
        while (!jobDone_[j].load(std::memory_order_acquire))
          if (!pool_.RunOne()) std::this_thread::yield();
        for (const RasterTriangle& t : chunks[j - firstSetup]) {
          triangles_.push_back(&t);
          bins_.AddTriangle(t, static_cast<std::uint32_t>(triangles_.size() - 1));
          if (profile_) triangleKinds_.push_back(draw.kind);
        }
      }
    }
    if (besideTiles)  // the target is theirs until they are done
      while (tilesLeft_.load(std::memory_order_acquire) != 0)
        if (!pool_.RunOne()) std::this_thread::yield();
    pool_.End();
    tilesRunning_ = false;
    if (profile_)
      for (std::size_t j = 0; j < jobs_.size(); ++j)
        kinds_[draws_[jobs_[j].draw]->kind].geometryMs += jobMs_[j];
    const std::size_t offset = std::size_t(layer) * width_ * height_;
    FrameWork work{colour_.data() + offset,
                   depth_.empty() ? nullptr : depth_.data() + offset,
                   width_,
                   height_,
                   &triangles_,
                   &states_,
                   &clears_};
    if (profile_) {
      tileCosts_.assign(std::size_t(bins_.TileCount()) * kinds_.size(), TileCost{});
      work.triangleKinds = triangleKinds_.data();
      work.tileCosts = tileCosts_.data();
      work.kindCount = static_cast<int>(kinds_.size());
      work.shaded = shadedPerPixel_.data();
    }
    if (!bins_.Empty()) {
      tileWork_ = work;
      tileFront_ = nullptr;
      if (toFront) {
        fronts_[frontIndex_].resize(colour_.size());
        tileFront_ = fronts_[frontIndex_].data();
        TakeGamma();
      }
      frontReady_ = toFront;
      if (toFront && !profile_) {
        // The present's tiles: they go on while the caller makes the next frame, and the
        // thread that finishes the last shows the frame. The pixel states and clears move
        // aside, as the next frame's draws and clears fill new ones meanwhile.
        std::swap(states_, tileStates_);
        std::swap(clears_, tileClears_);
        std::swap(bins_, runningBins_);
        std::swap(triangles_, tileTriangles_);
        tileWork_.states = &tileStates_;
        tileWork_.clears = &tileClears_;
        tileWork_.triangles = &tileTriangles_;
        tileBins_ = &runningBins_;
        tileOrder_ = &runningBins_.CostliestFirst();
        tilesLeft_.store(runningBins_.TileCount(), std::memory_order_relaxed);
        tilesRunning_ = true;
        pool_.Begin(runningBins_.TileCount(), tileBody_);
        return;
      }
      tileBins_ = &bins_;
      tileOrder_ = &bins_.CostliestFirst();
      pool_.ParallelFor(bins_.TileCount(), tileBody_);
    }
    if (profile_) AddTileCosts();
    ResetBins();
  }

  // One tile of tileWork_, and its part of the presented frame.
  void RenderTile(int k) {
    const int tile = (*tileOrder_)[k];
    tileBins_->RenderTile(tile, tileWork_);
    // While the tile is in this core's cache, and without a pass of its own after.
    if (tileFront_) {
      const Scissor r = tileBins_->TileRect(tile);
      for (int y = r.y0; y < r.y1; ++y) {
        const std::size_t row = std::size_t(y) * width_;
        ToFront(tileWork_.colour, tileFront_, row + r.x0, row + r.x1);
      }
    }
    if (tilesRunning_ && tilesLeft_.fetch_sub(1, std::memory_order_acq_rel) == 1 && presenter_)
      presenter_->Show(tileFront_, static_cast<std::uint32_t>(width_),
                       static_cast<std::uint32_t>(height_));
  }

  // Until the tiles of the last present are done (and their frame handed to the presenter).
  void FinishTiles() {
    if (!tilesRunning_) return;
    pool_.End();
    tilesRunning_ = false;
  }

  void ResetBins() {
    bins_.Reset();
    triangles_.clear();
    triangleKinds_.clear();
  }

  // The gamma table as it is now, for the presented frame.
  void TakeGamma() {
    frontGammaIdentity_ = GammaIsIdentity();
    for (int i = 0; i < 256; ++i) {
      frontGamma_.red[i] = 0xFF000000u | std::uint32_t(GammaLut(0)[i]) << 16;
      frontGamma_.green[i] = std::uint32_t(GammaLut(1)[i]) << 8;
      frontGamma_.blue[i] = GammaLut(2)[i];
    }
  }

 protected:
  Result Draw(const DrawCall& call) override {
    if (width_ == 0 || height_ == 0) return S_OK;
    if (call.type != D3DPT_TRIANGLELIST && call.type != D3DPT_TRIANGLESTRIP &&
        call.type != D3DPT_TRIANGLEFAN)
      return S_OK;  // points and lines are not drawn
    ScreenMapping mapping;
    if (!MappingFor(call, state_, &mapping)) return D3DERR_INVALIDCALL;
    const Scissor scissor = ViewportScissor();
    if (scissor.x0 >= scissor.x1 || scissor.y0 >= scissor.y1) return S_OK;

    // The draw is kept with copies of its vertices, indices and state, and processed at
    // the next flush together with the others.
    if (drawCount_ == draws_.size()) draws_.push_back(std::make_unique<PendingDraw>());
    PendingDraw& draw = *draws_[drawCount_];
    draw.call = call;
    draw.vertexData.assign(call.vertices,
                           call.vertices + std::size_t(call.vertexCount) * call.stride);
    draw.call.vertices = draw.vertexData.data();
    if (call.indices) {
      const std::uint32_t n = VerticesForPrimitives(call.type, call.primitiveCount);
      draw.indices.resize(n);
      draw.used.assign(call.vertexCount, 0);
      for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t v = call.indices32 ? static_cast<const std::uint32_t*>(call.indices)[i]
                                               : static_cast<const std::uint16_t*>(call.indices)[i];
        draw.indices[i] = v;
        if (v < call.vertexCount) draw.used[v] = 1;  // an indexed draw often uses a few of many
      }
      draw.call.indices = draw.indices.data();
      draw.call.indices32 = true;
    }
    draw.state = state_;
    draw.vertices.resize(call.vertexCount);
    SetupContext& ctx = draw.ctx;
    ctx.mapping = mapping;
    ctx.scissor = scissor;
    ctx.targetWidth = width_;
    ctx.targetHeight = height_;
    switch (state_.Rs(D3DRS_CULLMODE)) {
      case D3DCULL_NONE:
        ctx.cull = CullMode::kNone;
        break;
      case D3DCULL_CW:
        ctx.cull = CullMode::kClockwise;
        break;
      default:
        ctx.cull = CullMode::kCounterClockwise;
        break;
    }
    ctx.flat = state_.Rs(D3DRS_SHADEMODE) == D3DSHADE_FLAT;
    draw.mapping = mapping;
    if (profile_) {
      draw.kind = KindOf(drawLabel_);
      ++kinds_[draw.kind].draws;
    }
    PixelState ps = MakePixelState(state_, !depth_.empty(), targetHasAlpha_, wideVectors_);
    if (skipClearTexels_ && ClearTexelsLeaveTarget(ps))
      if (const auto* t = dynamic_cast<const RefTexture*>(state_.textures[0]))
        AttachClearBlocks(&ps, t->ClearBlocks());
    if (states_.empty() || std::memcmp(&states_.back(), &ps, sizeof ps) != 0) states_.push_back(ps);
    ctx.state = static_cast<std::uint32_t>(states_.size() - 1);
    commands_.push_back(Command{false, static_cast<std::uint32_t>(drawCount_)});
    ++drawCount_;
    pendingVertices_ += call.vertexCount;
    pendingPrimitives_ += call.primitiveCount;
    if (pendingVertices_ > kMaxPendingVertices || pendingPrimitives_ > kMaxPendingPrimitives)
      Flush();
    return S_OK;
  }

  void SetupPrimitives(const PendingDraw& draw, std::uint32_t begin, std::uint32_t end,
                       std::vector<RasterTriangle>* out) const {
    const DrawCall& call = draw.call;
    const std::uint32_t* indices = static_cast<const std::uint32_t*>(call.indices);
    auto index = [&](std::uint32_t i) { return indices ? indices[i] : i; };
    const std::size_t count = draw.vertices.size();
    for (std::uint32_t p = begin; p < end; ++p) {
      std::uint32_t i0, i1, i2;
      switch (call.type) {
        case D3DPT_TRIANGLELIST:
          i0 = index(3 * p);
          i1 = index(3 * p + 1);
          i2 = index(3 * p + 2);
          break;
        case D3DPT_TRIANGLESTRIP:
          // Every second triangle is turned back so that all keep the strip's winding;
          // the first vertex (the flat-shading colour) stays first.
          i0 = index(p);
          i1 = index(p + (p & 1 ? 2 : 1));
          i2 = index(p + (p & 1 ? 1 : 2));
          break;
        default:
          i0 = index(p + 1);
          i1 = index(p + 2);
          i2 = index(0);
          break;  // fan
      }
      if (i0 >= count || i1 >= count || i2 >= count) continue;
      SetupTriangle(draw.ctx, draw.vertices[i0], draw.vertices[i1], draw.vertices[i2], out);
    }
  }

  // Pixels begin..end-1 of `pixels` into those of `out`, through the gamma table taken.
  void ToFront(const std::uint32_t* pixels, std::uint32_t* out, std::size_t begin,
               std::size_t end) const {
    if (frontGammaIdentity_) {
      for (std::size_t i = begin; i < end; ++i) out[i] = pixels[i] | 0xFF000000u;
      return;
    }
    gammaRow_(pixels + begin, out + begin, end - begin, frontGamma_);
  }

  Result PresentFrame() override {
    if (sink_ && width_ > 0 && height_ > 0 && !presenter_)
      presenter_ = std::make_unique<Presenter>(sink_);
    frontReady_ = false;
    Flush(true);
    if (profile_) FinishProfile();
    if (tilesRunning_) {  // the tiles finish it
      frontReady_ = false;
      hasFrame_ = true;
      frontIndex_ ^= 1;
      return S_OK;
    }
    if (!frontReady_) {
      // Nothing was rendered since the last flush, or the samples need resolving first: a
      // pass of its own, in bands of rows on every thread (on one it was a tenth of the
      // frame time at 1920 x 1080).
      const std::vector<std::uint32_t>& pixels = pattern_.count > 1 ? Resolve() : colour_;
      fronts_[frontIndex_].resize(pixels.size());
      std::uint32_t* out = fronts_[frontIndex_].data();
      TakeGamma();
      const std::size_t band = std::size_t(kPresentBandRows) * std::max(width_, 1);
      pool_.ParallelFor(static_cast<int>((pixels.size() + band - 1) / band), [&](int k) {
        const std::size_t begin = band * k;
        ToFront(pixels.data(), out, begin, std::min(pixels.size(), begin + band));
      });
    }
    frontReady_ = false;
    hasFrame_ = true;
    if (presenter_) {
      presenter_->Show(fronts_[frontIndex_].data(), static_cast<std::uint32_t>(width_),
                       static_cast<std::uint32_t>(height_));
    }
    frontIndex_ ^= 1;  // the next present renders into the other while this one is shown
    return S_OK;
  }

  Result ClearTargets(std::uint32_t flags, ArgbColour colour, float z, std::uint32_t) override {
    ClearCommand c;
    c.flags = flags;
    c.colour = targetHasAlpha_ ? colour : (colour | 0xFF000000u);
    c.z = std::min(1.0f, std::max(0.0f, z));
    c.rect = ViewportScissor();
    clears_.push_back(c);
    commands_.push_back(Command{true, static_cast<std::uint32_t>(clears_.size() - 1)});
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

  using Clock = std::chrono::steady_clock;
  static double MsSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
  }

  // Index of a draw label in kinds_, adding it at its first draw; past 255 kinds the
  // rest share the last.
  std::uint8_t KindOf(const char* label) {
    const char* name = label ? label : "unlabelled";
    for (std::size_t k = 1; k < kinds_.size(); ++k)
      if (kinds_[k].kind == name) return static_cast<std::uint8_t>(k);
    if (kinds_.size() == 256) return 255;
    kinds_.push_back(DrawKindCost{});
    kinds_.back().kind = name;
    return static_cast<std::uint8_t>(kinds_.size() - 1);
  }

  void AddTileCosts() {
    const std::size_t kindCount = kinds_.size();
    for (std::size_t i = 0; i < tileCosts_.size(); ++i) {
      DrawKindCost& k = kinds_[i % kindCount];
      k.covered += tileCosts_[i].counts.covered;
      k.shaded += tileCosts_[i].counts.shaded;
      k.written += tileCosts_[i].counts.written;
      k.pixelMs += tileCosts_[i].ms;
    }
    for (std::uint8_t kind : triangleKinds_) ++kinds_[kind].triangles;
  }

  void FinishProfile() {
    FrameProfile& p = *profile_;
    p.width = static_cast<std::uint32_t>(width_);
    p.height = static_cast<std::uint32_t>(height_);
    p.threads = pool_.ThreadCount();
    p.clearMs = kinds_[kClearKind].pixelMs;
    p.kinds.assign(kinds_.begin() + 1, kinds_.end());
    p.shadedPerPixel = std::move(shadedPerPixel_);
    p.wallMs = profileWallMs_;
    profile_ = nullptr;
  }

  // The back buffer from the sample layers, in bands of rows in parallel.
  const std::vector<std::uint32_t>& Resolve() {
    const std::size_t layerSize = std::size_t(width_) * height_;
    resolved_.resize(layerSize);
    constexpr int kBand = 16;
    pool_.ParallelFor((height_ + kBand - 1) / kBand, [&](int band) {
      ResolveRows(colour_.data(), layerSize, pattern_.count, width_, band * kBand,
                  std::min(height_, (band + 1) * kBand), resolved_.data());
    });
    return resolved_;
  }

  // The draws and clears made since the last flush (not the tiles of one still running).
  void DiscardPending() {
    states_.clear();
    clears_.clear();
    commands_.clear();
    drawCount_ = 0;
    pendingVertices_ = pendingPrimitives_ = 0;
  }

  void Allocate(const D3DPRESENT_PARAMETERS& params) {
    FinishTiles();
    DiscardPending();
    if (presenter_) presenter_->Wait();  // before the frames it reads are resized
    width_ = static_cast<int>(std::min<std::uint32_t>(params.backBufferWidth, 16384));
    height_ = static_cast<int>(std::min<std::uint32_t>(params.backBufferHeight, 16384));
    targetHasAlpha_ = FormatHasAlpha(params.backBufferFormat);
    if (!PatternFor(params.multiSampleType, &pattern_)) pattern_ = SamplePattern{};
    const std::size_t layerSize = std::size_t(width_) * height_;
    colour_.assign(layerSize * pattern_.count, targetHasAlpha_ ? 0u : 0xFF000000u);
    depth_.assign(params.enableAutoDepthStencil ? colour_.size() : 0, 1.0f);
    bins_.Resize(width_, height_);
    runningBins_.Resize(width_, height_);
    if (profile_) shadedPerPixel_.assign(layerSize, 0);
    hasFrame_ = false;
  }

  FrameSink* sink_;
  ThreadPool pool_;
  bool wideVectors_;
  bool skipClearTexels_;
  std::shared_ptr<FlushLink> link_;
  int width_ = 0, height_ = 0;
  bool targetHasAlpha_ = false;
  SamplePattern pattern_;
  std::vector<std::uint32_t> colour_;  // a layer of width_ x height_ for every sample
  std::vector<std::uint32_t> resolved_;
  std::vector<float> depth_;
  // The presented frames, gamma applied: a present fills fronts_[frontIndex_] while the
  // presenter may still be showing the other, the last presented.
  std::vector<std::uint32_t> fronts_[2];
  int frontIndex_ = 0;
  std::unique_ptr<Presenter> presenter_;  // made at the first frame shown
  bool hasFrame_ = false;
  bool frontReady_ = false;  // the flush of this present filled fronts_[frontIndex_]

  std::vector<std::unique_ptr<PendingDraw>> draws_;  // the first drawCount_ are pending; reused
  std::size_t drawCount_ = 0;
  std::size_t pendingVertices_ = 0, pendingPrimitives_ = 0;
  std::vector<Command> commands_;
  std::vector<Job> jobs_;
  std::vector<std::atomic<bool>> jobDone_;  // per job of jobs_, once its output is there
  // The tile pass (RenderTile); a present's runs on while the caller makes the next frame.
  FrameWork tileWork_{};
  const TileBins* tileBins_ = nullptr;           // bins_, or runningBins_ for a present's
  const std::vector<int>* tileOrder_ = nullptr;  // into *tileBins_
  TileBins runningBins_;                         // a running present's bins and triangles
  std::vector<const RasterTriangle*> tileTriangles_;
  std::uint32_t* tileFront_ = nullptr;  // the presented frame it fills, if any
  std::vector<PixelState> tileStates_;  // a running present's states and clears
  std::vector<ClearCommand> tileClears_;
  bool tilesRunning_ = false;
  std::atomic<int> tilesLeft_{0};
  const std::function<void(int)> tileBody_ = [this](int k) { RenderTile(k); };
  bool frontGammaIdentity_ = true;
  GammaTables frontGamma_ = {};
  decltype(&lanes4::GammaRow) gammaRow_ = &lanes4::GammaRow;
  // Set-up output per job, in two sets: one flush's tiles read one while the next's set-up
  // fills the other.
  std::vector<std::vector<RasterTriangle>> chunkSets_[2];
  int chunkSet_ = 0;
  std::vector<const RasterTriangle*> triangles_;  // into chunkSets_, in submission order
  std::vector<PixelState> states_;
  std::vector<ClearCommand> clears_;
  TileBins bins_;

  // A profiled frame (see ProfileNextFrame): profile_ is set until its Present.
  FrameProfile* profile_ = nullptr;          // borrowed
  std::vector<DrawKindCost> kinds_;          // kClearKind, then the labels in order of first draw
  std::vector<std::uint8_t> triangleKinds_;  // parallel to triangles_
  std::vector<TileCost> tileCosts_;
  std::vector<double> jobMs_;
  std::vector<std::uint16_t> shadedPerPixel_;
  double profileWallMs_ = 0;
};

RefTexture::~RefTexture() {
  if (link_->device) link_->device->Flush();
}

}  // namespace

bool RefSupersamples(D3DMULTISAMPLE_TYPE samples) {
  ref::SamplePattern pattern;
  return ref::PatternFor(samples, &pattern);
}

std::unique_ptr<Device> CreateRefDevice(const D3DPRESENT_PARAMETERS& params, FrameSink* sink) {
  return CreateRefDevice(params, sink, RefDeviceOptions{});
}

std::unique_ptr<Device> CreateRefDevice(const D3DPRESENT_PARAMETERS& params, FrameSink* sink,
                                        const RefDeviceOptions& options) {
  return std::make_unique<RefDevice>(params, sink, options);
}

}  // namespace kv
