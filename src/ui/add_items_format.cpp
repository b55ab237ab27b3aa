// The note editor's formatting commands beyond the character styles:
// colours, lists, alignment, links, tables and clearing, on a second
// toolbar row, in the editor's Format menu and on the keys word processors use.
#include "add_items_dialog.h"
#include "guarded.h"

#include "designed_widgets.h"
#include "modal_dialog.h"
#include "options.h"
#include "pictures.h"
#include "text_commands.h"
#include "translate.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <span>
#include <tuple>
#include <utility>

namespace {

// One entry of a colour menu. The name is marked with N_ for translation and is only translated,
// through Tr, when the menu entry is built. The rgb value is packed as 0xRRGGBB and becomes a
// QColor through QColor::fromRgb.
struct NamedColour
{
    const char *name;
    QRgb rgb;
};

// Colours that read on the light paper notes are usually written on.
constexpr NamedColour TextColours[] = {{N_("Black"), 0x000000},  {N_("Dark Red"), 0xC00000}, {N_("Red"), 0xFF0000},
                                       {N_("Orange"), 0xE36C09}, {N_("Green"), 0x00B050},    {N_("Blue"), 0x0070C0},
                                       {N_("Purple"), 0x7030A0}, {N_("Grey"), 0x808080}};
// The highlight button's menu lists these entries in this order, after Automatic. They are bright
// backgrounds, where the text colours above are dark inks.
constexpr NamedColour HighlightColours[] = {{N_("Yellow"), 0xFFFF00},       {N_("Bright Green"), 0x00FF00},
                                            {N_("Turquoise"), 0x00FFFF},    {N_("Pink"), 0xFF00FF},
                                            {N_("Light Orange"), 0xFFC000}, {N_("Light Grey"), 0xD9D9D9}};

// Wraps a QKeyCombination, such as Qt::CTRL | Qt::Key_X, in a QKeySequence so it can be passed to
// MakeAction and setShortcuts.
QKeySequence keys(QKeyCombination combination)
{
    return QKeySequence(combination);
}

// Rows and columns of a new table, asked in a small dialog.
bool askTableSize(QWidget *parent, int &rows, int &columns)
{
    // rows and columns are in-out. Their values seed the spin boxes, and they are written back
    // only when the dialog is accepted. On any other result the function returns false and leaves
    // both untouched.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("InsertTableDialog"));
    dialog.setWindowTitle(Tr("Insert Table"));
    // The form layout, both spin boxes and the button box all end up owned by the stack-allocated
    // dialog, so they are freed when it goes out of scope.
    auto *form = new QFormLayout;
    auto *rowBox = new QSpinBox(&dialog);
    rowBox->setObjectName(QStringLiteral("spnRows"));
    // Each dimension is limited to 1..50, so a seed outside that range is clamped by the spin box
    // and a zero-sized table can't be asked for.
    rowBox->setRange(1, 50);
    rowBox->setValue(rows);
    auto *columnBox = new QSpinBox(&dialog);
    columnBox->setObjectName(QStringLiteral("spnColumns"));
    columnBox->setRange(1, 50);
    columnBox->setValue(columns);
    form->addRow(Tr("&Rows:"), rowBox);
    form->addRow(Tr("&Columns:"), columnBox);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
    layout->addWidget(AddOkCancelButtons(dialog, ok, cancel));
    if (RunDialog(dialog) != QDialog::Accepted)
        return false;
    // The spin boxes can still be read here because the dialog lives until the function returns.
    rows = rowBox->value();
    columns = columnBox->value();
    return true;
}

} // namespace

