// Grading one note in a heavy user's 100,000 notes, from the click on a
// grade until the next due note is on screen, and dragging one note onto a
// category, each beside a write of the whole notes table: what each of them
// cost before their changes went to the journal (bench_journal times the
// grade's own save beside a synced append).

#include "figures.h"
#include "table_generator.h"

#include "app_error.h"
#include "categories.h"
#include "category_view.h"
#include "clock.h"
#include "items.h"
#include "main_window.h"
#include "notes_list.h"
#include "options.h"
#include "paths.h"
#include "rich_text.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int NoteCount = 100000;
constexpr int Repetitions = 7;
constexpr int GradesPerRepetition = 5;
// Notes given content, more than the run grades.
constexpr int ReviewedNotes = Repetitions * GradesPerRepetition + 20;

// A question of a line and an answer of about a kilobyte, as a user writes them.
QByteArray noteContent(int i)
{
    const auto question = PlainTextToRichText(QStringLiteral("What does rule %1 say about the weather?").arg(i));
    QString answer;
    while (answer.size() < 1000)
        answer += QStringLiteral("Rule %1: when swallows fly low, rain is near; see https://example.org/%1. ").arg(i);
    return JoinQuestionAndNote(*question, *PlainTextToRichText(answer));
}

std::unique_ptr<TfrmMain> window;

// The window on All, with content written for the first due notes in list
// order, and the first of them on view.
void openWindow()
{
    Items().CreateTable();
    Options().SetDefaults();
    // A long-time user has seen the getting-started dialog; it would wait for a click.
    Options().ShowWelcomeDialog = false;
    Options().Save();
    window = std::make_unique<TfrmMain>();
    window->resize(1000, 800);
    window->show();
    SelectCategory(window->categories(), QString());
    TNotesList &list = window->notesList();
    const QModelIndex due = list.groupRow(GroupDue);
    const int count = list.rowCount(due);
    if (count < ReviewedNotes)
        throw AppError(QStringLiteral("only %1 notes are due").arg(count));
    for (int r = 0; r < ReviewedNotes; ++r)
        Items().WriteContent(list.bookmark(list.index(r, 0, due)), noteContent(r));
    window->findChild<QAction *>(QStringLiteral("acNoteLearn"))->trigger();
    QApplication::processEvents();
}

QPushButton *button(const char *name)
{
    return window->findChild<QPushButton *>(QLatin1String(name));
}

void gradeNote(benchmark::State &state)
{
    QPushButton *showAnswer = button("btnShowAnswer");
    QPushButton *grade = button("btnGrade4");
    for (auto _ : state) {
        // Answer shown beforehand, as the user reads it before grading.
        if (showAnswer->isHidden()) {
            state.SkipWithError("no due question on view");
            break;
        }
        showAnswer->click();
        QApplication::processEvents();

        const auto start = Clock::now();
        grade->click();
        QApplication::processEvents();
        state.SetIterationTime(secondsSince(start));
    }
}

// One note dragged from the list of All onto a category, as far as the table
// on disk: the list follows the move and the table is written.
void dropNote(benchmark::State &state)
{
    TNotesList &list = window->notesList();
    TCategoryTree &tree = window->categories();
    const QModelIndex all = AllNode(tree);
    int turn = 0;
    for (auto _ : state) {
        const QModelIndex due = list.groupRow(GroupDue);
        const QModelIndex note = list.index(0, 0, due.isValid() ? due : list.index(0, 0));
        list.selectionModel()->setCurrentIndex(note, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        const QModelIndex target = tree.index(turn++ % 2, 0, all);
        QApplication::processEvents();

        const auto start = Clock::now();
        emit window->categoryView()->notesDropped(target);
        QApplication::processEvents();
        state.SetIterationTime(secondsSince(start));
    }
}

// With nothing unsaved, a save writes the whole table.
void saveTable(benchmark::State &state)
{
    for (auto _ : state) {
        const auto start = Clock::now();
        Items().Save();
        state.SetIterationTime(secondsSince(start));
    }
}

} // namespace

int main(int argc, char **argv)
{
    const BenchProgram<QApplication> program(argc, argv);
    if (!program.ready())
        return 1;

    try {
        Items().Table() = GenerateNotesTable(NoteCount);
        // Due yesterday, so that the review has notes to go through whatever the day.
        const TDateTime yesterday = Now() - 1;
        int made = 0;
        for (const Bookmark b : Items().Table()) {
            NoteRecord &r = Items().Table().record(b);
            if (r.categoryId.isEmpty() && made < ReviewedNotes) {
                r.dueDate = yesterday;
                r.status = StatusActive;
                r.iterations = 1;
                for (const NoteColumn c : {ColDueDate, ColStatus, ColIterations})
                    r.mark(c);
                ++made;
            }
        }
        Items().Save();
        WriteCategoriesOfTable(Items().Table());
        openWindow();
        std::fprintf(stderr, "%d notes in %s, %d due\n", NoteCount, qPrintable(GetItemsFileName()),
                     window->notesList().rowCount(window->notesList().groupRow(GroupDue)));

        RegisterPair(Repetitions, "review_grade_100k", gradeNote, GradesPerRepetition, "table_save_100k", saveTable,
                     GradesPerRepetition);
        RegisterPair(Repetitions, "drop_note_100k", dropNote, GradesPerRepetition, "table_save_100k_drop", saveTable,
                     GradesPerRepetition);

        FigureReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        window.reset();

        reporter.printPair("review_grade_100k", 1.25, "table_save_100k");
        reporter.printPair("drop_note_100k", 1.25, "table_save_100k_drop");
    } catch (const AppError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
