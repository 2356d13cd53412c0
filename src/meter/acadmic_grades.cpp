// src/meter/acadmic_grades.cpp
#include "meter/acadmic_grades.h"

namespace meter {

using namespace platform;

// Turns the slider's displayed value into a grade, a text colour and a fill sprite, choosing one
// row and then applying it to whichever widgets are set.
void AcadmicGrades::updateTheGradeText() {
    if (!slider) return;
    const float v = slider->value();
    struct Row {
        const char* grade;
        Color color;
        const std::string* sprite;
    };
    Row row;
    // Upper bounds belong to the lower grade up to 70, but 90 belongs to the higher one: 70 gives
    // "B+", 70.5 gives "A" and 90 gives "A+".
    if (v <= 0)
        row = {"F", badColor, &orange};
    else if (v > 0 && v <= 20)
        row = {"E+", normalColor, &orange};
    else if (v > 20 && v <= 40)
        row = {"D+", normalColor, &orange};
    else if (v > 40 && v <= 60)
        row = {"C+", normalColor, &orange};
    else if (v > 60 && v <= 70)
        row = {"B+", bestColor, &green};
    else if (v > 70 && v < 90)
        row = {"A", bestColor, &green};
    else if (v >= 90)
        row = {"A+", bestColor, &green};
    else
        return;   // not a number
    if (gradeText) {
        gradeText->setText(row.grade);
        gradeText->setColor(row.color);
    }
    if (filler) filler->setSprite(*row.sprite);
}

}   // namespace meter
