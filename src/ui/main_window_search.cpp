// Searching in the main window: the field over the notes list, the list's
// search state, the marks on matched words, and the index's progress.

#include "guarded.h"
#include "main_window.h"

#include "categories.h"
#include "notes_list.h"
#include "notes_list_view.h"
#include "notes_search.h"
#include "search_highlight.h"
#include "search_query.h"
#include "translate.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextBrowser>
#include <QTimer>

namespace {

// Long enough to take a quick typist's next letter, short enough to feel at once.
constexpr int SearchDelayMs = 150;
// Qt lays out the text up to each mark as the mark is set: in a note of
// megabytes, marks far down would hold the window until all before them is
// laid out, so only the marks in this many first characters go on.
constexpr qsizetype MarkedCharacters = 1 << 18;

class SearchFieldEvents : public QObject
{
public:
    SearchFieldEvents(QObject *parent, std::function<bool(const QKeyEvent *)> handler)
        : QObject(parent), m_handler(std::move(handler))
    { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && m_handler(static_cast<QKeyEvent *>(event)))
            return true;
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(const QKeyEvent *)> m_handler;
};

void markMatches(QTextBrowser *pane, const QString &userText)
{
    QList<QTextEdit::ExtraSelection> marks;
    if (!userText.isEmpty()) {
        QTextDocument *document = pane->document();
        QTextCharFormat format;
        format.setBackground(pane->palette().brush(QPalette::Highlight));
        format.setForeground(pane->palette().brush(QPalette::HighlightedText));
        // Positions of the raw text are the document's own, a paragraph's end counting one.
        QString text = document->toRawText();
        text.truncate(MarkedCharacters);
        for (const auto &[start, length] : SearchMatchRanges(text, userText)) {
            QTextCursor cursor(document);
            cursor.setPosition(int(start));
            cursor.setPosition(int(start + length), QTextCursor::KeepAnchor);
            marks.append({cursor, format});
        }
    }
    pane->setExtraSelections(marks);
}

} // namespace

void TfrmMain::createSearchBar()
{
    pnlSearch = new QWidget(pnlItems);
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    auto *layout = new QHBoxLayout(pnlSearch);
    layout->setContentsMargins(0, 0, 0, 3);
    edtSearch = new QLineEdit(pnlSearch);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setPlaceholderText(Tr("Search notes"));
    edtSearch->setClearButtonEnabled(true);
    edtSearch->setAccessibleName(Tr("Search notes"));
    edtSearch->installEventFilter(
        new SearchFieldEvents(this, [this](const QKeyEvent *key) { return edtSearchKey(key); }));
    layout->addWidget(edtSearch, 1);
    lblSearchInfo = new QLabel(pnlSearch);
    lblSearchInfo->setObjectName(QStringLiteral("lblSearchInfo"));
    lblSearchInfo->hide();
    layout->addWidget(lblSearchInfo);

    tmrSearch = new QTimer(this);
    tmrSearch->setSingleShot(true);
    tmrSearch->setInterval(SearchDelayMs);
    connect(tmrSearch, &QTimer::timeout, this, Guarded([this] { ApplySearch(); }));
    connect(edtSearch, &QLineEdit::textEdited, tmrSearch, qOverload<>(&QTimer::start));
    // The clear button sets the text without an edit.
    connect(edtSearch, &QLineEdit::textChanged, this, Guarded([this](const QString &text) {
                if (text.isEmpty())
                    ApplySearch();
            }));

    acNoteFind = new QAction(Tr("&Find..."), this);
    acNoteFind->setObjectName(QStringLiteral("acNoteFind"));
    acNoteFind->setShortcut(QKeySequence::Find);
    addAction(acNoteFind);
    connect(acNoteFind, &QAction::triggered, this, Guarded([this] {
                edtSearch->setFocus(Qt::ShortcutFocusReason);
                edtSearch->selectAll();
            }));
}

void TfrmMain::ApplySearch()
{
    tmrSearch->stop();
    const QString text = edtSearch->text();
    if (text == m_searchText)
        return;
    m_searchText = text;
    // The refill resets the list, which updates the actions.
    RefreshKeepingSelection();
}

void TfrmMain::UpdateSearchFilter()
{
    // The index is searched while the list walks the table.
    m_notes->setFilter(m_searchText.isEmpty() ? TNotesList::FilterToCome() : m_search->searchAhead(m_searchText));
}

void TfrmMain::UpdateSearchInfo()
{
    QString info;
    if (!m_search->failure().isEmpty()) {
        info = Tr("Search is unavailable: %1").arg(m_search->failure());
    } else if (m_notes->isFiltered()) {
        qsizetype found = 0;
        for (int t = 0; t < m_notes->rowCount(); ++t) {
            const QModelIndex top = m_notes->index(t, 0);
            found += m_notes->isGroupRow(top) ? m_notes->rowCount(top) : 1;
        }
        info = TrN("%1 note found", "%1 notes found", found).arg(found);
        if (m_search->isBuilding())
            info += QLatin1Char(' ') + Tr("(results may be incomplete while the notes are being indexed)");
    }
    lblSearchInfo->setText(info);
    lblSearchInfo->setToolTip(info);
    lblSearchInfo->setVisible(!info.isEmpty());
}

void TfrmMain::searchBuildProgress(qsizetype done, qsizetype total)
{
    // A check that finds nothing stale shows nothing.
    lblSearchProgress->setVisible(total > 0 && done < total);
    if (total > 0)
        lblSearchProgress->setText(Tr("Indexing notes for search: %1 %").arg(done * 100 / total));
}

bool TfrmMain::edtSearchKey(const QKeyEvent *key)
{
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        ApplySearch();
        // Into the results: the first note, shown.
        QModelIndex first = m_notes->index(0, 0);
        while (first.isValid() && !m_notes->isNoteRow(first))
            first = m_notes->rowAfter(first);
        vtreeItems->setFocus(Qt::TabFocusReason);
        if (first.isValid()) {
            m_notes->selectNotes({m_notes->bookmark(first)}, m_notes->bookmark(first));
            vtreeItems->scrollTo(first);
        }
        return true;
    }
    case Qt::Key_Escape:
        if (edtSearch->text().isEmpty())
            vtreeItems->setFocus(Qt::OtherFocusReason);
        else
            edtSearch->clear();
        return true;
    default:
        return false;
    }
}

void TfrmMain::HighlightMatches()
{
    for (QTextBrowser *pane : {rvQuestion, rvNote})
        markMatches(pane, m_notes->isFiltered() ? m_searchText : QString());
}
