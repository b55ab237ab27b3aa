// Reviewing in the main window: the button bar under the note, the search
// for the next due note, and grading.

#include "guarded.h"
#include "main_window.h"

#include "app_error.h"
#include "captions.h"
#include "categories.h"
#include "category_view.h"
#include "clock.h"
#include "collection_state.h"
#include "designed_widgets.h"
#include "guarded.h"
#include "items.h"
#include "link_scan.h"
#include "message_boxes.h"
#include "notes_list.h"
#include "notes_list_view.h"
#include "rtf_reader.h"
#include "translate.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QGuiApplication>
#include <QPalette>
#include <QTextDocument>

#include <algorithm>

namespace {

constexpr int ButtonTop = 2;
constexpr int ButtonHeight = 22;

// Lays the bar out when it changes size, and hands the keys of the two panes
// and the category tree to the review, as the list hands its own.
class ReviewBarEvents : public QObject
{
public:
    ReviewBarEvents(TfrmMain *window, QWidget *bar) : QObject(window), m_window(window), m_bar(bar) { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_bar) {
            if (event->type() == QEvent::Resize)
                m_window->pnlButtonsResize();
        } else if (event->type() == QEvent::KeyPress) {
            bool handled = false;
            RunGuarded([&] { handled = m_window->ReviewKey(static_cast<QKeyEvent *>(event)); });
            if (handled)
                return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TfrmMain *m_window;
    QWidget *m_bar;
};

QPushButton *makeButton(QWidget *bar, const char *name, const QString &caption, int width, const QString &hint = {},
                        int tag = 0)
{
    auto *button = new QPushButton(caption, bar);
    button->setObjectName(QLatin1String(name));
    // The designed width, or more where the caption, translated, needs it.
    button->setGeometry(0, ButtonTop, std::max(width, CaptionRoom(button).width()), ButtonHeight);
    button->setToolTip(hint);
    // The grade a grading button gives.
    button->setProperty("tag", tag);
    // The keys of the list and the panes drive the review, so a click must
    // not pull the focus away from them.
    button->setFocusPolicy(Qt::TabFocus);
    button->hide();
    return button;
}

} // namespace

void TfrmMain::createReviewBar()
{
    lblGradeAnswer = new QLabel(Tr("Grade your answer:"), pnlButtons);
    lblGradeAnswer->setObjectName(QStringLiteral("lblGradeAnswer"));
    lblGradeAnswer->adjustSize();
    lblGradeAnswer->move(2, 6);
    lblGradeAnswer->hide();

    btnLearn = makeButton(pnlButtons, "btnLearn", Tr("Mark Learned (&L)"), 130, {}, 4);
    btnShowAnswer = makeButton(pnlButtons, "btnShowAnswer", Tr("Show Answer (&A)"), 130);
    btnSkip = makeButton(pnlButtons, "btnSkip", Tr("Skip Note (&S)"), 130, Tr("Skip this note and go to the next one"));
    btnLearnAhead = makeButton(pnlButtons, "btnLearnAhead", Tr("Learn Ahead Of Shedule (&A)"), 170);
    btnGrade1 = makeButton(pnlButtons, "btnGrade1", QStringLiteral("&1"), 60, Tr("Wrong answer."), 1);
    btnGrade2 = makeButton(pnlButtons, "btnGrade2", QStringLiteral("&2"), 60, Tr("Almost correct answer."), 2);
    btnGrade3 =
        makeButton(pnlButtons, "btnGrade3", QStringLiteral("&3"), 60, Tr("Correct answer, after much effort."), 3);
    btnGrade4 =
        makeButton(pnlButtons, "btnGrade4", QStringLiteral("&4"), 60, Tr("Correct answer, after some hesitation."), 4);
    btnGrade5 = makeButton(pnlButtons, "btnGrade5", QStringLiteral("&5"), 60, Tr("Correct answer. Instant recall."), 5);

    // A digit alone tells a screen reader nothing; the hint stays the description.
    for (QPushButton *button : {btnGrade1, btnGrade2, btnGrade3, btnGrade4, btnGrade5})
        button->setAccessibleName(Tr("Grade %1").arg(button->property("tag").toInt()));

    // In the order their access keys are looked up; Show Answer and Learn Ahead share one, never both on view.
    m_reviewButtons = {{btnLearn, {ReviewAction::MarkLearned, 4}},
                       {btnShowAnswer, {ReviewAction::ShowAnswer}},
                       {btnSkip, {ReviewAction::Skip}},
                       {btnLearnAhead, {ReviewAction::LearnAhead}},
                       {btnGrade1, {ReviewAction::Grade, 1}},
                       {btnGrade2, {ReviewAction::Grade, 2}},
                       {btnGrade3, {ReviewAction::Grade, 3}},
                       {btnGrade4, {ReviewAction::Grade, 4}},
                       {btnGrade5, {ReviewAction::Grade, 5}}};
    for (const auto &[button, command] : m_reviewButtons) {
        m_reviewKeys.add(command, button->text());
        connect(button, &QPushButton::clicked, this, Guarded([this, command = command] { RunReview(command); }));
    }

    auto *events = new ReviewBarEvents(this, pnlButtons);
    pnlButtons->installEventFilter(events);
    rvQuestion->installEventFilter(events);
    rvNote->installEventFilter(events);
    // While a review is on view its keys never pick a category by its first letter.
    vtreeCategories->installEventFilter(events);
    vtreeItems->setKeyHandler([this](QKeyEvent *key) { return vtreeItemsKey(key); });
}

void TfrmMain::pnlButtonsResize()
{
    const int w = pnlButtons->width();
    btnSkip->move(w - btnSkip->width(), ButtonTop);
    btnLearnAhead->move(w - btnLearnAhead->width(), ButtonTop);
    // Mark Learned and Show Answer are never shown together.
    btnShowAnswer->move(btnSkip->x() - btnShowAnswer->width() - 2, ButtonTop);
    btnLearn->move(btnShowAnswer->x(), ButtonTop);

    // Grades read 5, 4, 3, 2 from the label on, and 1 apart at the right edge.
    const int g = (w - lblGradeAnswer->width() - 18) / 5;
    int left = w - g;
    btnGrade1->setGeometry(left, ButtonTop, g, ButtonHeight);
    left -= g + 8;
    for (QPushButton *button : {btnGrade2, btnGrade3, btnGrade4, btnGrade5}) {
        button->setGeometry(left, ButtonTop, g, ButtonHeight);
        left -= g + 2;
    }
}

void TfrmMain::ShowReviewButtons()
{
    const QModelIndex focused = m_notes->selectionModel()->currentIndex();
    if (!m_notes->isNoteRow(focused))
        return;
    const Bookmark b = m_notes->bookmark(focused);
    if (!Items().Table().isValid(b))
        return;
    if (Items().IsDue(b)) {
        // A read-only collection is reviewed without grades: there is nowhere to keep them.
        btnLearn->setVisible(rvQuestion->isHidden() && !IsCollectionReadOnly());
        btnShowAnswer->setVisible(!rvQuestion->isHidden());
        btnSkip->show();
    } else if (IsCollectionReadOnly()) {
        return;
    } else {
        btnLearnAhead->setEnabled(!Items().IsCompleted(b));
        btnLearnAhead->show();
    }
}

bool TfrmMain::SelectNextDueNote()
{
    const QModelIndex focused = m_notes->selectionModel()->currentIndex();
    if (m_notes->isGroupRow(focused) && FindDueNoteFrom(focused))
        return true;
    if (m_notes->isNoteRow(focused)) {
        // The next sibling only: after the last note of a group the search starts over at the top.
        const QModelIndex next = m_notes->index(focused.row() + 1, 0, focused.parent());
        if (FindDueNoteFrom(next))
            return true;
    }
    return FindDueNoteFrom(m_notes->index(0, 0));
}

bool TfrmMain::FindDueNoteFrom(const QModelIndex &row)
{
    const NotesTable &table = Items().Table();
    // Due at this moment, not when the list was filled; one clock for the whole walk.
    const DueGroupClock clock;
    for (QModelIndex r = row; r.isValid(); r = m_notes->rowAfter(r)) {
        const NoteRow *note = m_notes->row(r);
        if (note->RowKind != TRowKind::Note || note->Graded || !table.isValid(note->Bookmark))
            continue;
        const NoteRecord &record = table.record(note->Bookmark);
        if (clock.group(record.dueDate, record.status) != GroupDue)
            continue;
        // Clearing first makes the note show again even when it is the one already selected.
        m_notes->selectionModel()->clear();
        m_notes->focusRow(r);
        vtreeItems->scrollTo(r);
        return true;
    }
    return false;
}

void TfrmMain::GoToNextNote()
{
    if (!SelectNextDueNote())
        vtreeItemsChange();
}

void TfrmMain::acNoteLearnExecute()
{
    // The review runs on the list's keys, wherever the focus was.
    vtreeItems->setFocus(Qt::ShortcutFocusReason);
    if (SelectNextDueNote())
        return;
    ShowNothingDue();
}

void TfrmMain::ShowNothingDue()
{
    const QString done = IsAllFocused(*m_categories)
        ? Tr("You have already learned all notes due for today!")
        : Tr("You have already learned all notes in this category, due for today!");
    // The active note of the list that falls due first.
    const NotesTable &table = Items().Table();
    QModelIndex next;
    TDateTime nextDue = 0;
    for (QModelIndex r = m_notes->index(0, 0); r.isValid(); r = m_notes->rowAfter(r)) {
        const NoteRow *row = m_notes->row(r);
        if (row->RowKind != TRowKind::Note || !table.isValid(row->Bookmark))
            continue;
        const NoteRecord &record = table.record(row->Bookmark);
        if (record.status == StatusActive && (!next.isValid() || record.dueDate < nextDue)) {
            next = r;
            nextDue = record.dueDate;
        }
    }
    if (!next.isValid()) {
        ShowInformation(done);
        return;
    }
    const QDateTime due = FromDateTime(nextDue);
    const QLocale locale;
    const QString time = locale.toString(due.time(), QLocale::ShortFormat);
    const QString when = DateOf(nextDue) == Today() + 1
        ? Tr("The next note is due tomorrow at %1.").arg(time)
        : Tr("The next note is due on %1 at %2.").arg(locale.toString(due.date(), QLocale::ShortFormat), time);
    if (IsCollectionReadOnly()) {
        ShowInformation(done + QStringLiteral("\n\n") + when);
        return;
    }
    if (AskChoice(Tr("Learn"), done + QStringLiteral("\n\n") + when, {Tr("Learn Ahead"), Tr("Close")}) != 0)
        return;
    m_notes->selectionModel()->clear();
    m_notes->focusRow(next);
    vtreeItems->scrollTo(next);
    if (btnLearnAhead->isVisible() && btnLearnAhead->isEnabled())
        RunReview({ReviewAction::LearnAhead});
}

bool TfrmMain::vtreeItemsKey(QKeyEvent *key)
{
    if (ReviewKey(key))
        return true;
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
        if (acNoteEdit->isEnabled())
            acNoteEdit->trigger();
        return true;
    default:
        return false;
    }
}

