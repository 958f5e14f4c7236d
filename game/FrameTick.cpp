#include "MainUnit.h"

namespace kloss {

void TForm1::DXTimerTimer(int) {}

}  // namespace kloss
