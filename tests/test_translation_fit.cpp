#include "captions.h"
#include "designed_widgets.h"
#include "every_window_fixture.h"
#include "program_files.h"
#include "translate.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QToolButton>

#include <map>

// Every caption of every window shows whole, in English and in German, and
// the fixed designs make room for longer translations.
class TestTranslationFit : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { SetDialogRunner({}); }

    void designedRowsMakeRoom_data();
    void designedRowsMakeRoom();
    void everyCaptionShowsWhole_data();
    void everyCaptionShowsWhole();
};

namespace {

// A label that shortens its text on purpose (a long path, elided) sets this
// property to true and is not looked at. None does so yet.
constexpr const char *ElidesOnPurpose = "elidesOnPurpose";

QString describe(const QString &window, const QWidget *widget, const QString &text)
{
    return QStringLiteral("%1: %2 (%3) \"%4\"")
        .arg(window, widget->objectName(), QLatin1String(widget->metaObject()->className()), text);
}

// What the control needs for its caption, measured as Qt measures it, and the caption;
// an empty size for a control without one.
QSize neededFor(const QWidget *widget, QString &text)
{
    if (auto *label = qobject_cast<const QLabel *>(widget)) {
        text = label->text();
        if (text.isEmpty() || label->property(ElidesOnPurpose).toBool())
            return {};
        return label->wordWrap() ? QSize(0, label->heightForWidth(label->width())) : label->sizeHint();
    }
    if (auto *button = qobject_cast<const QPushButton *>(widget)) {
        text = button->text();
        if (text.isEmpty())
            return {};
        // The designed buttons are narrower than the style's least width: the caption and its margins.
        const QStyle *style = button->style();
        int width = button->fontMetrics().horizontalAdvance(WithoutAccessKey(text))
            + 2
                * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button)
                   + style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button));
        if (!button->icon().isNull())
            width += button->iconSize().width();
        return {width, button->fontMetrics().height()};
    }
    if (qobject_cast<const QCheckBox *>(widget) || qobject_cast<const QRadioButton *>(widget)) {
        text = static_cast<const QAbstractButton *>(widget)->text();
        return text.isEmpty() ? QSize() : widget->sizeHint();
    }
    if (auto *tool = qobject_cast<const QToolButton *>(widget)) {
        text = tool->text();
        return text.isEmpty() || tool->toolButtonStyle() == Qt::ToolButtonIconOnly ? QSize() : tool->sizeHint();
    }
    if (auto *group = qobject_cast<const QGroupBox *>(widget)) {
        text = group->title();
        return text.isEmpty() ? QSize() : QSize(group->minimumSizeHint().width(), 0);
    }
    if (auto *box = qobject_cast<const QComboBox *>(widget)) {
        text = box->currentText();
        if (text.isEmpty())
            return {};
        int width = box->fontMetrics().horizontalAdvance(text);
        if (!box->itemIcon(box->currentIndex()).isNull())
            width += box->iconSize().width() + 4;
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = box->isEditable();
        const QSize contents(width, box->fontMetrics().height());
        return {box->style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, box).width(), 0};
    }
    return {};
}

// A parent that puts its children at places of its own: a window or plain panel without a layout.
bool placesByHand(const QWidget *parent)
{
    const QMetaObject *type = parent->metaObject();
    return !parent->layout()
        && (parent->isWindow() || type == &QWidget::staticMetaObject || type == &QFrame::staticMetaObject);
}

const QAbstractScrollArea *scrolledBy(const QWidget *viewport)
{
    auto *area = qobject_cast<const QAbstractScrollArea *>(viewport->parentWidget());
    return area && area->viewport() == viewport ? area : nullptr;
}

// Clipped captions, controls out of their panel and overlapping controls.
QStringList findFaults(const QString &name, QWidget *window)
{
    // Captions set a moment ago (a progress in the status bar) are laid out before anyone sees them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QStringList faults;
    std::map<QWidget *, QList<QWidget *>> byParent;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (widget->window() != window || !widget->isVisible())
            continue;
        QString text;
        const QSize needed = neededFor(widget, text);
        if (widget->width() < needed.width() || widget->height() < needed.height())
            faults << describe(name, widget, text)
                    + QStringLiteral(" is %1x%2, needs %3x%4")
                          .arg(widget->width())
                          .arg(widget->height())
                          .arg(needed.width())
                          .arg(needed.height());
        if (placesByHand(widget->parentWidget()))
            byParent[widget->parentWidget()] << widget;
    }
    for (const auto &[parent, children] : byParent) {
        // A scrolled page may run past the view only where it scrolls.
        QRect room = parent->rect();
        if (const QAbstractScrollArea *area = scrolledBy(parent)) {
            if (area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
                continue;
            room.setHeight(QWIDGETSIZE_MAX);
        }
        for (qsizetype i = 0; i < children.size(); ++i) {
            QWidget *child = children[i];
            if (!room.contains(child->geometry()))
                faults << describe(name, child, QString())
                        + QStringLiteral(" sticks out of %1").arg(parent->objectName());
            for (qsizetype j = i + 1; j < children.size(); ++j) {
                if (child->geometry().intersects(children[j]->geometry()))
                    faults << describe(name, child, QString())
                            + QStringLiteral(" overlaps %1").arg(children[j]->objectName());
            }
        }
    }
    return faults;
}

