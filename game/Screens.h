#pragma once
// How the game writes its text, shared by every screen and by the tests that measure it.
#include "media/Media.h"

namespace kloss {

// The game's text: "Arial" bold in lime green on no background, `cellHeight` pixels high.
void SetTextStyle(Canvas& canvas, int cellHeight);

}  // namespace kloss
