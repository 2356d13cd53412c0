// src/meter/acadmic_grades.h - a school grade beside the meter, from "F" to "A+", that follows the
// meter's gliding display and switches the fill's sprite between good and poor.
#pragma once
#include <string>

#include "platform/scene/fields.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/widgets.h"

namespace meter {

class AcadmicGrades : public platform::Behaviour {
public:
    bool isStudent = false;   // the label works only when set
    platform::Color bestColor{0.30f, 0.85f, 0.35f, 1}, normalColor{1, 1, 1, 1}, badColor{0.93f, 0.27f, 0.25f, 1};
    platform::Ref<platform::ui::Slider> slider;
    std::string green = "green", orange = "orange";   // fill sprites for good and poor grades
    platform::Ref<platform::ui::Image> filler;
    platform::Ref<platform::ui::Text> gradeText;
    template <class V> void fields(V& v) {
        v("isStudent", isStudent);
        v("bestColor", bestColor);
        v("normalColor", normalColor);
        v("badColor", badColor);
        v("slider", slider);
        v("green", green);
        v("orange", orange);
        v("filler", filler);
        v("gradeText", gradeText);
    }
    void update() override {
        if (isStudent) updateTheGradeText();
    }
    void updateTheGradeText();
};

}   // namespace meter
