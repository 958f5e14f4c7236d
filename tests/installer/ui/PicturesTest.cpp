// The background picture loaders: choice by extension, each kind from a small
// fixture, the centred visible part, and every damaged file as a clean error.

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QtTest>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <future>
#include <system_error>

#include "EarlyPicture.h"
#include "Picture.h"

using pictures::PictureError;
using pictures::PictureKind;

namespace {

// The macro must expand to a string literal, since it is joined to "/" at compile time.
QString Fixture(const char* name) { return QStringLiteral(KLOSS_UI_TEST_DATA "/") + QLatin1String(name); }
const QSize kView(640, 480);

// Compares each colour channel by itself and ignores alpha. With the default tolerance a wanted
// (255, 0, 0) accepts (215, 40, 40) but not (214, 0, 0), which leaves room for lossy JPEG colours.
bool Near(QRgb pixel, QRgb want, int tolerance = 40) {
  return std::abs(qRed(pixel) - qRed(want)) <= tolerance && std::abs(qGreen(pixel) - qGreen(want)) <= tolerance &&
         std::abs(qBlue(pixel) - qBlue(want)) <= tolerance;
}

// Returns the loader's message, or an empty string when the picture loaded. Only PictureError is
// caught, so an exception of another type fails the test that called this.
QString ErrorOf(const QString& path) {
  try {
    pictures::LoadPicture(path, kView);
  } catch (const PictureError& error) {
    return QString::fromStdString(error.what());
  }
  return {};
}

}  // namespace

