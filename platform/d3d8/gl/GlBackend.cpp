/*
 * Makes the backend's OpenGL 3.3 core context on the device window through SDL, loads the shared
 * entry-point table with it and sets the fixed GL state the other backend files rely on. The
 * destructor makes that context current again before deleting every object it made. FlushGraveyard
 * deletes names queued in the shared SDeviceCore graveyard and clears them from the backend's
 * binding caches. MaxSamples and SamplesFor fit Direct3D multisample types to the driver's limit.
 */
#include "platform/d3d8/gl/GlBackend.h"

#include "platform/Debug.h"
#include "platform/d3d8/DeviceCore.h"
#include "platform/d3d8/gl/GlBackendInternal.h"

#include <SDL2/SDL.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace plat::d3d::detail
{

using gl::g;

namespace
{

// Mesa's software rasterizer allocates the memory of a frame's binned
// triangles as it draws and frees it when the frame is done. With glibc's
// defaults that memory goes back to the system each time and comes back as
// fresh pages, a page fault per 4 KB, which costs more than the drawing
// itself (a draw benchmark runs several times slower). On that renderer the
// process keeps freed memory up to a bound instead.
void KeepHeapForSoftwareRasterizer()
{
    const char* renderer = reinterpret_cast<const char*>(g.GetString(GL_RENDERER));
    // Only Mesa's software renderers are matched, by a substring of the renderer name; a null
    // string counts as no match.
    if (!renderer || (!std::strstr(renderer, "llvmpipe") && !std::strstr(renderer, "softpipe"))) return;
    // The static initialiser runs once per process, however many backends start, and its
    // initialisation is thread-safe.
    static const bool s_done = []
    {
        // Blocks under 32 MiB come from the heap rather than from a mapping of their own, so
        // freeing them unmaps nothing.
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        // The top of the heap is given back to the system only once 256 MiB of it is free.
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
        return true;
    }();
    (void)s_done;
}

// The attributes apply to the next SDL_GL_CreateContext, so both places that make a context set
// them first.
void SetContextAttributes()
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

} // namespace

int MaxSamples()
{
    // Direct3D answers multisample questions before any device exists, so
    // the driver is asked through a short-lived context, once.
    static std::once_flag s_once;
    static int s_max = 0;
    std::call_once(s_once,
                   []
                   {
                       SDL_Window* window = LayerWindow();
                       if (!window) return;
                       // Creating the probe context makes it current, so the caller's window and
                       // context are saved here and restored afterwards.
                       SDL_Window* oldWindow = SDL_GL_GetCurrentWindow();
                       SDL_GLContext oldContext = SDL_GL_GetCurrentContext();
                       SetContextAttributes();
                       SDL_GLContext context = SDL_GL_CreateContext(window);
                       // On failure s_max stays 0, and call_once never tries again.
                       if (!context) return;
                       auto getIntegerv =
                           reinterpret_cast<PFNGLGETINTEGERVPROC>(SDL_GL_GetProcAddress("glGetIntegerv"));
                       GLint samples = 0;
                       if (getIntegerv) getIntegerv(GL_MAX_SAMPLES, &samples);
                       s_max = samples;
                       SDL_GL_DeleteContext(context);
                       SDL_GL_MakeCurrent(oldWindow, oldContext);
                   });
    return s_max;
}

std::uint32_t SamplesFor(std::uint32_t type)
{
    if (type == D3DMULTISAMPLE_NONE) return 0;
    // With most 8, for example, type 4 gives 4, and type 16 gives 8 along with a message. When
    // most is 0 or 1, any type gives 0, which is single-sampled.
    const std::uint32_t most = std::uint32_t(std::max(MaxSamples(), 0));
    if (type <= most) return type;
    char line[160];
    std::snprintf(line, sizeof line,
                  "Direct3D layer: multisample type %u is more than the driver's %u samples; %u are used\n",
                  type, most, most < 2 ? 0u : most);
    plat::OutputDebugString(line);
    return most < 2 ? 0 : most;
}

CGlBackend::CGlBackend(std::shared_ptr<SDeviceCore> core)
    : m_pCore(std::move(core)), m_pRaster(new SRasterCache)
{
}

CGlBackend::~CGlBackend()
{
    // Without a context (Init failed to create one) there is nothing to delete.
    if (!m_context) return;
    // The names belong to this context, which need not be the one current on this thread.
    SDL_GL_MakeCurrent(m_pWindow, m_context);
    FlushGraveyard();
    for (auto& [key, p] : m_programs)
        g.DeleteProgram(p->name);
    g.DeleteSamplers(kMaxStages, m_samplers);
    g.DeleteVertexArrays(1, &m_vao);
    g.DeleteVertexArrays(1, &m_emptyVao);
    g.DeleteFramebuffers(1, &m_fbo);
    g.DeleteFramebuffers(2, m_copyFbo);
    g.DeleteProgram(m_presentProgram);
    if (m_fragmentQuery) g.DeleteQueries(1, &m_fragmentQuery);
    g.DeleteTextures(1, &m_frontTexture);
    g.DeleteFramebuffers(1, &m_frontFbo);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
}

bool CGlBackend::Init(SDL_Window* window, std::string* error)
{
    m_pWindow = window;
    SetContextAttributes();
    m_context = SDL_GL_CreateContext(window);
    if (!m_context)
    {
        *error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(window, m_context);
    const char* missing = nullptr;
    if (!gl::LoadGlApi(&missing))
    {
        *error = std::string("OpenGL entry point missing: ") + (missing ? missing : "?");
        return false;
    }
    // It reads GL_RENDERER, so it must run after the table is loaded.
    KeepHeapForSoftwareRasterizer();
    g.GenSamplers(kMaxStages, m_samplers);
    g.GenVertexArrays(1, &m_vao);
    g.GenVertexArrays(1, &m_emptyVao);
    g.GenFramebuffers(1, &m_fbo);
    g.GenFramebuffers(2, m_copyFbo);
    // One-byte alignment keeps rows tightly packed: a 5-pixel row at 3 bytes a pixel is 15 bytes,
    // not padded to 16.
    g.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    g.PixelStorei(GL_PACK_ALIGNMENT, 1);
    g.Enable(GL_PROGRAM_POINT_SIZE);
    // Rows are stored top first, so the sprite's top is the lower GL row.
    g.PointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
    g.FrontFace(GL_CCW);
    return InitPresent(error);
}

void CGlBackend::SetSwapInterval(bool vsync)
{
    SDL_GL_SetSwapInterval(vsync ? 1 : 0);
}

void CGlBackend::WaitIdle()
{
    g.Finish();
}

void CGlBackend::BeginFragmentCount()
{
    if (!m_fragmentQuery) g.GenQueries(1, &m_fragmentQuery);
    g.BeginQuery(GL_SAMPLES_PASSED, m_fragmentQuery);
}

std::uint64_t CGlBackend::EndFragmentCount()
{
    if (!m_fragmentQuery) return 0;
    g.EndQuery(GL_SAMPLES_PASSED);
    GLuint64 count = 0;
    // GL_QUERY_RESULT waits until the count is available, so this call stalls until the counted
    // draws have finished.
    g.GetQueryObjectui64v(m_fragmentQuery, GL_QUERY_RESULT, &count);
    return count;
}

void CGlBackend::SetCacheEnabled(bool enabled)
{
    m_bCache = enabled;
    // Forgets what was last sent to GL, so the next draw resends all state whichever way the cache
    // was switched.
    m_pRaster->valid = false;
    m_nDirty = kDirtyAll;
}

void CGlBackend::FlushGraveyard()
{
    // A lock-free test, so that draws with nothing queued never take the mutex.
    if (!m_pCore->buried.load(std::memory_order_acquire)) return; // checked on every draw
    std::vector<std::pair<EGlKind, std::uint32_t>> dead;
    {
        std::lock_guard lock(m_pCore->mutex);
        // The names are taken out under the lock and deleted after it is released, so threads
        // queuing names never wait on GL calls.
        dead.swap(m_pCore->graveyard);
        m_pCore->buried.store(false, std::memory_order_relaxed);
    }
    for (auto [kind, name] : dead)
    {
        GLuint n = name;
        if (kind == EGlKind::Texture)
        {
            g.DeleteTextures(1, &n);
            // GL may give a deleted name to a new object, so a cached binding of that name must
            // not make the next bind look redundant.
            for (auto& t : m_boundNames)
                if (t == name) t = 0;
        }
        else if (kind == EGlKind::Buffer)
        {
            g.DeleteBuffers(1, &n);
            // The same applies to the stream and index buffer caches.
            if (m_nLastBufferName == name) m_nLastBufferName = 0, m_pLastStream = nullptr;
            if (m_nLastIndexName == name) m_nLastIndexName = 0;
        }
        else
            g.DeleteRenderbuffers(1, &n);
    }
}

} // namespace plat::d3d::detail
