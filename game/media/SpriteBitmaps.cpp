#include "media/SpriteBitmaps.h"

#include <cstddef>
#include <cstdint>
#include <span>

// Byte arrays generated at build time from assets/sprites/*.bmp (embed.cmake).
namespace kloss::embedded {
extern const uint8_t TheBat[], Bollen[], Logo[], StandardBrick[], AndraBrick[], TredjeBrick[], Bottom[];
extern const size_t TheBatSize, BollenSize, LogoSize, StandardBrickSize, AndraBrickSize, TredjeBrickSize,
    BottomSize;
}  // namespace kloss::embedded

namespace kloss {

// Parsed once, on first use; the data is part of the program, so a failure here is a build fault.
#define KLOSS_HOLDER(name)                                                                   \
  const Bitmap& name() {                                                                     \
    static const Bitmap bitmap =                                                             \
        Bitmap::FromBytes(std::span<const uint8_t>(embedded::name, embedded::name##Size));   \
    return bitmap;                                                                           \
  }

KLOSS_HOLDER(TheBat)
KLOSS_HOLDER(Bollen)
KLOSS_HOLDER(Logo)
KLOSS_HOLDER(StandardBrick)
KLOSS_HOLDER(AndraBrick)
KLOSS_HOLDER(TredjeBrick)
KLOSS_HOLDER(Bottom)

#undef KLOSS_HOLDER

}  // namespace kloss
