#pragma once
// The desktop's default sans font at a pixel height, standing in for the
// classic 8-point dialog font that this platform does not have.
#include <QApplication>
#include <QFont>

inline QFont DialogFont(int pixelHeight = 11, bool bold = false) {
  QFont font = QApplication::font();
  font.setPixelSize(pixelHeight);
  font.setBold(bold);
  return font;
}
