#pragma once

#include "bookmark.h"
#include "review_keys.h"
#include "shown_note.h"

#include <QByteArray>
#include <QList>
#include <QMainWindow>
#include <QSize>

#include <memory>
#include <utility>
#include <vector>

class QAction;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QTextBrowser;
class QTimer;
class QToolBar;
class CollectionLock;
class LeftoversWorker;
class NotesSearch;
class TCategoryTree;
class TCategoryView;
class TNotesList;
class TNotesListView;

// The program's main window: the category tree, the notes of the focused
// category, the selected note. Making it loads everything the program keeps;
// closing it empties the Trash and writes everything back.
class TfrmMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    TCategoryTree &categories() const { return *m_categories; }
    TNotesList &notesList() const { return *m_notes; }
    TNotesListView *notesView() const { return vtreeItems; }
    TCategoryView *categoryView() const { return vtreeCategories; }
    QTextBrowser *questionPane() const { return rvQuestion; }
    QTextBrowser *notePane() const { return rvNote; }
    QWidget *buttonPanel() const { return pnlButtons; }
    // The answer of the shown question-and-answer note, until it is revealed.
    NoteRtf &AnswerBuffer() { return m_answerBuffer; }

    // Refills the notes list for the category row (invalid: an empty list).
    void vtreeCategoriesFocusChanged(const QModelIndex &node);
    // Shows the focused note when exactly it is selected; clears the panes otherwise.
    void vtreeItemsChange();
    // Refills the list, keeping the selected notes, the focused one and which
    // groups are open.
    void RefreshKeepingSelection();
    // Refills the list, selecting those notes and focusing one of them.
    void RefreshSelecting(const QList<Bookmark> &selected, Bookmark focused);
    // After midnight, or a wake after it: the list regrouped and today's counts
    // started anew. Runs on a timer; does nothing on the day of the last fill.
    void CheckNewDay();
    // "Due now: N · Reviewed today: N · Due tomorrow: N" in the status bar.
    void UpdateTodayCounts();
    void SetCategoriesTreeVisible(bool visible);

    // Searching (main_window_search.cpp).
    QLineEdit *searchField() const { return edtSearch; }
    NotesSearch &search() const { return *m_search; }
    LeftoversWorker &leftovers() const { return *m_leftovers; }
    // Lists the notes of the focused category that match the search field
    // at once, keeping the selection; an empty field lists them all again.
    void ApplySearch();
    // Marks the words the search matched in the shown panes, on screen only.
    void HighlightMatches();
    // True when one row is selected, it is the focused row, and it is a note.
    bool IsSingleNoteSelected() const;
    void HideReviewButtons();

    // Reviewing (main_window_review.cpp).
    // Shows the buttons that fit the focused note, after it was shown.
    void ShowReviewButtons();
    // Focuses and selects the next due, ungraded note after the focused one,
    // wrapping round to the top; false when there is none.
    bool SelectNextDueNote();
    bool FindDueNoteFrom(const QModelIndex &row);
    // The next due note, or the focused note shown again.
    void GoToNextNote();
    // Runs the review command of the key (see ReviewKeys); true when it was one.
    bool ReviewKey(const QKeyEvent *key);
    // What a review button or its key asks for.
    void RunReview(const ReviewCommand &command);
    std::vector<ReviewCommand> ReviewCommandsOnView() const;
    void pnlButtonsResize();

    // Works out which actions can run now; called after every change that matters.
    void UpdateActions();

    // Empties the Trash for good and writes what has not reached the disk:
    // the categories, the notes, the options and the window's placement.
    // Writes nothing for a read-only collection. Throws AppError when a file
    // cannot be written.
    void Shutdown();
    // Closes the window where nobody can answer (a signal, the end of the
    // desktop session): one more try to save, and then the program ends
    // whatever happened; a failure goes to standard error.
    void CloseUnattended();
    // Shows the window in front of the others, restored when minimised.
    void BringToFront();
    // Imports a file named on a command line into the focused category
    // (All from the Trash), once no dialog is open; a read-only collection
    // says it cannot take it.
    void ImportFileWhenFree(const QString &fileName);

    // Reads the collection from disk again, keeping the focused category.
    void ReloadCollection();
    // Reads the notes; when the user asks for a backup instead (a damaged
    // journal), offers the backups and reads again. Throws StartCancelled.
    void LoadItemsOrRestore();
    // What interrupted writes left in the collection goes at the start.
    void TidyCollection();
    // A collection folder others can read is made the user's alone, once.
    void MakeCollectionPrivate();

