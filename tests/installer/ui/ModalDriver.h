#pragma once
// Answers the modal windows of a test without a person: each message box is
// recorded and closed with OK, each dialog gets the next queued action. It polls
// the application's active modal widget from a timer, which nested modal loops
// keep running; a deadline rejects everything left open so no test can hang.

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <vector>

struct SeenBox {
  QString Title;
  QString Text;
  QMessageBox::Icon Icon;
  int Buttons;
};

class ModalDriver : public QObject {
 public:
  explicit ModalDriver(int deadlineMs = 20000) {
    poll_.setInterval(5);
    connect(&poll_, &QTimer::timeout, this, [this] { Poll(); });
    poll_.start();
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] { GiveUp(); });
    deadline_.start(deadlineMs);
  }

  // The action for the next dialog that is not a message box.
  void OnDialog(std::function<void(QDialog*)> action) { actions_.push_back(std::move(action)); }

  std::vector<SeenBox> Boxes;
  QStringList Dialogs;  // window titles of the dialogs met, in order
  bool TimedOut = false;

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    std::erase_if(handled_, [](const QPointer<QWidget>& w) { return w.isNull() || !w->isVisible(); });
    if (modal == nullptr || !modal->isVisible()) return;
    for (const QPointer<QWidget>& w : handled_)
      if (w == modal) return;
    handled_.push_back(modal);
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      Boxes.push_back({box->windowTitle(), box->text(), box->icon(), int(box->buttons().size())});
      // Closed from the event loop, not from inside the poll.
      QTimer::singleShot(0, box, [box] {
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
        else box->reject();
      });
      return;
    }
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      Dialogs << dialog->windowTitle();
      std::function<void(QDialog*)> action = [](QDialog* d) { d->reject(); };
      if (!actions_.empty()) {
        action = std::move(actions_.front());
        actions_.pop_front();
      }
      QPointer<QDialog> guarded(dialog);
      QTimer::singleShot(0, dialog, [guarded, action] {
        if (guarded) action(guarded);
      });
    }
  }

  void GiveUp() {
    TimedOut = true;
    while (QWidget* modal = QApplication::activeModalWidget()) {
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      else modal->close();
      QApplication::processEvents();
      if (QApplication::activeModalWidget() == modal) break;
    }
  }

  QTimer poll_;
  QTimer deadline_;
  std::vector<QPointer<QWidget>> handled_;  // shown and answered; dropped once hidden
  std::deque<std::function<void(QDialog*)>> actions_;
};
