/*
 * Provides the OpenGL ES 2.0 drawing surface and maps between frame pixels and design units. A
 * factory creates a backend, headless through EGL or a window through SDL2, and hands it to the
 * view only once its init has succeeded; the view then forwards context, swap and event calls to
 * it. updateViewport derives scales and viewport from the frame size, design size and policy, and
 * the visible area and touch conversion build on those results. Reading pixels uses whichever GL
 * context is current on the calling thread.
 */
#include "engine/platform/GLView.h"

#include "engine/base/Log.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <SDL.h>

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstring>

namespace engine {

struct GLView::Backend {
    virtual ~Backend() = default;
    virtual void makeCurrent() = 0;
    virtual void swapBuffers() = 0;
    // Does nothing by default, so a headless view reports no events.
    virtual void pollEvents(std::vector<WindowEvent>&) {}
};

namespace {

// dl_iterate_phdr calls this for each loaded module and goes on as long as it returns 0.
// RTLD_NOLOAD loads nothing new; together with RTLD_NODELETE it only marks the module already
// present as one never to unload.
int pinDriverModule(dl_phdr_info* info, size_t, void*)
{
    if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
        dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

// The GL driver stays loaded for the life of the process once a display has loaded it: a view made
// again later does not reload it, and leak checkers still see the driver's own allocations.
void pinGLDriver() { dl_iterate_phdr(pinDriverModule, nullptr); }

// The sizes are minimums, and the pbuffer bit is needed because the headless surface is a pbuffer.
const EGLint kConfigAttributes[] = {
    EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
    EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
    EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE};

// Mesa's surfaceless platform: a real GPU pipeline (llvmpipe where no GPU exists) with no display.
struct HeadlessBackend final : GLView::Backend {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;

    // On failure it returns at once and leaves what was already created to the destructor.
    bool init(int width, int height)
    {
        // This is an extension function, so it is looked up at run time and may be missing;
        // display then stays EGL_NO_DISPLAY and the next check fails.
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay)
            display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
            log("<GLView> no headless EGL display");
            return false;
        }
        EGLConfig config;
        EGLint count = 0;
        // eglChooseConfig also succeeds when nothing matches, so the count has to be checked as
        // well.
        if (!eglChooseConfig(display, kConfigAttributes, &config, 1, &count) || count == 0) {
            log("<GLView> no EGL configuration with RGBA8, depth 24, stencil 8");
            return false;
        }
        // eglCreateContext makes a context for the API bound on this thread, so the binding comes
        // first.
        eglBindAPI(EGL_OPENGL_ES_API);
        const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
        const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
        if (context == EGL_NO_CONTEXT || surface == EGL_NO_SURFACE) {
            log("<GLView> cannot create the headless context (0x%04X)", eglGetError());
            return false;
        }
        makeCurrent();
        // Must follow eglInitialize: the pinning finds only a driver that is already loaded.
        pinGLDriver();
        return true;
    }
    ~HeadlessBackend() override
    {
        if (display == EGL_NO_DISPLAY)
            return;
        // Releases the context first, since EGL puts off destroying a context or surface that is
        // still current.
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (surface != EGL_NO_SURFACE)
            eglDestroySurface(display, surface);
        if (context != EGL_NO_CONTEXT)
            eglDestroyContext(display, context);
        eglTerminate(display);
    }
    void makeCurrent() override { eglMakeCurrent(display, surface, surface, context); }
    // A pbuffer has no screen to present to; flushing just sends the pending commands on, and the
    // picture stays readable.
    void swapBuffers() override { glFlush(); }
};

// Members stay null until they are created, so the destructor can clean up after an init that
// stopped halfway.
struct WindowBackend final : GLView::Backend {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;

    bool init(const std::string& title, int width, int height)
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            log("<GLView> cannot start video: %s", SDL_GetError());
            return false;
        }
        // The attributes must be set before the window is created, because SDL picks the window's
        // pixel format from them.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                  height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
        if (!window) {
            log("<GLView> cannot open a window: %s", SDL_GetError());
            return false;
        }
        context = SDL_GL_CreateContext(window);
        if (!context) {
            log("<GLView> cannot create a GL ES 2.0 context: %s", SDL_GetError());
            return false;
        }
        // Swapping does not wait for the display's refresh, so the frame rate has to be paced
        // elsewhere. The new context is already current, as SDL makes it so on creation.
        SDL_GL_SetSwapInterval(0);
        return true;
    }
    ~WindowBackend() override
    {
        if (context)
            SDL_GL_DeleteContext(context);
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    void makeCurrent() override { SDL_GL_MakeCurrent(window, context); }
    void swapBuffers() override { SDL_GL_SwapWindow(window); }
    // Empties SDL's queue and appends to `out` without clearing it, so older entries stay in
    // front.
    void pollEvents(std::vector<WindowEvent>& out) override
    {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
            case SDL_QUIT:
                out.push_back({WindowEvent::Type::Quit});
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT)
                    out.push_back({WindowEvent::Type::MouseDown, float(e.button.x), float(e.button.y)});
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT)
                    out.push_back({WindowEvent::Type::MouseUp, float(e.button.x), float(e.button.y)});
                break;
            case SDL_MOUSEMOTION:
                // Movement is reported only while the left button is held, like a finger dragged
                // over a touch screen.
                if (e.motion.state & SDL_BUTTON_LMASK)
                    out.push_back({WindowEvent::Type::MouseMove, float(e.motion.x), float(e.motion.y)});
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN)
                    out.push_back({WindowEvent::Type::Hidden});
                else if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN)
                    out.push_back({WindowEvent::Type::Shown});
                break;
            default:
                break;
            }
        }
    }
};

} // namespace

