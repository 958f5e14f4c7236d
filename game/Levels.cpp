#include "MainUnit.h"

namespace kloss {

void TForm1::FindLevelFiles() {}
void TForm1::InitieraNyttSpel(const std::string&) {}
void TForm1::DrawBricks(Media&) {}
void TForm1::ShowStatusText(const std::string&) {}
void TForm1::PumpingDelay(uint32_t) {}

}  // namespace kloss
