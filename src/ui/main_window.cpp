#include "main_window.h"

#include "app_error.h"
#include "categories.h"
#include "category_tree.h"
#include "clock.h"
#include "collection_lock.h"
#include "collection_state.h"
#include "category_view.h"
#include "constants.h"
#include "desktop.h"
#include "due_groups.h"
#include "form_placement.h"
#include "about_dialog.h"
#include "export_dialog.h"
#include "getting_started.h"
#include "guarded.h"
#include "import_notes.h"
#include "note_editor_commands.h"
#include "options_dialog.h"
#include "show_item.h"
#include "stats_dialog.h"
#include "welcome_dialog.h"
#include "restore_dialog.h"
#include "items.h"
#include "leftovers.h"
#include "message_boxes.h"
#include "metafile_drawing.h"
#include "notes_list.h"
#include "notes_list_view.h"
#include "notes_search.h"
#include "options.h"
#include "paths.h"
#include "privacy.h"
#include "pictures.h"
#include "rich_text.h"
#include "snapshots.h"
#include "translate.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QCloseEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolTip>
#include <QLabel>
#include <QVBoxLayout>

#include <optional>

namespace {

QAction *makeAction(QObject *owner, const char *name, const QString &caption)
{
    auto *action = new QAction(caption, owner);
    action->setObjectName(QLatin1String(name));
    return action;
}

// Toolbar hints name the shortcut too.
void setHint(QAction *action)
{
    QString hint = action->iconText();
    if (!action->shortcut().isEmpty())
        hint += QStringLiteral(" (%1)").arg(action->shortcut().toString(QKeySequence::NativeText));
    action->setToolTip(hint);
}

QTextBrowser *makePane(const char *name, QWidget *parent)
{
    auto *pane = new QTextBrowser(parent);
    pane->setObjectName(QLatin1String(name));
    pane->setReadOnly(true);
    // Text that names no font shows in the notes' base font, as it was
    // written when the note was stored.
    pane->setFont(NoteDefaultFont());
    // Links go to the desktop, never into the pane itself.
    pane->setOpenLinks(false);
    pane->setOpenExternalLinks(false);
    pane->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                  | Qt::LinksAccessibleByMouse);
    // A note shows at once; its metafiles are drawn in as they come.
    SetMetafileDrawing(*pane->document(), MetafileDrawing::Later);
    // A link's text may say anything: where it leads shows before it is followed.
    QObject::connect(pane, &QTextBrowser::highlighted, pane, Guarded([pane](const QUrl &url) {
                         QToolTip::showText(QCursor::pos(), url.toDisplayString(), pane);
                     }));
    return pane;
}

// A note of this much RTF is taller than the pane, and its scroll bar is on
// from the start: a bar that comes after the first layout narrows the pane,
// and the view lays out again all it had laid out, a long table whole.
constexpr qint64 ScrolledNoteBytes = 32 << 10;

// A role rather than a colour: the pane follows the application's palette,
// a dark theme and a change of theme included.
void setPaneColour(QTextBrowser *pane, QPalette::ColorRole role)
{
    pane->viewport()->setBackgroundRole(role);
}

// Where the first window goes when no placement is stored: centred, at two
// thirds of the screen.
QRect firstPlacement()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QRect(0, 0, 647, 440);
    const QRect area = screen->availableGeometry();
    QRect placement(QPoint(), QSize(area.width() * 2 / 3, area.height() * 2 / 3));
    placement.moveCenter(area.center());
    return placement;
}

// Stored pane sizes fit when each pane keeps some room and together they fit the screen.
bool sizesFit(const QList<int> &sizes, int count, int screenLength)
{
    constexpr int Smallest = 16;
    if (sizes.size() != count)
        return false;
    qint64 sum = 0;
    for (const int size : sizes) {
        if (size < Smallest)
            return false;
        sum += size;
    }
    return sum <= screenLength;
}

} // namespace

TfrmMain::TfrmMain(QWidget *parent)
    : QMainWindow(parent), m_lock(std::make_unique<CollectionLock>()), m_categories(std::make_unique<TCategoryTree>()),
      m_notes(std::make_unique<TNotesList>()), m_search(std::make_unique<NotesSearch>(GetSearchIndexFileName())),
      m_leftovers(std::make_unique<LeftoversWorker>())
{
    setObjectName(QStringLiteral("frmMain"));
    setGeometry(firstPlacement());
    m_notes->setCategoryTree(m_categories.get());
    m_notes->setPictures(ProgressPictures());
    createActions();
    createLayout();
    createMenus();
    createStatusBar();
    connectViews();

    // The order of loading: folders, the two roots, placement, options,
    // notes, categories; only then may a focus change fill the list.
    CreateAppFolders();
    // One writer per collection: the lock comes before anything is read.
    if (!OpenCollection(*m_lock, GetLockFileName()))
        throw StartCancelled();
    if (!IsCollectionReadOnly()) {
        // Before the tables are read: an interrupted restore may still have to be finished.
        try {
            TidyInterruptedSnapshots();
        } catch (const AppError &e) {
            ShowWarning(e.message());
        }
    }
    CreateCategoryRoots(*m_categories);
    setWindowTitle(AppTitle);
    LoadFormPlacement(this);
    // No options file yet: the program's very first start in this folder.
    const bool firstStart = !QFile::exists(GetOptionsFileName());
    Options().Load();
    LoadLayout();
    // The index is checked against what is read while the window opens.
    m_search->follow(Items());
    connect(&Items(), &TItems::notesChanged, this, [this] { UpdateTodayCounts(); });
    connect(&Items(), &TItems::tableReplaced, this, [this] { UpdateTodayCounts(); });
    LoadItemsOrRestore();
    LoadCategories(*m_categories);
    TidyCollection();
    MakeCollectionPrivate();
    if (firstStart && !IsCollectionReadOnly() && IsCollectionEmpty(*m_categories)) {
        // A first collection that teaches by being learned; a failure to write it costs only the lesson.
        try {
            Options().SelectedCategory = AddGettingStarted(*m_categories);
        } catch (const AppError &e) {
            ShowWarning(e.message());
        }
    }
    connectCategoryFocus();
    SetCategoriesTreeVisible(Options().ShowCategoriesTree);
    SelectCategory(*m_categories, Options().SelectedCategory);
    vtreeItemsChange();
    const bool readOnly = IsCollectionReadOnly();
    lblReadOnly->setVisible(readOnly);
    vtreeCategories->setReadOnly(readOnly);
    vtreeItems->setDragEnabled(!readOnly);
    UpdateActions();

    // A window left open overnight, or a machine woken after midnight, shows today's groups.
    tmrNewDay = new QTimer(this);
    tmrNewDay->setInterval(30 * 1000);
    connect(tmrNewDay, &QTimer::timeout, this, Guarded([this] { CheckNewDay(); }));
    tmrNewDay->start();
}

