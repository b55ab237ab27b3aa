// The note editor on a note of about 2 KB of text with a 100 KB picture:
// Edit Note opened from the main window and closed with OK, which splits
// the content file, loads both editors, shows the dialog, joins and writes
// the file and shows the note again. Beside it, the same content file read
// through the RTF reader and written back through the RTF writer alone.

#include "figures.h"

#include "add_items_dialog.h"
#include "app_error.h"
#include "file_io.h"
#include "items.h"
#include "main_window.h"
#include "modal_dialog.h"
#include "notes_list.h"
#include "options.h"
#include "paths.h"
#include "rich_text.h"
#include "rtf_picture.h"
#include "rtf_reader.h"
#include "rtf_writer.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int Repetitions = 7;

std::unique_ptr<TfrmMain> window;
Bookmark note;

// About 2 KB of text in a few styles, then a picture of noise that takes
// about 100 KB as PNG, under a one-line question.
QByteArray makeContent()
{
    const auto question = PlainTextToRichText(QStringLiteral("What does the picture show?"));
    const auto text = CreateHiddenEditor();
    QTextCursor cursor(text.get());
    const QString sentence = QStringLiteral("The review comes back when the interval has passed, and the grade "
                                            "decides the next one. ");
    for (int i = 0; cursor.document()->characterCount() < 2048; ++i) {
        QTextCharFormat format;
        format.setFontFamilies(QStringList(i % 2 ? QStringLiteral("Arial") : QStringLiteral("Georgia")));
        format.setFontPointSize(10 + i % 3);
        format.setFontWeight(i % 4 == 0 ? QFont::Bold : QFont::Normal);
        cursor.insertText(sentence, format);
        if (i % 5 == 4)
            cursor.insertBlock();
    }
    QImage noise(185, 185, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, rng.generate() | 0xFF000000u);
    InsertPicture(cursor, noise);
    return JoinQuestionAndNote(*question, *text);
}

void editAndStore(benchmark::State &state)
{
    QAction *edit = window->findChild<QAction *>(QStringLiteral("acNoteEdit"));
    for (auto _ : state) {
        SelectNoteById(window->notesList(), Items().GetUniqueId(note));
        QApplication::processEvents();
        const auto start = Clock::now();
        edit->trigger();
        QApplication::processEvents();
        state.SetIterationTime(secondsSince(start));
    }
    if (Items().GetTitle(note) != QStringLiteral("What does the picture show?"))
        state.SkipWithError("the note was not stored as it was");
}

void readWriteContent(benchmark::State &state)
{
    const QString fileName = Items().ContentFileName(note);
    const QString copyName = fileName + QStringLiteral(".copy");
    for (auto _ : state) {
        const auto start = Clock::now();
        const std::unique_ptr<QTextDocument> document = CreateHiddenEditor();
        ReadRtf(*document, ReadWholeFile(fileName));
        ReplaceFile(copyName, WriteRtf(*document));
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
        const QByteArray content = makeContent();
        Items().CreateTable();
        note = Items().AddItem(QString(), QStringLiteral("What does the picture show?"), content);
        Items().Save();
        std::fprintf(stderr, "content file %lld bytes\n", qlonglong(content.size()));
        // Every other dialog (the getting-started one) is closed at once;
        // the note editor is shown, then closed with OK.
        SetDialogRunner([](QDialog &dialog) {
            auto *editor = qobject_cast<TAddItemsDialog *>(&dialog);
            if (!editor)
                return int(QDialog::Rejected);
            editor->show();
            QApplication::processEvents();
            editor->btnOK->click();
            return editor->result();
        });
        window = std::make_unique<TfrmMain>();
        window->show();
        QApplication::processEvents();

        RegisterPair(Repetitions, "note_editor_open_and_store_2kb_100kb_picture", editAndStore, 10,
                     "rtf_read_and_write_of_content_file", readWriteContent, 10);
        FigureReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        window.reset();

        // For the record: the editor splits, loads two editors, joins, writes
        // and shows the note again, some five times the baseline's RTF work;
        // the goal leaves room for the windows on top.
        reporter.printPair("note_editor_open_and_store_2kb_100kb_picture", 6, "rtf_read_and_write_of_content_file");
    } catch (const AppError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
