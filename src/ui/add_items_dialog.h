#pragma once

#include <QByteArray>
#include <QColor>
#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QTextCharFormat;
class QComboBox;
class QFont;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTextEdit;
class QToolBar;
class TCategoryTree;
class TSpellHighlighter;

// Picks the picture file to insert into a note; an empty name when the user
// cancelled. The program uses a file-open dialog; tests install one that
// answers in advance. An empty function puts the file-open dialog back.
using PictureFileChooser = std::function<QString(QWidget *parent)>;
void SetPictureFileChooser(PictureFileChooser chooser);

// The note editor: a question, folded away unless wanted, a note and its
// category. In add mode it stores each note itself (Add, Add & Close); in
// edit mode its caller writes the note back after OK. The title is never
// typed: it comes from the question, or from the note when there is none.
class TAddItemsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TAddItemsDialog(QWidget *parent = nullptr);
    ~TAddItemsDialog() override;

    // "Picture...": throws AppError when the chosen file is not a picture.
    void InsertPictureExecute();

    // All, then the live categories in tree order; selects the entry of the
    // id, or All when no entry has it.
    void FillCategories(const TCategoryTree &tree, const QString &selectedId);
    void SelectCategoryId(const QString &id);
    // "Edit Note": OK in place of Add and Add & Close.
    void SetEditMode();
    // A stored note's two parts; a question of 0 bytes means the note has
    // none, and the question pane stays folded.
    void LoadContent(const QByteArray &note, const QByteArray &question);

    void SetQuestionShown(bool shown);
    // A folded question pane means the note has no question, whatever it holds.
    bool QuestionShown() const;

    // The content file's bytes: question and note when there is a question,
    // else the note alone.
    QByteArray Content() const;
    QString Title() const;
    QString CategoryId() const;

    QLabel *lbCategory = nullptr;
    QComboBox *cmbCategories = nullptr;
    QFrame *bvlCategories = nullptr;
    QToolBar *tlbFormat = nullptr;
    // Colours, lists, alignment, links and tables, on a second row.
    QToolBar *tlbParagraph = nullptr;
    QComboBox *cmbFont = nullptr;
    QComboBox *cmbFontSize = nullptr;
    QLabel *lbQuestion = nullptr;
    QTextEdit *rveQuestion = nullptr;
    QLabel *lbNote = nullptr;
    QTextEdit *rveNote = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnAddAndClose = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

signals:
    // A note was added to the store, and the editors are empty again.
    void noteStored();

public slots:
    // Esc outside the editors, and btnCancel: Cancel, or OK once a note was added.
    void reject() override;

private:
    void createActions();
    void createControls();
    QTextEdit *createEditor(const char *name);
    // The editor's menu at a point: the spelling of a misspelled word there
    // above the editing commands.
    void FillEditorMenu(QTextEdit *editor, const QPoint &pos);
    void ReplaceWord(QTextEdit *editor, int position, const QString &word, const QString &replacement);
    void LayoutControls();
    void FitToolbar();

    void lbQuestionClick();
    void btnAddClick();
    void btnAddAndCloseClick();
    void btnOKClick();
    bool ValidateNote();
    void StoreNote();
    void ClearEditors();
    void ResetEditor(QTextEdit *editor, const QFont &font);

    QTextEdit *ActiveEditor() const { return m_activeEditor; }
    void SetActiveEditor(QTextEdit *editor);
    void CaretStyleToBoxes();
    void cmbFontChosen();
    void cmbFontSizeChosen();
    void BackToEditor(const QComboBox *box);
    void FillSizes(const QString &family);
    void ToggleStyle(QAction *action);
    void UpdateEditActions();

    // The formatting commands beyond the character styles (add_items_format.cpp).
    void createFormatActions();
    void createParagraphToolbar();
    void FillFormatMenu(QMenu *menu);
    // Checks and enables the paragraph, list, link and table commands as
    // the caret's place asks.
    void ParagraphStateToActions();
    // Changes the selection's format, or the caret's style when nothing is selected.
    void ChangeCharFormat(const std::function<void(QTextCharFormat &)> &change);
    void ChooseTextColour(std::optional<QColor> colour);
    void ChooseHighlight(std::optional<QColor> colour);
    void InsertLinkExecute();
    void InsertTableExecute();
    void AcceptExecute();

    QTextEdit *m_activeEditor = nullptr;
    // Set while the caret's style fills the font boxes: their handlers wait.
    bool m_fillingFontBoxes = false;
    // Set while a stored note is read into the editors.
    bool m_loading = false;
    // What the font boxes last acted on, so that leaving a box acts only on new text.
    QString m_fontHandled;
    QString m_sizeHandled;
    int m_cancelResult = QDialog::Rejected;
    // The colours the colour buttons apply: the ones chosen last.
    std::optional<QColor> m_textColour = QColor(0xC0, 0, 0);
    std::optional<QColor> m_highlight = QColor(0xFF, 0xFF, 0);
    bool m_placed = false;

    QAction *acBold = nullptr;
    QAction *acItalic = nullptr;
    QAction *acUnderline = nullptr;
    QAction *acSuperscript = nullptr;
    QAction *acSubscript = nullptr;
    QAction *acInsertPicture = nullptr;
    QAction *acCut = nullptr;
    QAction *acCopy = nullptr;
    QAction *acPaste = nullptr;
    QAction *acPastePlainText = nullptr;
    QAction *acUndo = nullptr;
    QAction *acRedo = nullptr;
    QAction *acSelectAll = nullptr;
    QAction *acStrikeOut = nullptr;
    QAction *acTextColour = nullptr;
    QAction *acHighlight = nullptr;
    QAction *acBulletList = nullptr;
    QAction *acNumberedList = nullptr;
    QAction *acOutdent = nullptr;
    QAction *acIndent = nullptr;
    QAction *acAlignLeft = nullptr;
    QAction *acAlignCentre = nullptr;
    QAction *acAlignRight = nullptr;
    QAction *acAlignJustify = nullptr;
    QAction *acInsertLink = nullptr;
    QAction *acRemoveLink = nullptr;
    QAction *acInsertTable = nullptr;
    QAction *acTableRowAbove = nullptr;
    QAction *acTableRowBelow = nullptr;
    QAction *acTableColumnLeft = nullptr;
    QAction *acTableColumnRight = nullptr;
    QAction *acTableRemoveRow = nullptr;
    QAction *acTableRemoveColumn = nullptr;
    QAction *acClearFormatting = nullptr;
    QAction *acAccept = nullptr;
    QMenu *pmTextColour = nullptr;
    QMenu *pmHighlight = nullptr;
    QMenu *pmTable = nullptr;
    QMenu *pmFormat = nullptr;
    QMenu *pmEditor = nullptr;
    TSpellHighlighter *m_questionSpelling = nullptr;
    TSpellHighlighter *m_noteSpelling = nullptr;
};