TfrmMain::~TfrmMain()
{
    disconnect(m_focusConnection);
    // The views go before the models they show.
    delete centralWidget();
}

void TfrmMain::createActions()
{
    acFileExit = makeAction(this, "acFileExit", Tr("E&xit"));
    acShowCategoriesTree = makeAction(this, "acShowCategoriesTree", Tr("Categories"));
    acShowCategoriesTree->setCheckable(true);
    acShowCategoriesTree->setIcon(PictureIcon(Picture::CategoriesTree));
    acCategoryAdd = makeAction(this, "acCategoryAdd", Tr("A&dd Category"));
    acCategoryAdd->setIcon(PictureIcon(Picture::AddCategory));
    acCategoryRename = makeAction(this, "acCategoryRename", Tr("&Rename Category"));
    acCategoryDelete = makeAction(this, "acCategoryDelete", Tr("&Delete Category"));
    acCategoryDelete->setIcon(PictureIcon(Picture::DeleteCategory));
    acNoteDelete = makeAction(this, "acNoteDelete", Tr("&Delete Note"));
    // Shown in the menus; the list itself handles the key.
    acNoteDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    acNoteDelete->setShortcutContext(Qt::WidgetShortcut);
    acNotePostpone = makeAction(this, "acNotePostpone", Tr("&Postpone"));
    acNotePostpone->setIcon(PictureIcon(Picture::Postpone));
    acNoteRestart = makeAction(this, "acNoteRestart", Tr("&Restart"));
    acNoteRestart->setIcon(PictureIcon(Picture::Restart));
    acNoteUndoGrade = makeAction(this, "acNoteUndoGrade", Tr("&Undo Grade"));
    acNoteUndoGrade->setShortcut(QKeySequence::Undo);
    addAction(acNoteUndoGrade);
    acFileImport = makeAction(this, "acFileImport", Tr("&Import..."));
    acFileExport = makeAction(this, "acFileExport", Tr("&Export..."));
    acFileRestore = makeAction(this, "acFileRestore", Tr("&Restore From Backup..."));
    acNoteLearn = makeAction(this, "acNoteLearn", Tr("&Learn"));
    acNoteLearn->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    acNoteLearn->setIcon(PictureIcon(Picture::Learn));
    addAction(acNoteLearn);
    for (QAction *a : {acFileExit, acShowCategoriesTree, acCategoryAdd, acCategoryRename, acCategoryDelete,
                       acNoteDelete, acNotePostpone, acNoteRestart, acFileImport, acFileExport, acNoteLearn})
        setHint(a);

    connect(acFileExit, &QAction::triggered, this, &QWidget::close);
    connect(acShowCategoriesTree, &QAction::triggered, this, Guarded([this] { acShowCategoriesTreeExecute(); }));
    connect(acCategoryAdd, &QAction::triggered, this, Guarded([this] { AddCategory(*m_categories); }));
    connect(acCategoryRename, &QAction::triggered, this, Guarded([this] {
                const QModelIndex focused = m_categories->selectionModel()->currentIndex();
                vtreeCategories->scrollTo(focused);
                vtreeCategories->edit(focused);
            }));
    connect(acCategoryDelete, &QAction::triggered, this, Guarded([this] { acCategoryDeleteExecute(); }));
    connect(acNoteDelete, &QAction::triggered, this, Guarded([this] { acNoteDeleteExecute(); }));
    connect(acNotePostpone, &QAction::triggered, this, Guarded([this] { Items().PostponeSelectedItems(*m_notes); }));
    connect(acNoteRestart, &QAction::triggered, this, Guarded([this] { acNoteRestartExecute(); }));
    connect(acNoteUndoGrade, &QAction::triggered, this, Guarded([this] { acNoteUndoGradeExecute(); }));
    connect(acFileImport, &QAction::triggered, this, Guarded([this] { acFileImportExecute(); }));
    connect(acFileExport, &QAction::triggered, this, Guarded([this] { acFileExportExecute(); }));
    connect(acFileRestore, &QAction::triggered, this, Guarded([this] { acFileRestoreExecute(); }));

    acFileStats = makeAction(this, "acFileStats", Tr("&Statistics"));
    acFileStats->setIcon(PictureIcon(Picture::Statistics));
    acFileOptions = makeAction(this, "acFileOptions", Tr("&Options..."));
    acHelpWelcome = makeAction(this, "acHelpWelcome", Tr("&Getting Started"));
    acHelpAbout = makeAction(this, "acHelpAbout", Tr("&About"));
    for (QAction *a : {acFileStats, acFileOptions, acHelpWelcome, acHelpAbout})
        setHint(a);
    connect(acFileStats, &QAction::triggered, this, Guarded([this] {
                RunStatsDialog(*m_categories, this);
                // The statistics leave the notes table at its first record.
                RefreshKeepingSelection();
            }));
    connect(acFileOptions, &QAction::triggered, this, Guarded([this] { RunOptionsDialog(this); }));
    connect(acHelpWelcome, &QAction::triggered, this, Guarded([this] { RunWelcomeDialog(this); }));
    connect(acHelpAbout, &QAction::triggered, this, Guarded([this] { RunAboutDialog(this); }));
    connect(acNoteLearn, &QAction::triggered, this, Guarded([this] { acNoteLearnExecute(); }));

    acNoteNew = makeAction(this, "acNoteNew", Tr("&Add Note..."));
    acNoteNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    acNoteNew->setIcon(PictureIcon(Picture::AddNote));
    addAction(acNoteNew);
    acNoteEdit = makeAction(this, "acNoteEdit", Tr("&Edit Note..."));
    for (QAction *a : {acNoteNew, acNoteEdit})
        setHint(a);
    connect(acNoteNew, &QAction::triggered, this, Guarded([this] {
                AddItemsWithDialog(*this);
                UpdateActions();
            }));
    connect(acNoteEdit, &QAction::triggered, this, Guarded([this] { acNoteEditExecute(); }));
}

