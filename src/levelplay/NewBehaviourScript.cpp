/*
 * Registers the type with no fields, hence the unnamed parameter.
 */
#include "levelplay/NewBehaviourScript.hpp"

namespace sw::game {

void NewBehaviourScript::describe(sw::TypeBuilder<NewBehaviourScript>&) {}

}  // namespace sw::game
