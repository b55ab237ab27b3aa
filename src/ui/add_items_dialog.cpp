/*
 * A dialog for writing a note with an optional question in two rich text editors and storing it in
 * a category. Whichever editor has focus or was right-clicked becomes the active one. The toolbar,
 * font boxes and edit commands all act on ActiveEditor(), and CaretStyleToBoxes and
 * UpdateEditActions show its caret and clipboard state. Add stores the note, clears the editors
 * for the next one and turns Cancel into Close with an Accepted result. Add & Close stores and
 * closes. In edit mode OK only checks and closes, leaving the text for Content() and Title().
 * LayoutControls places every control by hand on each resize and whenever the question pane folds.
 */
#include "add_items_dialog.h"

#include "app_error.h"
#include "captions.h"
#include "categories.h"
#include "combo_utils.h"
#include "designed_widgets.h"
#include "file_io.h"
#include "form_placement.h"
#include "guarded.h"
#include "items.h"
#include "message_boxes.h"
#include "options.h"
#include "paste.h"
#include "paste_input.h"
#include "pictures.h"
#include "rich_text.h"
#include "rtf_picture.h"
#include "rtf_reader.h"
#include "rtf_writer.h"
#include "spell_checker.h"
#include "spell_highlighter.h"
#include "spelling.h"
#include "translate.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <functional>

#include <memory>
#include <utility>

namespace {

// Our own drag keeps its formatting when dropped back into a note; a paste
// never does.
const QString OwnFragmentType = QStringLiteral("application/x-ravelstock-note-fragment");

// Both panes of the editor: what they take from the clipboard follows the
// note's paste rule, and what they copy offers RTF and a lone picture too.
class TRichEditor : public QTextEdit
{
public:
    using QTextEdit::QTextEdit;

protected:
    // Accepts data that the note's paste rule takes, the program's own fragment only while a drop
    // is in progress, and any data that carries files. Refusing here also makes QTextEdit's
    // canPaste report false.
    bool canInsertFromMimeData(const QMimeData *source) const override
    {
        return source
            && (CanPasteIntoNote(*source) || (m_dropping && source->hasFormat(OwnFragmentType))
                || !DroppedFiles(*source).isEmpty());
    }

    void insertFromMimeData(const QMimeData *source) override
    {
        if (!source)
            return;
        // A fragment dragged within the program is inserted by QTextEdit with its formatting. The
        // same type arriving by paste falls through to the paste rule, because m_dropping is set
        // only inside dropEvent.
        if (m_dropping && source->hasFormat(OwnFragmentType)) {
            QTextEdit::insertFromMimeData(source);
            return;
        }
        // The paste works on a copy of the caret and moves the editor's caret only when something
        // went in.
        QTextCursor cursor = textCursor();
        RunGuarded([&] {
            // Files count only for drops; a file list on the clipboard goes through PasteIntoNote
            // like any other data.
            const QStringList files = m_dropping ? DroppedFiles(*source) : QStringList();
            const PasteResult result =
                files.isEmpty() ? PasteIntoNote(cursor, *source) : DropFilesIntoNote(cursor, files);
            if (result.inserted) {
                setTextCursor(cursor);
                ensureCursorVisible();
            }
            // Pictures left out are told where the paste went, without a box to close.
            if (const QString report = PasteReport(result); !report.isEmpty())
                QToolTip::showText(viewport()->mapToGlobal(cursorRect().bottomLeft()), report, this);
        });
    }

    QMimeData *createMimeDataFromSelection() const override
    {
        // Besides what QTextEdit offers, the selection is copied into a separate document and
        // written out as RTF. An empty marker of the program's own type is added so that a drop
        // back into a note can be recognized.
        QMimeData *mime = QTextEdit::createMimeDataFromSelection();
        const QTextCursor cursor = textCursor();
        const std::unique_ptr<QTextDocument> selection = CreateHiddenEditor();
        QTextCursor(selection.get()).insertFragment(cursor.selection());
        mime->setData(QStringLiteral("text/rtf"), WriteRtf(*selection));
        mime->setData(OwnFragmentType, QByteArray());
        // A picture goes as a bitmap only on its own, so that copied text
        // with a picture in it pastes as text.
        if (cursor.selectionEnd() - cursor.selectionStart() == 1) {
            // An inline picture takes one position, so a one-position selection is the only case
            // that can be a lone picture.
            QTextCursor one(document());
            // The format is read at selectionEnd because a cursor's charFormat is that of the
            // character just before its position.
            one.setPosition(cursor.selectionEnd());
            const QTextCharFormat format = one.charFormat();
            if (format.isImageFormat()) {
                const QImage image = PictureImage(*document(), format.toImageFormat());
                if (!image.isNull())
                    mime->setImageData(image);
            }
        }
        return mime;
    }

    void dropEvent(QDropEvent *event) override
    {
        // The flag is true only while QTextEdit handles the drop and calls the two insert methods
        // above; it is how they tell a drop from a paste.
        m_dropping = true;
        QTextEdit::dropEvent(event);
        m_dropping = false;
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // Redo is Ctrl+Y on every desktop.
        if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_Y) {
            redo();
            return;
        }
        // Tab moves on to the next field, so a tab character takes Ctrl+Tab.
        if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_Tab) {
            insertPlainText(QStringLiteral("\t"));
            return;
        }
        QTextEdit::keyPressEvent(event);
    }

private:
    bool m_dropping = false;
};

// A function-local static, so the chooser can be replaced through SetPictureFileChooser; while it
// is empty, the system file dialog is used.
PictureFileChooser &pictureChooser()
{
    static PictureFileChooser chooser;
    return chooser;
}

