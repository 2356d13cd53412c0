// src/platform/render/gl_context.cpp - EGL surfaceless and SDL window contexts.
#include "platform/render/gl_context.h"

#include <cstdlib>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <SDL.h>

#include "platform/services/sdl_library.h"

namespace platform::render {
namespace {

// Gives the renderer a current OpenGL ES 3 context behind the GlContext interface, either
// offscreen through EGL or in an SDL window. A factory makes the object, calls open() once and
// hands it over when that succeeds; on failure the destructor undoes the steps already taken,
// judging by which handles and flags were set. The offscreen context draws into its own
// framebuffer, which resize() rebuilds, while the window draws to framebuffer 0 and follows the
// window's size through pollEvents(). EGL's error code is read right after the failing call,
// because reading it resets it and another EGL call would replace it.
std::string eglErrorText(const char* what) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, " (EGL error 0x%04x)", eglGetError());
    return std::string(what) + buffer;
}

class HeadlessContext final : public GlContext {
public:
    // Also cleans up after an open() that stopped halfway. The target goes first because GL delete
    // calls act on the current context; then the context is released from the thread so that
    // destroying it takes effect at once, and the display is terminated last.
    ~HeadlessContext() override {
        if (display_ != EGL_NO_DISPLAY) {
            if (context_ != EGL_NO_CONTEXT) {
                deleteTarget();
                eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
                eglDestroyContext(display_, context_);
            }
            eglTerminate(display_);
        }
    }

    // The steps build on each other: display, API, configuration, context, then the target, which
    // needs a current context. Each failure returns at once and leaves the cleanup to the
    // destructor.
    Result<void> open(int width, int height) {
        // Mesa picks the surfaceless platform from the environment when asked for the default display.
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay)
            display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        // Reached when the extension's entry point is missing or gave no display. The variable has
        // to be set before eglGetDisplay reads it, and the final 0 keeps a value the user has
        // already set.
        if (display_ == EGL_NO_DISPLAY) {
            setenv("EGL_PLATFORM", "surfaceless", 0);
            display_ = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        }
        if (display_ == EGL_NO_DISPLAY) return fail(eglErrorText("offscreen rendering: no EGL display"));
        EGLint major = 0, minor = 0;
        if (!eglInitialize(display_, &major, &minor)) {
            // Cleared so that the destructor does not terminate a display that was never
            // initialised.
            display_ = EGL_NO_DISPLAY;
            return fail(eglErrorText("offscreen rendering: EGL did not initialise"));
        }
        // Has to come before eglCreateContext, which makes a context for the API currently bound
        // to the thread.
        if (!eglBindAPI(EGL_OPENGL_ES_API)) return fail(eglErrorText("offscreen rendering: no OpenGL ES in EGL"));
        // No window will ever be made: the default surface type (window) would match nothing here.
        const EGLint configAttribs[] = {EGL_SURFACE_TYPE,
                                        EGL_DONT_CARE,
                                        EGL_RENDERABLE_TYPE,
                                        EGL_OPENGL_ES3_BIT,
                                        EGL_RED_SIZE,
                                        8,
                                        EGL_GREEN_SIZE,
                                        8,
                                        EGL_BLUE_SIZE,
                                        8,
                                        EGL_ALPHA_SIZE,
                                        8,
                                        EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        // Finding no match is not an error to EGL: the call succeeds with a count of 0, so both
        // are checked.
        if (!eglChooseConfig(display_, configAttribs, &config, 1, &count) || count == 0) {
            // The second try drops the 8-bit colour sizes. Frames do not depend on them, since
            // resize() picks the formats of the target's own renderbuffers.
            const EGLint anyEs3[] = {EGL_SURFACE_TYPE, EGL_DONT_CARE, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT,
                                     EGL_NONE};
            if (!eglChooseConfig(display_, anyEs3, &config, 1, &count) || count == 0)
                return fail(eglErrorText("offscreen rendering: no OpenGL ES 3 configuration"));
        }
        const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
        context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttribs);
        if (context_ == EGL_NO_CONTEXT) return fail(eglErrorText("offscreen rendering: no OpenGL ES 3 context"));
        if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_))
            return fail(eglErrorText("offscreen rendering: the context cannot be made current without a surface"));
        resize(width, height);
        // Checks the target just made, because resize() leaves its framebuffer bound. The message
        // uses the stored size, which may differ from the requested one after clamping.
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return fail("offscreen rendering: the " + std::to_string(width_) + "x" + std::to_string(height_) +
                        " target is incomplete");
        return {};
    }

    int width() const override { return width_; }
    int height() const override { return height_; }
    unsigned framebuffer() const override { return framebuffer_; }
    bool isWindow() const override { return false; }

    // Needs the context to be current. Sizes are raised to at least 1, so resize(0, 720) makes a
    // 1x720 target. An unchanged size returns early and keeps the contents; otherwise the old
    // target is deleted, its pixels are lost, and framebuffer() has to be read again. The new
    // framebuffer stays bound on return.
    void resize(int width, int height) override {
        width = std::max(1, width);
        height = std::max(1, height);
        if (framebuffer_ && width == width_ && height == height_) return;
        deleteTarget();
        width_ = width;
        height_ = height;
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glGenRenderbuffers(1, &color_);
        glBindRenderbuffer(GL_RENDERBUFFER, color_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width_, height_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    }

private:
    // The names are set back to 0 so that a second call deletes nothing and resize() knows there
    // is no target to keep.
    void deleteTarget() {
        if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
        if (color_) glDeleteRenderbuffers(1, &color_);
        if (depth_) glDeleteRenderbuffers(1, &depth_);
        framebuffer_ = color_ = depth_ = 0;
    }

    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    GLuint framebuffer_ = 0, color_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
};

