#include "MainUnit.h"

namespace kloss {

void TForm1::FormCreate() {}
void TForm1::FormDestroy() {}
void TForm1::DDInitialize() {}
void TForm1::DDInitializeSurface() {}
void TForm1::DDRestoreSurface() {}
void TForm1::DDFinalizeSurface() {}

}  // namespace kloss