class PicturesTest : public QObject {
  Q_OBJECT
 private slots:
  // The kinds are stored as int so that the table needs no meta type for the enum. Mixed-case
  // names check that the case of the extension does not matter.
  void kindFromExtension_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("kind");
    QTest::newRow("bmp") << "a/b.bmp" << int(PictureKind::Bitmap);
    QTest::newRow("BMP upper") << "B.BMP" << int(PictureKind::Bitmap);
    QTest::newRow("ico") << "x.Ico" << int(PictureKind::Icon);
    QTest::newRow("wmf") << "x.wmf" << int(PictureKind::Metafile);
    QTest::newRow("emf") << "x.EMF" << int(PictureKind::EnhancedMetafile);
    QTest::newRow("jpg") << "bakgrund.JPG" << int(PictureKind::Jpeg);
    QTest::newRow("jpeg") << "x.jpeg" << int(PictureKind::Jpeg);
  }
  void kindFromExtension() {
    QFETCH(QString, path);
    QFETCH(int, kind);
    QCOMPARE(int(pictures::KindFromPath(path)), kind);
  }

  // Only what follows the last dot counts, so "bild.jpg.txt" is a .txt. The message repeats the
  // extension as written, and a name without one leaves the bare dot. No test makes files of these
  // names: the extension has to be refused before a failed opening can be reported.
  void unknownExtension_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    QTest::newRow("png") << "bild.png" << "Unknown picture file extension (.png)";
    QTest::newRow("case kept") << "bild.Gif" << "Unknown picture file extension (.Gif)";
    QTest::newRow("none") << "bild" << "Unknown picture file extension (.)";
    QTest::newRow("jpg.txt") << "bild.jpg.txt" << "Unknown picture file extension (.txt)";
  }
  void unknownExtension() {
    QFETCH(QString, path);
    QFETCH(QString, message);
    QCOMPARE(ErrorOf(path), message);
  }

  // Each fixture is smaller than the view and must come back at its own size, not scaled up. The
  // probe is a point whose colour is known; for the icon, the 48x48 size also shows which of its
  // images was taken.
  void eachKindLoads_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("probe");
    QTest::addColumn<QRgb>("colour");
    QTest::newRow("bmp") << Fixture("small.bmp") << QSize(320, 200) << QPoint(5, 5) << qRgb(255, 0, 0);
    QTest::newRow("ico largest") << Fixture("icon.ico") << QSize(48, 48) << QPoint(24, 24) << qRgb(0, 0, 255);
    QTest::newRow("wmf") << Fixture("picture.wmf") << QSize(200, 100) << QPoint(100, 50) << qRgb(0, 160, 0);
    QTest::newRow("emf") << Fixture("picture.emf") << QSize(200, 100) << QPoint(100, 50) << qRgb(0, 0, 200);
    QTest::newRow("jpg") << Fixture("cmyk.jpg") << QSize(320, 200) << QPoint(100, 100) << qRgb(255, 0, 0);
    QTest::newRow("grey jpg") << Fixture("grey.jpg") << QSize(320, 200) << QPoint(10, 10) << qRgb(128, 128, 128);
  }
  void eachKindLoads() {
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QFETCH(QPoint, probe);
    QFETCH(QRgb, colour);
    const QImage image = pictures::LoadPicture(file, kView);
    QCOMPARE(image.size(), size);
    QVERIFY2(Near(image.pixel(probe), colour),
             qPrintable(QStringLiteral("pixel %1").arg(image.pixel(probe), 8, 16)));
  }

  // A picture smaller than the view is kept whole from (0, 0). A larger one loses half its excess
  // at the left and top: (1000 - 640) / 2 = 180 and (800 - 480) / 2 = 160. With a width of 1001
  // the excess is 361 and the offset still 180; a height of 481 gives 1 / 2 = 0.
  void visiblePartIsTheCentre() {
    QCOMPARE(pictures::VisiblePart(QSize(320, 200), kView), QRect(0, 0, 320, 200));
    QCOMPARE(pictures::VisiblePart(QSize(1000, 800), kView), QRect(180, 160, 640, 480));
    // Odd excess: the same truncation as drawing at (640 - 1001) / 2.
    QCOMPARE(pictures::VisiblePart(QSize(1001, 481), kView), QRect(180, 0, 640, 480));
  }

  // A 1000x800 picture of four coloured quadrants: the window shows (180,160)-(819,639),
  // so the quadrants meet at (320,240) of what is kept.
  void largePictureKeepsItsMiddle_data() {
    // The margin is how far the probes stay from the lines where the quadrants meet. The bitmap is
    // exact up to the edge, while JPEG codes blocks of 8x8 pixels and can blur the colours near
    // it.
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("margin");
    QTest::newRow("bmp exact") << Fixture("quadrants.bmp") << 0;
    QTest::newRow("jpeg baseline") << Fixture("quadrants.jpg") << 8;
    QTest::newRow("jpeg progressive") << Fixture("progressive.jpg") << 8;
  }
  void largePictureKeepsItsMiddle() {
    QFETCH(QString, file);
    QFETCH(int, margin);
    const QImage image = pictures::LoadPicture(file, kView);
    QCOMPARE(image.size(), kView);
    const int m = margin;
    // Four probes around the meeting point: with margin 0 they are the neighbours 319/320 and
    // 239/240, with margin 8 they move out to 311/328 and 231/248. A crop shifted by one pixel
    // thus fails on the bitmap.
    QVERIFY(Near(image.pixel(319 - m, 239 - m), qRgb(255, 0, 0)));
    QVERIFY(Near(image.pixel(320 + m, 239 - m), qRgb(0, 255, 0)));
    QVERIFY(Near(image.pixel(319 - m, 240 + m), qRgb(0, 0, 255)));
    QVERIFY(Near(image.pixel(320 + m, 240 + m), qRgb(255, 255, 0)));
    QVERIFY(Near(image.pixel(0, 0), qRgb(255, 0, 0)));
    QVERIFY(Near(image.pixel(639, 479), qRgb(255, 255, 0)));
  }

  // The expected texts are fragments of the message, so the tests do not depend on the details a
  // decoder adds. The huge files must be refused for their size, not as damaged.
  void damagedFilesAreErrors_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");
    QTest::newRow("damaged jpeg") << Fixture("damaged.jpg") << "JPEG picture cannot be read";
    QTest::newRow("truncated jpeg") << Fixture("truncated.jpg") << "JPEG picture cannot be read";
    QTest::newRow("damaged bmp") << Fixture("damaged.bmp") << "BMP picture";
    QTest::newRow("truncated bmp") << Fixture("truncated.bmp") << "BMP picture";
    QTest::newRow("damaged ico") << Fixture("damaged.ico") << "ICO picture";
    QTest::newRow("truncated ico") << Fixture("truncated.ico") << "ICO picture";
    QTest::newRow("huge jpeg") << Fixture("huge.jpg") << "too large";
    QTest::newRow("huge bmp") << Fixture("huge.bmp") << "too large";
    QTest::newRow("missing") << Fixture("nothing-here.jpg") << "Cannot open the picture file";
  }
  void damagedFilesAreErrors() {
    QFETCH(QString, file);
    QFETCH(QString, expected);
    const QString message = ErrorOf(file);
    // If the file loads after all, the message is empty, contains no fragment and the test fails
    // with "got: ''".
    QVERIFY2(message.contains(expected), qPrintable(QStringLiteral("got: '%1'").arg(message)));
  }

  // Anything but a regular file is refused without blocking: a reader that opens a
  // named pipe waits for a writer for ever, a socket cannot be opened at all.
  void notAFileIsAnErrorAndNeverBlocks_data() {
    QTest::addColumn<QString>("make");
    QTest::newRow("named pipe") << "pipe";
    QTest::newRow("socket") << "socket";
    QTest::newRow("device") << "device";
    QTest::newRow("folder") << "folder";
  }
  void notAFileIsAnErrorAndNeverBlocks() {
    QFETCH(QString, make);
    QTemporaryDir dir;
    // Every variant gets a .jpg name, so the extension is accepted and the refusal must come from
    // what the path is.
    const QString path = dir.filePath("bild.jpg");
    const QByteArray name = QFile::encodeName(path);
    int listener = -1;
    if (make == u"pipe") {
      QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    } else if (make == u"socket") {
      listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      // Strictly less, so that a zero byte from the cleared address remains after the copied path.
      QVERIFY(size_t(name.size()) < sizeof address.sun_path);
      std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
      // Binding is what creates the socket's entry in the folder; nobody needs to listen on it.
      QCOMPARE(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    } else if (make == u"device") {
      // A symbolic link to the device, so the loader must judge the link's target. Reading
      // /dev/zero would never reach an end.
      QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else {
      QVERIFY(QDir().mkpath(path));
    }
    QCOMPARE(ErrorOf(path), QStringLiteral("Cannot open the picture file %1: not a file").arg(path));
    if (listener >= 0) ::close(listener);
  }

  // Read, never mapped: a file that ends before the size it had when opened (another
  // program shortened it) is a clean error, not a SIGBUS.
  void fileShortenedWhileReadIsAnError() {
    QTemporaryDir dir;
    const QString path = dir.filePath("bild.jpg");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file holds 100 bytes while the call below claims 4096, which looks to the reader just
    // like a file cut short after its size was taken. No second process or timing is needed.
    file.write(QByteArray(100, 'x'));
    file.close();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    QString message;
    try {
      pictures::ReadPictureBytes(fd, "bild.jpg", 4096);
    } catch (const PictureError& error) {
      message = QString::fromStdString(error.what());
    }
    ::close(fd);
    QCOMPARE(message, QStringLiteral("The picture file bild.jpg changed while it was read"));
  }

  // The early decoding thread: its result is the picture, its errors are the
  // picture's, and where no thread can be started the picture is decoded here.
  void earlyPicture_data() {
    QTest::addColumn<bool>("threadStarts");
    QTest::newRow("on its own thread") << true;
    QTest::newRow("no thread to be had") << false;
  }
  // Two rounds: first a good picture, with or without a thread, then a named pipe with the default
  // way of starting. Each round goes through StartEarlyPicture, LoadBackground with the same path,
  // and FinishEarlyPicture.
  void earlyPicture() {
    QFETCH(bool, threadStarts);
    const std::string path = Fixture("quadrants.jpg").toStdString();
    bool asked = false;
    // This stands in for the thread starter. It captures asked by reference, which works because
    // it has to be called before StartEarlyPicture returns, as the check right after the call
    // demands.
    StartEarlyPicture(path, [&](std::function<QImage()> job) {
      asked = true;
      // The same exception std::async throws when the system has no thread to give. It must not
      // leave StartEarlyPicture, and LoadBackground must still deliver the picture.
      if (!threadStarts) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      return std::async(std::launch::async, std::move(job));
    });
    QVERIFY(asked);
    const QImage image = LoadBackground(path);
    QCOMPARE(image.size(), kView);
    QVERIFY(Near(image.pixel(0, 0), qRgb(255, 0, 0)));
    FinishEarlyPicture();

    QTemporaryDir dir;
    const QString pipe = dir.filePath("bild.jpg");
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // The path is a pipe without a writer, so a decoder that opened it for plain reading would
    // hang. The error is expected from LoadBackground, not from this call.
    StartEarlyPicture(pipe.toStdString());
    QString message;
    try {
      LoadBackground(pipe.toStdString());
    } catch (const PictureError& error) {
      message = QString::fromStdString(error.what());
    }
    // Only the end of the message is compared, as the text before it holds the temporary path.
    QVERIFY2(message.endsWith(QStringLiteral(": not a file")), qPrintable(message));
    FinishEarlyPicture();
  }

  void emptyFileIsAnError() {
    QTemporaryDir dir;
    QFile empty(dir.filePath("empty.jpg"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    // Closed without a write, so the file exists with zero bytes and the error must speak of
    // emptiness, not of a failed opening.
    empty.close();
    QVERIFY(ErrorOf(empty.fileName()).contains(QStringLiteral("empty")));
  }

  void relativePathFromCurrentDirectory() {
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(QStringLiteral(KLOSS_UI_TEST_DATA)));
    const QImage image = pictures::LoadPicture(QStringLiteral("small.bmp"), kView);
    // Put back before the comparison, because a failing QCOMPARE returns from the method at once
    // and would leave the later tests in the wrong directory.
    QDir::setCurrent(before);
    QCOMPARE(image.size(), QSize(320, 200));
  }
};

// The application object is made first and outlives the run, since the tests execute inside qExec.
// Its result becomes the exit status, which is 0 only when no test failed.
int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);  // fonts for the metafiles' SVG drawing
  PicturesTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "PicturesTest.moc"
