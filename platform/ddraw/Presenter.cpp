/*
 * Shows a finished frame of packed 16-bit (5-6-5) or 32-bit pixels in the window. One way uploads
 * the frame to a texture and draws it with a private GL 3.3 core context; the other, used when
 * that context cannot be made, does a scaled blit onto SDL's window surface. Show tries the GL
 * set-up on its first call only, and from then on m_context picks the path for every frame. Both
 * paths place the picture through Place. Both can also read the window's pixels back, top row
 * first, as 32-bit words instead of presenting the frame.
 */
#include "platform/ddraw/Presenter.h"
#include "platform/ddraw/WindowPixels.h"

#include "platform/Debug.h"
#include "platform/d3d8/gl/GlApi.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace plat::ddraw
{

using d3d::gl::g;

namespace
{

// Alpha is forced to 1, so whatever the fourth byte of a 32-bit frame holds, the window gets
// opaque pixels.
const char* kFs = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uImage;
out vec4 oColor;
void main()
{
    oColor = vec4(texture(uImage, vUv).rgb, 1.0);
}
)";

// Makes a context current for the length of a scope and puts back the one
// that was current before.
class CCurrent
{
public:
    // Records the caller's window and context before switching, because SDL_GL_MakeCurrent
    // replaces them.
    CCurrent(SDL_Window* window, void* context)
        : m_pWindow(SDL_GL_GetCurrentWindow()), m_context(SDL_GL_GetCurrentContext())
    {
        SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(context));
    }
    ~CCurrent()
    {
        // With no context current before the scope, the presenter's context stays current
        // afterwards.
        if (m_context) SDL_GL_MakeCurrent(m_pWindow, m_context);
    }

private:
    SDL_Window* m_pWindow;
    SDL_GLContext m_context;
};

// Returns 0 on a compile failure, after deleting the shader; InitGl tests both results for 0.
GLuint Compile(GLenum type, const char* src)
{
    const GLuint s = g.CreateShader(type);
    g.ShaderSource(s, 1, &src, nullptr);
    g.CompileShader(s);
    GLint ok = 0;
    g.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        g.DeleteShader(s);
        return 0;
    }
    return s;
}

} // namespace

CPresenter::CPresenter(SDL_Window* window) : m_pWindow(window) {}

// Gives the picture's rectangle in window pixels, top-left origin. Without a logical mode, or with
// a zero frame size, the picture fills the window. Pictures are only ever shrunk, never enlarged:
// a 1024x768 mode in a 1280x720 window gives k = min(1.25, 0.9375), so 960x720 at (160, 0). A
// 640x480 mode in 1920x1080 keeps its size at (640, 300).
CPresenter::SPlace CPresenter::Place(std::uint32_t width, std::uint32_t height, int w, int h) const
{
    if (!m_bLogical || width == 0 || height == 0) return SPlace{0, 0, w, h};
    // A mode the display does not have leaves a larger screen: the mode's
    // picture keeps its size in the middle of it.
    int pw = int(width), ph = int(height);
    if (pw > w || ph > h)
    {
        const float k = std::min(float(w) / float(pw), float(h) / float(ph));
        pw = std::max(1, int(float(pw) * k));
        ph = std::max(1, int(float(ph) * k));
    }
    return SPlace{(w - pw) / 2, (h - ph) / 2, pw, ph};
}

// The GL objects belong to the presenter's context, so it must be current while they are deleted.
CPresenter::~CPresenter()
{
    if (!m_context) return;
    {
        CCurrent current(m_pWindow, m_context);
        g.DeleteProgram(m_program);
        g.DeleteTextures(1, &m_texture);
        g.DeleteVertexArrays(1, &m_vao);
    }
    // Deleting a current context leaves none current; CCurrent above has
    // already put the caller's back.
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
}

