#pragma once
// The drawing surface: an OpenGL ES 2.0 context in a window (SDL2) or headless (EGL surfaceless),
// with the design resolution and its policies.

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

enum class ResolutionPolicy {
    EXACT_FIT = 0,   // stretch both axes to the frame
    NO_BORDER = 1,   // uniform scale that fills the frame; the overflow is cropped
    SHOW_ALL = 2,    // uniform scale that shows everything; borders where the aspects differ
    FIXED_HEIGHT = 3,
    FIXED_WIDTH = 4,
};

// What the window system reported since the last poll; positions in frame pixels, top-left origin.
struct WindowEvent {
    enum class Type { MouseDown, MouseMove, MouseUp, Hidden, Shown, Quit, Resized };
    Type type;
    float x = 0, y = 0;
};

class GLView : public Ref {
public:
    // Context attributes: red 8, green 8, blue 8, alpha 8, depth 24, stencil 8.
    static GLView* createHeadless(int width, int height);
    // Null (with one log line) when no window can be opened.
    static GLView* createWindow(const std::string& title, int width, int height);
    ~GLView() override;

    bool isHeadless() const { return _headless; }
    Size getFrameSize() const { return _frameSize; }
    void makeCurrent();
    void swapBuffers();
    void pollEvents(std::vector<WindowEvent>& out);

    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    Size getDesignResolutionSize() const { return _designSize; }
    ResolutionPolicy getResolutionPolicy() const { return _policy; }
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    // The frame pixels the design area is drawn into (x, y from the bottom-left).
    Rect getViewportRect() const { return _viewport; }
    // Frame pixels (top-left origin) to design units with the top-left origin, as touches report.
    Vec2 frameToDesign(Vec2 framePoint) const;
    // Reads the current frame back as tightly packed RGBA rows, top row first.
    std::vector<uint8_t> readPixels() const;
    // The same for the lower-left width x height pixels of the bound framebuffer.
    static std::vector<uint8_t> readFramebufferPixels(int width, int height);

    // The window-system side of a view (headless or SDL2 window).
    struct Backend;

private:
    GLView(bool headless, Size frameSize, std::unique_ptr<Backend> backend);
    void updateViewport();

    bool _headless;
    Size _frameSize;
    std::unique_ptr<Backend> _backend;
    Size _designSize;
    ResolutionPolicy _policy = ResolutionPolicy::EXACT_FIT;
    float _scaleX = 1, _scaleY = 1;
    Rect _viewport;
};

} // namespace engine
