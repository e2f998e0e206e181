#include "levelplay/student.hpp"

#include <array>

#include "platform/core/log.hpp"

namespace sw::game {

namespace {
constexpr std::array<const char*, 2> kStates{"Work_1", "Work_2"};
}  // namespace

void student::start() {
    anim = object().get_component<sw::Animator>();
    const auto i = static_cast<std::size_t>(SelectAnim);
    // A value from code outside the enum's range falls back to the first state.
    SetAnimation(kStates[i < kStates.size() ? i : 0]);
}

void student::SetAnimation(std::string name) {
    if (sw::Animator* a = animator(name)) a->play(name);
}

sw::Animator* student::animator(const std::string& state) {
    // Called before the first frame: look it up now.
    if (!anim) anim = object().get_component<sw::Animator>();
    if (!anim)
        sw::log::warning(object().path() + " student: no Animator on this object; state '" + state +
                         "' not played");
    return anim.get();
}

void student::describe(sw::TypeBuilder<student>& t) {
    t.choice("SelectAnim", &student::SelectAnim, kStates)
        .op("SetAnimation", &student::SetAnimation);
}

}  // namespace sw::game
