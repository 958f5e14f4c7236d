/*
 * Fills the widget black, then draws the picture at half the size difference: 800 wide in 640
 * starts at -80.
 */
#include "BackgroundPicture.h"

#include <QPainter>

void BackgroundPicture::SetPicture(QImage picture) {
  picture_ = std::move(picture);
  update();
}

void BackgroundPicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (picture_.isNull()) return;
  painter.drawImage(QPoint((width() - picture_.width()) / 2, (height() - picture_.height()) / 2), picture_);
}
