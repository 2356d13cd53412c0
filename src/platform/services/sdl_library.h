// src/platform/services/sdl_library.h - SDL, loaded the first time the window game needs it. The
// runner is not linked to SDL: the headless game (the tests' and tools' game) never loads it, nor
// the audio and display libraries SDL brings along (the sound servers' clients and their decoders,
// X11, Wayland). The platform's SDL files include this after <SDL.h> and call SDL as usual: each
// function they use is named here and called through the loaded library, as GL loaders do.
#pragma once
#include <SDL.h>

#include <string>

namespace platform::sdl {

// Every SDL function the platform calls. A new one is added here (the link fails until it is).
struct Library {
    decltype(&::SDL_CloseAudioDevice) CloseAudioDevice;
    decltype(&::SDL_CreateWindow) CreateWindow;
    decltype(&::SDL_DestroyWindow) DestroyWindow;
    decltype(&::SDL_GL_CreateContext) GL_CreateContext;
    decltype(&::SDL_GL_DeleteContext) GL_DeleteContext;
    decltype(&::SDL_GL_GetDrawableSize) GL_GetDrawableSize;
    decltype(&::SDL_GL_MakeCurrent) GL_MakeCurrent;
    decltype(&::SDL_GL_SetAttribute) GL_SetAttribute;
    decltype(&::SDL_GL_SetSwapInterval) GL_SetSwapInterval;
    decltype(&::SDL_GL_SwapWindow) GL_SwapWindow;
    decltype(&::SDL_GetCurrentVideoDriver) GetCurrentVideoDriver;
    decltype(&::SDL_GetError) GetError;
    decltype(&::SDL_HapticClose) HapticClose;
    decltype(&::SDL_HapticOpenFromMouse) HapticOpenFromMouse;
    decltype(&::SDL_HapticRumbleInit) HapticRumbleInit;
    decltype(&::SDL_HapticRumblePlay) HapticRumblePlay;
    decltype(&::SDL_InitSubSystem) InitSubSystem;
    decltype(&::SDL_LockAudioDevice) LockAudioDevice;
    decltype(&::SDL_MouseIsHaptic) MouseIsHaptic;
    decltype(&::SDL_OpenAudioDevice) OpenAudioDevice;
    decltype(&::SDL_PauseAudioDevice) PauseAudioDevice;
    decltype(&::SDL_PollEvent) PollEvent;
    decltype(&::SDL_QuitSubSystem) QuitSubSystem;
    decltype(&::SDL_SetHint) SetHint;
    decltype(&::SDL_UnlockAudioDevice) UnlockAudioDevice;
};

// Loads SDL once (later calls return the same answer): whether it is there to call, and if not,
// why, in `why`.
bool load(std::string* why = nullptr);
// The loaded library; only after load() said yes.
const Library& library();

}   // namespace platform::sdl

#define SDL_CloseAudioDevice (::platform::sdl::library().CloseAudioDevice)
#define SDL_CreateWindow (::platform::sdl::library().CreateWindow)
#define SDL_DestroyWindow (::platform::sdl::library().DestroyWindow)
#define SDL_GL_CreateContext (::platform::sdl::library().GL_CreateContext)
#define SDL_GL_DeleteContext (::platform::sdl::library().GL_DeleteContext)
#define SDL_GL_GetDrawableSize (::platform::sdl::library().GL_GetDrawableSize)
#define SDL_GL_MakeCurrent (::platform::sdl::library().GL_MakeCurrent)
#define SDL_GL_SetAttribute (::platform::sdl::library().GL_SetAttribute)
#define SDL_GL_SetSwapInterval (::platform::sdl::library().GL_SetSwapInterval)
#define SDL_GL_SwapWindow (::platform::sdl::library().GL_SwapWindow)
#define SDL_GetCurrentVideoDriver (::platform::sdl::library().GetCurrentVideoDriver)
#define SDL_GetError (::platform::sdl::library().GetError)
#define SDL_HapticClose (::platform::sdl::library().HapticClose)
#define SDL_HapticOpenFromMouse (::platform::sdl::library().HapticOpenFromMouse)
#define SDL_HapticRumbleInit (::platform::sdl::library().HapticRumbleInit)
#define SDL_HapticRumblePlay (::platform::sdl::library().HapticRumblePlay)
#define SDL_InitSubSystem (::platform::sdl::library().InitSubSystem)
#define SDL_LockAudioDevice (::platform::sdl::library().LockAudioDevice)
#define SDL_MouseIsHaptic (::platform::sdl::library().MouseIsHaptic)
#define SDL_OpenAudioDevice (::platform::sdl::library().OpenAudioDevice)
#define SDL_PauseAudioDevice (::platform::sdl::library().PauseAudioDevice)
#define SDL_PollEvent (::platform::sdl::library().PollEvent)
#define SDL_QuitSubSystem (::platform::sdl::library().QuitSubSystem)
#define SDL_SetHint (::platform::sdl::library().SetHint)
#define SDL_UnlockAudioDevice (::platform::sdl::library().UnlockAudioDevice)