QLabel *designedLabel(QWidget *parent, const char *name, const QString &text, const QRect &place, bool wrap)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(wrap);
    label->setGeometry(place);
    return label;
}

} // namespace

void TestTranslationFit::designedRowsMakeRoom_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("explanation");
    QTest::addColumn<QString>("ok");
    QTest::addRow("everything fits") << "Name:"
                                     << "Short."
                                     << "OK";
    QTest::addRow("long caption") << "Name of the thing you mean:"
                                  << "Short."
                                  << "OK";
    QTest::addRow("long explanation") << "Name:"
                                      << "Quite a long explanation that takes several lines at this width."
                                      << "OK";
    QTest::addRow("long button") << "Name:"
                                 << "Short."
                                 << "Take this one and go on";
}

void TestTranslationFit::designedRowsMakeRoom()
{
    QFETCH(QString, caption);
    QFETCH(QString, explanation);
    QFETCH(QString, ok);
    // A caption beside a list, an explanation under them, two buttons at the bottom right; margins of 8.
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("dialog"));
    dialog.setFixedSize(200, 100);
    QLabel *name = designedLabel(&dialog, "lblName", caption, QRect(8, 9, 50, 20), false);
    auto *list = new QComboBox(&dialog);
    list->setObjectName(QStringLiteral("cmbName"));
    list->addItem(QStringLiteral("one"));
    list->setGeometry(64, 8, 128, 22);
    QLabel *more = designedLabel(&dialog, "lblMore", explanation, QRect(8, 36, 184, 20), true);
    QPushButton *okButton = MakeButton(&dialog, "btnOk", ok, QRect(56, 70, 64, 22));
    QPushButton *cancel = MakeButton(&dialog, "btnCancel", QStringLiteral("Cancel"), QRect(128, 70, 64, 22));
    const QList<QWidget *> controls = {name, list, more, okButton, cancel};
    QList<QRect> designed;
    for (QWidget *control : controls)
        designed << control->geometry();

    FitToTexts(&dialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QStringList faults = findFaults(QStringLiteral("dialog"), &dialog);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));

    if (QByteArray(QTest::currentDataTag()) == "everything fits") {
        QCOMPARE(dialog.size(), QSize(200, 100));
        for (qsizetype i = 0; i < controls.size(); ++i)
            QCOMPARE(controls[i]->geometry(), designed[i]);
    }
    // The designed gaps and margins hold, and the window stays fixed at its new size.
    QCOMPARE(list->x() - (name->x() + name->width()), 6);
    QCOMPARE(okButton->y() - (more->y() + more->height()), 14);
    QCOMPARE(cancel->x() - (okButton->x() + okButton->width()), 8);
    QCOMPARE(dialog.width() - (cancel->x() + cancel->width()), 8);
    QCOMPARE(dialog.width() - (list->x() + list->width()), 8);
    QCOMPARE(dialog.height() - (cancel->y() + cancel->height()), 8);
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());

    // Run again, as after a caption changed, it leaves what fits alone.
    QList<QRect> fitted;
    for (QWidget *control : controls)
        fitted << control->geometry();
    const QSize size = dialog.size();
    FitToTexts(&dialog);
    QCOMPARE(dialog.size(), size);
    for (qsizetype i = 0; i < controls.size(); ++i)
        QCOMPARE(controls[i]->geometry(), fitted[i]);
}

void TestTranslationFit::everyCaptionShowsWhole_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addRow("English") << QByteArray();
    QTest::addRow("German") << QByteArray("de");
}

void TestTranslationFit::everyCaptionShowsWhole()
{
    QFETCH(QByteArray, language);
    // The catalogue follows LANGUAGE (under any locale but "C") at each lookup.
    const QByteArray before = qgetenv("LANGUAGE");
    qputenv("LANGUAGE", language);
    const auto restore = qScopeGuard([&before] { qputenv("LANGUAGE", before); });
    InitTranslations(LocaleFolder());
    QCOMPARE(Tr("Cancel"), language.isEmpty() ? QStringLiteral("Cancel") : QStringLiteral("Abbrechen"));

    QStringList faults;
    ForEveryWindow([&](const QString &name, QWidget *window) { faults << findFaults(name, window); });
    faults.removeDuplicates();
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("not shown whole:\n") + faults.join(u'\n')));
}

QTEST_MAIN(TestTranslationFit)
#include "test_translation_fit.moc"
