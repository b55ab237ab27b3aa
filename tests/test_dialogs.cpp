/*
 * Qt Test cases for the statistics, options, getting-started and about dialogs, which are opened
 * either through the main window's actions or by building them directly. User replaces the
 * program's modal dialog runner with a function that records each dialog's object name, lets the
 * test act inside the dialog, and turns the dialog's final state into its result. Files prepares
 * the categories through WindowFiles. The chart helpers read points, pie slices and on-screen axis
 * label positions back out of the QtCharts scenes. init resets the notes table and the options
 * before every case, so no test depends on another.
 */
#include "about_dialog.h"
#include "categories.h"
#include "category_tree.h"
#include "constants.h"
#include "dark_palette.h"
#include "main_window.h"
#include "message_boxes.h"
#include "modal_dialog.h"
#include "notes_list.h"
#include "notes_list_view.h"
#include "options.h"
#include "options_dialog.h"
#include "stats_dialog.h"
#include "test_notes_list_fixture.h"
#include "welcome_dialog.h"
#include "window_files_fixture.h"
#include "url_catcher.h"

#include <QAction>
#include <QApplication>
#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDesktopServices>
#include <QFontDialog>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>

#include <cmath>
#include <functional>
#include <iterator>

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Qt calls init before each test function and before each data row, so every case starts from
    // a newly created notes table and default options.
    void init()
    {
        Items().CreateTable();
        Options().SetDefaults();
    }

    void statsOfACategoryWithoutNotes();
    void statsPeriodRedrawsTheDayCharts();
    void statsValuesSitAtTheirAxisLabels();
    void chartsAndPagesFollowTheDarkPalette();
    void statsKeepsTheFocusedNote_data();
    void statsKeepsTheFocusedNote();
    void statsDisabledOnlyOnTheTrash();
    void optionsFontsChangeOnlyThroughOk_data();
    void optionsFontsChangeOnlyThroughOk();
    void welcomePagesStepWithNextAndBack();
    void welcomeClosesWithOkFromAnyPage_data();
    void welcomeClosesWithOkFromAnyPage();
    void welcomeOnTheFirstShowingOfAFreshOptionsFile();
    void aboutShowsNameAndOpensTheWebSite();
};

namespace {

// Fixed category ids that Files registers under the names "a" and "b"; tests pass them to addNote
// and SelectCategory.
const QString IdA = QStringLiteral("aaaaaaaaaa");
const QString IdB = QStringLiteral("bbbbbbbbbb");

// Plays the user's part in every dialog the program runs, and notes which ran.
struct User
{
    // Object names of the dialogs the runner received, in order, including nested ones such as a
    // font dialog opened from inside the options dialog.
    QStringList ran;
    // Optional per-test action that runs while the dialog is being "executed"; it must close the
    // dialog itself for the result to be anything but Rejected.
    std::function<void(QDialog &)> play;

