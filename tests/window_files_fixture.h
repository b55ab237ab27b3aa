#pragma once

// What the tests of the main window and its dialogs start from: a data folder
// with user categories, the clock on Wednesday, and message boxes that the
// test answers and looks at afterwards.

#include "app_folder_fixture.h"
#include "categories.h"
#include "items.h"
#include "message_boxes.h"
#include "modal_dialog.h"
#include "options.h"
#include "test_notes_list_fixture.h"

#include <QAction>
#include <QDialog>
#include <QStringList>
#include <QTest>

#include <initializer_list>
#include <utility>

// Every box is kept; questions get `answer`. An error box fails the test
// unless it expects errors, and so does a warning when it expects none.
struct RecordingBoxes : MessageBoxHandler
{
    bool answer = false;
    // The buttons chosen in turn for questions with buttons of their own;
    // when none are left, the last button (the safe way out).
    QList<int> choices;
    bool warningFails = false;
    // An error box fails the test unless the test expects errors.
    bool errorFails = true;
    QStringList errors;
    QStringList questions;
    QStringList warnings;
    QStringList information;

    RecordingBoxes() { SetMessageBoxHandler(this); }
    ~RecordingBoxes() override { SetMessageBoxHandler(nullptr); }
    bool askYesNo(const QString &, const QString &text) override
    {
        questions << text;
        return answer;
    }
    int askChoice(const QString &, const QString &text, const QStringList &buttons) override
    {
        questions << text;
        return choices.isEmpty() ? int(buttons.size()) - 1 : choices.takeFirst();
    }
    void showWarning(const QString &text) override
    {
        if (warningFails)
            QFAIL(qPrintable(text));
        warnings << text;
    }
    void showInformation(const QString &text) override { information << text; }
    void showError(const QString &text) override
    {
        if (errorFails)
            QFAIL(qPrintable(text));
        errors << text;
    }
};

// The categories (name, id) under All in that order; notes are added by each
// test. With welcomeSeen the getting-started dialog counts as seen before.
struct WindowFiles
{
    AppFolderFixture folder;
    RecordingBoxes boxes;

    WindowFiles(std::initializer_list<std::pair<QString, QString>> categories, bool welcomeSeen)
    {
        SetNowForTesting(Wednesday);
        TCategoryTree tree;
        CreateCategoryRoots(tree);
        for (const auto &[name, id] : categories)
            tree.appendChild(AllNode(tree), {name, CategoryKindUser, id});
        SaveCategories(tree);
        if (welcomeSeen) {
            Options().ShowWelcomeDialog = false;
            Options().Save();
        }
    }
};

// Three notes of the category (name, id), and both tables saved once more,
// so that each backup holds what its table holds.
inline void ThreeSavedNotes(const QString &name, const QString &id)
{
    for (const char *title : {"one", "two", "three"})
        addNote(id, QLatin1String(title), -1);
    // Written whole twice: a table and its backup.
    Items().Compact();
    Items().Save();
    TCategoryTree tree;
    CreateCategoryRoots(tree);
    tree.appendChild(AllNode(tree), {name, CategoryKindUser, id});
    SaveCategories(tree);
}

// Every test starts from an empty store and the default options; a dialog
// that no test answers (a fresh options file opens the getting-started
// dialog) is closed at once.
inline void StartWindowTest()
{
    Items().CreateTable();
    Options().SetDefaults();
    SetDialogRunner([](QDialog &) { return int(QDialog::Rejected); });
}

inline QAction *action(const QObject &owner, const char *name)
{
    auto *a = owner.findChild<QAction *>(QLatin1String(name));
    if (!a)
        qFatal("no action %s", name);
    return a;
}
