// src/platform/services/sdl_audio.cpp - our mixer on SDL's audio device. SDL asks for samples from
// its own thread; the game's calls reach the mixer under the device's lock.
#include <SDL.h>

#include "platform/core/log.h"
#include "platform/services/mixing_audio.h"
#include "platform/services/sdl_library.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

// Samples a callback fills: about 23 ms at the mixer's rate, short enough that a sound starts
// within the frame that asked for it.
constexpr Uint16 kDeviceBuffer = 512;

class DeviceAudio final : public MixingAudio {
public:
    explicit DeviceAudio(const fs::path& assetDir) : MixingAudio(assetDir) {
        if (std::string why; !sdl::load(&why)) {
            log::info("audio: " + why + "; sounds are silent");
            return;
        }
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            log::info(std::string("audio: no audio device (") + SDL_GetError() + "); sounds are silent");
            return;
        }
        subsystem_ = true;
        // The mixer's own format; SDL converts to whatever the device takes.
        SDL_AudioSpec want{};
        want.freq = Mixer::kRate;
        want.format = AUDIO_F32SYS;
        want.channels = 1;
        want.samples = kDeviceBuffer;
        want.callback = [](void* self, Uint8* stream, int bytes) {
            static_cast<DeviceAudio*>(self)->mixer_.mix(reinterpret_cast<float*>(stream),
                                                        std::size_t(bytes) / sizeof(float));
        };
        want.userdata = this;
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (device_ == 0) {
            log::info(std::string("audio: cannot open the audio device (") + SDL_GetError() + "); sounds are silent");
            return;
        }
        SDL_PauseAudioDevice(device_, 0);
    }

    ~DeviceAudio() override {
        if (device_ != 0) SDL_CloseAudioDevice(device_);   // no callback runs after this
        if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void setPaused(bool paused) override {
        MixingAudio::setPaused(paused);
        if (device_ != 0) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
    }

private:
    void lock() const override {
        if (device_ != 0) SDL_LockAudioDevice(device_);
    }
    void unlock() const override {
        if (device_ != 0) SDL_UnlockAudioDevice(device_);
    }
    bool sounds() const override { return device_ != 0; }

    bool subsystem_ = false;
    SDL_AudioDeviceID device_ = 0;
};

}   // namespace

std::unique_ptr<Audio> makeDeviceAudio(const fs::path& assetDir) { return std::make_unique<DeviceAudio>(assetDir); }

}   // namespace platform
