#pragma once
// The game's window components: display, sprites, text canvas, frame timer, pointer and sound.
// TForm1 talks to them only through this interface; the SDL build implements it in game/sdl,
// the tests with a recording fake.
#include <cstdint>
#include <string>

#include "media/Geometry.h"

namespace kloss {

class Sprite;   // a picture in the back buffer's 16-bit format, colour key 0 (media/Sprite.h)
class Bitmap;   // an 8-bit palette picture, the source of a sprite (media/Bitmap.h)

enum class BrushStyle { Solid, Clear };

// Text and brush canvas on the back buffer. Its settings last between uses.
class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void SetBrushColor(Rgb colour) = 0;
  virtual void SetBrushStyle(BrushStyle style) = 0;
  virtual void FillRect(const Rect& rect) = 0;
  virtual void SetFontName(const std::string& face) = 0;
  virtual void SetFontHeight(int cellHeight) = 0;  // character cell height in pixels
  virtual void SetFontColor(Rgb colour) = 0;
  virtual void SetFontBold(bool bold) = 0;
  // Top-left corner of the first character cell at (x, y); text is UTF-8.
  virtual void TextOut(int x, int y, const std::string& text) = 0;
};

enum class MouseButton { Left, Right, Middle };

// The events the window components raise; TForm1 implements them.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  virtual void FormCreate() = 0;
  virtual void FormDestroy() = 0;
  virtual void DDInitialize() = 0;
  virtual void DDInitializeSurface() = 0;
  virtual void DDRestoreSurface() = 0;
  virtual void DDFinalizeSurface() = 0;
  virtual void FormKeyPress(char& key) = 0;
  virtual void DDMouseUp(MouseButton button, int x, int y) = 0;
  virtual void DXTimerTimer(int lagCount) = 0;
  // A tick now would change nothing, neither the state nor the frame it draws from it, so the
  // loop may skip it. False unless the window knows better.
  virtual bool TickChangesNothing() { return false; }
};

class Media {
 public:
  virtual ~Media() = default;

  // Display ("DD").
  virtual bool DisplayReady() = 0;
  virtual bool DisplayInitialized() const = 0;
  virtual int DisplayWidth() const = 0;
  virtual int DisplayHeight() const = 0;
  virtual void FillBackBuffer(uint16_t colour) = 0;
  virtual void DrawSprite(int x, int y, const Rect& source, const Sprite* sprite, bool transparent) = 0;
  virtual Canvas& BackBufferCanvas() = 0;
  virtual void ReleaseCanvas() = 0;
  virtual void PresentFrame() = 0;
  virtual Point PointerPosition() = 0;  // in 640x480 game coordinates

  // Sprites belong to the display.
  virtual Sprite* CreateSprite() = 0;
  virtual void LoadSprite(Sprite* sprite, const Bitmap& bitmap) = 0;
  virtual void FreeSprite(Sprite* sprite) = 0;

  // Frame timer ("DXTimer").
  virtual void EnableFrameTimer() = 0;

  // Sound ("Ljudet" and "SoundFX"). Failures throw std::runtime_error with the user-facing text.
  virtual void AddSoundEffect(const std::string& fileName, const std::string& effectName) = 0;
  virtual void InitializeSound() = 0;
  virtual bool SoundInitialized() const = 0;
  virtual void PlaySoundEffect(const std::string& effectName, bool wait) = 0;

  // System services used by the level set-up's wait and the start-up.
  virtual uint32_t GetTickCount() = 0;                  // milliseconds, wraps at 2^32
  virtual void Sleep(uint32_t milliseconds) = 0;
  virtual void ProcessMessages() = 0;                   // handle every waiting window event; never ticks
  virtual void CloseWindow() = 0;                       // ends the message loop after the running handler
  virtual bool WindowClosed() const = 0;                // closed, by the game or from outside
  // Folder of the running program, ending in '/'; empty when it cannot be learnt.
  virtual std::string ProgramFolder() = 0;
  virtual uint32_t TimeOfDaySeed() = 0;                 // seed for the level generator
};

}  // namespace kloss
