#include "MainUnit.h"

namespace kloss {

void TForm1::FormKeyPress(char&) {}
void TForm1::DDMouseUp(MouseButton, int, int) {}

}  // namespace kloss
