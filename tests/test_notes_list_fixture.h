#pragma once

#include "app_folder_fixture.h"
#include "clock.h"
#include "items.h"
#include "rich_text.h"
#include "rtf_writer.h"

#include <QTextDocument>

// Wednesday 16 December 2026, 10:30: Tomorrow is Thursday, This Week runs to
// Sunday the 20th, Next Week to Sunday the 27th.
inline const TDateTime Wednesday = ToDateTime(QDateTime(QDate(2026, 12, 16), QTime(10, 30)));

// A note of the category due the given number of days from Wednesday; with
// a question, its content holds question and answer.
inline Bookmark addNote(const QString &categoryId, const QString &title, double dueInDays, const QString &question = {},
                        int status = StatusActive, int iterations = 1)
{
    const auto note = PlainTextToRichText(title + QStringLiteral(" note"));
    const QByteArray content =
        question.isEmpty() ? WriteRtf(*note) : JoinQuestionAndNote(*PlainTextToRichText(question), *note);
    const Bookmark b = Items().AddItem(categoryId, title, content);
    NoteRecord &r = Items().Table().record(b);
    r.dueDate = Wednesday + dueInDays;
    r.status = status;
    r.iterations = iterations;
    return b;
}