bool CPresenter::InitGl()
{
    // Set first so that a failed set-up is not tried again on every frame.
    m_bTriedGl = true;
    if (!(SDL_GetWindowFlags(m_pWindow) & SDL_WINDOW_OPENGL)) return false;
    SDL_Window* oldWindow = SDL_GL_GetCurrentWindow();
    // SDL_GL_CreateContext makes the new context current, so the caller's context is saved to be
    // put back on every path.
    SDL_GLContext oldContext = SDL_GL_GetCurrentContext();
    // The 3.3 core request matches the "#version 330 core" of both shaders.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GLContext context = SDL_GL_CreateContext(m_pWindow);
    if (!context)
    {
        plat::OutputDebugString(
            (std::string("DirectDraw: no GL context, drawing through SDL: ") + SDL_GetError() + "\n")
                .c_str());
        if (oldContext) SDL_GL_MakeCurrent(oldWindow, oldContext);
        return false;
    }
    m_context = context;
    bool ok = d3d::gl::LoadGlApi(nullptr);
    if (ok)
    {
        // A swap interval of 0 keeps SwapWindow from waiting for the display's refresh.
        SDL_GL_SetSwapInterval(0);
        const GLuint vs = Compile(GL_VERTEX_SHADER, d3d::gl::kFullScreenVertexShader),
                     fs = Compile(GL_FRAGMENT_SHADER, kFs);
        ok = vs && fs;
        if (ok)
        {
            m_program = g.CreateProgram();
            g.AttachShader(m_program, vs);
            g.AttachShader(m_program, fs);
            // Must come before LinkProgram, which is where the binding takes effect.
            g.BindFragDataLocation(m_program, 0, "oColor");
            g.LinkProgram(m_program);
            GLint linked = 0;
            g.GetProgramiv(m_program, GL_LINK_STATUS, &linked);
            ok = linked != 0;
        }
        // The linked program keeps what it needs, so the shaders are freed whether or not linking
        // worked.
        if (vs) g.DeleteShader(vs);
        if (fs) g.DeleteShader(fs);
        g.GenTextures(1, &m_texture);
        g.GenVertexArrays(1, &m_vao);
    }
    if (oldContext) SDL_GL_MakeCurrent(oldWindow, oldContext);
    if (!ok)
    {
        plat::OutputDebugString("DirectDraw: GL set-up failed, drawing through SDL\n");
        SDL_GL_DeleteContext(context);
        m_context = nullptr;
        // Zeroed names leave nothing for the destructor, which returns at once without a context
        // anyway.
        m_program = m_texture = m_vao = 0;
    }
    return ok;
}

bool CPresenter::Show(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                      std::uint32_t bits, std::vector<std::uint32_t>* readBack, int* readWidth,
                      int* readHeight)
{
    // Once InitGl has failed, m_context stays null and every later frame goes through ShowSurface.
    if (!m_bTriedGl) InitGl();
    if (m_context) return ShowGl(pixels, width, height, bits, readBack, readWidth, readHeight);
    return ShowSurface(pixels, width, height, bits, readBack, readWidth, readHeight);
}