// Builds every formatting action beyond the character styles, wires each one to the active editor,
// and fills pmFormat last. FillFormatMenu also adds acBold, acItalic, acUnderline, acSuperscript
// and acSubscript, so those must already exist before this runs.
void TAddItemsDialog::createFormatActions()
{
    acStrikeOut = MakeAction(this, "acStrikeOut", Tr("S&trike-through"), Tr("Strike-through"),
                             keys(Qt::CTRL | Qt::SHIFT | Qt::Key_X));
    acStrikeOut->setCheckable(true);
    // The action's new checked state decides whether strike-through is turned on or off.
    // ChangeCharFormat applies it to the selection, or to the style of the text typed next.
    connect(acStrikeOut, &QAction::triggered, this,
            Guarded([this](bool on) { ChangeCharFormat([on](QTextCharFormat &f) { f.setFontStrikeOut(on); }); }));

    // The buttons apply the colour chosen last; their menus choose another.
    acTextColour = MakeAction(this, "acTextColour", Tr("Text &Colour"), Tr("Text colour"));
    acHighlight = MakeAction(this, "acHighlight", Tr("&Highlight"), Tr("Highlight colour"));
    pmTextColour = new QMenu(this);
    pmTextColour->setObjectName(QStringLiteral("pmTextColour"));
    pmHighlight = new QMenu(this);
    pmHighlight->setObjectName(QStringLiteral("pmHighlight"));
    // The same structure is built for both colour menus: an Automatic entry, a separator, then one
    // swatch per table entry. Each entry calls the menu's own member-function handler.
    for (const auto &[menu, automatic, choose] :
         {std::tuple {pmTextColour, "acTextColourAutomatic", &TAddItemsDialog::ChooseTextColour},
          std::tuple {pmHighlight, "acHighlightAutomatic", &TAddItemsDialog::ChooseHighlight}}) {
        // Automatic passes std::nullopt instead of a colour. The handler also remembers that
        // choice, so a later click on the button applies no colour as well.
        QAction *none = menu->addAction(ColourSwatch(QColor()), Tr("&Automatic"));
        none->setObjectName(QLatin1String(automatic));
        // The member-function pointer is copied into the lambda by an init-capture, so the
        // connection keeps it after the loop's initializer list is gone.
        connect(none, &QAction::triggered, this, Guarded([this, choose = choose] { (this->*choose)(std::nullopt); }));
        menu->addSeparator();
        const bool text = menu == pmTextColour;
        for (const NamedColour &c :
             text ? std::span<const NamedColour>(TextColours) : std::span<const NamedColour>(HighlightColours)) {
            const QColor colour = QColor::fromRgb(c.rgb);
            QAction *swatch = menu->addAction(ColourSwatch(colour), Tr(c.name));
            // The object name is built from the colour's hex digits without the '#'. For example,
            // 0xC00000 gives colour.name() "#c00000", so the entry is named "acColourc00000".
            swatch->setObjectName(QStringLiteral("acColour") + colour.name().mid(1));
            connect(swatch, &QAction::triggered, this,
                    Guarded([this, choose = choose, colour] { (this->*choose)(colour); }));
        }
    }
    // Giving the actions menus lets a toolbar button offer the list. The split button mode set in
    // createParagraphToolbar keeps a plain click on the button applying the last colour.
    acTextColour->setMenu(pmTextColour);
    acHighlight->setMenu(pmHighlight);
    // The titles are needed because FillFormatMenu adds these menus as submenus, and a submenu
    // shows its title there.
    pmTextColour->setTitle(acTextColour->text());
    pmHighlight->setTitle(acHighlight->text());
    // A plain click repeats the colour stored in m_textColour or m_highlight. Before any choice
    // these start as dark red (0xC00000) and yellow (0xFFFF00).
    connect(acTextColour, &QAction::triggered, this, Guarded([this] { ChooseTextColour(m_textColour); }));
    connect(acHighlight, &QAction::triggered, this, Guarded([this] { ChooseHighlight(m_highlight); }));

    // F12 makes a numbered list, Shift+F12 a bulleted one, and Ctrl+F12 is taken by Insert Table
    // below.
    acBulletList =
        MakeAction(this, "acBulletList", Tr("&Bulleted List"), Tr("Bulleted list"), keys(Qt::SHIFT | Qt::Key_F12));
    acNumberedList = MakeAction(this, "acNumberedList", Tr("&Numbered List"), Tr("Numbered list"), keys(Qt::Key_F12));
    for (const auto &[action, kind] :
         {std::pair {acBulletList, ListKind::Bulleted}, std::pair {acNumberedList, ListKind::Numbered}}) {
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, Guarded([this, kind = kind] {
                    QTextCursor cursor = ActiveEditor()->textCursor();
                    // The cursor is a copy, but it edits the editor's own document.
                    // ParagraphStateToActions then re-reads the caret's list so both list checks
                    // follow the change.
                    ToggleList(cursor, kind);
                    ParagraphStateToActions();
                }));
    }
    acOutdent = MakeAction(this, "acOutdent", Tr("&Decrease Indent"), Tr("Decrease indent or list level"),
                           keys(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    acIndent = MakeAction(this, "acIndent", Tr("&Increase Indent"), Tr("Increase indent or list level"),
                          keys(Qt::CTRL | Qt::Key_M));
    // The step is -1 for Decrease Indent and +1 for Increase Indent, and it is passed as it stands
    // to ChangeLevel.
    for (const auto &[action, step] : {std::pair {acOutdent, -1}, std::pair {acIndent, 1}}) {
        connect(action, &QAction::triggered, this, Guarded([this, step = step] {
                    QTextCursor cursor = ActiveEditor()->textCursor();
                    ChangeLevel(cursor, step);
                    ParagraphStateToActions();
                }));
    }

    // An exclusive group, so checking one alignment unchecks the other three.
    // ParagraphStateToActions relies on this when it only ever sets one of them checked.
    auto *alignments = new QActionGroup(this);
    acAlignLeft = MakeAction(this, "acAlignLeft", Tr("Align &Left"), Tr("Align left"), keys(Qt::CTRL | Qt::Key_L));
    acAlignCentre = MakeAction(this, "acAlignCentre", Tr("C&entre"), Tr("Centre"), keys(Qt::CTRL | Qt::Key_E));
    acAlignRight = MakeAction(this, "acAlignRight", Tr("Align &Right"), Tr("Align right"), keys(Qt::CTRL | Qt::Key_R));
    acAlignJustify = MakeAction(this, "acAlignJustify", Tr("&Justify"), Tr("Justify"), keys(Qt::CTRL | Qt::Key_J));
    for (const auto &[action, alignment] :
         {std::pair {acAlignLeft, Qt::AlignLeft}, std::pair {acAlignCentre, Qt::AlignHCenter},
          std::pair {acAlignRight, Qt::AlignRight}, std::pair {acAlignJustify, Qt::AlignJustify}}) {
        action->setCheckable(true);
        alignments->addAction(action);
        connect(action, &QAction::triggered, this, Guarded([this, alignment = alignment] {
                    QTextCursor cursor = ActiveEditor()->textCursor();
                    SetAlignment(cursor, alignment);
                    ParagraphStateToActions();
                }));
    }

    acInsertLink =
        MakeAction(this, "acInsertLink", Tr("&Link..."), Tr("Insert or change a link"), keys(Qt::CTRL | Qt::Key_K));
    connect(acInsertLink, &QAction::triggered, this, Guarded([this] { InsertLinkExecute(); }));
    acRemoveLink = MakeAction(this, "acRemoveLink", Tr("Re&move Link"), Tr("Remove the link"),
                              keys(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    // After the link is removed, the refresh disables acRemoveLink again once no link is found at
    // the caret.
    connect(acRemoveLink, &QAction::triggered, this, Guarded([this] {
                QTextCursor cursor = ActiveEditor()->textCursor();
                RemoveLink(cursor);
                ParagraphStateToActions();
            }));

    acInsertTable =
        MakeAction(this, "acInsertTable", Tr("&Table..."), Tr("Insert a table"), keys(Qt::CTRL | Qt::Key_F12));
    connect(acInsertTable, &QAction::triggered, this, Guarded([this] { InsertTableExecute(); }));
    pmTable = new QMenu(Tr("T&able"), this);
    pmTable->setObjectName(QStringLiteral("pmTable"));
    // Each entry holds the address of its member pointer, so one loop can both create an action
    // and store it in its field. The caption is left untranslated until Tr is applied in the loop.
    const std::pair<QAction **, std::tuple<const char *, const char *, TableEdit>> tableCommands[] = {
        {&acTableRowAbove, {"acTableRowAbove", N_("Insert Row &Above"), TableEdit::RowAbove}},
        {&acTableRowBelow, {"acTableRowBelow", N_("Insert Row &Below"), TableEdit::RowBelow}},
        {&acTableColumnLeft, {"acTableColumnLeft", N_("Insert Column &Left"), TableEdit::ColumnLeft}},
        {&acTableColumnRight, {"acTableColumnRight", N_("Insert Column &Right"), TableEdit::ColumnRight}},
        {&acTableRemoveRow, {"acTableRemoveRow", N_("Delete R&ow"), TableEdit::RemoveRow}},
        {&acTableRemoveColumn, {"acTableRemoveColumn", N_("Delete &Column"), TableEdit::RemoveColumn}}};
    for (const auto &[slot, command] : tableCommands) {
        const auto &[name, caption, edit] = command;
        // Table commands get no status tip and no shortcut, so they are reached only through
        // pmTable.
        QAction *action = MakeAction(this, name, Tr(caption), QString());
        *slot = action;
        pmTable->addAction(action);
        connect(action, &QAction::triggered, this, Guarded([this, edit = edit] {
                    QTextCursor cursor = ActiveEditor()->textCursor();
                    EditTable(cursor, edit);
                    // The editor's caret is set to wherever EditTable left the copied cursor.
                    ActiveEditor()->setTextCursor(cursor);
                    ParagraphStateToActions();
                }));
        // A separator after Insert Column Right splits the four insert commands from the two
        // delete commands.
        if (edit == TableEdit::ColumnRight)
            pmTable->addSeparator();
    }

    acClearFormatting = MakeAction(this, "acClearFormatting", Tr("Clear &Formatting"), Tr("Clear formatting"),
                                   keys(Qt::CTRL | Qt::Key_Space));
    // This replaces the single shortcut given to MakeAction, so both Ctrl+Space and Ctrl+Backslash
    // clear formatting.
    acClearFormatting->setShortcuts({keys(Qt::CTRL | Qt::Key_Space), keys(Qt::CTRL | Qt::Key_Backslash)});
    connect(acClearFormatting, &QAction::triggered, this, Guarded([this] {
                // The base style is the font from the options for whichever editor is active. A
                // font sized in pixels reports pointSizeF() as -1, so 10 points is used in that
                // case.
                const QFont font = ActiveEditor() == rveQuestion ? Options().QuestionFont : Options().NoteFont;
                QTextCharFormat base;
                base.setFontFamilies(QStringList(font.family()));
                base.setFontPointSize(font.pointSizeF() > 0 ? font.pointSizeF() : 10);
                // The character formatting of the selection, or of the text typed next, goes back
                // to that base font. The paragraph is also set back to left alignment, while lists
                // and indents stay as they are.
                ChangeCharFormat([&base](QTextCharFormat &f) { ClearCharFormat(f, base); });
                QTextCursor cursor = ActiveEditor()->textCursor();
                SetAlignment(cursor, Qt::AlignLeft);
                ParagraphStateToActions();
            }));

    // Ctrl+Enter: what Enter does outside the editors, Add & Close or OK.
    acAccept = MakeAction(this, "acAccept", Tr("Accept"), QString(), keys(Qt::CTRL | Qt::Key_Return));
    // Both Return and the keypad's Enter key are bound.
    acAccept->setShortcuts({keys(Qt::CTRL | Qt::Key_Return), keys(Qt::CTRL | Qt::Key_Enter)});
    connect(acAccept, &QAction::triggered, this, Guarded([this] { AcceptExecute(); }));

    const std::pair<QAction *, Picture> pictures[] = {{acStrikeOut, Picture::StrikeOut},
                                                      {acTextColour, Picture::TextColour},
                                                      {acHighlight, Picture::Highlight},
                                                      {acBulletList, Picture::BulletList},
                                                      {acNumberedList, Picture::NumberedList},
                                                      {acOutdent, Picture::Outdent},
                                                      {acIndent, Picture::Indent},
                                                      {acAlignLeft, Picture::AlignLeft},
                                                      {acAlignCentre, Picture::AlignCentre},
                                                      {acAlignRight, Picture::AlignRight},
                                                      {acAlignJustify, Picture::AlignJustify},
                                                      {acInsertLink, Picture::InsertLink},
                                                      {acInsertTable, Picture::InsertTable},
                                                      {acClearFormatting, Picture::ClearFormatting}};
    // Every formatting action gets a drawn icon. The table commands and acRemoveLink are not in
    // this list and get none.
    for (const auto &[action, picture] : pictures)
        action->setIcon(DrawnPicture(picture));
    // This has to follow the icon loop, because only then do the actions have the icons that the
    // colour submenus copy into the Format menu.
    pmTextColour->setIcon(acTextColour->icon());
    pmHighlight->setIcon(acHighlight->icon());

    pmFormat = new QMenu(Tr("F&ormat"), this);
    pmFormat->setObjectName(QStringLiteral("pmFormat"));
    FillFormatMenu(pmFormat);
}

// Lays the actions made by createFormatActions onto the second toolbar row, so that function must
// have run first. The row is fixed in place with 16-pixel icons.
void TAddItemsDialog::createParagraphToolbar()
{
    tlbParagraph = new QToolBar(this);
    tlbParagraph->setObjectName(QStringLiteral("tlbParagraph"));
    tlbParagraph->setIconSize(QSize(16, 16));
    tlbParagraph->setFloatable(false);
    tlbParagraph->setMovable(false);
    tlbParagraph->addActions({acTextColour, acHighlight, acStrikeOut});
    tlbParagraph->addSeparator();
    tlbParagraph->addActions({acBulletList, acNumberedList, acOutdent, acIndent});
    tlbParagraph->addSeparator();
    tlbParagraph->addActions({acAlignLeft, acAlignCentre, acAlignRight, acAlignJustify});
    tlbParagraph->addSeparator();
    tlbParagraph->addActions({acInsertLink, acInsertTable, acClearFormatting});
    // widgetForAction returns a button only after the action has been added above. MenuButtonPopup
    // splits the button: its face applies the last colour and its arrow opens the colour menu.
    for (QAction *colour : {acTextColour, acHighlight}) {
        if (auto *button = qobject_cast<QToolButton *>(tlbParagraph->widgetForAction(colour)))
            button->setPopupMode(QToolButton::MenuButtonPopup);
    }
}

// Follows the toolbar's grouping, adds the character styles, Remove Link and the Table submenu,
// and shares the same QAction and QMenu objects with the toolbar.
void TAddItemsDialog::FillFormatMenu(QMenu *menu)
{
    menu->addActions({acBold, acItalic, acUnderline, acStrikeOut, acSuperscript, acSubscript});
    menu->addSeparator();
    menu->addMenu(pmTextColour);
    menu->addMenu(pmHighlight);
    menu->addSeparator();
    menu->addActions({acBulletList, acNumberedList, acOutdent, acIndent});
    menu->addSeparator();
    menu->addActions({acAlignLeft, acAlignCentre, acAlignRight, acAlignJustify});
    menu->addSeparator();
    menu->addActions({acInsertLink, acRemoveLink, acInsertTable});
    menu->addMenu(pmTable);
    menu->addSeparator();
    menu->addAction(acClearFormatting);
}

void TAddItemsDialog::ParagraphStateToActions()
{
    const QTextEdit *editor = ActiveEditor();
    // This does nothing until an editor is active, while the actions are not built yet
    // (acAlignLeft is still null), and while a stored note is being loaded.
    if (!editor || !acAlignLeft || m_loading)
        return;
    const QTextCursor cursor = editor->textCursor();
    const std::optional<ListKind> list = ListKindAt(cursor);
    acBulletList->setChecked(list == ListKind::Bulleted);
    acNumberedList->setChecked(list == ListKind::Numbered);
    // Only the horizontal bits are kept and tested in order: centre, justify, then right or
    // trailing. Anything else falls to left. For example, a block with no alignment set gives 0,
    // so acAlignLeft is checked.
    const Qt::Alignment alignment = cursor.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    QAction *aligned = alignment & Qt::AlignHCenter        ? acAlignCentre
        : alignment & Qt::AlignJustify                     ? acAlignJustify
        : alignment & (Qt::AlignRight | Qt::AlignTrailing) ? acAlignRight
                                                           : acAlignLeft;
    // Only one action is ever checked here; the exclusive group clears the previous one.
    aligned->setChecked(true);
    acStrikeOut->setChecked(editor->currentCharFormat().fontStrikeOut());
    // Remove Link is enabled only when LinkAt finds an address at the caret.
    acRemoveLink->setEnabled(!LinkAt(cursor).isEmpty());
    const bool inTable = cursor.currentTable() != nullptr;
    // Outside a table both the Table submenu and each of its actions are disabled.
    pmTable->setEnabled(inTable);
    for (QAction *a : pmTable->actions())
        a->setEnabled(inTable);
}

// Needs an active editor, since it is used without a check. Afterwards the font boxes and the
// strike-through check are refreshed from the caret.
void TAddItemsDialog::ChangeCharFormat(const std::function<void(QTextCharFormat &)> &change)
{
    QTextEdit *editor = ActiveEditor();
    QTextCursor cursor = editor->textCursor();
    if (cursor.hasSelection()) {
        ChangeSelectionFormat(cursor, change);
    } else {
        // With nothing selected, the change goes into the editor's current character format, which
        // styles the text typed next.
        QTextCharFormat format = editor->currentCharFormat();
        change(format);
        editor->setCurrentCharFormat(format);
    }
    CaretStyleToBoxes();
    ParagraphStateToActions();
}

void TAddItemsDialog::ChooseTextColour(std::optional<QColor> colour)
{
    // The choice is remembered before it is applied, so the toolbar button repeats it. Focus then
    // goes back to the editor after the menu or button took it.
    m_textColour = colour;
    ChangeCharFormat([colour](QTextCharFormat &f) { SetTextColour(f, colour); });
    ActiveEditor()->setFocus();
}

void TAddItemsDialog::ChooseHighlight(std::optional<QColor> colour)
{
    m_highlight = colour;
    ChangeCharFormat([colour](QTextCharFormat &f) { SetHighlightColour(f, colour); });
    ActiveEditor()->setFocus();
}

// The dialog is prefilled with the link at the caret. Failing that, it uses selected text that
// looks like an address.
void TAddItemsDialog::InsertLinkExecute()
{
    QTextEdit *editor = ActiveEditor();
    QTextCursor cursor = editor->textCursor();
    QString address = LinkAt(cursor);
    if (address.isEmpty() && cursor.hasSelection()) {
        // A selected address is its own target.
        const QString selected = cursor.selectedText().trimmed();
        // selectedText marks a paragraph break with U+2029. So a selection counts as an address
        // only when it is one paragraph with a dot and no space: "x.y" qualifies, "x. y" does not.
        if (!selected.contains(QChar::ParagraphSeparator) && selected.contains(u'.') && !selected.contains(u' '))
            address = selected;
    }
    QInputDialog dialog(this);
    dialog.setObjectName(QStringLiteral("LinkDialog"));
    dialog.setWindowTitle(Tr("Link"));
    dialog.setLabelText(Tr("&Address:"));
    dialog.setTextValue(address);
    // The editor's caret moves only when the dialog is accepted and SetLink reports success.
    // Cancelling or a failed SetLink leaves the caret as it was.
    if (RunDialog(dialog) == QDialog::Accepted && SetLink(cursor, dialog.textValue()))
        editor->setTextCursor(cursor);
    editor->setFocus();
    ParagraphStateToActions();
}

void TAddItemsDialog::InsertTableExecute()
{
    // A new table starts the size dialog at two rows by two columns.
    int rows = 2;
    int columns = 2;
    QTextEdit *editor = ActiveEditor();
    if (askTableSize(this, rows, columns)) {
        QTextCursor cursor = editor->textCursor();
        // The caret is updated only when InsertTable reports success.
        if (InsertTable(cursor, rows, columns))
            editor->setTextCursor(cursor);
    }
    editor->setFocus();
    ParagraphStateToActions();
}

void TAddItemsDialog::AcceptExecute()
{
    // btnOK is the visible button only in edit mode, so Ctrl+Enter means OK there and Add & Close
    // otherwise. click() runs the same handler a mouse click would.
    if (btnOK->isVisible())
        btnOK->click();
    else
        btnAddAndClose->click();
}
