// src/endings/moves_ui_manager.h - the move budget: moves granted and taken by scene controls;
// taking one with none left loses the level 2 seconds later unless moves come in between.
#pragma once
#include <string>

#include "platform/scene/fields.h"
#include "platform/scene/scene_object.h"
#include "platform/services/sound_source.h"
#include "platform/ui/widgets.h"

namespace endings {

class MovesUiManager : public platform::Behaviour {
public:
    static inline platform::ClassSlot<MovesUiManager> instance;
    int availableMoves = 0;
    platform::Ref<platform::ui::Text> movesText;   // kept for the scene; nothing writes it
    // The budget the level opens with, so the HUD reads it from the first frame; the start
    // control may grant it again. 0 leaves every grant to the scene's controls.
    int startingMoves = 0;
    platform::SoundClipRef moveLostSound{"move_lost"};   // each move taken
    template <class V> void fields(V& v) {
        v("movesText", movesText);
        v("startingMoves", startingMoves);
        v("moveLostSound", moveLostSound);
    }
    template <class V> static void operations(V& v) {
        v("increaseTheMovesCount", &MovesUiManager::increaseTheMovesCount);
        v("decreaseTheMoves", &MovesUiManager::decreaseTheMoves);
    }

    void awake() override {
        instance = this;
        availableMoves = startingMoves;
    }
    // Replaces the count (it does not add), and stops the warning.
    void increaseTheMovesCount(int amount);
    void decreaseTheMoves();
    int returnTheAvailableMoves() const { return availableMoves; }
    platform::Sequence gameOverWithDelay();
};

// Shows the moves left on its object's text label ("MOVES 3"), so the player can read the budget
// the gates spend; it only reads the count.
class MovesCountLabel : public platform::Behaviour {
public:
    platform::Ref<MovesUiManager> moves;
    std::string prefix = "MOVES ";
    template <class V> void fields(V& v) {
        v("moves", moves);
        v("prefix", prefix);
    }
    void update() override;

private:
    int shown_ = -1;
};

}   // namespace endings