    User()
    {
        // The runner stands in for the modal event loop: nothing blocks, so whatever play does
        // happens synchronously inside the program's call to run the dialog.
        SetDialogRunner([this](QDialog &dialog) {
            ran << dialog.objectName();
            if (play)
                play(dialog);
            // A dialog that play left open counts as Rejected. A QCOMPARE that fails inside play
            // returns from the lambda early and also lands here, which is why tests set a flag or
            // counter at the end of play.
            const int result = dialog.isVisible() ? int(QDialog::Rejected) : dialog.result();
            // Hidden so that a dialog shown by play does not stay on screen after the runner
            // returns.
            dialog.hide();
            return result;
        });
    }
    // Clears the runner so later code never calls into a destroyed User.
    ~User() { SetDialogRunner({}); }
};

// Categories "a" and "b" under All, the clock on Wednesday, the
// getting-started dialog seen before; notes are added by each test.
struct Files : WindowFiles
{
    Files() : WindowFiles({{QStringLiteral("a"), IdA}, {QStringLiteral("b"), IdB}}, true) { boxes.warningFails = true; }
};

// Looks up a named descendant of the given type; qFatal stops the whole run instead of handing a
// null pointer to the caller.
template <class T>
T *child(const QObject &parent, const char *name)
{
    auto *found = parent.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// Points of the upper line of the chart's first series, which must be an area series; with no
// series, or a series of another type, an empty list comes back, so the comparison fails instead
// of crashing.
QList<QPointF> chartPoints(const QDialog &dialog, const char *chart)
{
    auto *area = qobject_cast<QAreaSeries *>(child<QChartView>(dialog, chart)->chart()->series().value(0));
    return area ? area->upperSeries()->points() : QList<QPointF>();
}

QList<double> xsOf(const QList<QPointF> &points)
{
    QList<double> out;
    for (const QPointF &p : points)
        out << p.x();
    return out;
}

QList<double> ysOf(const QList<QPointF> &points)
{
    QList<double> out;
    for (const QPointF &p : points)
        out << p.y();
    return out;
}

// Inclusive at both ends: range(0, 6) gives the seven values 0 to 6, and range(-6, 0) gives the
// seven days up to today.
QList<double> range(int first, int last)
{
    QList<double> out;
    for (int i = first; i <= last; ++i)
        out << i;
    return out;
}

// The notes axis's labels by their value, each at the height of its middle,
// in the chart's coordinates.
QMap<double, qreal> notesAxisLabels(QChart *chart)
{
    QMap<double, qreal> labels;
    QList<QGraphicsItem *> items = chart->childItems();
    // takeLast plus appending the children makes a depth-first walk over every descendant of the
    // chart without recursion.
    while (!items.isEmpty()) {
        QGraphicsItem *item = items.takeLast();
        items << item->childItems();
        auto *text = qgraphicsitem_cast<QGraphicsTextItem *>(item);
        bool number = false;
        // Only text items whose whole text parses as a double count, so titles drop out; numeric
        // day labels are removed by the position test below.
        const double value = text ? text->toPlainText().toDouble(&number) : 0;
        if (!number || !text->isVisible())
            continue;
        // The scene rectangle is mapped into chart coordinates so it can be compared with plotArea
        // and mapToPosition, which use the same coordinates; if two labels share a value, the
        // later one found replaces the earlier.
        const QRectF place = chart->mapFromScene(text->sceneBoundingRect()).boundingRect();
        // Left of the plot, not below it with the days.
        if (place.right() <= chart->plotArea().left())
            labels.insert(value, place.center().y());
    }
    return labels;
}

// Every point of the chart's area lies at the height the notes axis's labels
// give its value, between the two labels around it.
void compareWithNotesAxis(QChart *chart)
{
    const QMap<double, qreal> labels = notesAxisLabels(chart);
    // At least two labels are needed to interpolate between them.
    QVERIFY2(labels.size() >= 2, qPrintable(chart->title()));
    auto *area = qobject_cast<QAreaSeries *>(chart->series().value(0));
    for (const QPointF &p : area->upperSeries()->points()) {
        // lowerBound gives the first label whose value is not below the point's value.
        auto above = labels.lowerBound(p.y());
        // A value above the highest label has no label over it and fails here.
        QVERIFY2(above != labels.end(), qPrintable(chart->title()));
        // below is the same label as above when the value matches a label exactly or lies under
        // the lowest label; otherwise it is the previous label.
        const auto below = above.key() == p.y() || above == labels.begin() ? above : std::prev(above);
        // Linear interpolation of label heights: with label 0 at y 200 and label 5 at y 100, a
        // value of 2 belongs at 200 + (2 - 0) / (5 - 0) * (100 - 200) = 160.
        const qreal labelled = below == above
            ? above.value()
            : below.value() + (p.y() - below.key()) / (above.key() - below.key()) * (above.value() - below.value());
        // The drawn height may differ from the labelled height by at most 1.5 units of chart
        // coordinates.
        const qreal drawn = chart->mapToPosition(p, area).y();
        QVERIFY2(std::abs(drawn - labelled) <= 1.5,
                 qPrintable(QStringLiteral("%1: %2 drawn at %3, labelled at %4")
                                .arg(chart->title())
                                .arg(p.y())
                                .arg(drawn)
                                .arg(labelled)));
    }
}

QPieSeries *pieOf(const QDialog &dialog)
{
    // The age pie is the first series of chartNotesByAge; the result is null if that series is not
    // a pie.
    return qobject_cast<QPieSeries *>(child<QChartView>(dialog, "chartNotesByAge")->chart()->series().value(0));
}

QList<double> sliceValues(const QDialog &dialog)
{
    QList<double> out;
    for (const QPieSlice *slice : pieOf(dialog)->slices())
        out << slice->value();
    return out;
}

} // namespace

// The only note belongs to category b, so the stats of category a show zero counts, "-" as the age
// and charts filled with zeros rather than left empty.
void TestDialogs::statsOfACategoryWithoutNotes()
{
    Files files;
    addNote(IdB, QStringLiteral("elsewhere"), 0);
    Items().Save();
    TfrmMain w;
    SelectCategory(w.categories(), IdA);
    User user;
    bool seen = false;
    user.play = [&](QDialog &dialog) {
        dialog.show();
        QCOMPARE(child<QLabel>(dialog, "lbCategoryNameValue")->text(), QStringLiteral("a"));
        QCOMPARE(child<QLabel>(dialog, "lbTotalItemsValue")->text(), QStringLiteral("0"));
        QCOMPARE(child<QLabel>(dialog, "lbCategoryAgeValue")->text(), QStringLiteral("-"));
        QCOMPARE(child<QComboBox>(dialog, "cbStatsPeriod")->currentText(), QStringLiteral("1 Month"));
        for (const char *chart : {"chartDueNotes", "chartDueNotesTotal", "chartAddedNotes"}) {
            const QList<QPointF> points = chartPoints(dialog, chart);
            // The default "1 Month" period gives 30 daily points on each day chart.
            QCOMPARE(points.size(), 30);
            QCOMPARE(ysOf(points), QList<double>(30, 0.0));
        }
        QCOMPARE(sliceValues(dialog), QList<double>(4, 0.0));
        QStringList labels;
        for (const QPieSlice *slice : pieOf(dialog)->slices())
            labels << slice->label();
        QCOMPARE(labels,
                 (QStringList {QStringLiteral("New notes"), QStringLiteral("Young notes"),
                               QStringLiteral("Mature notes"), QStringLiteral("Completed notes")}));
        QCOMPARE(pieOf(dialog)->slices().at(1)->color(), QColor(0x4A, 0xB5, 0x39));
        // seen is set last, so it is true only if every check above passed.
        seen = true;
        child<QPushButton>(dialog, "btnOk")->click();
    };
    action(w, "acFileStats")->trigger();
    // Exactly one dialog, the statistics one, ran for the action.
    QCOMPARE(user.ran, QStringList {QStringLiteral("frmStatsDialog")});
    QVERIFY(seen);
}

void TestDialogs::statsPeriodRedrawsTheDayCharts()
{
    Files files;
    addNote(IdA, QStringLiteral("overdue"), -3);
    addNote(IdA, QStringLiteral("today"), 0);
    addNote(IdB, QStringLiteral("in two days"), 2, QString(), StatusActive, 3);
    Items().Save();
    TfrmMain w;
    // An empty id selects the All category, so notes of both a and b are counted.
    SelectCategory(w.categories(), QString());
    User user;
    int opening = 0;
    user.play = [&](QDialog &dialog) {
        dialog.show();
        auto *period = child<QComboBox>(dialog, "cbStatsPeriod");
        // The period is chosen afresh at every opening.
        QCOMPARE(period->currentIndex(), 1);
        QCOMPARE(child<QLabel>(dialog, "lbCategoryNameValue")->text(), QStringLiteral("All"));
        QCOMPARE(child<QLabel>(dialog, "lbTotalItemsValue")->text(), QStringLiteral("3"));
        QPieSlice *firstSlice = pieOf(dialog)->slices().value(0);
        // The pie's four slices account for all three notes.
        QCOMPARE(sliceValues(dialog), (QList<double> {2, 1, 0, 0}));

        period->setCurrentIndex(0);
        QCOMPARE(period->currentText(), QStringLiteral("7 Days"));
        const QList<QPointF> due = chartPoints(dialog, "chartDueNotes");
        QCOMPARE(xsOf(due), range(0, 6));
        // Overdue notes count on day 0 with today's: the notes due at -3 and 0 give 2 at x 0, and
        // the note due in two days gives 1 at x 2.
        QCOMPARE(ysOf(due), (QList<double> {2, 0, 1, 0, 0, 0, 0}));
        const QList<QPointF> total = chartPoints(dialog, "chartDueNotesTotal");
        QCOMPARE(xsOf(total), range(0, 6));
        // The running sum of the due counts: 2, 2, then 3 from day 2 on.
        QCOMPARE(ysOf(total), (QList<double> {2, 2, 3, 3, 3, 3, 3}));
        const QList<QPointF> added = chartPoints(dialog, "chartAddedNotes");
        // The added chart runs backwards to today; all three notes were added today, so only x 0
        // has a count.
        QCOMPARE(xsOf(added), range(-6, 0));
        QCOMPARE(ysOf(added), (QList<double> {0, 0, 0, 0, 0, 0, 3}));
        // The same slice object after the change shows that switching the period does not rebuild
        // the pie.
        QCOMPARE(pieOf(dialog)->slices().value(0), firstSlice);
        QCOMPARE(sliceValues(dialog), (QList<double> {2, 1, 0, 0}));

        period->setCurrentIndex(5);
        // Index 5 draws 1095 daily points, from -1094 up to today's 0.
        QCOMPARE(chartPoints(dialog, "chartAddedNotes").size(), 1095);
        QCOMPARE(chartPoints(dialog, "chartAddedNotes").constFirst().x(), -1094.0);
        ++opening;
        // Rejecting closes the dialog; opening counts only the runs that got this far.
        dialog.reject();
    };
    action(w, "acFileStats")->trigger();
    // The second run checks that the period is back at index 1 at the next opening.
    action(w, "acFileStats")->trigger();
    QCOMPARE(opening, 2);
}

void TestDialogs::statsValuesSitAtTheirAxisLabels()
{
    Files files;
    // Cumulative due counts: -3, -1 and 0 all fall on day 0, giving 3; the two notes at day 2 make
    // 5, day 4 makes 6 and day 6 makes 7.
    for (const int days : {-3, -1, 0, 2, 2, 4, 6})
        addNote(IdA, QStringLiteral("due in %1").arg(days), days);
    // Built directly rather than through acFileStats, so the dialog stays open for the geometry
    // checks.
    TfrmStatsDialog dialog;
    dialog.cbStatsPeriod->setCurrentIndex(0);
    dialog.show();
    // Axis labels are placed only once the window is laid out, so the test waits for exposure and
    // processes events before reading any geometry.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QApplication::processEvents();
    QCOMPARE(ysOf(chartPoints(dialog, "chartDueNotesTotal")), (QList<double> {3, 3, 5, 5, 6, 6, 7}));
    QCOMPARE(ysOf(chartPoints(dialog, "chartAddedNotes")), (QList<double> {0, 0, 0, 0, 0, 0, 7}));
    for (QChartView *view : {dialog.chartDueNotes, dialog.chartDueNotesTotal, dialog.chartAddedNotes}) {
        compareWithNotesAxis(view->chart());
        // A QVERIFY inside compareWithNotesAxis returns only from that helper; checking
        // currentTestFailed stops after the first failing chart.
        if (QTest::currentTestFailed())
            return;
    }
    // The cumulative chart's axis keeps clear of its top quarter, where the title is.
    QChart *total = dialog.chartDueNotesTotal->chart();
    // last() is the label with the largest value; its centre must lie at or below a quarter of the
    // chart's height.
    QVERIFY(notesAxisLabels(total).last() >= total->size().height() / 4);

    // Drawn again for another period, the axis follows.
    dialog.cbStatsPeriod->setCurrentIndex(1);
    // Processing events lets the redraw and relayout for the new period happen before the labels
    // are read again.
    QApplication::processEvents();
    for (QChartView *view : {dialog.chartDueNotesTotal, dialog.chartAddedNotes})
        compareWithNotesAxis(view->chart());
}

// Under a dark theme the charts and the getting-started page have a dark
// face and light writing.
void TestDialogs::chartsAndPagesFollowTheDarkPalette()
{
    Files files;
    addNote(IdA, QStringLiteral("due"), 0);
    // The dialogs are built while palette exists, and their colours are compared against its dark
    // palette.
    const DarkApplicationPalette palette;
    const QPalette &dark = palette.dark;
    TfrmStatsDialog dialog;
    for (QChartView *view :
         {dialog.chartDueNotes, dialog.chartDueNotesTotal, dialog.chartAddedNotes, dialog.chartNotesByAge}) {
        QChart *chart = view->chart();
        // Chart faces use the palette's Base colour and chart writing uses Text, for all four
        // charts.
        QCOMPARE(chart->backgroundBrush().color(), dark.color(QPalette::Base));
        QCOMPARE(chart->titleBrush().color(), dark.color(QPalette::Text));
        for (QAbstractAxis *axis : chart->axes())
            QCOMPARE(axis->labelsColor(), dark.color(QPalette::Text));
    }
    QCOMPARE(dialog.chartNotesByAge->chart()->legend()->labelColor(), dark.color(QPalette::Text));

    TfrmWelcomeDialog welcome;
    // The welcome dialog takes Base as its window colour and Text for its writing.
    QCOMPARE(welcome.palette().color(QPalette::Window), dark.color(QPalette::Base));
    QCOMPARE(welcome.palette().color(QPalette::WindowText), dark.color(QPalette::Text));
}

void TestDialogs::statsKeepsTheFocusedNote_data()
{
    QTest::addColumn<bool>("noteFocused");
    QTest::newRow("note") << true;
    QTest::newRow("group row") << false;
}

void TestDialogs::statsKeepsTheFocusedNote()
{
    QFETCH(bool, noteFocused);
    Files files;
    // 30 notes spread in turn over due days 0, 1 and 2, ten per day, with two-digit zero-padded
    // names.
    for (int i = 0; i < 30; ++i)
        addNote(IdA, QStringLiteral("note %1").arg(i, 2, 10, QLatin1Char('0')), i % 3);
    Items().Save();
    TfrmMain w;
    // A short window, so the last note of a group may lie outside the viewport unless the view
    // scrolls to it.
    w.resize(640, 300);
    w.show();
    SelectCategory(w.categories(), IdA);
    TNotesList &list = w.notesList();
    w.notesView()->expandAll();
    const QModelIndex group = list.index(2, 0);
    QVERIFY(list.isGroupRow(group));
    const QModelIndex note = list.index(list.rowCount(group) - 1, 0, group);
    // The focused note's id is taken before the dialog runs so it can be compared afterwards.
    const QString id = Items().GetUniqueId(list.bookmark(note));
    // Focus goes either to the last note of that group or to the group row itself.
    list.selectionModel()->setCurrentIndex(noteFocused ? note : group, QItemSelectionModel::ClearAndSelect);

    User user;
    user.play = [&](QDialog &dialog) {
        dialog.show();
        dialog.accept();
    };
    action(w, "acFileStats")->trigger();

    if (noteFocused) {
        QCOMPARE(SelectedNoteId(list), id);
        const QModelIndex focused = list.selectionModel()->currentIndex();
        QVERIFY(list.selectionModel()->isSelected(focused));
        // After the dialog, the focused note is still selected, scrolled into view and shown in
        // the note pane.
        QVERIFY(w.notesView()->viewport()->rect().contains(w.notesView()->visualRect(focused)));
        QVERIFY(w.notePane()->toPlainText().contains(QStringLiteral("note")));
    } else {
        // With a group row focused, the stats dialog leaves no selection and no selected note.
        QVERIFY(!list.selectionModel()->hasSelection());
        QVERIFY(SelectedNoteId(list).isEmpty());
    }
}

void TestDialogs::statsDisabledOnlyOnTheTrash()
{
    Files files;
    TfrmMain w;
    QAction *stats = action(w, "acFileStats");
    QVERIFY(w.findChild<QMenu *>(QStringLiteral("mnuFile"))->actions().contains(stats));
    SelectCategory(w.categories(), TrashCategoryId);
    // UpdateActions is called directly so the enabled state reflects the new selection at once.
    w.UpdateActions();
    QVERIFY(!stats->isEnabled());
    // A trashed category has statistics.
    TCategoryTree &tree = w.categories();
    // A category moved under the trash keeps statistics; only the trash node itself disables the
    // action.
    MoveCategory(tree, FindCategory(tree, IdA), TrashNode(tree));
    SelectCategory(tree, IdA);
    w.UpdateActions();
    QVERIFY(IsCategoryFocused(tree));
    QVERIFY(stats->isEnabled());
}

void TestDialogs::optionsFontsChangeOnlyThroughOk_data()
{
    // Columns: which font button to press, whether the font dialog is accepted, which button
    // closes Options (empty means Esc) and whether the option should change.
    QTest::addColumn<QByteArray>("fontButton");
    QTest::addColumn<bool>("fontConfirmed");
    QTest::addColumn<QByteArray>("closeWith");
    QTest::addColumn<bool>("changed");
    QTest::newRow("question font, OK") << QByteArray("btnQuestionFont") << true << QByteArray("btnOk") << true;
    QTest::newRow("note font, OK") << QByteArray("btnNoteFont") << true << QByteArray("btnOk") << true;
    QTest::newRow("question font, Cancel") << QByteArray("btnQuestionFont") << true << QByteArray("btnCancel") << false;
    QTest::newRow("note font, Esc") << QByteArray("btnNoteFont") << true << QByteArray() << false;
    QTest::newRow("font dialog cancelled, OK")
        << QByteArray("btnQuestionFont") << false << QByteArray("btnOk") << false;
}

void TestDialogs::optionsFontsChangeOnlyThroughOk()
{
    QFETCH(QByteArray, fontButton);
    QFETCH(bool, fontConfirmed);
    QFETCH(QByteArray, closeWith);
    QFETCH(bool, changed);
    // Fonts the test machine has, so the font dialog can start from them.
    Options().QuestionFont = QFont(QStringLiteral("DejaVu Sans"), 9);
    Options().NoteFont = QFont(QStringLiteral("DejaVu Sans Mono"), 11);
    const bool question = fontButton == "btnQuestionFont";
    const char *panelName = question ? "pnlQuestionFont" : "pnlNoteFont";
    const QFont before = question ? Options().QuestionFont : Options().NoteFont;
    const QFont other = question ? Options().NoteFont : Options().QuestionFont;
    // The picked font differs from both defaults in family, size and weight, so any change is
    // visible.
    QFont picked(QStringLiteral("DejaVu Serif"), 17);
    picked.setBold(true);

    User user;
    QString previewAfterPick;
    user.play = [&](QDialog &dialog) {
        // The font dialog opens nested inside the options dialog's button click; this run picks a
        // font and closes at once, returning to the outer play.
        if (auto *fonts = qobject_cast<QFontDialog *>(&dialog)) {
            QCOMPARE(fonts->currentFont().family(), before.family());
            fonts->setCurrentFont(picked);
            fontConfirmed ? fonts->accept() : fonts->reject();
            // The return leaves only this nested call; the options dialog's play carries on after
            // its click.
            return;
        }
        dialog.show();
        QCOMPARE(child<QLabel>(dialog, panelName)->font().family(), before.family());
        child<QPushButton>(dialog, fontButton.constData())->click();
        // The preview is read after the font dialog closes but before Options closes: it shows the
        // picked font only when the font dialog was accepted.
        previewAfterPick = child<QLabel>(dialog, panelName)->font().family();
        if (closeWith.isEmpty())
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            child<QPushButton>(dialog, closeWith.constData())->click();
    };
    RunOptionsDialog(nullptr);
    // Two dialogs ran: Options and the font dialog nested inside it.
    QCOMPARE(user.ran.size(), 2);
    QCOMPARE(previewAfterPick, fontConfirmed ? picked.family() : before.family());

    const QFont &now = question ? Options().QuestionFont : Options().NoteFont;
    // Only OK after an accepted pick stores the font; Cancel, Esc or a cancelled font dialog leave
    // the option as it was.
    if (changed) {
        QCOMPARE(now.family(), picked.family());
        QCOMPARE(now.pointSize(), 17);
        QVERIFY(now.bold());
    } else {
        QCOMPARE(now.family(), before.family());
        QCOMPARE(now.pointSize(), before.pointSize());
        QCOMPARE(now.bold(), before.bold());
    }
    // The font whose button was not pressed never changes.
    const QFont &untouched = question ? Options().NoteFont : Options().QuestionFont;
    QCOMPARE(untouched.family(), other.family());
    QCOMPARE(untouched.pointSize(), other.pointSize());

    // Opened again, the panel previews the option as it now stands.
    user.play = [&](QDialog &dialog) {
        // This play leaves the dialog open, so the runner returns Rejected and nothing is stored.
        QCOMPARE(child<QLabel>(dialog, panelName)->font().family(), now.family());
        QCOMPARE(child<QLabel>(dialog, panelName)->font().pointSize(), now.pointSize());
    };
    RunOptionsDialog(nullptr);
}

void TestDialogs::welcomePagesStepWithNextAndBack()
{
    TfrmWelcomeDialog dialog;
    dialog.show();
    auto *pages = child<QStackedWidget>(dialog, "Pages");
    auto *next = child<QPushButton>(dialog, "btnNext");
    auto *back = child<QPushButton>(dialog, "btnBack");
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("tbsIntro"));
    QVERIFY(!back->isEnabled());
    QCOMPARE(next->text(), QStringLiteral("&Next >>"));

