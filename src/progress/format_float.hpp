#pragma once
// Numbers shown on coin and score labels.

#include <string>

namespace sw::game {

// General format with up to seven significant digits and no thousands
// separator, always with '.' whatever the machine's locale: 37.41667, 300, 0,
// 0.0001. Exponent form where fixed form would need more than seven digits
// or starts below 1E-04: 1E+07, 1.5E-05 (capital E, sign, two digits at
// least). -0 shows as 0; NaN as "NaN", infinities as "Infinity"/"-Infinity".
std::string format_float_general(float value);

}  // namespace sw::game