void TfrmMain::acNoteUndoGradeExecute()
{
    const Bookmark b = Items().UndoGrade();
    if (b.isNull()) {
        UpdateActions();
        return;
    }
    // The note is due again: the refill shows it in its old group, selected,
    // with its review buttons.
    RefreshSelecting({b}, b);
    vtreeItems->setFocus(Qt::OtherFocusReason);
    UpdateActions();
    RunGuarded([] { Items().Save(); });
}

void TfrmMain::btnShowAnswerClick()
{
    StopWholeNote();
    FitNoteScrollBar(m_answerBuffer.rtf.size());
    if (ReadNoteForView(*rvNote->document(), m_answerBuffer, QGuiApplication::palette().color(QPalette::Link)))
        m_wholeNote = m_answerBuffer;
    OfferWholeNote();
    HighlightMatches();
    HideReviewButtons();
    if (IsCollectionReadOnly()) {
        btnSkip->show();
        return;
    }
    lblGradeAnswer->show();
    for (QPushButton *button : {btnGrade1, btnGrade2, btnGrade3, btnGrade4, btnGrade5})
        button->show();
}

void TfrmMain::btnGradeClick(int grade)
{
    const QModelIndex focused = m_notes->selectionModel()->currentIndex();
    const bool graded = m_notes->isNoteRow(focused) && !IsCollectionReadOnly();
    if (graded) {
        if (Items().GradeItem(m_notes->bookmark(focused), grade))
            m_notes->setGraded(focused, true);
        for (int column = 0; column < m_notes->columnCount(); ++column)
            vtreeItems->update(focused.siblingAtColumn(column));
    }
    // The buttons go before the table is written: a second key press can never grade the same note twice.
    HideReviewButtons();
    // Saved before the next note is read. A failure is reported here and the
    // review goes on: the grade stays in memory for the next save.
    if (graded)
        RunGuarded([] { Items().Save(); });
    GoToNextNote();
    UpdateActions();
}