void TfrmMain::createLayout()
{
    pnlContainer = new QWidget(this);
    pnlContainer->setObjectName(QStringLiteral("pnlContainer"));
    auto *containerLayout = new QHBoxLayout(pnlContainer);
    containerLayout->setContentsMargins(3, 3, 3, 3);

    spltCategoriesTree = new QSplitter(Qt::Horizontal, pnlContainer);
    spltCategoriesTree->setObjectName(QStringLiteral("spltCategoriesTree"));
    spltCategoriesTree->setChildrenCollapsible(false);
    containerLayout->addWidget(spltCategoriesTree);

    vtreeCategories = new TCategoryView(m_categories.get(), spltCategoriesTree);
    vtreeCategories->setObjectName(QStringLiteral("vtreeCategories"));
    vtreeCategories->setContextMenuPolicy(Qt::CustomContextMenu);
    vtreeCategories->setAccessibleName(Tr("Categories"));

    pnlItems = new QWidget(spltCategoriesTree);
    pnlItems->setObjectName(QStringLiteral("pnlItems"));
    auto *itemsLayout = new QVBoxLayout(pnlItems);
    itemsLayout->setContentsMargins(0, 0, 0, 0);
    lblReadOnly = new QLabel(Tr("This collection is read-only: changes cannot be saved."), pnlItems);
    lblReadOnly->setObjectName(QStringLiteral("lblReadOnly"));
    lblReadOnly->setWordWrap(true);
    lblReadOnly->setMargin(4);
    lblReadOnly->setFrameShape(QFrame::StyledPanel);
    lblReadOnly->setBackgroundRole(QPalette::ToolTipBase);
    lblReadOnly->setForegroundRole(QPalette::ToolTipText);
    lblReadOnly->setAutoFillBackground(true);
    lblReadOnly->hide();
    itemsLayout->addWidget(lblReadOnly);
    createSearchBar();
    itemsLayout->addWidget(pnlSearch);
    spltItemsList = new QSplitter(Qt::Vertical, pnlItems);
    spltItemsList->setObjectName(QStringLiteral("spltItemsList"));
    spltItemsList->setHandleWidth(3);
    spltItemsList->setChildrenCollapsible(false);
    itemsLayout->addWidget(spltItemsList);

    vtreeItems = new TNotesListView(m_notes.get(), spltItemsList);
    vtreeItems->setObjectName(QStringLiteral("vtreeItems"));
    vtreeItems->setContextMenuPolicy(Qt::CustomContextMenu);
    vtreeItems->setDeleteAction(acNoteDelete);
    vtreeItems->setAccessibleName(Tr("Notes"));

    pnlNote = new QWidget(spltItemsList);
    pnlNote->setObjectName(QStringLiteral("pnlNote"));
    auto *noteLayout = new QVBoxLayout(pnlNote);
    noteLayout->setContentsMargins(0, 0, 0, 0);
    noteLayout->setSpacing(0);
    rvQuestion = makePane("rvQuestion", pnlNote);
    rvQuestion->setAccessibleName(Tr("Question"));
    // The gap below the question belongs to it, so it goes when the question hides.
    rvQuestion->setContentsMargins(0, 0, 0, 3);
    rvQuestion->hide();
    rvNote = makePane("rvNote", pnlNote);
    rvNote->setAccessibleName(Tr("Note"));
    btnShowWholeNote = new QPushButton(Tr("Show the whole note"), pnlNote);
    btnShowWholeNote->setObjectName(QStringLiteral("btnShowWholeNote"));
    btnShowWholeNote->hide();
    connect(btnShowWholeNote, &QPushButton::clicked, this, Guarded([this] { btnShowWholeNoteClick(); }));
    tmrWholeNote = new QTimer(this);
    tmrWholeNote->setInterval(0);
    connect(tmrWholeNote, &QTimer::timeout, this, Guarded([this] { ReadWholeNoteOn(); }));
    pnlButtons = new QWidget(pnlNote);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->setFixedHeight(24);
    createReviewBar();
    // Half the panel at most, as a limit and not a fixed height: a question
    // shown in a large window must not hold the window at that size.
    noteLayout->addWidget(rvQuestion, 1);
    noteLayout->addWidget(rvNote, 1);
    noteLayout->addWidget(btnShowWholeNote, 0, Qt::AlignLeft);
    noteLayout->addWidget(pnlButtons);
    // A click on a link hands its own text to the desktop.
    for (QTextBrowser *pane : {rvQuestion, rvNote})
        pane->viewport()->installEventFilter(this);
    pnlNote->installEventFilter(this);

    spltCategoriesTree->setStretchFactor(0, 0);
    spltCategoriesTree->setStretchFactor(1, 1);
    spltCategoriesTree->setSizes({157, 647 - 157});
    spltItemsList->setStretchFactor(0, 0);
    spltItemsList->setStretchFactor(1, 1);
    spltItemsList->setSizes({150, 250});
    setCentralWidget(pnlContainer);

    rvNote->setEnabled(false);
    setPaneColour(rvNote, QPalette::Button);
}

