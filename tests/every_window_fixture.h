#pragma once

// Every window and dialog of the program, opened in turn over a small
// collection, for tests that look at all of them alike (names for assistive
// technology, tab order, room for translated texts).

#include "categories.h"
#include "import_dialog.h"
#include "import_notes.h"
#include "items.h"
#include "main_window.h"
#include "modal_dialog.h"
#include "notes_list.h"
#include "options.h"
#include "snapshots.h"
#include "test_notes_list_fixture.h"
#include "translate.h"
#include "window_files_fixture.h"
#include "work_progress.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTest>

#include <functional>

namespace every_window {

inline const QString IdWords = QStringLiteral("wwwwwwwwww");
inline const QString IdSums = QStringLiteral("ssssssssss");

// Shows the window and lets its layouts settle before anyone looks at it.
inline void showLaidOut(QWidget *window)
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
}

// Runs a command of the main window and hands on the dialog it opens, which
// play shows and looks at; the dialog is then closed as cancelled.
inline void throughCommand(QAction *command, const QString &name, const std::function<void(QDialog &)> &play)
{
    bool ran = false;
    SetDialogRunner([&](QDialog &dialog) {
        // A dialog the first one opens in turn (a font picker) is not ours to look at.
        if (!ran) {
            ran = true;
            play(dialog);
        }
        dialog.hide();
        return int(QDialog::Rejected);
    });
    command->trigger();
    SetDialogRunner({});
    QVERIFY2(ran, qPrintable(name + QStringLiteral(": no dialog opened")));
}

} // namespace every_window

// Opens each window and dialog of the program in turn, shown, and calls visit with its name
// (e.g. "main window", "Options") and the top-level widget.
inline void ForEveryWindow(const std::function<void(const QString &name, QWidget *window)> &visit)
{
    using namespace every_window;
    // Everything is made here, so that texts come in the language of the moment.
    WindowFiles files({{QStringLiteral("Words"), IdWords}, {QStringLiteral("Sums"), IdSums}}, true);
    Items().CreateTable();
    Options().SetDefaults();
    Options().ShowWelcomeDialog = false;
    const auto restore = qScopeGuard([] { SetDialogRunner({}); });

    // Some due, one reviewed a few times, one completed; plain notes and questions.
    const Bookmark plain = addNote(IdWords, QStringLiteral("house"), -1);
    const Bookmark question = addNote(IdWords, QStringLiteral("Haus"), 0, QStringLiteral("house in German?"));
    addNote(IdWords, QStringLiteral("tree"), 3, QString(), StatusActive, 4);
    addNote(IdWords, QStringLiteral("cat"), -30, QString(), StatusCompleted, 9);
    addNote(IdSums, QStringLiteral("4"), 0, QStringLiteral("2 + 2?"));
    addNote(QString(), QStringLiteral("loose end"), 1);
    Items().Save();
    const QString questionId = Items().GetUniqueId(question);
    const QString plainId = Items().GetUniqueId(plain);

    const QString csvFile = QDir(files.folder.path()).filePath(QStringLiteral("words.csv"));
    writeFile(csvFile, "front,back\ndog,Hund\n\"a <b>cat</b>\",Katze\n");
    const QString questionsFile = QDir(files.folder.path()).filePath(QStringLiteral("questions.txt"));
    writeFile(questionsFile, "Q: dog\nA: Hund\n\nQ: cat\nA: Katze\n");
    if (QTest::currentTestFailed())
        return;
    // Restore lists the snapshots there are; one is enough.
    TakeSnapshot();

    TfrmMain window;
    window.resize(900, 600);
    SelectCategory(window.categories(), IdWords);
    showLaidOut(&window);
    TNotesList &list = window.notesList();
    SelectNoteById(list, plainId);
    QApplication::processEvents();
    auto *learned = window.findChild<QPushButton *>(QStringLiteral("btnLearn"));
    QVERIFY(learned && learned->isVisible());
    visit(QStringLiteral("main window"), &window);
    if (QTest::currentTestFailed())
        return;

    SelectNoteById(list, questionId);
    auto *showAnswer = window.findChild<QPushButton *>(QStringLiteral("btnShowAnswer"));
    QVERIFY(showAnswer && showAnswer->isVisible());
    showAnswer->click();
    QApplication::processEvents();
    auto *grade = window.findChild<QPushButton *>(QStringLiteral("btnGrade1"));
    QVERIFY(grade && grade->isVisible());
    visit(QStringLiteral("main window, answer shown"), &window);
    if (QTest::currentTestFailed())
        return;

    // The dialogs over the main window, as their commands open them.
    const auto look = [&](const QString &name) {
        return [&visit, name](QDialog &dialog) {
            showLaidOut(&dialog);
            if (!QTest::currentTestFailed())
                visit(name, &dialog);
        };
    };
    struct Command
    {
        const char *action;
        QString name;
    };
    // The note focused before is the question: Edit Note opens with its question pane.
    const Command commands[] = {
        {"acNoteNew", QStringLiteral("Add Note")},     {"acNoteEdit", QStringLiteral("Edit Note")},
        {"acFileExport", QStringLiteral("Export")},    {"acFileOptions", QStringLiteral("Options")},
        {"acFileStats", QStringLiteral("Statistics")}, {"acFileRestore", QStringLiteral("Restore From Backup")},
        {"acHelpAbout", QStringLiteral("About")},
    };
    for (const Command &command : commands) {
        SelectNoteById(list, questionId);
        throughCommand(action(window, command.action), command.name, look(command.name));
        if (QTest::currentTestFailed())
            return;
    }

    throughCommand(action(window, "acHelpWelcome"), QStringLiteral("Getting Started"), [&](QDialog &dialog) {
        auto *pages = dialog.findChild<QStackedWidget *>(QStringLiteral("Pages"));
        QVERIFY(pages);
        showLaidOut(&dialog);
        for (int page = 0; page < pages->count() && !QTest::currentTestFailed(); ++page) {
            pages->setCurrentIndex(page);
            QApplication::processEvents();
            visit(QStringLiteral("Getting Started, page %1").arg(page + 1), &dialog);
        }
    });
    if (QTest::currentTestFailed())
        return;

    // The two layouts of an import. The delimited one runs its own event loop,
    // so it is made here as its command makes it.
    {
        TImportFromCsvDialog dialog(&window);
        dialog.FileName = csvFile;
        dialog.SetCategories(&window.categories(), IdWords);
        showLaidOut(&dialog);
        if (QTest::currentTestFailed())
            return;
        visit(QStringLiteral("Import From Delimited Text File"), &dialog);
        if (QTest::currentTestFailed())
            return;
    }
    bool questionsShown = false;
    SetDialogRunner([&](QDialog &dialog) {
        questionsShown = true;
        look(QStringLiteral("Import Q:/A: File"))(dialog);
        dialog.hide();
        return int(QDialog::Rejected);
    });
    ImportQuestionAnswerFile(questionsFile, IdWords, &window, &window.categories());
    SetDialogRunner({});
    QVERIFY(questionsShown);
    if (QTest::currentTestFailed())
        return;

    {
        WorkProgress progress(&window, Tr("Importing notes..."), Tr("Import"), QStringLiteral("ImportProgress"));
        auto *dialog = window.findChild<QProgressDialog *>(QStringLiteral("ImportProgress"));
        QVERIFY(dialog);
        showLaidOut(dialog);
        if (!QTest::currentTestFailed())
            visit(QStringLiteral("Import progress"), dialog);
        progress.finish();
    }
}