void TfrmMain::btnLearnAheadClick()
{
    HideReviewButtons();
    btnLearn->setVisible(rvQuestion->isHidden());
    btnShowAnswer->setVisible(!rvQuestion->isHidden());
    btnSkip->show();
}

std::vector<ReviewCommand> TfrmMain::ReviewCommandsOnView() const
{
    std::vector<ReviewCommand> onView;
    for (const auto &[button, command] : m_reviewButtons) {
        if (!button->isHidden())
            onView.push_back(command);
    }
    return onView;
}

bool TfrmMain::ReviewKey(const QKeyEvent *key)
{
    const ReviewCommand command = m_reviewKeys.commandFor(key->key(), key->modifiers(), ReviewCommandsOnView());
    if (command.action == ReviewAction::None)
        return false;
    // A button on view but disabled (Learn Ahead of a learned note) takes its key and does nothing.
    for (const auto &[button, buttonCommand] : m_reviewButtons) {
        if (buttonCommand == command && !button->isEnabled())
            return true;
    }
    RunReview(command);
    return true;
}

void TfrmMain::RunReview(const ReviewCommand &command)
{
    switch (command.action) {
    case ReviewAction::ShowAnswer:
        btnShowAnswerClick();
        break;
    case ReviewAction::MarkLearned:
    case ReviewAction::Grade:
        btnGradeClick(command.grade);
        break;
    case ReviewAction::Skip:
        HideReviewButtons();
        GoToNextNote();
        break;
    case ReviewAction::LearnAhead:
        btnLearnAheadClick();
        break;
    case ReviewAction::None:
        break;
    }
}
