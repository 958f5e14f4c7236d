#pragma once
// The main window's picture control: black, with the picture drawn centred
// and unscaled (a larger picture shows its middle, a smaller one black around it).
#include <QImage>
#include <QWidget>

class BackgroundPicture : public QWidget {
 public:
  explicit BackgroundPicture(QWidget* parent) : QWidget(parent) {}

  void SetPicture(QImage picture);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};
