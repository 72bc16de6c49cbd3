/* A preloaded counter of presented frames, for measuring any program's frame rate the
 * same way: it wraps eglSwapBuffers, glXSwapBuffers, SDL_GL_SwapWindow and
 * SDL_UpdateWindowSurface(Rects),
 * notes the time of every call, and writes the gaps between presents (in milliseconds,
 * after a warm-up) to the file named by KV_SWAP_LOG when the process ends, or ends the
 * process itself once KV_SWAP_SECONDS of presenting have passed after the warm-up.
 *   KV_SWAP_LOG      output file (required; nothing is recorded without it)
 *   KV_SWAP_WARMUP   seconds after the first present that are not counted (default 1)
 *   KV_SWAP_SKIP     presents not counted at the start, instead of the seconds (default 0)
 *   KV_SWAP_SECONDS  stop the process after this many counted seconds (default: never)
 * Built by scripts/bench: cc -O2 -shared -fPIC -o libkvswap.so stress_swap_counter.c -ldl
 * Only a process that presented at least once writes the file. Its first lines name the
 * presents, the first one's time after start and the processor time of all the process's
 * threads between the first and the last counted present (cpu_ms); then come the gaps.
 * Single file, no dependencies beyond libc and libdl; thread-safe enough for programs
 * that present from one thread. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#define KV_MAX_SWAPS (1 << 20)

static double kv_start_ms, kv_first_ms = -1, kv_warmup_s = 1, kv_limit_s = 0;
static double kv_cpu_first_ms = -1, kv_cpu_last_ms = -1;
static double *kv_times;
static long kv_count, kv_total, kv_skip;
static const char *kv_log;
static int kv_written;

static double kv_now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static double kv_cpu_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static void kv_write(void) {
  /* Only a process that presented writes: a wrapper it was also loaded into (time(1))
     must not overwrite the figures when it ends after the measured program. */
  if (kv_written || !kv_log || kv_total == 0) return;
  kv_written = 1;
  FILE *f = fopen(kv_log, "w");
  if (!f) return;
  fprintf(f, "presents %ld\nfirst_present_ms %.3f\ncpu_ms %.3f\n", kv_total,
          kv_first_ms < 0 ? -1.0 : kv_first_ms - kv_start_ms,
          kv_cpu_first_ms < 0 ? 0.0 : kv_cpu_last_ms - kv_cpu_first_ms);
  for (long i = 1; i < kv_count; ++i) fprintf(f, "%.4f\n", kv_times[i] - kv_times[i - 1]);
  fclose(f);
}

__attribute__((constructor)) static void kv_init(void) {
  kv_start_ms = kv_now_ms();
  kv_log = getenv("KV_SWAP_LOG");
  if (getenv("KV_SWAP_WARMUP")) kv_warmup_s = atof(getenv("KV_SWAP_WARMUP"));
  if (getenv("KV_SWAP_SKIP")) {
    kv_skip = atol(getenv("KV_SWAP_SKIP"));
    kv_warmup_s = 0;
  }
  if (getenv("KV_SWAP_SECONDS")) kv_limit_s = atof(getenv("KV_SWAP_SECONDS"));
  if (kv_log) kv_times = malloc(sizeof(double) * KV_MAX_SWAPS);
}

__attribute__((destructor)) static void kv_fini(void) { kv_write(); }

static void kv_presented(void) {
  if (!kv_times) return;
  const double t = kv_now_ms();
  ++kv_total;
  if (kv_first_ms < 0) kv_first_ms = t;
  if (kv_total <= kv_skip || t - kv_first_ms < kv_warmup_s * 1e3) return;
  if (kv_count < KV_MAX_SWAPS) {
    kv_times[kv_count++] = t;
    kv_cpu_last_ms = kv_cpu_ms();
    if (kv_count == 1) kv_cpu_first_ms = kv_cpu_last_ms;
  }
  if (kv_limit_s > 0 && kv_count > 1 && t - kv_times[0] >= kv_limit_s * 1e3) {
    kv_write();
    _exit(0);
  }
}

#define KV_NEXT(type, name) \
  static type real_##name; \
  if (!real_##name) real_##name = (type)dlsym(RTLD_NEXT, #name)

typedef void (*kv_glx_swap)(void *, unsigned long);
void glXSwapBuffers(void *display, unsigned long drawable) {
  KV_NEXT(kv_glx_swap, glXSwapBuffers);
  if (real_glXSwapBuffers) real_glXSwapBuffers(display, drawable);
  kv_presented();
}

typedef unsigned (*kv_egl_swap)(void *, void *);
unsigned eglSwapBuffers(void *display, void *surface) {
  KV_NEXT(kv_egl_swap, eglSwapBuffers);
  const unsigned r = real_eglSwapBuffers ? real_eglSwapBuffers(display, surface) : 0;
  kv_presented();
  return r;
}

typedef void (*kv_sdl_swap)(void *);
void SDL_GL_SwapWindow(void *window) {
  KV_NEXT(kv_sdl_swap, SDL_GL_SwapWindow);
  if (real_SDL_GL_SwapWindow) real_SDL_GL_SwapWindow(window);
  kv_presented();
}

typedef int (*kv_sdl_update)(void *);
int SDL_UpdateWindowSurface(void *window) {
  KV_NEXT(kv_sdl_update, SDL_UpdateWindowSurface);
  const int r = real_SDL_UpdateWindowSurface ? real_SDL_UpdateWindowSurface(window) : -1;
  kv_presented();
  return r;
}

typedef int (*kv_sdl_update_rects)(void *, const void *, int);
int SDL_UpdateWindowSurfaceRects(void *window, const void *rects, int n) {
  KV_NEXT(kv_sdl_update_rects, SDL_UpdateWindowSurfaceRects);
  const int r =
      real_SDL_UpdateWindowSurfaceRects ? real_SDL_UpdateWindowSurfaceRects(window, rects, n) : -1;
  kv_presented();
  return r;
}
