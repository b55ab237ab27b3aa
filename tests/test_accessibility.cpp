#include "every_window_fixture.h"
#include "notes_list.h"
#include "notes_list_view.h"
#include "pictures.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <algorithm>

class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { SetDialogRunner({}); }

    void everyFocusableControlHasAName();
    void tabOrderGoesDownEachDialog();
    void progressPictureStatesTheCounts_data();
    void progressPictureStatesTheCounts();
};

namespace {

QString describe(const QString &window, const QWidget *widget)
{
    return QStringLiteral("%1: %2 (%3)").arg(window, widget->objectName(), widget->metaObject()->className());
}

// What Tab visits in a window, as QWidget::focusNextPrevChild picks it.
bool takesTab(const QWidget *widget, const QWidget *window)
{
    return widget->window() == window && widget != window && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus
        && !widget->focusProxy() && widget->isVisible() && widget->isEnabled();
}

// Reading order, robust to controls of different heights side by side: two
// controls whose heights overlap by at least half the smaller one stand in
// one row, and there the next must not start left of the one before; of two
// rows the next must start lower. A tall control (a list) beside a column of
// buttons shares a row with each of them, so the column may follow it.
bool comesAfter(const QRect &before, const QRect &next)
{
    const int overlap = std::min(before.bottom(), next.bottom()) - std::max(before.top(), next.top()) + 1;
    if (overlap * 2 >= std::min(before.height(), next.height()))
        return next.left() >= before.left();
    return next.top() > before.top();
}

// The outermost scroll area whose page holds the widget, if any.
const QAbstractScrollArea *scrolledIn(const QWidget *widget, const QWidget *window)
{
    const QAbstractScrollArea *area = nullptr;
    for (const QWidget *p = widget->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (auto *a = qobject_cast<const QAbstractScrollArea *>(p); a && a->viewport()->isAncestorOf(widget))
            area = a;
    }
    return area;
}

// Where the widget is for the reading order beside another: on the page of
// a scroll area they share, else in the window, where a control scrolled
// in an area stands at the area's place, however long its page.
QRect placeBeside(const QWidget *widget, const QWidget *other, const QWidget *window)
{
    const QAbstractScrollArea *area = scrolledIn(widget, window);
    if (area && other && area == scrolledIn(other, window))
        return QRect(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
    const QWidget *standIn = area ? area : widget;
    return QRect(standIn->mapTo(window, QPoint(0, 0)), standIn->size());
}

} // namespace

void TestAccessibility::everyFocusableControlHasAName()
{
    QStringList unnamed;
    ForEveryWindow([&](const QString &name, QWidget *window) {
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            // A widget with a focus proxy (the editor inside a combo or spin box) hands the
            // focus on, and the proxy is what a screen reader announces.
            if (widget->window() != window || widget->focusPolicy() == Qt::NoFocus || !widget->isVisible()
                || widget->focusProxy())
                continue;
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
            if (!face || face->text(QAccessible::Name).trimmed().isEmpty())
                unnamed << describe(name, widget);
        }
    });
    unnamed.removeDuplicates();
    QVERIFY2(unnamed.isEmpty(), qPrintable(QStringLiteral("without a name:\n") + unnamed.join(u'\n')));
}

void TestAccessibility::tabOrderGoesDownEachDialog()
{
    QStringList wrong;
    int dialogs = 0;
    ForEveryWindow([&](const QString &name, QWidget *window) {
        if (!qobject_cast<QDialog *>(window))
            return;
        ++dialogs;
        QList<QWidget *> stops;
        for (QWidget *w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain()) {
            if (!takesTab(w, window))
                continue;
            stops << w;
            // A view that moves between its cells on Tab never lets the keyboard leave.
            if (auto *view = qobject_cast<QAbstractItemView *>(w); view && view->tabKeyNavigation())
                wrong << describe(name, w) + QStringLiteral(" keeps Tab for its cells");
        }
        if (stops.size() < 2)
            return;
        // The cycle is read from its first control in reading order, where Tab from the top starts.
        qsizetype first = 0;
        for (qsizetype i = 1; i < stops.size(); ++i) {
            const QRect place = placeBeside(stops[i], nullptr, window);
            const QRect best = placeBeside(stops[first], nullptr, window);
            if (place.top() < best.top() || (place.top() == best.top() && place.left() < best.left()))
                first = i;
        }
        std::rotate(stops.begin(), stops.begin() + first, stops.end());
        for (qsizetype i = 1; i < stops.size(); ++i) {
            const QWidget *before = stops[i - 1];
            if (!comesAfter(placeBeside(before, stops[i], window), placeBeside(stops[i], before, window)))
                wrong << describe(name, stops[i - 1]) + QStringLiteral(" -> ") + stops[i]->objectName();
        }
    });
    QVERIFY(dialogs >= 10);
    wrong.removeDuplicates();
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("tab order:\n") + wrong.join(u'\n')));
}

void TestAccessibility::progressPictureStatesTheCounts_data()
{
    QTest::addColumn<int>("iterations");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("counts");
    QTest::newRow("new") << 1 << int(StatusActive) << QStringLiteral("1 of 9");
    QTest::newRow("half way") << 4 << int(StatusActive) << QStringLiteral("4 of 9");
    QTest::newRow("completed") << 9 << int(StatusCompleted) << QStringLiteral("9 of 9");
}

// The ring of dots is a picture only: its state must reach a screen reader
// through the row's accessible name, and a sighted user through the tooltip,
// also when the title fits its column and has no tooltip of its own.
void TestAccessibility::progressPictureStatesTheCounts()
{
    QFETCH(int, iterations);
    QFETCH(int, status);
    QFETCH(QString, counts);
    AppFolderFixture folder;
    SetNowForTesting(Wednesday);
    Items().CreateTable();
    Options().SetDefaults();
    const QString id = QStringLiteral("aaaaaaaaaa");
    addNote(id, QStringLiteral("oak"), 2, QString(), status, iterations);

    TNotesList list;
    list.setPictures(ProgressPictures());
    FillNotesList(list, id);
    TNotesListView view(&list);
    view.resize(500, 200);
    view.expandAll();
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QModelIndex group = list.index(0, 0);
    const QModelIndex note = list.index(0, 0, group);
    QVERIFY(list.isNoteRow(note));

    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(&view);
    QVERIFY(table && table->tableInterface());
    // Row 0 is the group, row 1 its note.
    QAccessibleInterface *cell = table->tableInterface()->cellAt(1, 0);
    QVERIFY(cell);
    const QString name = cell->text(QAccessible::Name);
    QVERIFY2(name.startsWith(QStringLiteral("oak")) && name.contains(counts), qPrintable(name));
    const QString groupName = table->tableInterface()->cellAt(0, 0)->text(QAccessible::Name);
    QVERIFY2(!groupName.contains(QStringLiteral(" of 9")), qPrintable(groupName));

    const QRect rect = view.visualRect(note);
    QHelpEvent help(QEvent::ToolTip, rect.center(), view.viewport()->mapToGlobal(rect.center()));
    QApplication::sendEvent(view.viewport(), &help);
    QVERIFY2(QToolTip::isVisible() && QToolTip::text().contains(counts), qPrintable(QToolTip::text()));
    QVERIFY(QToolTip::text().contains(QStringLiteral("oak")));
    QToolTip::hideText();
}

int main(int argc, char **argv)
{
    // The accessibility layer answers as it does for a screen reader.
    qputenv("QT_ACCESSIBILITY", "1");
    QApplication app(argc, argv);
    TestAccessibility test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_accessibility.moc"
