#include "dark_palette.h"
#include "pictures.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QTest>

#include <algorithm>
#include <cmath>

// The pictures drawn in code, as a light and a dark desktop and a dense screen show them.
class TestPictures : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QApplication::setPalette(QPalette()); }

    void standOutOnLightAndDarkBase_data();
    void standOutOnLightAndDarkBase();
    void drawnAtThePixelDensityAskedFor_data();
    void drawnAtThePixelDensityAskedFor();
};

namespace {

QPalette lightPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(239, 239, 239));
    p.setColor(QPalette::WindowText, QColor(0, 0, 0));
    p.setColor(QPalette::Base, QColor(255, 255, 255));
    p.setColor(QPalette::Text, QColor(0, 0, 0));
    p.setColor(QPalette::Highlight, QColor(48, 140, 198));
    p.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    return p;
}

double luminance(QColor c)
{
    auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

double contrast(QColor a, QColor b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Pixels that are mostly covered and border on the transparent ground: the
// picture's outline as the eye meets it. Counts those of them that stand
// out from the base by 3:1, the contrast asked of large text.
struct Outline
{
    int pixels = 0;
    int legible = 0;
};

Outline outline(const QImage &picture, QColor base)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    Outline o;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() < 192)
                continue;
            bool border = false;
            for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                const QPoint next(x + step.x(), y + step.y());
                border = border || !image.rect().contains(next) || qAlpha(image.pixel(next)) < 64;
            }
            if (!border)
                continue;
            ++o.pixels;
            o.legible += contrast(pixel, base) >= 3.0;
        }
    }
    return o;
}

// The largest step in coverage between two neighbouring pixels: a line drawn
// at the pixels' own size steps from nothing to full; one scaled up from a
// smaller picture is smeared over several pixels.
int sharpestStep(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    int sharpest = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (x + 1 < image.width())
                sharpest = std::max(sharpest, std::abs(qAlpha(image.pixel(x, y)) - qAlpha(image.pixel(x + 1, y))));
            if (y + 1 < image.height())
                sharpest = std::max(sharpest, std::abs(qAlpha(image.pixel(x, y)) - qAlpha(image.pixel(x, y + 1))));
        }
    }
    return sharpest;
}

QIcon pictureOf(int picture)
{
    return picture >= 0 ? DrawnPicture(Picture(picture)) : ProgressPicture(-1 - picture);
}

void addPictureRows()
{
    QTest::addColumn<int>("picture"); // a Picture, or -1 - k for progress picture k
    for (int p = 0; p < PictureCount; ++p)
        QTest::addRow("picture %d", p) << p;
    QTest::addRow("progress, none reached") << -1;
    QTest::addRow("progress, half reached") << -5;
}

} // namespace

void TestPictures::standOutOnLightAndDarkBase_data()
{
    addPictureRows();
}

void TestPictures::standOutOnLightAndDarkBase()
{
    QFETCH(int, picture);
    // One icon throughout: it must follow a palette that changes while it lives.
    const QIcon icon = pictureOf(picture);
    QImage shown[2];
    const QPalette palettes[2] = {lightPalette(), DarkPalette()};
    for (int i = 0; i < 2; ++i) {
        QApplication::setPalette(palettes[i]);
        shown[i] = icon.pixmap(QSize(32, 32)).toImage();
        const Outline o = outline(shown[i], palettes[i].color(QPalette::Base));
        QVERIFY(o.pixels > 0);
        QVERIFY2(o.legible >= o.pixels * 9 / 10,
                 qPrintable(QStringLiteral("%1 of %2 outline pixels stand out on the %3 base")
                                .arg(o.legible)
                                .arg(o.pixels)
                                .arg(QLatin1String(i ? "dark" : "light"))));
    }
    QVERIFY(shown[0] != shown[1]);
}

void TestPictures::drawnAtThePixelDensityAskedFor_data()
{
    QTest::addColumn<int>("picture");
    QTest::addColumn<qreal>("scale");
    for (const qreal scale : {2.0, 3.0}) {
        for (int p = 0; p < PictureCount; ++p)
            QTest::addRow("picture %d at %g", p, scale) << p << scale;
        QTest::addRow("progress at %g", scale) << -5 << scale;
    }
}

void TestPictures::drawnAtThePixelDensityAskedFor()
{
    QFETCH(int, picture);
    QFETCH(qreal, scale);
    const QIcon icon = pictureOf(picture);
    const QPixmap dense = icon.pixmap(QSize(16, 16), scale);
    QCOMPARE(dense.size(), QSize(16, 16) * scale);
    QCOMPARE(dense.devicePixelRatio(), scale);
    // Drawn afresh, not the 16-pixel picture enlarged: that has no step
    // sharper than 255 / scale.
    const QImage enlarged =
        icon.pixmap(QSize(16, 16), 1.0).toImage().scaled(dense.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QVERIFY2(sharpestStep(enlarged) < 200, "the check cannot tell an enlarged picture");
    QVERIFY2(sharpestStep(dense.toImage()) >= 200, qPrintable(QString::number(sharpestStep(dense.toImage()))));
}

QTEST_MAIN(TestPictures)
#include "test_pictures.moc"
