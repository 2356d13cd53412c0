// src/platform/services/sdl_library.cpp
#include <dlfcn.h>

#include "platform/services/sdl_library.h"

namespace platform::sdl {

namespace {

// SDL 2's stable name, then the plain one of a development install.
constexpr const char* kFiles[] = {"libSDL2-2.0.so.0", "libSDL2.so"};

// The outcome of the one attempt to load: `library` may be called through only when `ok` is true,
// otherwise `error` says why.
struct Loaded {
    Library library{};
    std::string error;
    bool ok = false;
};

// Finds `name` in the opened library; false (with the name in `error`) when it is not there.
template <class F> bool find(void* handle, const char* name, F& out, std::string& error) {
    // The caller's pointer type gives F, so each address takes the signature declared in SDL's own
    // header.
    out = reinterpret_cast<F>(dlsym(handle, name));
    // Only the first missing name is kept, as later failures find `error` already filled.
    if (!out && error.empty()) error = std::string("SDL has no ") + name;
    return out != nullptr;
}

// Tries the file names in order and stops at the first that opens, then fills the table by name.
Loaded open() {
    Loaded loaded;
    void* handle = nullptr;
    for (const char* file : kFiles)
        if ((handle = dlopen(file, RTLD_NOW | RTLD_LOCAL))) break;
    if (!handle) {
        // dlerror() describes the latest failure, so when both names fail the message is about the
        // second one.
        const char* why = dlerror();
        loaded.error = std::string("SDL 2 cannot be loaded (") + (why ? why : "libSDL2-2.0.so.0 not found") + ")";
        return loaded;
    }
    // Kept open for the life of the process: SDL's threads (audio) may outlive any owner here.
    Library& l = loaded.library;
    std::string& e = loaded.error;
    // `&=` does not short-circuit, so every lookup runs even after one has failed. One missing
    // function makes the whole library count as not loaded, so a caller never meets a null entry
    // after load() said yes.
    bool ok = true;
    ok &= find(handle, "SDL_CloseAudioDevice", l.CloseAudioDevice, e);
    ok &= find(handle, "SDL_CreateWindow", l.CreateWindow, e);
    ok &= find(handle, "SDL_DestroyWindow", l.DestroyWindow, e);
    ok &= find(handle, "SDL_GL_CreateContext", l.GL_CreateContext, e);
    ok &= find(handle, "SDL_GL_DeleteContext", l.GL_DeleteContext, e);
    ok &= find(handle, "SDL_GL_GetDrawableSize", l.GL_GetDrawableSize, e);
    ok &= find(handle, "SDL_GL_MakeCurrent", l.GL_MakeCurrent, e);
    ok &= find(handle, "SDL_GL_SetAttribute", l.GL_SetAttribute, e);
    ok &= find(handle, "SDL_GL_SetSwapInterval", l.GL_SetSwapInterval, e);
    ok &= find(handle, "SDL_GL_SwapWindow", l.GL_SwapWindow, e);
    ok &= find(handle, "SDL_GetCurrentVideoDriver", l.GetCurrentVideoDriver, e);
    ok &= find(handle, "SDL_GetError", l.GetError, e);
    ok &= find(handle, "SDL_HapticClose", l.HapticClose, e);
    ok &= find(handle, "SDL_HapticOpenFromMouse", l.HapticOpenFromMouse, e);
    ok &= find(handle, "SDL_HapticRumbleInit", l.HapticRumbleInit, e);
    ok &= find(handle, "SDL_HapticRumblePlay", l.HapticRumblePlay, e);
    ok &= find(handle, "SDL_InitSubSystem", l.InitSubSystem, e);
    ok &= find(handle, "SDL_LockAudioDevice", l.LockAudioDevice, e);
    ok &= find(handle, "SDL_MouseIsHaptic", l.MouseIsHaptic, e);
    ok &= find(handle, "SDL_OpenAudioDevice", l.OpenAudioDevice, e);
    ok &= find(handle, "SDL_PauseAudioDevice", l.PauseAudioDevice, e);
    ok &= find(handle, "SDL_PollEvent", l.PollEvent, e);
    ok &= find(handle, "SDL_QuitSubSystem", l.QuitSubSystem, e);
    ok &= find(handle, "SDL_SetHint", l.SetHint, e);
    ok &= find(handle, "SDL_UnlockAudioDevice", l.UnlockAudioDevice, e);
    loaded.ok = ok;
    return loaded;
}

// A local static is initialised once, even when several threads arrive together. A failure is kept
// as well: installing SDL while the process runs changes nothing until the next start.
const Loaded& loaded() {
    static const Loaded once = open();
    return once;
}

}   // namespace

// `why` may be null, and is left untouched on success.
bool load(std::string* why) {
    const Loaded& l = loaded();
    if (!l.ok && why) *why = l.error;
    return l.ok;
}

const Library& library() { return loaded().library; }

}   // namespace platform::sdl