bool CPresenter::ShowGl(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                        std::uint32_t bits, std::vector<std::uint32_t>* readBack, int* readWidth,
                        int* readHeight)
{
    CCurrent current(m_pWindow, m_context);
    int w = 0, h = 0;
    // A mode's picture is centred in the window the display really shows.
    if (m_bLogical)
        RealDrawableSize(m_pWindow, &w, &h);
    else
        SDL_GL_GetDrawableSize(m_pWindow, &w, &h);
    // Resets the state the frame's triangle depends on, so the texture lands in the viewport
    // unchanged.
    g.BindFramebuffer(GL_FRAMEBUFFER, 0);
    g.Disable(GL_BLEND);
    g.Disable(GL_DEPTH_TEST);
    g.Disable(GL_CULL_FACE);
    g.Disable(GL_SCISSOR_TEST);
    const SPlace place = Place(width, height, w, h);
    // Black borders are cleared only when the picture leaves part of the window uncovered.
    if (place.w != w || place.h != h)
    {
        g.Viewport(0, 0, w, h);
        g.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        g.Clear(GL_COLOR_BUFFER_BIT);
    }
    // GL counts rows from the bottom.
    g.Viewport(place.x, h - place.y - place.h, place.w, place.h);
    // Frame rows are tightly packed; for example, a 16-bit row of odd width is not a multiple of 4
    // bytes.
    g.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    g.PixelStorei(GL_PACK_ALIGNMENT, 1);
    g.ActiveTexture(GL_TEXTURE0);
    g.BindTexture(GL_TEXTURE_2D, m_texture);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Only level 0 is ever uploaded, so the texture is complete without mipmaps.
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // A 32-bit frame is read as little-endian 0xXXRRGGBB words; every bit count other than 16
    // takes this branch.
    if (bits == 16)
        g.TexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, GLsizei(width), GLsizei(height), 0, GL_RGB,
                     GL_UNSIGNED_SHORT_5_6_5, pixels);
    else
        g.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
    g.UseProgram(m_program);
    // Points the sampler at texture unit 0, where the frame was just bound.
    g.Uniform1i(g.GetUniformLocation(m_program, "uImage"), 0);
    g.BindVertexArray(m_vao);
    // A core profile needs a vertex array bound to draw, even though this one has no attribute
    // arrays set.
    g.DrawArrays(GL_TRIANGLES, 0, 3);
    // Reads the whole window, borders included, and reverses the row order to top first. It
    // returns before the swap, so the frame is not shown.
    if (readBack)
    {
        std::vector<std::uint32_t> rows(std::size_t(w) * std::size_t(h));
        g.ReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
        readBack->resize(rows.size());
        for (int y = 0; y < h; ++y) // GL rows run bottom first
            std::copy(rows.begin() + std::ptrdiff_t(y) * w, rows.begin() + std::ptrdiff_t(y + 1) * w,
                      readBack->begin() + std::ptrdiff_t(h - 1 - y) * w);
        *readWidth = w;
        *readHeight = h;
        return true;
    }
    SDL_GL_SwapWindow(m_pWindow);
    return true;
}

bool CPresenter::ShowSurface(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                             std::uint32_t bits, std::vector<std::uint32_t>* readBack, int* readWidth,
                             int* readHeight)
{
    SDL_Surface* target = SDL_GetWindowSurface(m_pWindow);
    if (!target) return false;
    // Wraps the caller's pixels in a surface, with each row width * bits / 8 bytes long. Any bit
    // count other than 16 is taken as RGB888, whose top byte is ignored.
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(pixels), int(width), int(height), int(bits), int(width * bits / 8),
        bits == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888);
    if (!image) return false;
    // SDL's surface has the mode's size; the display shows its top-left
    // part the size of the real window.
    int w = target->w, h = target->h;
    // For example, an 800x600 surface in a window really 640x480 places the picture within
    // 640x480.
    if (m_bLogical)
    {
        int realW = w, realH = h;
        RealDrawableSize(m_pWindow, &realW, &realH);
        w = std::min(w, realW);
        h = std::min(h, realH);
    }
    const SPlace place = Place(width, height, w, h);
    SDL_Rect to{place.x, place.y, place.w, place.h};
    if (place.w != target->w || place.h != target->h) SDL_FillRect(target, nullptr, 0);
    // Scales the whole frame into the placed rectangle.
    const bool ok = SDL_BlitScaled(image, nullptr, target, &to) == 0;
    SDL_FreeSurface(image);
    if (readBack)
    {
        // Converts the whole surface, not only the placed part, and copies each row without its
        // pitch padding. The window surface is not updated on this path.
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(target, SDL_PIXELFORMAT_ARGB8888, 0);
        if (!argb) return false;
        readBack->resize(std::size_t(argb->w) * std::size_t(argb->h));
        for (int y = 0; y < argb->h; ++y)
            std::memcpy(readBack->data() + std::size_t(y) * std::size_t(argb->w),
                        static_cast<const std::uint8_t*>(argb->pixels) +
                            std::size_t(y) * std::size_t(argb->pitch),
                        std::size_t(argb->w) * 4);
        *readWidth = argb->w;
        *readHeight = argb->h;
        SDL_FreeSurface(argb);
        return ok;
    }
    return ok && SDL_UpdateWindowSurface(m_pWindow) == 0;
}

} // namespace plat::ddraw
