#pragma once
// Names of the standard training activities (codes 1 to 15), as translated texts. Activity 1
// and 4 read another name for a member whose deflection point lies at a low (activity 1) or a
// high (activity 4) speed; the speed comes from the member's heart-rate model, which the main
// window binds here.

#include <QString>

#include <array>
#include <functional>

namespace oxlet {

// Text ids of the activities 1 to 15 (index 0 unused).
inline constexpr std::array<int, 16> kActivityTextIds = {0,   215, 216, 217, 218, 219, 220, 221,
                                                         222, 223, 224, 225, 832, 833, 834, 1593};
inline constexpr int kLowDeflectionActivity1Text = 835;
inline constexpr int kHighDeflectionActivity4Text = 836;

// The text id ActivityName uses for a code and a deflection-point speed; 0 outside 1 to 15.
int ActivityTextId(int code, long double deflectionSpeed);

// The activity's name in WorkLanguage; empty outside 1 to 15.
QString ActivityName(int code);
// The activity's name in the member's native language, never an alternative name.
QString ActivityNameNative(int code);

// Where ActivityName reads the current member's deflection-point speed (unbound: 0).
void BindDeflectionSpeed(std::function<long double()> speed);

} // namespace oxlet