    // Four Next clicks lead from the intro to the finish page, five pages in all; there Next reads
    // Finish and the dialog is still open.
    for (int i = 0; i < 4; ++i)
        next->click();
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("tbsFinish"));
    QCOMPARE(next->text(), QStringLiteral("&Finish"));
    QVERIFY(back->isEnabled());
    QVERIFY(dialog.isVisible());

    // Back from the finish page goes to tbsLearn and restores the Next caption.
    back->click();
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("tbsLearn"));
    QCOMPARE(next->text(), QStringLiteral("&Next >>"));

    // The first Next returns to the finish page; the second acts as Finish and closes the dialog
    // as Accepted.
    next->click();
    next->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestDialogs::welcomeClosesWithOkFromAnyPage_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("escape");
    QTest::newRow("Close on the first page") << 0 << false;
    QTest::newRow("Close on the third page") << 2 << false;
    QTest::newRow("Esc on the last page") << 4 << true;
}

void TestDialogs::welcomeClosesWithOkFromAnyPage()
{
    QFETCH(int, page);
    QFETCH(bool, escape);
    TfrmWelcomeDialog dialog;
    dialog.show();
    for (int i = 0; i < page; ++i)
        child<QPushButton>(dialog, "btnNext")->click();
    // Close and Esc both end the dialog as Accepted, on any page.
    if (escape)
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else
        child<QPushButton>(dialog, "btnClose")->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestDialogs::welcomeOnTheFirstShowingOfAFreshOptionsFile()
{
    AppFolderFixture folder;
    RecordingBoxes boxes;
    boxes.warningFails = true;
    User user;
    user.play = [](QDialog &dialog) {
        // The welcome dialog is parented to the main window.
        QVERIFY(qobject_cast<TfrmMain *>(dialog.parentWidget()));
        dialog.show();
        child<QPushButton>(dialog, "btnClose")->click();
    };
    {
        TfrmMain w;
        // Constructing the window runs no dialog; it appears only after show, and QTRY_COMPARE
        // keeps the event loop running until it does.
        QVERIFY(user.ran.isEmpty());
        w.show();
        QTRY_COMPARE(user.ran, QStringList {QStringLiteral("frmWelcomeDialog")});
        // Closing the welcome dialog clears ShowWelcomeDialog.
        QVERIFY(!Options().ShowWelcomeDialog);
        // The inner block destroys the first window before the second start.
        QVERIFY(w.close());
    }

    // The next start reads the option back from the file.
    Options().SetDefaults();
    TfrmMain again;
    again.show();
    // The wait gives a delayed welcome dialog time to appear; the count staying at 1 shows it did
    // not.
    QTest::qWait(10);
    QCOMPARE(user.ran.size(), 1);

    // The Help menu opens it on demand.
    auto *help = again.findChild<QMenu *>(QStringLiteral("mnuHelp"));
    QVERIFY(help->menuAction()->isVisible());
    QVERIFY(help->actions().contains(action(again, "acHelpWelcome")));
    // The Help action runs the dialog even though the option is off.
    action(again, "acHelpWelcome")->trigger();
    QCOMPARE(user.ran.size(), 2);
}

void TestDialogs::aboutShowsNameAndOpensTheWebSite()
{
    Files files;
    TfrmMain w;
    User user;
    UrlCatcher catcher;
    // Routes https URLs opened through QDesktopServices to the catcher's open slot, so the click
    // is recorded instead of launching a browser.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    user.play = [&](QDialog &dialog) {
        dialog.show();
        QCOMPARE(child<QLabel>(dialog, "lbAppName")->text(), QStringLiteral("Ravelstock 1.1"));
        auto *site = child<QLabel>(dialog, "lbWebSite");
        QCOMPARE(site->text(), AppWebSite);
        QVERIFY(!child<QLabel>(dialog, "Image1")->pixmap().isNull());
        // Clicking the site label should open AppWebSite exactly once.
        QTest::mouseClick(site, Qt::LeftButton);
        QTest::keyClick(&dialog, Qt::Key_Escape);
    };
    QAction *about = action(w, "acHelpAbout");
    QVERIFY(w.findChild<QMenu *>(QStringLiteral("mnuHelp"))->actions().contains(about));
    about->trigger();
    // Removed straight after the action so the handler does not outlive the catcher.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(user.ran, QStringList {QStringLiteral("frmAboutDialog")});
    QCOMPARE(catcher.urls, QList<QUrl> {QUrl(AppWebSite)});
}

// QTEST_MAIN supplies main(); the moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