// The design size starts as the frame size under EXACT_FIT, so both scales are 1 until a design
// resolution is set.
GLView::GLView(bool headless, Size frameSize, std::unique_ptr<Backend> backend)
    : _headless(headless), _frameSize(frameSize), _backend(std::move(backend)), _designSize(frameSize)
{
    updateViewport();
}

// Defined here because destroying the unique_ptr needs the complete Backend, which the header only
// declares.
GLView::~GLView() = default;

GLView* GLView::createHeadless(int width, int height)
{
    auto backend = std::make_unique<HeadlessBackend>();
    // When init fails, the unique_ptr destroys the half-made backend and the caller gets null.
    if (!backend->init(width, height))
        return nullptr;
    return new GLView(true, Size(float(width), float(height)), std::move(backend));
}

GLView* GLView::createWindow(const std::string& title, int width, int height)
{
    auto backend = std::make_unique<WindowBackend>();
    if (!backend->init(title, width, height))
        return nullptr;
    return new GLView(false, Size(float(width), float(height)), std::move(backend));
}

void GLView::makeCurrent() { _backend->makeCurrent(); }
void GLView::swapBuffers() { _backend->swapBuffers(); }
void GLView::pollEvents(std::vector<WindowEvent>& out) { _backend->pollEvents(out); }

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy)
{
    // Ignores sizes that are not positive and keeps the former resolution; updateViewport would
    // otherwise divide by zero.
    if (width <= 0 || height <= 0)
        return;
    _designSize = Size(width, height);
    _policy = policy;
    updateViewport();
}

void GLView::updateViewport()
{
    const float fw = _frameSize.width, fh = _frameSize.height;
    // These are references, so the FIXED policies change the stored design size itself and
    // getDesignResolutionSize returns the adjusted value.
    float& dw = _designSize.width;
    float& dh = _designSize.height;
    _scaleX = fw / dw;
    _scaleY = fh / dh;
    switch (_policy) {
    case ResolutionPolicy::NO_BORDER:
        _scaleX = _scaleY = std::max(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::SHOW_ALL:
        _scaleX = _scaleY = std::min(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::FIXED_HEIGHT:
        _scaleX = _scaleY;
        // Rounding up lets the viewport cover the whole frame. In the example above, 1280 / 1.125
        // = 1137.8 becomes 1138 design units, and the viewport is 1280.25 pixels wide.
        dw = std::ceil(fw / _scaleX);
        break;
    case ResolutionPolicy::FIXED_WIDTH:
        _scaleY = _scaleX;
        dh = std::ceil(fh / _scaleY);
        break;
    case ResolutionPolicy::EXACT_FIT:
        break;
    }
    const float vw = dw * _scaleX, vh = dh * _scaleY;
    _viewport = Rect((fw - vw) / 2, (fh - vh) / 2, vw, vh);
}

// Only NO_BORDER crops the design. With the frame of 1280 x 720 and the design of 960 x 640, 960 x
// 540 units remain visible.
Size GLView::getVisibleSize() const
{
    if (_policy == ResolutionPolicy::NO_BORDER)
        return Size(_frameSize.width / _scaleX, _frameSize.height / _scaleY);
    return _designSize;
}

Vec2 GLView::getVisibleOrigin() const
{
    if (_policy == ResolutionPolicy::NO_BORDER) {
        const Size visible = getVisibleSize();
        // The crop is the same on both sides, so the origin is half of what is hidden: (640 - 540)
        // / 2 = 50 units in y for that example.
        return Vec2((_designSize.width - visible.width) / 2, (_designSize.height - visible.height) / 2);
    }
    return Vec2::ZERO;
}

// The result is not clamped, so a point in a border lies outside the design area. With SHOW_ALL in
// the example, the frame's centre (640, 360) gives (480, 320), while x = 0 gives about -89.
Vec2 GLView::frameToDesign(Vec2 p) const
{
    // The viewport's y counts from the bottom; touches count from the top.
    const float top = _frameSize.height - (_viewport.origin.y + _viewport.size.height);
    return Vec2((p.x - _viewport.origin.x) / _scaleX, (p.y - top) / _scaleY);
}

// The view's context must be current. In a window, read before swapBuffers, since the back buffer
// is undefined after a swap.
std::vector<uint8_t> GLView::readPixels() const
{
    return readFramebufferPixels(int(_frameSize.width), int(_frameSize.height));
}

std::vector<uint8_t> GLView::readFramebufferPixels(int w, int h)
{
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    // A larger alignment set elsewhere could pad the rows and make glReadPixels write past the
    // buffer: at 8, a row 3 pixels wide takes 16 bytes instead of 12. The setting stays in force
    // afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL rows run bottom-up; flip them so the first row is the top of the picture.
    const size_t stride = size_t(w) * 4;
    std::vector<uint8_t> row(stride);
    // Swaps rows from the outside in; with an odd height the middle row stays in place, so 5 rows
    // need 2 swaps.
    for (int y = 0; y < h / 2; ++y) {
        uint8_t* a = pixels.data() + size_t(y) * stride;
        uint8_t* b = pixels.data() + size_t(h - 1 - y) * stride;
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
    }
    return pixels;
}

} // namespace engine
