#pragma once
// The seven sprite bitmaps built into the program, named after the holders that keep them.
#include "media/Bitmap.h"

namespace kloss {

const Bitmap& TheBat();         // 90 x 15, bat, drawn transparent
const Bitmap& Bollen();         // 16 x 16, ball, drawn transparent
const Bitmap& Logo();           // 242 x 249, menu logo
const Bitmap& StandardBrick();  // 40 x 20, brick with one hit left
const Bitmap& AndraBrick();     // 40 x 20, brick with two hits left
const Bitmap& TredjeBrick();    // 40 x 20, brick with three hits left
const Bitmap& Bottom();         // 640 x 50, status strip

}  // namespace kloss