// An empty name is what the user's cancel returns, and InsertPictureExecute then does nothing.
QString choosePictureFile(QWidget *parent)
{
    if (pictureChooser())
        return pictureChooser()(parent);
    return QFileDialog::getOpenFileName(parent, Tr("Insert Picture"), QString(),
                                        Tr("Pictures (*.png *.jpg *.jpeg *.gif *.bmp);;All files (*)"));
}

// No size is given, so adjustSize fits the label to its caption.
QLabel *makeLabel(QWidget *parent, const char *name, const QString &caption, QPoint place)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->move(place);
    label->adjustSize();
    return label;
}

// A combo box that shows about this many characters.
int comboWidth(const QComboBox *box, int characters)
{
    // Asks the style how wide a box must be to hold text of that many average characters, counting
    // frame, arrow and margins; for example, 3 leaves room for a size such as 100.
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    const QSize text(box->fontMetrics().averageCharWidth() * characters, box->fontMetrics().height());
    return box->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, box).width();
}

// These stay untranslated until SetQuestionShown passes them through Tr, so the caption follows
// the language in use at that moment.
const char *QuestionShownCaption = N_("&Question (optional) <<");
const char *QuestionHiddenCaption = N_("&Question (optional) >>");

// Large enough for any photograph a user would put in a note.
constexpr qint64 PicturePixelBudget = 100'000'000;

} // namespace

void SetPictureFileChooser(PictureFileChooser chooser)
{
    // Applies to every later Insert Picture; an empty function brings back the file dialog.
    pictureChooser() = std::move(chooser);
}

TAddItemsDialog::TAddItemsDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AddItemsDialog"));
    // The dialog has a maximize box, and LayoutControls spreads the controls over whatever size
    // results.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(Tr("Add Note"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    // Actions come first because the toolbars and menus built in createControls add them.
    createActions();
    createControls();
    resize(446, 436);
    setMinimumSize(446, 436);

    // This needs the editors, so it follows createControls. The note editor is made active
    // afterwards so the boxes show its caret style.
    ResetEditor(rveQuestion, Options().QuestionFont);
    ResetEditor(rveNote, Options().NoteFont);
    SetActiveEditor(rveNote);
    LayoutControls();
    // A clipboard change from any program re-decides whether the Paste commands are enabled.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, Guarded([this] { UpdateEditActions(); }));
}

TAddItemsDialog::~TAddItemsDialog() = default;