protected:
    void closeEvent(QCloseEvent *event) override;
    // The first showing offers the getting-started dialog.
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    QMenu *createPopupMenu() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createActions();
    // Half the note panel at most, a limit and not a fixed height.
    void sizeQuestionPane();
    void createLayout();
    void createMenus();
    void connectViews();

    void acShowCategoriesTreeExecute();
    void acCategoryDeleteExecute();
    void acNoteDeleteExecute();
    void acNoteRestartExecute();
    void acNoteEditExecute();
    void acNoteUndoGradeExecute();
    // The keys of the notes list that the window handles: review keys, and
    // Enter or F2 to edit.
    bool vtreeItemsKey(QKeyEvent *key);
    // Nothing due in the focused category: when the next note falls due, and Learn Ahead.
    void ShowNothingDue();
    void acFileImportExecute();
    void acFileExportExecute();
    void acFileRestoreExecute();
    // The category tree's focus fills the notes list.
    void connectCategoryFocus();
    // Writes what did not reach the disk when it was made: categories, then notes.
    void SaveUnsavedChanges();
    enum class AfterFailedShutdown { TryAgain, Quit, StayOpen };
    AfterFailedShutdown AskAfterFailedShutdown(const QString &error);
    void createReviewBar();
    void createStatusBar();
    // The stored splitter positions, column widths and open groups, where they fit the screen.
    void LoadLayout();
    void SaveLayout();
    void createSearchBar();
    // The list's filter for the search as it stands, looked for afresh.
    void UpdateSearchFilter();
    // "N notes found", and whether the index is still being built, beside the field.
    void UpdateSearchInfo();
    void searchBuildProgress(qsizetype done, qsizetype total);
    // Down, Enter and Esc in the search field.
    bool edtSearchKey(const QKeyEvent *key);
    void acNoteLearnExecute();
    void btnShowAnswerClick();
    // Before a note of so much RTF goes into the note pane.
    void FitNoteScrollBar(qint64 rtfBytes);
    // The note pane shows the first part of a large note: the whole is read
    // a slice at a time while the window goes on answering, then shown.
    void OfferWholeNote();
    void StopWholeNote();
    void btnShowWholeNoteClick();
    void ReadWholeNoteOn();
    // Grades the focused note, saves, and goes on to the next due one.
    void btnGradeClick(int grade);
    void btnLearnAheadClick();
    void vtreeCategoriesNotesDropped(const QModelIndex &target);
    void vtreeCategoriesCategoryDropped(const QModelIndex &target);

    NoteRtf m_answerBuffer;
    NoteRtf m_wholeNote; // the note whose first part the note pane shows
    std::unique_ptr<WholeNoteReader> m_wholeNoteReader;
    QSize m_questionSizedFor; // the window size the question pane was last sized for
    bool m_shutDown = false;
    bool m_unattended = false;
    std::unique_ptr<CollectionLock> m_lock;
    std::unique_ptr<TCategoryTree> m_categories;
    std::unique_ptr<TNotesList> m_notes;
    std::unique_ptr<NotesSearch> m_search;
    // Tidies what interrupted writes left, after the start.
    std::unique_ptr<LeftoversWorker> m_leftovers;
    // The search the list shows; empty for none.
    QString m_searchText;

    QAction *acFileExit = nullptr;
    QAction *acShowCategoriesTree = nullptr;
    QAction *acCategoryAdd = nullptr;
    QAction *acCategoryRename = nullptr;
    QAction *acCategoryDelete = nullptr;
    QAction *acNoteNew = nullptr;
    QAction *acNoteEdit = nullptr;
    QAction *acNoteDelete = nullptr;
    QAction *acNotePostpone = nullptr;
    QAction *acNoteRestart = nullptr;
    QAction *acNoteUndoGrade = nullptr;
    QAction *acFileImport = nullptr;
    QAction *acFileExport = nullptr;
    QAction *acFileRestore = nullptr;
    QAction *acFileStats = nullptr;
    QAction *acFileOptions = nullptr;
    QAction *acHelpWelcome = nullptr;
    QAction *acHelpAbout = nullptr;
    bool m_shownBefore = false;
    QAction *acNoteLearn = nullptr;
    QAction *acNoteFind = nullptr;

    QMenu *mnuFile = nullptr;
    QMenu *mnuNotes = nullptr;
    QMenu *mnuHelp = nullptr;
    QToolBar *tbMain = nullptr;
    QMenu *pmCategories = nullptr;
    QMenu *pmItems = nullptr;

    QWidget *pnlContainer = nullptr;
    QSplitter *spltCategoriesTree = nullptr;
    TCategoryView *vtreeCategories = nullptr;
    QWidget *pnlItems = nullptr;
    QSplitter *spltItemsList = nullptr;
    QLabel *lblReadOnly = nullptr;
    QWidget *pnlSearch = nullptr;
    QLineEdit *edtSearch = nullptr;
    QLabel *lblSearchInfo = nullptr;
    QTimer *tmrSearch = nullptr;
    TNotesListView *vtreeItems = nullptr;
    QWidget *pnlNote = nullptr;
    QTextBrowser *rvQuestion = nullptr;
    QTextBrowser *rvNote = nullptr;
    QPushButton *btnShowWholeNote = nullptr;
    QTimer *tmrWholeNote = nullptr;
    QWidget *pnlButtons = nullptr;
    QLabel *lblGradeAnswer = nullptr;
    QPushButton *btnLearn = nullptr;
    QPushButton *btnShowAnswer = nullptr;
    QPushButton *btnSkip = nullptr;
    QPushButton *btnLearnAhead = nullptr;
    QPushButton *btnGrade1 = nullptr;
    QPushButton *btnGrade2 = nullptr;
    QPushButton *btnGrade3 = nullptr;
    QPushButton *btnGrade4 = nullptr;
    QPushButton *btnGrade5 = nullptr;
    std::vector<std::pair<QPushButton *, ReviewCommand>> m_reviewButtons;
    ReviewKeys m_reviewKeys;

    QLabel *lblTodayCounts = nullptr;
    QLabel *lblSearchProgress = nullptr;
    QTimer *tmrNewDay = nullptr;
    double m_listDay = 0; // the day the list was grouped for

    QMetaObject::Connection m_focusConnection;
};
