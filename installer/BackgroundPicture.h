#pragma once
// The main window's picture control: black, with the picture drawn centred
// and unscaled (a larger picture shows its middle, a smaller one black around it).
#include <QImage>
#include <QWidget>

// The main window's fixed client area, which the picture control fills.
inline constexpr int kMainWindowWidth = 640;
inline constexpr int kMainWindowHeight = 480;

class BackgroundPicture : public QWidget {
 public:
  explicit BackgroundPicture(QWidget* parent) : QWidget(parent) {}

  void SetPicture(QImage picture);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};
