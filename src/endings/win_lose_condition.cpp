// src/endings/win_lose_condition.cpp
#include "endings/win_lose_condition.h"

#include "endings/the_ending_stair_visuals.h"
#include "movement/traverse_spline.h"
#include "platform/engine.h"
#include "shell/core_loop_ui.h"

namespace endings {

using namespace platform;

std::string WinLoseCondition::bannerFor(int counter, int goal) {
    // Reaching the goal exactly is enough: 35 of 35 gets the praise, 34 gets "34/35" and the call
    // to try again.
    if (counter >= goal) return "!! SUCH A BADASS !!";
    return "Not enough greens:\n" + std::to_string(counter) + "/" + std::to_string(goal) + "\n\nTry again...";
}

void WinLoseCondition::awake() {
    // The count is static, so without this a reloaded level would start with the greens of the
    // last try.
    greensCollected = 0;
    greensGoal = kGreensGoal;
}

void WinLoseCondition::onEnable() {
    // The callback captures this object, so the token is kept for onDisable to end the
    // subscription.
    finishToken_ = movement::TraverseSpline::OnFinish.subscribe(this, [this] { UpdateBanner(); });
}

void WinLoseCondition::onDisable() { movement::TraverseSpline::OnFinish.unsubscribe(finishToken_); }

void WinLoseCondition::update() {
    // The panel's title says how the level ended: the banner would only crowd it.
    const shell::CoreLoopUi* loop = shell::CoreLoopUi::instance.get();
    // Empty text means there is nothing to take down, which skips the panel checks on most frames.
    if (bannerText.empty() || !loop) return;
    if ((loop->WinPanel && loop->WinPanel->activeInHierarchy()) ||
        (loop->deathPanel && loop->deathPanel->activeInHierarchy())) {
        // Emptying the string as well as the world text makes the next update return early, so the
        // clearing happens once per banner.
        bannerText.clear();
        showWorldText(object(), bannerText);
    }
}

void WinLoseCondition::UpdateBanner() {
    bannerText = bannerFor(greensCollected, greensGoal);
    showWorldText(object(), bannerText);
}

void WinLoseCondition::Restart() {
    SceneManager& scenes = Engine::current().scenes();
    // Loading the active index again creates the scene's objects anew, and awake then resets the
    // count.
    scenes.loadScene(scenes.activeBuildIndex());
}

}   // namespace endings