void TAddItemsDialog::createActions()
{
    acBold = MakeAction(this, "acBold", Tr("&Bold"), Tr("Bold"), QKeySequence(Qt::CTRL | Qt::Key_B));
    acBold->setIcon(DrawnPicture(Picture::Bold));
    acItalic = MakeAction(this, "acItalic", Tr("&Italic"), Tr("Italic"), QKeySequence(Qt::CTRL | Qt::Key_I));
    acItalic->setIcon(DrawnPicture(Picture::Italic));
    acUnderline =
        MakeAction(this, "acUnderline", Tr("&Underline"), Tr("Underline"), QKeySequence(Qt::CTRL | Qt::Key_U));
    acUnderline->setIcon(DrawnPicture(Picture::Underline));
    acSuperscript = MakeAction(this, "acSuperscript", Tr("Superscript"), Tr("Superscript"));
    acSuperscript->setIcon(DrawnPicture(Picture::Superscript));
    acSubscript = MakeAction(this, "acSubscript", Tr("Subscript"), Tr("Subscript"));
    acSubscript->setIcon(DrawnPicture(Picture::Subscript));
    // All five style actions are checkable and share ToggleStyle, which reads each action's new
    // checked state.
    for (QAction *a : {acBold, acItalic, acUnderline, acSuperscript, acSubscript}) {
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, Guarded([this, a] { ToggleStyle(a); }));
    }
    acInsertPicture = MakeAction(this, "acInsertPicture", Tr("&Picture..."), Tr("Picture"));
    acInsertPicture->setIcon(DrawnPicture(Picture::InsertPicture));
    connect(acInsertPicture, &QAction::triggered, this, Guarded([this] { InsertPictureExecute(); }));

    acCut = MakeAction(this, "acCut", Tr("Cu&t"), Tr("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X));
    acCut->setIcon(DrawnPicture(Picture::Cut));
    acCopy = MakeAction(this, "acCopy", Tr("&Copy"), Tr("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C));
    acCopy->setIcon(DrawnPicture(Picture::Copy));
    acPaste = MakeAction(this, "acPaste", Tr("&Paste"), QString(), QKeySequence(Qt::CTRL | Qt::Key_V));
    acPaste->setIcon(DrawnPicture(Picture::Paste));
    acPastePlainText = MakeAction(this, "acPastePlainText", Tr("Paste as Plain Te&xt"), QString(),
                                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    acUndo = MakeAction(this, "acUndo", Tr("&Undo"), QString(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    acRedo = MakeAction(this, "acRedo", Tr("&Redo"), QString(), QKeySequence(Qt::CTRL | Qt::Key_Y));
    acSelectAll = MakeAction(this, "acSelectAll", Tr("Select &All"), QString(), QKeySequence(Qt::CTRL | Qt::Key_A));
    connect(acCut, &QAction::triggered, this, Guarded([this] { ActiveEditor()->cut(); }));
    connect(acCopy, &QAction::triggered, this, Guarded([this] { ActiveEditor()->copy(); }));
    connect(acPaste, &QAction::triggered, this, Guarded([this] { ActiveEditor()->paste(); }));
    // Bypasses QTextEdit's paste: it takes the clipboard itself and moves the caret only when
    // something was inserted.
    connect(acPastePlainText, &QAction::triggered, this, Guarded([this] {
                QTextCursor cursor = ActiveEditor()->textCursor();
                const QMimeData *mime = QApplication::clipboard()->mimeData();
                if (mime && PastePlainTextIntoNote(cursor, *mime)) {
                    ActiveEditor()->setTextCursor(cursor);
                    ActiveEditor()->ensureCursorVisible();
                }
            }));
    connect(acUndo, &QAction::triggered, this, Guarded([this] { ActiveEditor()->undo(); }));
    connect(acRedo, &QAction::triggered, this, Guarded([this] { ActiveEditor()->redo(); }));
    connect(acSelectAll, &QAction::triggered, this, Guarded([this] { ActiveEditor()->selectAll(); }));

    // One menu object, refilled by FillEditorMenu on each right-click.
    pmEditor = new QMenu(this);
    pmEditor->setObjectName(QStringLiteral("pmEditor"));
    createFormatActions();
}

void TAddItemsDialog::createControls()
{
    lbCategory = makeLabel(this, "lbCategory", Tr("&Category:"), {8, 12});
    cmbCategories = new QComboBox(this);
    cmbCategories->setObjectName(QStringLiteral("cmbCategories"));
    // The designed place; LayoutControls later stretches the width to the dialog.
    cmbCategories->setGeometry(77, 8, 323, 22);
    cmbCategories->setMaxVisibleItems(12);
    cmbCategories->setIconSize(QSize(16, 16));
    lbCategory->setBuddy(cmbCategories);

    bvlCategories = new QFrame(this);
    bvlCategories->setObjectName(QStringLiteral("bvlCategories"));
    bvlCategories->setFrameShape(QFrame::HLine);
    bvlCategories->setFrameShadow(QFrame::Sunken);
    bvlCategories->setGeometry(8, 35, 392, 1);

    tlbFormat = new QToolBar(this);
    tlbFormat->setObjectName(QStringLiteral("tlbFormat"));
    tlbFormat->setIconSize(QSize(16, 16));
    tlbFormat->setFloatable(false);
    tlbFormat->setMovable(false);
    tlbFormat->setGeometry(8, 42, 392, 22);
    cmbFont = new QComboBox(tlbFormat);
    cmbFont->setObjectName(QStringLiteral("cmbFont"));
    cmbFont->setEditable(true);
    cmbFont->setInsertPolicy(QComboBox::NoInsert);
    cmbFont->setCompleter(nullptr);
    cmbFont->setMaxVisibleItems(12);
    for (const QString &family : QFontDatabase::families()) {
        if (!QFontDatabase::isPrivateFamily(family))
            cmbFont->addItem(family);
    }
    cmbFontSize = new QComboBox(tlbFormat);
    cmbFontSize->setObjectName(QStringLiteral("cmbFontSize"));
    cmbFontSize->setEditable(true);
    cmbFontSize->setInsertPolicy(QComboBox::NoInsert);
    cmbFontSize->setCompleter(nullptr);
    cmbFontSize->setMaxVisibleItems(12);
    // Three average characters wide, enough for a size such as 100.
    cmbFontSize->setFixedWidth(comboWidth(cmbFontSize, 3));
    // The toolbar's boxes have no caption; what they hold is not their name.
    cmbFont->setAccessibleName(Tr("Font"));
    cmbFontSize->setAccessibleName(Tr("Font size"));
    tlbFormat->addWidget(cmbFont);
    tlbFormat->addWidget(cmbFontSize);
    tlbFormat->addSeparator();
    tlbFormat->addActions({acBold, acItalic, acUnderline, acSuperscript, acSubscript});
    tlbFormat->addSeparator();
    tlbFormat->addAction(acInsertPicture);
    tlbFormat->addSeparator();
    tlbFormat->addActions({acCut, acCopy, acPaste});
    createParagraphToolbar();
    tlbParagraph->setGeometry(8, 66, 392, 22);
    // Keys can reach either the box or its line edit, so both are filtered; the focus-out check in
    // eventFilter looks only at the box itself.
    for (QComboBox *box : {cmbFont, cmbFontSize}) {
        box->installEventFilter(this);
        box->lineEdit()->installEventFilter(this);
    }
    // activated fires only on a user's choice, so CaretStyleToBoxes filling the boxes applies no
    // style.
    connect(cmbFont, &QComboBox::activated, this, Guarded([this] { cmbFontChosen(); }));
    connect(cmbFontSize, &QComboBox::activated, this, Guarded([this] { cmbFontSizeChosen(); }));

    lbQuestion = makeLabel(this, "lbQuestion", Tr("&Question (optional) >>"), {8, 95});
    // The palette's link colour, which dark desktops make light enough to read.
    lbQuestion->setStyleSheet(QStringLiteral("color: palette(link); text-decoration: underline;"));
    lbQuestion->setCursor(Qt::PointingHandCursor);
    // The label works as a fold toggle: eventFilter takes its left clicks and its access-key
    // shortcut.
    lbQuestion->installEventFilter(this);
    rveQuestion = createEditor("rveQuestion");
    // Each editor has its own highlighter; FillEditorMenu picks the one that belongs to the
    // clicked editor.
    m_questionSpelling = new TSpellHighlighter(rveQuestion->document());
    rveQuestion->setGeometry(8, 112, 392, 125);
    // The question pane starts folded; LoadContent unfolds it for a note that has a question.
    rveQuestion->hide();
    // For its access key, which folds and unfolds the pane as a click does.
    lbQuestion->setBuddy(rveQuestion);
    // The caption's arrows show the folding, which a screen reader need not read out.
    rveQuestion->setAccessibleName(Tr("Question"));

    lbNote = makeLabel(this, "lbNote", Tr("&Note:"), {8, 116});
    rveNote = createEditor("rveNote");
    m_noteSpelling = new TSpellHighlighter(rveNote->document());
    rveNote->setGeometry(8, 135, 392, 265);
    lbNote->setBuddy(rveNote);

    btnAdd = MakeButton(this, "btnAdd", Tr("&Add"), {118, 406, 100, 25});
    btnAddAndClose = MakeButton(this, "btnAddAndClose", Tr("A&dd && Close"), {224, 406, 100, 25});
    // OK stands where Add & Close does, and SetEditMode swaps which of the two is shown.
    btnOK = MakeButton(this, "btnOK", Tr("OK"), {224, 406, 100, 25});
    btnOK->hide();
    btnCancel = MakeButton(this, "btnCancel", Tr("Cancel"), {330, 406, 70, 25});
    btnAdd->setDefault(true);
    connect(btnAdd, &QPushButton::clicked, this, Guarded([this] { btnAddClick(); }));
    connect(btnAddAndClose, &QPushButton::clicked, this, Guarded([this] { btnAddAndCloseClick(); }));
    connect(btnOK, &QPushButton::clicked, this, Guarded([this] { btnOKClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, Guarded([this] { reject(); }));

    setTabOrder(cmbCategories, cmbFont);
    setTabOrder(cmbFont, cmbFontSize);
    setTabOrder(cmbFontSize, rveQuestion);
    setTabOrder(rveQuestion, rveNote);
    setTabOrder(rveNote, btnAdd);
    setTabOrder(btnAdd, btnAddAndClose);
    setTabOrder(btnAddAndClose, btnOK);
    setTabOrder(btnOK, btnCancel);
}

QTextEdit *TAddItemsDialog::createEditor(const char *name)
{
    auto *editor = new TRichEditor(this);
    editor->setObjectName(QLatin1String(name));
    // Tab leaves the editor, which is why TRichEditor maps Ctrl+Tab to a tab character.
    editor->setAcceptRichText(true);
    editor->setTabChangesFocus(true);
    editor->setContextMenuPolicy(Qt::CustomContextMenu);
    editor->installEventFilter(this);
    connect(editor, &QWidget::customContextMenuRequested, this, Guarded([this, editor](const QPoint &pos) {
                // The clicked editor becomes active first, so the menu's commands act on it and
                // show its state.
                SetActiveEditor(editor);
                UpdateEditActions();
                FillEditorMenu(editor, pos);
                pmEditor->popup(editor->viewport()->mapToGlobal(pos));
            }));
    connect(editor, &QTextEdit::currentCharFormatChanged, this, Guarded([this] { CaretStyleToBoxes(); }));
    // Only the active editor's caret drives the paragraph actions, so a caret moving in the other
    // editor leaves them alone.
    connect(editor, &QTextEdit::cursorPositionChanged, this, Guarded([this, editor] {
                if (editor == ActiveEditor())
                    ParagraphStateToActions();
            }));
    // copyAvailable follows the selection and undoAvailable the undo stack, which are the states
    // UpdateEditActions shows for Cut, Copy and Undo.
    for (auto signal : {&QTextEdit::copyAvailable, &QTextEdit::undoAvailable})
        connect(editor, signal, this, Guarded([this] { UpdateEditActions(); }));
    return editor;
}

void TAddItemsDialog::FillEditorMenu(QTextEdit *editor, const QPoint &pos)
{
    // Clearing deletes the spelling entries of the last time, which the menu owns.
    pmEditor->clear();
    // The click point, not the caret, decides which word is looked up, so a right-click offers
    // suggestions without moving the caret first.
    TSpellHighlighter *spelling = editor == rveQuestion ? m_questionSpelling : m_noteSpelling;
    const TSpellHighlighter::Misspelling wrong = spelling->MisspellingAt(editor->cursorForPosition(pos).position());
    TSpellChecker *checker = Spelling().checker();
    // Spelling entries appear only when a misspelling lies under the click and a dictionary is
    // loaded; otherwise the menu holds just the edit commands.
    if (!wrong.word.isEmpty() && checker) {
        const QStringList suggestions = checker->suggestions(wrong.word);
        for (const QString &suggestion : suggestions) {
            // A literal & is doubled so the menu does not turn it into an access key.
            QAction *replace = pmEditor->addAction(QString(suggestion).replace(u'&', QStringLiteral("&&")));
            replace->setObjectName(QStringLiteral("acSpellingSuggestion"));
            QFont bold = replace->font();
            bold.setBold(true);
            replace->setFont(bold);
            // wrong and suggestion are captured by value because the menu item outlives this call.
            connect(replace, &QAction::triggered, this, Guarded([this, editor, wrong, suggestion] {
                        ReplaceWord(editor, wrong.position, wrong.word, suggestion);
                    }));
        }
        if (suggestions.isEmpty()) {
            QAction *none = pmEditor->addAction(Tr("(No Suggestions)"));
            none->setObjectName(QStringLiteral("acSpellingNoSuggestions"));
            none->setEnabled(false);
        }
        pmEditor->addSeparator();
        QAction *add = pmEditor->addAction(Tr("Add to &Dictionary"));
        add->setObjectName(QStringLiteral("acSpellingAdd"));
        // Add to Dictionary goes through the shared Spelling object, which emits changed. Ignore
        // stays with this dialog's two highlighters.
        connect(add, &QAction::triggered, this, Guarded([word = wrong.word] { Spelling().addPersonalWord(word); }));
        QAction *ignore = pmEditor->addAction(Tr("I&gnore"));
        ignore->setObjectName(QStringLiteral("acSpellingIgnore"));
        connect(ignore, &QAction::triggered, this, Guarded([this, word = wrong.word] {
                    m_questionSpelling->Ignore(word);
                    m_noteSpelling->Ignore(word);
                }));
        pmEditor->addSeparator();
    }
    pmEditor->addAction(acUndo);
    pmEditor->addSeparator();
    pmEditor->addAction(acCut);
    pmEditor->addAction(acCopy);
    pmEditor->addAction(acPaste);
    pmEditor->addAction(acPastePlainText);
    pmEditor->addSeparator();
    pmEditor->addAction(acSelectAll);
    pmEditor->addSeparator();
    pmEditor->addMenu(pmFormat);
}

void TAddItemsDialog::ReplaceWord(QTextEdit *editor, int position, const QString &word, const QString &replacement)
{
    QTextCursor cursor(editor->document());
    // position + 1, because a cursor's charFormat belongs to the character before it, here the
    // word's first letter.
    cursor.setPosition(position + 1);
    // The word keeps the style of its first letter.
    const QTextCharFormat format = cursor.charFormat();
    cursor.setPosition(position);
    cursor.setPosition(position + int(word.size()), QTextCursor::KeepAnchor);
    // If the text at that position no longer matches the word, for instance after an edit while
    // the menu was open, nothing is replaced.
    if (cursor.selectedText() != word)
        return;
    // One edit block makes the replacement a single undo step.
    cursor.beginEditBlock();
    cursor.insertText(replacement, format);
    cursor.endEditBlock();
    editor->setTextCursor(cursor);
}

void TAddItemsDialog::FillCategories(const TCategoryTree &tree, const QString &selectedId)
{
    // The model is parented to the box, which owns it; each row gets the folder icon.
    auto *choices = new QStandardItemModel(cmbCategories);
    FillCategoryChoices(tree, *choices);
    const QIcon folder = PictureIcon(Picture::FolderClosed);
    for (int r = 0; r < choices->rowCount(); ++r)
        choices->item(r)->setIcon(folder);
    cmbCategories->setModel(choices);
    SelectCategoryId(selectedId);
}

void TAddItemsDialog::SelectCategoryId(const QString &id)
{
    cmbCategories->setCurrentIndex(FindComboItemByData(cmbCategories, id));
}

QString TAddItemsDialog::CategoryId() const
{
    // The category id is kept as Qt::UserRole data; with no row chosen, the invalid value gives an
    // empty string.
    return cmbCategories->currentData(Qt::UserRole).toString();
}

void TAddItemsDialog::SetEditMode()
{
    setWindowTitle(Tr("Edit Note"));
    btnAdd->hide();
    btnAddAndClose->hide();
    btnOK->show();
    // Moving the default to OK means Enter outside the editors confirms the edit.
    btnAdd->setDefault(false);
    btnOK->setDefault(true);
}

void TAddItemsDialog::LoadContent(const QByteArray &note, const QByteArray &question)
{
    // The caret moves with every piece read in; the commands look at it once, after.
    m_loading = true;
    // The note is read first, then the question. An empty RTF leaves that editor as ResetEditor
    // set it. Clearing the undo stacks keeps the loaded text from being undone away.
    for (const auto &[editor, rtf] : {std::pair {rveNote, &note}, std::pair {rveQuestion, &question}}) {
        if (rtf->isEmpty())
            continue;
        ReadRtf(*editor->document(), *rtf);
        editor->moveCursor(QTextCursor::Start);
        editor->document()->clearUndoRedoStacks();
    }
    m_loading = false;
    ParagraphStateToActions();
    // The pane unfolds only when the stored note had a question.
    SetQuestionShown(!question.isEmpty());
}

void TAddItemsDialog::SetQuestionShown(bool shown)
{
    rveQuestion->setVisible(shown);
    lbQuestion->setText(Tr(shown ? QuestionShownCaption : QuestionHiddenCaption));
    lbQuestion->adjustSize();
    // Folding away the active question hands the commands to the note editor, so they do not act
    // on a hidden pane.
    if (!shown && ActiveEditor() == rveQuestion)
        SetActiveEditor(rveNote);
    LayoutControls();
}

bool TAddItemsDialog::QuestionShown() const
{
    // isHidden rather than isVisible, so the answer holds before the dialog itself is shown.
    return !rveQuestion->isHidden();
}

QByteArray TAddItemsDialog::Content() const
{
    // A question counts only while its pane is unfolded and has text, so text left in a folded
    // pane is not stored.
    if (QuestionShown() && !IsRichTextEmpty(*rveQuestion->document()))
        return JoinQuestionAndNote(*rveQuestion->document(), *rveNote->document());
    return WriteRtf(*rveNote->document());
}

QString TAddItemsDialog::Title() const
{
    // The title comes from the text that leads the content: the question when there is one,
    // otherwise the note.
    if (QuestionShown() && !IsRichTextEmpty(*rveQuestion->document()))
        return RichTextTitle(*rveQuestion->document());
    return RichTextTitle(*rveNote->document());
}

// Everything is placed from the current size with an 8-pixel right margin; the toolbars, the
// question pane and the note editor are stacked downward.
void TAddItemsDialog::LayoutControls()
{
    const int width = this->width();
    const int height = this->height();
    cmbCategories->setGeometry(cmbCategories->x(), cmbCategories->y(), width - cmbCategories->x() - 8,
                               cmbCategories->height());
    bvlCategories->setGeometry(bvlCategories->x(), bvlCategories->y(), width - bvlCategories->x() - 8, 1);
    // The toolbars are as tall as their buttons need, never less than
    // designed; what stands below them moves down with them.
    const int barHeight = std::max({22, tlbFormat->sizeHint().height(), tlbParagraph->sizeHint().height()});
    tlbFormat->setGeometry(tlbFormat->x(), 42, width - tlbFormat->x() - 8, barHeight);
    tlbParagraph->setGeometry(tlbParagraph->x(), 42 + barHeight + 2, width - tlbParagraph->x() - 8, barHeight);
    lbQuestion->move(lbQuestion->x(), tlbParagraph->geometry().bottom() + 8);
    rveQuestion->move(rveQuestion->x(), lbQuestion->y() + 17);
    FitToolbar();
    QWidget *anchor = lbQuestion;
    if (QuestionShown()) {
        // An unfolded question takes half the height left after labels, buttons and spacing, and
        // the note editor fills the rest. With height 436, question top 112, a 13-pixel note label
        // and 25-pixel buttons, free = 436 − (112 + 13 + 25 + 24) = 262, so the question gets 131.
        const int free = height - (rveQuestion->y() + lbNote->height() + btnCancel->height() + 24);
        rveQuestion->setGeometry(rveQuestion->x(), rveQuestion->y(), width - rveQuestion->x() - 8,
                                 std::max(0, free / 2));
        anchor = rveQuestion;
    } else {
        // Folded, the pane keeps its height and follows only the width, ready for unfolding.
        rveQuestion->resize(width - rveQuestion->x() - 8, rveQuestion->height());
    }
    lbNote->move(lbNote->x(), anchor->y() + anchor->height() + 4);
    const int noteTop = lbNote->y() + lbNote->height() + 4;
    // The note editor reaches down to 12 pixels plus the button height above the bottom, clamped
    // at zero when the dialog is very short.
    rveNote->setGeometry(rveNote->x(), noteTop, width - rveNote->x() - 8,
                         std::max(0, height - noteTop - btnCancel->height() - 12));
    // Captions longer than the designed buttons (German ones) widen them.
    for (const auto &[button, designed] :
         {std::pair {btnAdd, 100}, std::pair {btnAddAndClose, 100}, std::pair {btnOK, 100}, std::pair {btnCancel, 70}})
        button->resize(std::max(designed, CaptionRoom(button).width()), button->height());
    // Buttons line up leftward from Cancel. OK and Add & Close get the same x, which works because
    // only one of them is shown.
    const int buttonTop = height - btnCancel->height() - 6;
    btnCancel->move(width - btnCancel->width() - 8, buttonTop);
    btnOK->move(btnCancel->x() - btnOK->width() - 4, buttonTop);
    btnAddAndClose->move(btnCancel->x() - btnAddAndClose->width() - 4, buttonTop);
    btnAdd->move(btnAddAndClose->x() - btnAdd->width() - 4, buttonTop);
}

void TAddItemsDialog::FitToolbar()
{
    // No command may hide behind the toolbar's overflow button: the typeface
    // box takes the room the buttons leave, and should that be too little,
    // the picture button, the one that shows its caption, gives it up first.
    auto *pictureButton = qobject_cast<QToolButton *>(tlbFormat->widgetForAction(acInsertPicture));
    // The typeface box is kept between 9 and 24 average characters wide.
    const int least = comboWidth(cmbFont, 9);
    const int most = comboWidth(cmbFont, 24);
    for (const Qt::ToolButtonStyle style : {Qt::ToolButtonTextBesideIcon, Qt::ToolButtonIconOnly}) {
        if (pictureButton)
            pictureButton->setToolButtonStyle(style);
        QLayout *layout = tlbFormat->layout();
        // Drops the layout's cached hint so it reflects the button style just set.
        layout->invalidate();
        // What the other items need is the layout's hint minus the font box's own hint. For
        // example, a 392-wide toolbar whose other items need 300 leaves room 92; if 9 characters
        // need more than that, the loop tries again with icons only.
        const int others = layout->sizeHint().width() - layout->itemAt(layout->indexOf(cmbFont))->sizeHint().width();
        const int room = tlbFormat->width() - others;
        // With icons only, the box still gets its minimum even if it does not fit, since no other
        // button can give up room.
        if (room >= least || style == Qt::ToolButtonIconOnly) {
            cmbFont->setFixedWidth(std::clamp(room, least, most));
            break;
        }
    }
}

void TAddItemsDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    LayoutControls();
}

void TAddItemsDialog::showEvent(QShowEvent *event)
{
    // Placed once the dialog has found its default place over its owner,
    // which stays when nothing is stored yet.
    if (!m_placed) {
        m_placed = true;
        LoadFormPlacement(this);
    }
    QDialog::showEvent(event);
    // Focus goes to the active editor on every showing, not only the first.
    ActiveEditor()->setFocus();
}

void TAddItemsDialog::closeEvent(QCloseEvent *event)
{
    // The close box cancels, even after notes were added.
    event->accept();
    // Rejected is passed directly, not through reject(), which after an Add would return Accepted.
    done(QDialog::Rejected);
}

void TAddItemsDialog::reject()
{
    // m_cancelResult becomes Accepted after the first Add, so Cancel (then labelled Close) and Esc
    // outside the editors report that notes were stored.
    done(m_cancelResult);
}

bool TAddItemsDialog::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == rveQuestion || watched == rveNote) {
        auto *editor = static_cast<QTextEdit *>(watched);
        if (type == QEvent::FocusIn) {
            // Focus decides the active editor; the event still goes on to the editor.
            SetActiveEditor(editor);
        } else if (type == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            // Esc while writing throws the dialog away, whatever was added.
            done(QDialog::Rejected);
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    if (watched == lbQuestion) {
        // A Shortcut event is the label's access key; taking it here stops QLabel from only
        // focusing its buddy, so the key folds and unfolds the pane as a click does.
        if ((type == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            || type == QEvent::Shortcut) {
            lbQuestionClick();
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    const bool fontBox = watched == cmbFont || watched == cmbFont->lineEdit();
    const bool sizeBox = watched == cmbFontSize || watched == cmbFontSize->lineEdit();
    if (fontBox || sizeBox) {
        if (type == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Never the dialog's default button: Enter chooses what the box holds.
                fontBox ? cmbFontChosen() : cmbFontSizeChosen();
                return true;
            }
        } else if (type == QEvent::FocusOut && (watched == cmbFont || watched == cmbFontSize)) {
            // Leaving a box applies its typed text, except when focus went to the box's own list
            // or to another window, or when that text was already handled. m_fontHandled and
            // m_sizeHandled keep Enter followed by Tab from applying it twice.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            const QString text = static_cast<QComboBox *>(watched)->currentText();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason
                && text != (fontBox ? m_fontHandled : m_sizeHandled))
                fontBox ? cmbFontChosen() : cmbFontSizeChosen();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TAddItemsDialog::lbQuestionClick()
{
    const bool shown = !QuestionShown();
    SetQuestionShown(shown);
    (shown ? rveQuestion : rveNote)->setFocus();
    // Also called directly, since setFocus need not deliver FocusIn at once, for example while the
    // window is inactive; a repeat call returns early.
    SetActiveEditor(shown ? rveQuestion : rveNote);
}

bool TAddItemsDialog::ValidateNote()
{
    // Only the note must have text; an empty question is allowed.
    if (!IsRichTextEmpty(*rveNote->document()))
        return true;
    ShowWarning(Tr("Please write any text in the notes editor first!"));
    return false;
}

void TAddItemsDialog::StoreNote()
{
    // If storing throws, the editors are not cleared, so the text stays for another try.
    Items().AddItem(CategoryId(), Title(), Content());
    ClearEditors();
    LayoutControls();
    // After clearing, so that a failed save cannot lead to the same note stored twice.
    emit noteStored();
}

void TAddItemsDialog::btnAddClick()
{
    if (!ValidateNote())
        return;
    StoreNote();
    // Once a note is stored, Cancel can no longer discard it, so it becomes Close and reports
    // Accepted.
    btnCancel->setText(Tr("Close"));
    m_cancelResult = QDialog::Accepted;
    (QuestionShown() ? rveQuestion : rveNote)->setFocus();
}

void TAddItemsDialog::btnAddAndCloseClick()
{
    if (!ValidateNote())
        return;
    StoreNote();
    // Place and size are saved only when the dialog closes by Add & Close or OK, not on cancel.
    SaveFormPlacement(this);
    done(QDialog::Accepted);
}

void TAddItemsDialog::btnOKClick()
{
    if (!ValidateNote())
        return;
    // Nothing is stored here; Accepted leaves the edited text in the editors for Content() and
    // Title().
    SaveFormPlacement(this);
    done(QDialog::Accepted);
}

void TAddItemsDialog::ClearEditors()
{
    ResetEditor(rveQuestion, Options().QuestionFont);
    ResetEditor(rveNote, Options().NoteFont);
}

void TAddItemsDialog::ResetEditor(QTextEdit *editor, const QFont &font)
{
    // The font of the options is the style of new text: set on the empty
    // paragraph and the caret, it goes into the content file with the text.
    editor->setFont(font);
    editor->clear();
    // The family, size, weight and italic go on the empty paragraph and the caret, so the first
    // typed character carries them. A font with no point size, set in pixels, gets 10 points.
    QTextCharFormat format;
    format.setFontFamilies(QStringList(font.family()));
    format.setFontPointSize(font.pointSizeF() > 0 ? font.pointSizeF() : 10);
    format.setFontWeight(font.bold() ? QFont::Bold : QFont::Normal);
    format.setFontItalic(font.italic());
    QTextCursor(editor->document()).setBlockCharFormat(format);
    editor->setCurrentCharFormat(format);
    // Keeps Undo from bringing back the text of the note just stored.
    editor->document()->clearUndoRedoStacks();
}

void TAddItemsDialog::SetActiveEditor(QTextEdit *editor)
{
    // Returns early for the same editor, so repeated focus changes do not refill the boxes.
    if (m_activeEditor == editor)
        return;
    m_activeEditor = editor;
    CaretStyleToBoxes();
    ParagraphStateToActions();
    UpdateEditActions();
}

void TAddItemsDialog::CaretStyleToBoxes()
{
    const QTextEdit *editor = ActiveEditor();
    if (!editor)
        return;
    const QTextCharFormat format = editor->currentCharFormat();
    const QFont base = editor->document()->defaultFont();
    const QStringList families = format.fontFamilies().toStringList();
    // A format with no family, or an empty one, falls back to the document's default font; the
    // size does the same below.
    const QString family = families.isEmpty() || families.first().isEmpty() ? base.family() : families.first();
    const double points = format.fontPointSize() > 0 ? format.fontPointSize() : base.pointSizeF();

    // Guards the box changes below so that cmbFontChosen and cmbFontSizeChosen do not apply them
    // back to the text.
    m_fillingFontBoxes = true;
    // setCurrentIndex picks the row that matches regardless of case (or -1), and setEditText then
    // shows the exact family even when it is not in the list.
    cmbFont->setCurrentIndex(cmbFont->findText(family, Qt::MatchFixedString));
    cmbFont->setEditText(family);
    FillSizes(family);
    cmbFontSize->setEditText(QString::number(qRound(points)));
    // Recording the shown texts as handled stops a later focus-out from applying them again.
    m_fontHandled = cmbFont->currentText();
    m_sizeHandled = cmbFontSize->currentText();
    m_fillingFontBoxes = false;

    // Any weight from DemiBold up shows as bold, not only Bold itself.
    acBold->setChecked(format.fontWeight() >= QFont::DemiBold);
    acItalic->setChecked(format.fontItalic());
    acUnderline->setChecked(format.fontUnderline());
    acSuperscript->setChecked(format.verticalAlignment() == QTextCharFormat::AlignSuperScript);
    acSubscript->setChecked(format.verticalAlignment() == QTextCharFormat::AlignSubScript);
}

void TAddItemsDialog::FillSizes(const QString &family)
{
    // When the database lists no sizes for the family, the standard sizes fill the list.
    QList<int> sizes = QFontDatabase::pointSizes(family);
    if (sizes.isEmpty())
        sizes = QFontDatabase::standardSizes();
    // The shown size is kept across the refill, which clear() would otherwise lose.
    const QString text = cmbFontSize->currentText();
    cmbFontSize->clear();
    for (const int size : sizes)
        cmbFontSize->addItem(QString::number(size));
    cmbFontSize->setCurrentIndex(cmbFontSize->findText(text));
    cmbFontSize->setEditText(text);
}

void TAddItemsDialog::cmbFontChosen()
{
    const QString text = cmbFont->currentText();
    if (m_fillingFontBoxes)
        return;
    m_fontHandled = text;
    FillSizes(text);
    // m_fontHandled is already set, so an unknown name beeps once instead of again at focus-out.
    // The match ignores case.
    int entry = cmbFont->findText(text, Qt::MatchFixedString);
    if (entry < 0) {
        QApplication::beep();
        return;
    }
    cmbFont->setCurrentIndex(entry);
    m_fontHandled = cmbFont->currentText();
    QTextCharFormat format;
    // The family is applied as the list spells it, not as typed.
    format.setFontFamilies(QStringList(cmbFont->itemText(entry)));
    ActiveEditor()->mergeCurrentCharFormat(format);
    BackToEditor(cmbFont);
}

void TAddItemsDialog::cmbFontSizeChosen()
{
    if (m_fillingFontBoxes)
        return;
    const QString text = cmbFontSize->currentText();
    m_sizeHandled = text;
    bool ok = false;
    // Only a positive whole number applies; text such as 12.5 is ignored but still counts as
    // handled, and focus returns to the editor either way.
    const int points = text.trimmed().toInt(&ok);
    if (ok && points > 0) {
        QTextCharFormat format;
        format.setFontPointSize(points);
        ActiveEditor()->mergeCurrentCharFormat(format);
    }
    BackToEditor(cmbFontSize);
}

void TAddItemsDialog::BackToEditor(const QComboBox *box)
{
    // After Enter or a pick from the list; a box left with Tab or the mouse
    // applies what it holds and lets the keyboard go where the user sent it.
    const QWidget *focused = QApplication::focusWidget();
    if (!focused || focused == box || box->isAncestorOf(focused))
        ActiveEditor()->setFocus();
}

void TAddItemsDialog::ToggleStyle(QAction *action)
{
    // A checkable action has already flipped before triggered, so on is the new state.
    const bool on = action->isChecked();
    QTextCharFormat format;
    if (action == acBold) {
        format.setFontWeight(on ? QFont::Bold : QFont::Normal);
    } else if (action == acItalic) {
        format.setFontItalic(on);
    } else if (action == acUnderline) {
        format.setFontUnderline(on);
    } else {
        const auto raised =
            action == acSuperscript ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignSubScript;
        // Turning either raised style off sets normal alignment, so superscript and subscript
        // exclude each other.
        format.setVerticalAlignment(on ? raised : QTextCharFormat::AlignNormal);
    }
    ActiveEditor()->mergeCurrentCharFormat(format);
    // Refreshed so both raised-style buttons show which alignment now holds.
    CaretStyleToBoxes();
}

void TAddItemsDialog::InsertPictureExecute()
{
    const QString fileName = choosePictureFile(this);
    if (fileName.isEmpty())
        return;
    const QByteArray data = ReadPastedFile(fileName);
    const QImage image = QImage::fromData(data);
    // Data Qt cannot read as an image stops with an error naming the file, before the editor
    // changes.
    if (image.isNull())
        throw AppError(Tr("The file \"%1\" is not a picture that can be shown.").arg(fileName));
    QTextCursor cursor = ActiveEditor()->textCursor();
    const PictureKind kind = SniffPicture(data);
    // PNG and JPEG bytes go through PreparePicture with a pixel budget; any other format is
    // inserted from the decoded image.
    if (kind == PictureKind::Png || kind == PictureKind::Jpeg) {
        // Kept as the bytes it came as; a photograph stays a JPEG.
        PictureSource source;
        source.data = data;
        qint64 budget = PicturePixelBudget;
        cursor.insertImage(PreparePicture(*ActiveEditor()->document(), source, budget));
    } else {
        InsertPicture(cursor, image);
    }
    ActiveEditor()->setTextCursor(cursor);
    ActiveEditor()->setFocus();
}

void TAddItemsDialog::UpdateEditActions()
{
    const QTextEdit *editor = ActiveEditor();
    if (!editor)
        return;
    const bool selection = editor->textCursor().hasSelection();
    acCut->setEnabled(selection);
    acCopy->setEnabled(selection);
    // QTextEdit's canPaste consults canInsertFromMimeData, so Paste follows the note's paste rule.
    acPaste->setEnabled(editor->canPaste());
    const QMimeData *clipboard = QApplication::clipboard()->mimeData();
    // Paste as Plain Text needs a writable editor and clipboard data that the plain-text rule
    // takes.
    acPastePlainText->setEnabled(!editor->isReadOnly() && clipboard && CanPastePlainTextIntoNote(*clipboard));
    acUndo->setEnabled(editor->document()->isUndoAvailable());
}
