// src/crowd/skin_choice.h - the skin buttons of the start screen and the preview of the chosen skin.
#pragma once
#include "platform/scene/fields.h"
#include "platform/scene/world.h"
#include "platform/ui/widgets.h"

namespace crowd {

// One skin button: stores its skin as the choice when pressed, and is highlighted while its skin
// is the chosen one.
class CharacterSelectUiButton : public platform::Behaviour {
public:
    int id = 0;
    platform::Color selectedColor{1.0f, 0.85f, 0.2f, 1};
    platform::Ref<platform::ui::Image> bgImage;
    template <class V> void fields(V& v) {
        v("id", id);
        v("selectedColor", selectedColor);
        v("bgImage", bgImage);
    }
    template <class V> static void operations(V& v) { v("onPressing", &CharacterSelectUiButton::onPressing); }
    std::string sceneProblem() const {
        return bgImage ? "" : "field 'bgImage': must name the Image the button highlights";
    }

    void onPressing();
    void fixedUpdate() override;
};

// The preview: its children show the skins, child k skin k; the stored choice is the one shown.
class UILeaderSkinSwap : public platform::Behaviour {
public:
    static inline platform::ClassSlot<UILeaderSkinSwap> instance;

    platform::Ref<platform::Transform> root;   // shakes when the preview changes
    template <class V> void fields(V& v) { v("root", root); }

    void swapSkin();

    void awake() override { instance = this; }
    void onEnable() override { swapSkin(); }
    void update() override;   // the previews wear what the shop sold, as the leaders do
};

// The start screen's skin choice (buttons or preview) of a crowd level: it goes away for good
// once the group first walks, as the shell's start screen does.
class SkinChoicePanel : public platform::Behaviour {
public:
    void update() override;
};

// The stored skin choice for display: 0 when it names no skin among `count`.
int shownSkin(int count);

}   // namespace crowd
