#pragma once
// What every window of the installer shares: the application title and icon, the
// title bar without a close box, and the message boxes.

#include <QIcon>
#include <QString>
#include <QWidget>

#include <string>

// A title bar without a close box. The maximise hint only keeps the window
// manager from offering every function, close included; a fixed size removes
// maximising itself.
inline constexpr Qt::WindowFlags kNoCloseBoxFlags =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint;

// The application title: names the program's windows and titles its boxes.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// The program's icon (48 and 256 pixels), built into the program.
QIcon ApplicationIcon();

// The standard error box for an error the flow cannot go on from as planned.
void ShowErrorBox(const std::string& text, QWidget* owner = nullptr);
// The plain message dialog: text, one OK button, no icon, the application title.
void ShowMessage(const std::string& text, QWidget* owner = nullptr);
// A modal box owned by the application: text, caption, one OK button, no icon.
void ShowBox(const std::string& text, const std::string& caption, QWidget* owner = nullptr);
