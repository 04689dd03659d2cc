// The drawn pictures: the sizes the buttons and windows lay out for, and a background the
// buttons can key out without punching holes into the drawing.

#include "ui/pictures/Pictures.h"

#include <QImage>
#include <QSet>
#include <QTest>
#include <functional>
#include <queue>

using PictureFactory = std::function<QPixmap()>;
Q_DECLARE_METATYPE(PictureFactory)

namespace {

// Pixels of colour key that cannot be reached from the border through pixels of that colour:
// the holes a button would show when it draws the key transparent.
int enclosedKeyPixels(const QImage& image, QRgb key)
{
    const int width = image.width(), height = image.height();
    std::vector<bool> reached(static_cast<std::size_t>(width * height));
    std::queue<QPoint> pending;
    const auto visit = [&](int x, int y) {
        const auto index = static_cast<std::size_t>(y * width + x);
        if (x >= 0 && y >= 0 && x < width && y < height && !reached[index] &&
            image.pixel(x, y) == key) {
            reached[index] = true;
            pending.emplace(x, y);
        }
    };
    for (int x = 0; x < width; ++x) {
        visit(x, 0);
        visit(x, height - 1);
    }
    for (int y = 0; y < height; ++y) {
        visit(0, y);
        visit(width - 1, y);
    }
    while (!pending.empty()) {
        const QPoint p = pending.front();
        pending.pop();
        visit(p.x() + 1, p.y());
        visit(p.x() - 1, p.y());
        visit(p.x(), p.y() + 1);
        visit(p.x(), p.y() - 1);
    }
    int enclosed = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            enclosed +=
                image.pixel(x, y) == key && !reached[static_cast<std::size_t>(y * width + x)];
        }
    }
    return enclosed;
}

} // namespace

class TestPictures : public QObject
{
    Q_OBJECT

private slots:
    void buttonPicture_data();
    void buttonPicture();
    void mainIconHasSixteenColours();
    void programPictureIsTheSignOnAYellowDisc_data();
    void programPictureIsTheSignOnAYellowDisc();
    void programIconHoldsThreeSizes();
};

void TestPictures::buttonPicture_data()
{
    QTest::addColumn<PictureFactory>("picture");
    QTest::addColumn<QSize>("size");

    QTest::newRow("openBase") << PictureFactory(pictures::openBase) << QSize(16, 16);
    QTest::newRow("addDialog") << PictureFactory(pictures::addDialog) << QSize(19, 19);
    QTest::newRow("add") << PictureFactory(pictures::add) << QSize(21, 21);
    QTest::newRow("remove") << PictureFactory(pictures::remove) << QSize(21, 18);
    QTest::newRow("save") << PictureFactory(pictures::save) << QSize(18, 18);
    QTest::newRow("search") << PictureFactory(pictures::search) << QSize(18, 19);
    QTest::newRow("clear") << PictureFactory(pictures::clear) << QSize(19, 19);
    QTest::newRow("exit") << PictureFactory(pictures::exit) << QSize(18, 19);
}

void TestPictures::buttonPicture()
{
    QFETCH(PictureFactory, picture);
    QFETCH(QSize, size);

    const QImage image = picture().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), size);
    const QRgb key = image.pixel(0, size.height() - 1);
    QCOMPARE(qAlpha(key), 255);
    QVERIFY2(qRed(key) == qGreen(key) && qGreen(key) == qBlue(key), "the background is not grey");
    // A plain background: every corner shows it.
    QCOMPARE(image.pixel(0, 0), key);
    QCOMPARE(image.pixel(size.width() - 1, 0), key);
    QCOMPARE(image.pixel(size.width() - 1, size.height() - 1), key);
    QCOMPARE(enclosedKeyPixels(image, key), 0);

    int drawn = 0;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            drawn += image.pixel(x, y) != key;
        }
    }
    QVERIFY2(drawn * 4 > size.width() * size.height(), "the picture is mostly empty");
}

void TestPictures::mainIconHasSixteenColours()
{
    const QIcon icon = pictures::mainIcon();
    QVERIFY(icon.availableSizes().contains(QSize(32, 32)));
    const QImage image = icon.pixmap(32).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(32, 32));
    QSet<QRgb> colours;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            QVERIFY2(alpha == 0 || alpha == 255, "a pixel is half transparent");
            if (alpha == 255) {
                colours.insert(image.pixel(x, y));
            }
        }
    }
    QVERIFY2(colours.size() >= 4 && colours.size() <= 16,
             qPrintable(QString::number(colours.size())));
}

void TestPictures::programPictureIsTheSignOnAYellowDisc_data()
{
    QTest::addColumn<int>("size");
    for (const int size : {16, 32, 33, 48}) {
        QTest::addRow("%d", size) << size;
    }
}

void TestPictures::programPictureIsTheSignOnAYellowDisc()
{
    QFETCH(int, size);

    const QImage image =
        pictures::programPicture(size).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(size, size));
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(0, size - 1)), 0);

    int yellow = 0, black = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QColor colour = QColor::fromRgba(image.pixel(x, y));
            if (colour.alpha() < 255) {
                continue;
            }
            yellow += colour.red() > 200 && colour.green() > 150 && colour.blue() < 130;
            black += colour.lightness() < 60;
        }
    }
    QVERIFY2(yellow * 6 > size * size, "too little yellow");
    QVERIFY2(black * 10 > size * size, "too little of the sign");
}

void TestPictures::programIconHoldsThreeSizes()
{
    QCOMPARE(pictures::programIcon().availableSizes(),
             QList<QSize>({QSize(16, 16), QSize(32, 32), QSize(48, 48)}));
}

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