void TfrmMain::createMenus()
{
    mnuFile = menuBar()->addMenu(Tr("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuFile->addAction(acFileStats);
    mnuFile->addSeparator();
    mnuFile->addAction(acFileOptions);
    mnuFile->addSeparator();
    mnuFile->addAction(acFileImport);
    mnuFile->addAction(acFileExport);
    mnuFile->addAction(acFileRestore);
    mnuFile->addSeparator();
    mnuFile->addAction(acFileExit);

    mnuNotes = menuBar()->addMenu(Tr("&Notes"));
    mnuNotes->setObjectName(QStringLiteral("mnuNotes"));
    mnuNotes->addAction(acNoteNew);
    mnuNotes->addAction(acNoteEdit);
    mnuNotes->addAction(acNoteDelete);
    mnuNotes->addSeparator();
    mnuNotes->addAction(acNoteFind);
    mnuNotes->addSeparator();
    mnuNotes->addAction(acCategoryAdd);
    mnuNotes->addAction(acCategoryRename);
    mnuNotes->addAction(acCategoryDelete);
    mnuNotes->addSeparator();
    mnuNotes->addAction(acNoteLearn);
    mnuNotes->addAction(acNoteUndoGrade);

    mnuHelp = menuBar()->addMenu(Tr("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuHelp->addAction(acHelpWelcome);
    mnuHelp->addSeparator();
    mnuHelp->addAction(acHelpAbout);

    tbMain = addToolBar(Tr("Toolbar"));
    tbMain->setObjectName(QStringLiteral("tbMain"));
    tbMain->setMovable(false);
    tbMain->setFloatable(false);
    tbMain->setIconSize(QSize(16, 16));
    tbMain->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbMain->toggleViewAction()->setVisible(false);
    tbMain->addAction(acShowCategoriesTree);
    tbMain->addSeparator();
    tbMain->addAction(acCategoryAdd);
    tbMain->addAction(acNoteNew);
    tbMain->addSeparator();
    tbMain->addAction(acFileStats);
    tbMain->addSeparator();
    tbMain->addAction(acNoteLearn);

    pmCategories = new QMenu(this);
    pmCategories->setObjectName(QStringLiteral("pmCategories"));
    pmCategories->addAction(acCategoryAdd);
    pmCategories->addAction(acCategoryRename);
    pmCategories->addAction(acCategoryDelete);

    pmItems = new QMenu(this);
    pmItems->setObjectName(QStringLiteral("pmItems"));
    pmItems->addAction(acNoteNew);
    pmItems->addAction(acNoteEdit);
    pmItems->addAction(acNoteDelete);
    pmItems->addSeparator();
    pmItems->addAction(acNotePostpone);
    pmItems->addSeparator();
    pmItems->addAction(acNoteRestart);
}

void TfrmMain::connectViews()
{
    connect(vtreeCategories, &QWidget::customContextMenuRequested, this, Guarded([this](const QPoint &pos) {
                UpdateActions();
                pmCategories->popup(vtreeCategories->viewport()->mapToGlobal(pos));
            }));
    connect(vtreeItems, &QWidget::customContextMenuRequested, this, Guarded([this](const QPoint &pos) {
                UpdateActions();
                pmItems->popup(vtreeItems->viewport()->mapToGlobal(pos));
            }));
    connect(vtreeItems, &QAbstractItemView::doubleClicked, this, Guarded([this](const QModelIndex &row) {
                if (m_notes->isNoteRow(row) && acNoteEdit->isEnabled())
                    acNoteEdit->trigger();
            }));
    connect(vtreeCategories, &TCategoryView::notesDropped, this,
            Guarded([this](const QModelIndex &target) { vtreeCategoriesNotesDropped(target); }));
    connect(vtreeCategories, &TCategoryView::categoryDropped, this,
            Guarded([this](const QModelIndex &target) { vtreeCategoriesCategoryDropped(target); }));

    // The categories store is the tree model: what it announces can change what the commands may do.
    const auto categoriesChanged = Guarded([this] { UpdateActions(); });
    connect(m_categories.get(), &QAbstractItemModel::rowsInserted, this, categoriesChanged);
    connect(m_categories.get(), &QAbstractItemModel::rowsRemoved, this, categoriesChanged);
    connect(m_categories.get(), &QAbstractItemModel::rowsMoved, this, categoriesChanged);

    QItemSelectionModel *selection = m_notes->selectionModel();
    auto changed = [this] {
        vtreeItemsChange();
        UpdateActions();
    };
    connect(selection, &QItemSelectionModel::selectionChanged, this, Guarded(changed));
    connect(m_notes.get(), &QAbstractItemModel::modelReset, this, Guarded(changed));
    connect(m_notes.get(), &TNotesList::showFocusedRequested, this, Guarded(changed));
}

void TfrmMain::vtreeCategoriesFocusChanged(const QModelIndex &node)
{
    TNotesList &list = *m_notes;
    const CategoryNode *category = m_categories->node(node);
    vtreeItems->setUpdatesEnabled(false);
    UpdateSearchFilter();
    if (!category)
        list.clear();
    if (category && !category->UniqueId.isEmpty()) {
        FillNotesList(list, category->UniqueId);
        // Results may come from anywhere the search looked, so they say where they are.
        vtreeItems->setColumnShownByTag(ColumnTagCategory, list.isFiltered());
    } else if (category) {
        // All: the notes of no category, then each live category in tree order.
        QStringList ids;
        for (int r = 0; r < m_categories->rowCount(node); ++r)
            ids << m_categories->node(m_categories->index(r, 0, node))->UniqueId;
        list.fillAll(ids);
        vtreeItems->setColumnShownByTag(ColumnTagCategory, true);
    }
    vtreeItems->fitColumns();
    vtreeItems->setUpdatesEnabled(true);
    m_listDay = Today();
    UpdateSearchInfo();
}

bool TfrmMain::IsSingleNoteSelected() const
{
    const QItemSelectionModel *selection = m_notes->selectionModel();
    const QItemSelection ranges = selection->selection();
    if (ranges.size() != 1 || ranges.first().top() != ranges.first().bottom())
        return false;
    const QModelIndex selected = QModelIndex(ranges.first().topLeft()).siblingAtColumn(0);
    return selected == selection->currentIndex().siblingAtColumn(0) && m_notes->isNoteRow(selected);
}

void TfrmMain::vtreeItemsChange()
{
    StopWholeNote();
    bool shown = false;
    QString error;
    if (IsSingleNoteSelected()) {
        const Bookmark b = m_notes->bookmark(m_notes->selectionModel()->currentIndex());
        try {
            if (Items().Table().isValid(b))
                FitNoteScrollBar(QFileInfo(Items().ContentFileName(b)).size());
            shown = Items().Table().isValid(b)
                && ShowItem(b, *rvQuestion->document(), *rvNote->document(), m_answerBuffer, m_wholeNote);
        } catch (const std::exception &e) {
            // Nothing of the note before may stay on view, nor its buttons take keys for this one.
            error = ErrorMessage(e);
        }
    }
    if (shown) {
        if (!m_answerBuffer.isEmpty())
            FitNoteScrollBar(0);
        rvQuestion->setVisible(!IsRichTextEmpty(*rvQuestion->document()));
        // Under a question the pane holds the answer, once it is revealed.
        rvNote->setAccessibleName(rvQuestion->isHidden() ? Tr("Note") : Tr("Answer"));
        rvNote->setEnabled(true);
        setPaneColour(rvNote, QPalette::Base);
        OfferWholeNote();
        HideReviewButtons();
        ShowReviewButtons();
        HighlightMatches();
    } else {
        rvQuestion->hide();
        rvQuestion->clear();
        rvNote->clear();
        m_answerBuffer = {};
        m_wholeNote = {};
        FitNoteScrollBar(0);
        rvNote->setEnabled(false);
        setPaneColour(rvNote, QPalette::Button);
        HideReviewButtons();
    }
    if (!error.isEmpty())
        ShowError(error);
}

void TfrmMain::FitNoteScrollBar(qint64 rtfBytes)
{
    rvNote->setVerticalScrollBarPolicy(rtfBytes > ScrolledNoteBytes ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
}

void TfrmMain::OfferWholeNote()
{
    btnShowWholeNote->setEnabled(true);
    btnShowWholeNote->setVisible(!m_wholeNote.isEmpty());
}

void TfrmMain::StopWholeNote()
{
    tmrWholeNote->stop();
    m_wholeNoteReader.reset();
    m_wholeNote = {};
    btnShowWholeNote->hide();
}

void TfrmMain::btnShowWholeNoteClick()
{
    if (m_wholeNote.isEmpty() || m_wholeNoteReader)
        return;
    try {
        m_wholeNoteReader = std::make_unique<WholeNoteReader>(
            m_wholeNote, QGuiApplication::palette().color(QPalette::Link), *rvNote->document());
    } catch (const AppError &e) {
        ShowError(e.message());
        return;
    }
    btnShowWholeNote->setEnabled(false);
    tmrWholeNote->start();
}

void TfrmMain::ReadWholeNoteOn()
{
    try {
        if (!m_wholeNoteReader || !m_wholeNoteReader->readOn())
            return;
    } catch (const std::exception &e) {
        StopWholeNote();
        ShowError(ErrorMessage(e));
        return;
    }
    std::unique_ptr<QTextDocument> whole = m_wholeNoteReader->takeDocument();
    StopWholeNote();
    // The pane deletes only a document it made itself; one read here goes here.
    const QPointer<QTextDocument> old = rvNote->document();
    whole->setParent(rvNote);
    rvNote->setDocument(whole.release());
    if (old && old->parent() == rvNote)
        delete old;
    HighlightMatches();
}

void TfrmMain::HideReviewButtons()
{
    for (QWidget *button : pnlButtons->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        button->hide();
}

void TfrmMain::RefreshKeepingSelection()
{
    const QModelIndex current = m_notes->selectionModel()->currentIndex();
    RefreshSelecting(m_notes->selectedNotes(), m_notes->isNoteRow(current) ? m_notes->bookmark(current) : Bookmark());
}

void TfrmMain::RefreshSelecting(const QList<Bookmark> &selected, Bookmark focused)
{
    vtreeCategoriesFocusChanged(m_categories->selectionModel()->currentIndex());
    const QModelIndex row = m_notes->selectNotes(selected, focused);
    if (row.isValid())
        vtreeItems->scrollTo(row);
}

void TfrmMain::CheckNewDay()
{
    if (Today() == m_listDay)
        return;
    // The refill updates the actions, and the counts turn to the new day there.
    RefreshKeepingSelection();
}

void TfrmMain::UpdateTodayCounts()
{
    const TodayCounts counts = Items().TodayCountsNow();
    lblTodayCounts->setText(Tr("Due now: %1 · Reviewed today: %2 · Due tomorrow: %3")
                                .arg(counts.dueNow)
                                .arg(counts.reviewedToday)
                                .arg(counts.dueTomorrow));
}

void TfrmMain::LoadLayout()
{
    const TOptions &o = Options();
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize area = screen ? screen->availableGeometry().size() : QSize(1024, 768);
    if (sizesFit(o.CategoriesTreeSizes, 2, area.width()))
        spltCategoriesTree->setSizes(o.CategoriesTreeSizes);
    if (sizesFit(o.NotesListSizes, 2, area.height()))
        spltItemsList->setSizes(o.NotesListSizes);
    QList<int> widths = o.NotesColumnWidths;
    for (int &w : widths) {
        if (w < 0 || w > area.width())
            w = 0; // fitted, as a column never sized by hand
    }
    vtreeItems->setUserColumnWidths(widths);
    if (o.CollapsedGroupsStored) {
        quint32 expanded = ~0u;
        for (const int group : o.CollapsedGroups) {
            if (group >= 0 && group < 32)
                expanded &= ~(1u << group);
        }
        m_notes->setExpandedGroups(expanded);
    }
}

void TfrmMain::SaveLayout()
{
    TOptions &o = Options();
    // A hidden tree has no width to keep: the one it had stays.
    if (!vtreeCategories->isHidden())
        o.CategoriesTreeSizes = spltCategoriesTree->sizes();
    o.NotesListSizes = spltItemsList->sizes();
    o.NotesColumnWidths = vtreeItems->userColumnWidths();
    o.CollapsedGroups.clear();
    const quint32 expanded = m_notes->expandedGroups();
    for (int group = GroupDue; group <= GroupCompleted; ++group) {
        if (!(expanded & (1u << group)))
            o.CollapsedGroups << group;
    }
    o.CollapsedGroupsStored = true;
}

namespace {

// A notice covers the today counts for a while, then they come back.
constexpr int StatusNoticeMs = 60 * 1000;

} // namespace

void TfrmMain::createStatusBar()
{
    lblTodayCounts = new QLabel(statusBar());
    lblTodayCounts->setObjectName(QStringLiteral("lblTodayCounts"));
    statusBar()->addWidget(lblTodayCounts);
    lblSearchProgress = new QLabel(statusBar());
    lblSearchProgress->setObjectName(QStringLiteral("lblSearchProgress"));
    lblSearchProgress->hide();
    statusBar()->addPermanentWidget(lblSearchProgress);
    connect(m_search.get(), &NotesSearch::buildProgress, this,
            Guarded([this](qsizetype done, qsizetype total) { searchBuildProgress(done, total); }));
    connect(m_search.get(), &NotesSearch::buildFinished, this, Guarded([this] {
                lblSearchProgress->hide();
                if (const qsizetype unreadable = m_search->unreadableNotes())
                    statusBar()->showMessage(
                        TrN("The content file of %1 note could not be read, so search cannot find it.",
                            "The content files of %1 notes could not be read, so search cannot find them.", unreadable)
                            .arg(unreadable),
                        StatusNoticeMs);
                // What was found while the index was incomplete is looked for again.
                if (!m_searchText.isEmpty())
                    RefreshKeepingSelection();
                else
                    UpdateSearchInfo();
            }));
}

void TfrmMain::SetCategoriesTreeVisible(bool visible)
{
    // A hidden splitter child takes its handle with it.
    vtreeCategories->setVisible(visible);
}

void TfrmMain::UpdateActions()
{
    const TCategoryTree &tree = *m_categories;
    const bool notTrash = !IsTrashFocused(tree);
    const bool categoryFocused = IsCategoryFocused(tree);
    const bool selection = m_notes->selectionModel()->hasSelection();
    // A read-only collection is shown and reviewed, never changed.
    const bool writable = !IsCollectionReadOnly();
    acShowCategoriesTree->setChecked(Options().ShowCategoriesTree);
    acCategoryAdd->setEnabled(writable && notTrash);
    acCategoryRename->setEnabled(writable && categoryFocused);
    acCategoryDelete->setEnabled(writable && categoryFocused);
    acNoteNew->setEnabled(writable && notTrash);
    acNoteEdit->setEnabled(writable && IsSingleNoteSelected());
    acNoteDelete->setEnabled(writable && selection);
    acNotePostpone->setEnabled(writable && selection);
    acNoteRestart->setEnabled(writable && selection);
    acFileImport->setEnabled(writable && notTrash);
    // An export changes nothing, so a read-only collection may be exported too.
    acFileExport->setEnabled(notTrash);
    acFileRestore->setEnabled(writable);
    acFileStats->setEnabled(notTrash);
    acNoteLearn->setEnabled(notTrash);
    const bool undo = writable && Items().CanUndoGrade();
    acNoteUndoGrade->setEnabled(undo);
    if (undo) {
        // A menu text: an ampersand in the title is no mnemonic, and a long title is cut.
        QString title = Items().UndoGradeTitle();
        if (title.size() > 40)
            title = title.left(39) + QChar(0x2026);
        acNoteUndoGrade->setText(Tr("&Undo Grade \"%1\"").arg(title.replace(u'&', QStringLiteral("&&"))));
    } else {
        acNoteUndoGrade->setText(Tr("&Undo Grade"));
    }
    UpdateTodayCounts();
}

void TfrmMain::acShowCategoriesTreeExecute()
{
    Options().ShowCategoriesTree = !Options().ShowCategoriesTree;
    SetCategoriesTreeVisible(Options().ShowCategoriesTree);
    UpdateActions();
}

void TfrmMain::acCategoryDeleteExecute()
{
    const int result = DeleteCategoryWithNotes(*m_categories);
    if (result == CategoryDeleted) {
        // The deleted row took the focus with it.
        m_categories->selectionModel()->clear();
        m_categories->selectionModel()->clearCurrentIndex();
    }
    if (result != CategoryNotDeleted)
        vtreeCategoriesFocusChanged(m_categories->selectionModel()->currentIndex());
    UpdateActions();
}

void TfrmMain::acNoteDeleteExecute()
{
    if (IsTrashFocused(*m_categories)
        && !AskYesNo(Tr("Confirm Delete"),
                     Tr("Are you sure that you want to delete permanently the selected item(s)?")))
        return;
    Items().DeleteSelectedItems(*m_notes);
    UpdateActions();
}

void TfrmMain::acNoteRestartExecute()
{
    Items().RestartSelectedItems(*m_notes);
    GoToNextNote();
}

void TfrmMain::acNoteEditExecute()
{
    const Bookmark b = m_notes->bookmark(m_notes->selectionModel()->currentIndex());
    if (!Items().Table().isValid(b))
        return;
    const QString before = Items().GetCategoryId(b);
    // A note edited into another category leaves a category's list, not All's.
    if (EditItemWithDialog(*this) && Items().Table().isValid(b) && Items().GetCategoryId(b) != before
        && !IsAllFocused(*m_categories))
        RefreshKeepingSelection();
    UpdateActions();
}

void TfrmMain::acFileImportExecute()
{
    if (!ImportNotes(FocusedCategoryId(*m_categories), this, m_categories.get()))
        return;
    RefreshKeepingSelection();
    // One write for the whole file, also when it stopped partway.
    SaveUnsavedChanges();
}

void TfrmMain::BringToFront()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
    // A dialog open in the window stays in front of it.
    if (QWidget *dialog = QApplication::activeModalWidget()) {
        dialog->raise();
        dialog->activateWindow();
    }
}

void TfrmMain::ImportFileWhenFree(const QString &fileName)
{
    // A file handed over while a dialog is open waits for it to close.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        QTimer::singleShot(500, this, Guarded([this, fileName] { ImportFileWhenFree(fileName); }));
        return;
    }
    if (IsCollectionReadOnly()) {
        ShowWarning(Tr("This collection is read-only, so \"%1\" cannot be imported into it.")
                        .arg(QDir::toNativeSeparators(fileName)));
        return;
    }
    const QString categoryId = IsTrashFocused(*m_categories) ? QString() : FocusedCategoryId(*m_categories);
    if (!ImportNamedFile(fileName, categoryId, this, m_categories.get()))
        return;
    RefreshKeepingSelection();
    SaveUnsavedChanges();
    UpdateActions();
}

void TfrmMain::acFileExportExecute()
{
    RunExportDialog(*m_categories, this);
}

void TfrmMain::acFileRestoreExecute()
{
    // The data folder is about to change under it.
    m_leftovers->stop();
    // What is on disk is what the restore keeps as the state before it; a
    // name half typed would otherwise be written over the restored file.
    vtreeCategories->finishEditing();
    SaveUnsavedChanges();
    // The collection as it was becomes a snapshot: Items.xml must hold it whole.
    Items().Compact();
    if (RunRestoreDialog(this))
        ReloadCollection();
}

void TfrmMain::ReloadCollection()
{
    const QString focused = FocusedCategoryId(*m_categories);
    // No list refill while the tree is emptied and filled again.
    disconnect(m_focusConnection);
    m_notes->clear();
    m_categories->removeChildren(AllNode(*m_categories));
    m_categories->removeChildren(TrashNode(*m_categories));
    const auto reconnect = qScopeGuard([this, focused] {
        // Focused first and connected after, so that the list is filled once.
        SelectCategory(*m_categories, focused);
        connectCategoryFocus();
        vtreeCategoriesFocusChanged(m_categories->selectionModel()->currentIndex());
        vtreeItemsChange();
        UpdateActions();
    });
    try {
        LoadItemsOrRestore();
    } catch (const StartCancelled &) {
        // Quit instead of opening what was restored: nothing in memory may be written over it.
        m_shutDown = true;
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    LoadCategories(*m_categories);
}

void TfrmMain::TidyCollection()
{
    if (IsCollectionReadOnly())
        return;
    m_leftovers->start(Items().TakeLeftoversToTidy(), this, [](const LeftoversTidied &tidied) {
        for (const QString &aside : tidied.keptAside)
            ShowWarning(
                Tr("A save of \"%1\" was interrupted before it was finished. Ravelstock kept what it had "
                   "written as \"%2\", in case it holds anything the collection lacks.")
                    .arg(QDir::toNativeSeparators(aside.left(aside.lastIndexOf(QStringLiteral(".interrupted-")))),
                         QDir::toNativeSeparators(aside)));
    });
}

void TfrmMain::MakeCollectionPrivate()
{
    if (IsCollectionReadOnly() || Options().CollectionMadePrivate)
        return;
    Options().CollectionMadePrivate = true;
    const QString folder = GetAppFolder();
    if (!IsOpenToOthers(folder))
        return;
    MakePrivate(folder);
    statusBar()->showMessage(Tr("Other users of this computer could read the collection in \"%1\". It is now "
                                "readable by you alone.")
                                 .arg(QDir::toNativeSeparators(folder)),
                             StatusNoticeMs);
}

void TfrmMain::LoadItemsOrRestore()
{
    for (;;) {
        try {
            Items().Load();
            return;
        } catch (const RestoreRequested &) {
            // Without a restore the question comes again.
            try {
                RunRestoreDialog(this);
            } catch (const AppError &e) {
                ShowWarning(e.message());
            }
        }
    }
}

void TfrmMain::connectCategoryFocus()
{
    m_focusConnection = connect(m_categories->selectionModel(), &QItemSelectionModel::currentChanged, this,
                                Guarded([this](const QModelIndex &current) {
                                    vtreeCategoriesFocusChanged(current);
                                    UpdateActions();
                                }));
}

void TfrmMain::SaveUnsavedChanges()
{
    if (CategoriesUnsaved())
        SaveCategories(*m_categories);
    if (Items().UnsavedNoteCount() > 0)
        Items().Save();
}

void TfrmMain::vtreeCategoriesNotesDropped(const QModelIndex &target)
{
    const CategoryNode *category = m_categories->node(target);
    if (!category)
        return;
    Items().MoveSelectedItems(*m_notes, category->UniqueId);
    RefreshKeepingSelection();
    Items().Save();
    UpdateActions();
}

void TfrmMain::vtreeCategoriesCategoryDropped(const QModelIndex &target)
{
    MoveCategory(*m_categories, m_categories->selectionModel()->currentIndex(), target);
}

void TfrmMain::Shutdown()
{
    if (IsCollectionReadOnly())
        return;
    EmptyTrash(*m_categories);
    // Every change was written when it was made; this retries what failed,
    // and leaves Items.xml holding the whole collection, without a journal.
    SaveUnsavedChanges();
    Items().Compact();
    Options().SelectedCategory = FocusedCategoryId(*m_categories);
    SaveLayout();
    Options().Save();
    SaveFormPlacement(this);
}

void TfrmMain::CloseUnattended()
{
    m_unattended = true;
    close();
}

TfrmMain::AfterFailedShutdown TfrmMain::AskAfterFailedShutdown(const QString &error)
{
    const qsizetype notes = Items().UnsavedNoteCount();
    const bool categories = CategoriesUnsaved();
    QString lost;
    if (notes > 0 && categories)
        lost = Tr("Quitting without saving loses the changes to %1 notes and to the categories made since the last "
                  "save.")
                   .arg(notes);
    else if (notes > 0)
        lost = Tr("Quitting without saving loses the changes to %1 notes made since the last save.").arg(notes);
    else if (categories)
        lost = Tr("Quitting without saving loses the changes to the categories made since the last save.");
    else
        lost = Tr("Quitting without saving loses no notes, only the options and the window's placement.");
    const QString text = Tr("Ravelstock could not save the collection.") + QStringLiteral("\n\n") + error
        + QStringLiteral("\n\n") + lost;
    switch (AskChoice(Tr("Saving Failed"), text, {Tr("Try Again"), Tr("Quit Without Saving"), Tr("Cancel")})) {
    case 0:
        return AfterFailedShutdown::TryAgain;
    case 1:
        return AfterFailedShutdown::Quit;
    default:
        return AfterFailedShutdown::StayOpen;
    }
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // Nobody can answer a question now: texts go to standard error.
    std::optional<StandardErrorMessageBoxes> unattendedBoxes;
    if (m_unattended)
        unattendedBoxes.emplace();
    while (!m_shutDown) {
        try {
            Shutdown();
            m_shutDown = true;
        } catch (const std::exception &e) {
            const QString error = ErrorMessage(e);
            if (m_unattended) {
                // One more try was all there was: the files stay as last saved.
                ShowError(error);
                m_shutDown = true;
                break;
            }
            const AfterFailedShutdown choice = AskAfterFailedShutdown(error);
            if (choice == AfterFailedShutdown::StayOpen) {
                // The notes are still in memory, and the next save writes them.
                event->ignore();
                return;
            }
            if (choice == AfterFailedShutdown::Quit)
                m_shutDown = true;
        }
    }
    event->accept();
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (event->spontaneous() || m_shownBefore)
        return;
    m_shownBefore = true;
    if (!Options().ShowWelcomeDialog)
        return;
    // Once the window is on screen, so that the dialog opens over it.
    QMetaObject::invokeMethod(this, Guarded([this] {
                                  acHelpWelcome->trigger();
                                  Options().ShowWelcomeDialog = false;
                              }),
                              Qt::QueuedConnection);
}

void TfrmMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    sizeQuestionPane();
}

void TfrmMain::sizeQuestionPane()
{
    rvQuestion->setMaximumHeight(std::max(0, (pnlNote->height() - pnlButtons->height()) / 2));
}

QMenu *TfrmMain::createPopupMenu()
{
    // The bars cannot be hidden or customised.
    return nullptr;
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    // The note panel learns its height from the layouts only after the
    // window's own resize, the first showing included; the question pane
    // follows it then. Moving the splitter alone leaves the pane as it is.
    if (watched == pnlNote && event->type() == QEvent::Resize && size() != m_questionSizedFor) {
        m_questionSizedFor = size();
        sizeQuestionPane();
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        for (QTextBrowser *pane : {rvQuestion, rvNote}) {
            if (watched != pane->viewport())
                continue;
            const auto *mouse = static_cast<QMouseEvent *>(event);
            const QString link = pane->anchorAt(mouse->position().toPoint());
            // A link to a place in the note itself leads nowhere here.
            if (mouse->button() == Qt::LeftButton && !link.isEmpty() && !link.startsWith(u'#'))
                RunGuarded([&] { FollowLink(link); });
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
