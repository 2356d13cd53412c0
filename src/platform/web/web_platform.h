// src/platform/web/web_platform.h - the browser backends: the page's canvas (WebGL 2), its touch,
// mouse and key events, Web Audio, the Vibration API, the console, and the progress store kept in
// IndexedDB. Compiled only into the web build (web/); the native build uses SDL instead.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/result.h"
#include "platform/render/gl_context.h"
#include "platform/services/analytics.h"
#include "platform/services/audio.h"
#include "platform/services/haptics.h"
#include "platform/services/input.h"
#include "platform/services/progress_store.h"

namespace platform::web {

// A WebGL 2 context on the canvas matching `selector` ("#canvas"). Its drawing buffer follows the
// canvas's CSS size times the device pixel ratio (capped at `maxPixelRatio`), checked by
// updateSize() once a frame.
class CanvasContext : public render::GlContext {
public:
    // Returns true when the drawing buffer changed size.
    virtual bool updateSize() = 0;
};
Result<std::unique_ptr<CanvasContext>> makeCanvasContext(const std::string& selector, float maxPixelRatio = 2.0f);

// Touch (each finger keeps the lowest free small id while it is down), mouse and keys, in drawing
// buffer pixels of `context`. Touches stop the page from scrolling and zooming. On a device with
// a touch screen the mouse does not count as the finger (the touches decide), as on a phone.
std::unique_ptr<InputSource> makePageInput(const std::string& selector, const CanvasContext& context);

// One-shot sounds through Web Audio, decoded from assets/sounds/<name>.wav. Browsers start audio
// only after a user gesture: the context is resumed at the start and at the end of every touch,
// pointer press and click, and on keys; a sound asked for before that is dropped.
std::unique_ptr<Audio> makeWebAudio(const std::filesystem::path& assetDir = {});

// navigator.vibrate where the browser has it (a short pulse sized to the kind), else nothing.
std::unique_ptr<Haptics> makeVibrationHaptics();

// One JSON line per report on the browser console ("analytics {...}").
std::unique_ptr<Analytics> makeConsoleAnalytics();

// The player's files live in `dir` (e.g. "/data"), an IndexedDB-backed folder. Mounts it and loads
// what the browser kept, then calls `ready` (asynchronously, after main() has returned). If the
// browser keeps nothing (IndexedDB blocked), `ready` still runs and progress lasts for this visit.
void mountPersistentDir(const std::string& dir, std::function<void(bool persistent)> ready);

// The progress store in that folder: the ordinary SQLite store, and after every committed
// transaction the folder is copied back to IndexedDB (one copy at a time; a commit during a copy
// queues one more).
std::unique_ptr<ProgressStore> openPersistentStore(const std::filesystem::path& file);

// Copies of the folder to IndexedDB started and finished so far, and whether one is under way.
struct FlushState {
    int started = 0;
    int finished = 0;
    int failed = 0;
    bool busy = false;
};
FlushState persistentFlushState();

}   // namespace platform::web