// Owns the SDL video subsystem, the window and its GL context, taken in that order and given back
// in reverse.
class WindowContext final : public GlContext {
public:
    ~WindowContext() override {
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        if (initialised_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    Result<void> open(const std::string& title, int width, int height) {
        // A display that cannot be reached makes the video layer try the others in turn and end
        // on one that shows nothing: only X is tried where only X is named, and a driver that
        // shows nothing is a window only when it was asked for by name.
        const auto set = [](const char* name) {
            // An empty variable counts as unset, so DISPLAY="" does not force the x11 driver.
            const char* value = std::getenv(name);
            return value && *value;
        };
        // The hint has to be in place before SDL_InitSubSystem, which is where the driver is
        // chosen.
        if (!set("SDL_VIDEODRIVER") && !set("WAYLAND_DISPLAY") && set("DISPLAY"))
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
            return fail(std::string("window: SDL video did not start: ") + SDL_GetError());
        // Set before the checks that follow, so that the destructor shuts video down again if one
        // of them fails.
        initialised_ = true;
        // SDL returns null when no driver is active, and a std::string cannot be built from null.
        const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        if (!set("SDL_VIDEODRIVER") && (driver == "offscreen" || driver == "dummy"))
            return fail("window: no display could be reached; the video layer fell back to '" + driver +
                        "', which shows nothing");
        // Attributes and the ES driver hint take effect when the window and context are created,
        // so they all have to be set before SDL_CreateWindow.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        // The renderer resolves its multisampled frame into the window with a blit, which GLES 3
        // allows only between matching formats: ask for the same RGBA8 it draws in.
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
        // The mouse stands in for the finger; real touches arrive as touch events of their own.
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        // With high DPI allowed, the drawable can have more pixels than the size asked for: an
        // 800x600 window at scale 2 has a 1600x1200 drawable. That is why the stored size comes
        // from updateSize() and not from these arguments.
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_)
            return fail(std::string("window: cannot open a ") + std::to_string(width) + "x" + std::to_string(height) +
                        " window: " + SDL_GetError());
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) return fail(std::string("window: no OpenGL ES 3.0 context: ") + SDL_GetError());
        SDL_GL_MakeCurrent(window_, context_);
        // The result is not checked: where the driver refuses vsync, the window still opens and
        // swaps without waiting.
        SDL_GL_SetSwapInterval(1);
        // Gives width() and height() real values before the first frame, without waiting for a
        // size event.
        updateSize();
        focused_ = true;   // a new window counts as focused until told otherwise
        return {};
    }

    int width() const override { return width_; }
    int height() const override { return height_; }
    unsigned framebuffer() const override { return 0; }
    bool isWindow() const override { return true; }
    bool focused() const override { return focused_; }
    void swap() override { SDL_GL_SwapWindow(window_); }

    // Empties the whole queue on each call. The window's own state is updated before the handler
    // sees an event, so a handler that asks for the size or focus gets the new values. The event
    // lives in a local variable that the next one overwrites, so a handler must copy what it wants
    // to keep.
    bool pollEvents(const std::function<void(const void* sdlEvent)>& handler) override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) open_ = false;
            if (e.type == SDL_WINDOWEVENT) {
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        focused_ = true;
                        break;
                    // Being shown or restored does not set the flag again by itself; that waits
                    // for a focus-gained event.
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN:
                        focused_ = false;
                        break;
                    // One resize can send both events. Reading the size twice does no harm, as it
                    // is queried from the window and not taken from the event.
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED:
                        updateSize();
                        break;
                    case SDL_WINDOWEVENT_CLOSE:
                        open_ = false;
                        break;
                    default:
                        break;
                }
            }
            if (handler) handler(&e);
        }
        return open_;
    }

private:
    // Asks for pixels rather than window units, and keeps both sides at 1 or more even if the
    // window reports 0.
    void updateSize() {
        SDL_GL_GetDrawableSize(window_, &width_, &height_);
        width_ = std::max(1, width_);
        height_ = std::max(1, height_);
    }

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool initialised_ = false;
    // Goes from true to false once and is not set back, so pollEvents() keeps returning false
    // after a close request.
    bool open_ = true;
    bool focused_ = true;
    int width_ = 0, height_ = 0;
};

}   // namespace

Result<std::unique_ptr<GlContext>> makeHeadlessContext(int width, int height) {
    auto context = std::make_unique<HeadlessContext>();
    // Returning here destroys the context object, which releases whatever open() had acquired.
    if (Result<void> r = context->open(width, height); !r) return fail(r.error());
    return std::unique_ptr<GlContext>(std::move(context));
}

Result<std::unique_ptr<GlContext>> makeWindowContext(const std::string& title, int width, int height) {
    // The SDL library has to be loaded before WindowContext makes its first SDL call; `why`
    // receives the reason when that fails.
    if (std::string why; !sdl::load(&why)) return fail("window: " + why);
    auto context = std::make_unique<WindowContext>();
    if (Result<void> r = context->open(title, width, height); !r) return fail(r.error());
    return std::unique_ptr<GlContext>(std::move(context));
}

}   // namespace platform::render
