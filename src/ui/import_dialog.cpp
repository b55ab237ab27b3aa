/*
 * Imports a delimited text file: the delimiter, encoding and header-row choices steer how the file
 * named by FileName is read, its first rows show in a preview grid, and its column names fill the
 * question and notes lists. Every read replaces the table held by DelimitedTableModel, and the
 * accessors read from that table and from the combo boxes. On the first non-spontaneous show,
 * PreselectFromFile sets the delimiter, header-row and HTML choices from the file's header or a
 * guess, then RefreshPreview reads the preview rows; after that, only the user's choices re-read.
 * OK re-reads every row and accepts only when the column names still match those shown, so DataSet
 * then holds the whole file.
 */
#include "import_dialog.h"

#include "app_error.h"
#include "categories.h"
#include "combo_utils.h"
#include "file_io.h"
#include "guarded.h"
#include "html_text.h"
#include "message_boxes.h"
#include "text_codecs.h"
#include "translate.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

// The dialog's table, as the preview grid shows it. The model holds it, so
// that the grid can still ask while the dialog is being destroyed.
class DelimitedTableModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // After an accepted OK this is the whole file; before it, only the preview rows.
    const DelimitedTable &table() const { return m_table; }
    // The reset tells the grid to drop its old indexes before the table is swapped.
    void setTable(DelimitedTable table)
    {
        beginResetModel();
        m_table = std::move(table);
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A flat table: no cell has child rows or columns.
        return parent.isValid() ? 0 : int(m_table.rowCount());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_table.columnCount());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return m_table.value(index.row(), index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return m_table.columnNames().value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Cells can be selected but never edited.
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    DelimitedTable m_table;
};

namespace {

// The lastRow the preview hands to the reader; the full read hands the largest qsizetype instead.
constexpr qsizetype PreviewLastRow = 10;
// The delimiters every file is offered; one a file's header names besides
// joins them after the last.
constexpr int FixedDelimiterCount = 5;

QLabel *makeLabel(QWidget *parent, const char *name, const QString &caption)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QCheckBox *makeCheckBox(QWidget *parent, const char *name, const QString &caption, bool checked)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    box->setChecked(checked);
    return box;
}

QFrame *makeBevel(QWidget *parent, const char *name)
{
    auto *bevel = new QFrame(parent);
    bevel->setObjectName(QLatin1String(name));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    return bevel;
}

QComboBox *makeList(QWidget *parent, const char *name)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setEditable(false);
    return combo;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// Shows the wait cursor for a scope and restores it on leaving, also when a read throws; copies
// are deleted so each set is matched by one restore.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// One cell that looks like HTML is enough; an empty table gives false.
bool tableLooksLikeHtml(const DelimitedTable &table)
{
    for (qsizetype row = 0; row < table.rowCount(); ++row) {
        for (qsizetype column = 0; column < table.columnCount(); ++column) {
            if (LooksLikeHtml(table.value(row, column)))
                return true;
        }
    }
    return false;
}

} // namespace

TImportFromCsvDialog::TImportFromCsvDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ImportFromCsvDialog"));
    setWindowTitle(Tr("Import From Delimited Text File"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    // The model is a child of the dialog, so Qt deletes it along with the dialog.
    m_model = new DelimitedTableModel(this);
    gridPreview = new QTableView(this);
    gridPreview->setObjectName(QStringLiteral("gridPreview"));
    gridPreview->setModel(m_model);
    gridPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridPreview->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridPreview->setSelectionMode(QAbstractItemView::SingleSelection);
    gridPreview->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    gridPreview->setAccessibleName(Tr("The first rows of the file"));
    // Tab leaves the preview for the choices below; the arrow keys move inside it.
    gridPreview->setTabKeyNavigation(false);

    // The header row is assumed by default; PreselectFromFile may clear it.
    cbFirstRowEdit = makeCheckBox(this, "cbFirstRowEdit", Tr("First &row contains field names"), true);
    cbFieldsHtml = makeCheckBox(this, "cbFieldsHtml", Tr("Fields contain &HTML"), false);

    DelimitersLabel = makeLabel(this, "DelimitersLabel", Tr("&Delimiter:"));
    cbDelimiter = makeList(this, "cbDelimiter");
    // Stored option indices count from the first entry: new ones go last.
    cbDelimiter->addItem(Tr("Comma ( , )"), QChar(u','));
    cbDelimiter->addItem(Tr("Semicolon ( ; )"), QChar(u';'));
    cbDelimiter->addItem(Tr("Tabulator"), QChar(u'\t'));
    cbDelimiter->addItem(Tr("Space"), QChar(u' '));
    cbDelimiter->addItem(Tr("Pipe ( | )"), QChar(u'|'));
    DelimitersLabel->setBuddy(cbDelimiter);

    lbEncoding = makeLabel(this, "lbEncoding", Tr("&Encoding:"));
    cbEncoding = makeList(this, "cbEncoding");
    // Each entry carries the encoding's iconv name as data, which EncodingName reads back.
    for (const ImportEncoding &encoding : ImportEncodings())
        cbEncoding->addItem(Tr(encoding.caption), encoding.iconvName);
    lbEncoding->setBuddy(cbEncoding);
    // Hidden until a read replaces some bytes; the text is set by ShowReplacedBytes.
    lbReplacedBytes = makeLabel(this, "lbReplacedBytes", QString());
    lbReplacedBytes->setWordWrap(true);
    lbReplacedBytes->hide();

    lbColumnSelections = makeLabel(this, "lbColumnSelections", Tr("Select columns to import:"));
    Bevel1 = makeBevel(this, "Bevel1");
    lbQuestionColumn = makeLabel(this, "lbQuestionColumn", Tr("&Questions column:"));
    cbQuestionColumn = makeList(this, "cbQuestionColumn");
    lbQuestionColumn->setBuddy(cbQuestionColumn);
    lbNotesColumn = makeLabel(this, "lbNotesColumn", Tr("&Notes column:"));
    cbNotesColumn = makeList(this, "cbNotesColumn");
    lbNotesColumn->setBuddy(cbNotesColumn);
    lbCategory = makeLabel(this, "lbCategory", Tr("&Category:"));
    cbCategory = makeList(this, "cbCategory");
    lbCategory->setBuddy(cbCategory);
    cbSkipPresent = makeCheckBox(this, "cbSkipPresent", Tr("S&kip notes already present"), true);

    Bevel2 = makeBevel(this, "Bevel2");
    btnOk = makeButton(this, "btnOk", Tr("OK"));
    btnOk->setDefault(true);
    btnCancel = makeButton(this, "btnCancel", Tr("Cancel"));

    // Settings of the reading on the left, of the import on the right.
    auto *choices = new QGridLayout;
    // The two combo columns take the spare width, the label columns stay at their size.
    choices->setColumnStretch(1, 1);
    choices->setColumnStretch(3, 1);
    choices->addWidget(cbFirstRowEdit, 0, 0, 1, 2);
    choices->addWidget(cbFieldsHtml, 0, 2, 1, 2);
    choices->addWidget(DelimitersLabel, 1, 0);
    choices->addWidget(cbDelimiter, 1, 1);
    choices->addWidget(lbEncoding, 1, 2);
    choices->addWidget(cbEncoding, 1, 3);
    choices->addWidget(lbReplacedBytes, 2, 0, 1, 4);
    choices->addWidget(lbColumnSelections, 3, 0, 1, 4);
    choices->addWidget(Bevel1, 4, 0, 1, 4);
    choices->addWidget(lbQuestionColumn, 5, 0);
    choices->addWidget(cbQuestionColumn, 5, 1);
    choices->addWidget(lbCategory, 5, 2);
    choices->addWidget(cbCategory, 5, 3);
    choices->addWidget(lbNotesColumn, 6, 0);
    choices->addWidget(cbNotesColumn, 6, 1);
    choices->addWidget(cbSkipPresent, 6, 2, 1, 2);
    choices->addWidget(Bevel2, 7, 0, 1, 4);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(gridPreview, 1);
    layout->addLayout(choices);
    layout->addLayout(buttons);
    resize(620, 460);

    // Tab runs row by row, left to right, as the grid lays the controls out.
    setTabOrder(gridPreview, cbFirstRowEdit);
    setTabOrder(cbFirstRowEdit, cbFieldsHtml);
    setTabOrder(cbFieldsHtml, cbDelimiter);
    setTabOrder(cbDelimiter, cbEncoding);
    setTabOrder(cbEncoding, cbQuestionColumn);
    setTabOrder(cbQuestionColumn, cbCategory);
    setTabOrder(cbCategory, cbNotesColumn);
    setTabOrder(cbNotesColumn, cbSkipPresent);
    setTabOrder(cbSkipPresent, btnOk);
    setTabOrder(btnOk, btnCancel);

    // Only the user's choices re-read the file; the creator's preselection does not.
    const auto settingsUpdate = Guarded([this] { ImportSettingsUpdate(); });
    connect(cbFirstRowEdit, &QCheckBox::clicked, this, settingsUpdate);
    // clicked and activated come only from the user, unlike toggled and currentIndexChanged, which
    // the setChecked and setCurrentIndex calls of PreselectFromFile would also fire.
    connect(cbDelimiter, &QComboBox::activated, this, settingsUpdate);
    connect(cbEncoding, &QComboBox::activated, this, settingsUpdate);
    // Guarded shows anything btnOkClick throws in an error box instead of letting it into Qt's
    // frames.
    connect(btnOk, &QPushButton::clicked, this, Guarded([this] { btnOkClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // With an empty table the lists hold only the "Don't import questions" entry, and they and OK
    // start disabled.
    FillColumnLists();
}

TImportFromCsvDialog::~TImportFromCsvDialog() = default;

void TImportFromCsvDialog::SetCategories(const TCategoryTree *tree, const QString &selectedId)
{
    FillCategoryCombo(cbCategory, tree, selectedId);
}

const DelimitedTable &TImportFromCsvDialog::DataSet() const
{
    return m_model->table();
}

int TImportFromCsvDialog::QuestionColumn() const
{
    // The list's first entry is "Don't import questions", giving -1; entry 2 gives column 1.
    return cbQuestionColumn->currentIndex() - 1;
}

int TImportFromCsvDialog::NotesColumn() const
{
    // This list has no extra entry, so its index is the column itself, or -1 when it is empty.
    return cbNotesColumn->currentIndex();
}

bool TImportFromCsvDialog::FieldsHtml() const
{
    return cbFieldsHtml->isChecked();
}

bool TImportFromCsvDialog::SkipPresent() const
{
    return cbSkipPresent->isChecked();
}

QString TImportFromCsvDialog::CategoryId() const
{
    return cbCategory->currentData(Qt::UserRole).toString();
}

QString TImportFromCsvDialog::CategoryName() const
{
    return cbCategory->currentText();
}

QString TImportFromCsvDialog::EncodingName() const
{
    return cbEncoding->currentData().toString();
}

// A spontaneous show, one the window system sends, such as restoring from minimized, re-reads
// nothing.
void TImportFromCsvDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // Preselection runs once per dialog; the HTML guess from the preview runs only on that first
    // show, and only when the header did not settle HTML.
    const bool first = !m_preselected;
    if (first)
        PreselectFromFile();
    RefreshPreview();
    if (first && !m_htmlFromHeader)
        cbFieldsHtml->setChecked(tableLooksLikeHtml(DataSet()));
}

void TImportFromCsvDialog::ImportSettingsUpdate()
{
    RefreshPreview();
}

void TImportFromCsvDialog::btnOkClick()
{
    // The question list is one entry ahead, so equal columns show as indices differing by one:
    // question entry 1 and notes entry 0 are both column 0.
    if (cbQuestionColumn->currentIndex() == cbNotesColumn->currentIndex() + 1) {
        ShowWarning(Tr("Question and notes fields could not be the same!"));
        return;
    }
    // The names are kept before the full read so a file changed since the preview can be noticed.
    const QStringList chosenFrom = DataSet().columnNames();
    try {
        // false reads every row, not just the preview.
        ReadRows(false);
    } catch (const AppError &e) {
        ShowWarning(e.message());
        return;
    }
    // The chosen positions would name other columns now.
    if (DataSet().columnNames() != chosenFrom) {
        // The refresh keeps the user's picks only when the column count is still the same.
        RefreshPreview();
        ShowWarning(Tr("The file \"%1\" has changed while it was shown. Check the columns, then press OK again.")
                        .arg(QDir::toNativeSeparators(FileName)));
        return;
    }
    accept();
}

void TImportFromCsvDialog::RefreshPreview()
{
    try {
        // On failure ReadRows has already emptied the table, so the refill leaves the lists empty
        // and OK disabled before the warning shows.
        ReadRows(true);
    } catch (const AppError &e) {
        FillColumnLists();
        ShowReplacedBytes();
        ShowWarning(e.message());
        return;
    }
    FillColumnLists();
    ShowReplacedBytes();
}

void TImportFromCsvDialog::ReadRows(bool preview)
{
    const WaitCursor wait;
    DelimitedReadSettings settings;
    // The largest qsizetype leaves the full read without a row limit.
    settings.lastRow = preview ? PreviewLastRow : std::numeric_limits<qsizetype>::max();
    settings.firstRowHoldsNames = cbFirstRowEdit->isChecked();
    settings.delimiter = ApplyDelimiter();
    settings.encoding = EncodingName();

    // Emptied first, so a read that throws leaves no table from an earlier read behind.
    m_model->setTable({});

    // Errors of reading the file pass on as they are; only errors of parsing get the file name
    // added.
    const QByteArray bytes = ReadWholeFile(FileName, Links::Follow);
    DelimitedTable table;
    try {
        table = ReadDelimitedText(bytes, settings);
    } catch (const AppError &e) {
        throw AppError(
            Tr("The file \"%1\" cannot be imported: %2.").arg(QDir::toNativeSeparators(FileName), e.message()));
    }
    m_model->setTable(std::move(table));
}

// By the entry's character rather than its caption, which a translation may change.
QChar TImportFromCsvDialog::ApplyDelimiter() const
{
    const QVariant delimiter = cbDelimiter->currentData();
    // With no current entry the data is invalid and a comma is used.
    return delimiter.isValid() ? delimiter.value<QChar>() : QChar(u',');
}

void TImportFromCsvDialog::SelectDelimiter(QChar delimiter)
{
    // Entries are found by their character, so a translated caption does not matter.
    int index = cbDelimiter->findData(delimiter);
    if (index < 0) {
        // At most one extra entry exists: a header naming '#' adds "Other ( # )", and a later one
        // naming ':' replaces it.
        while (cbDelimiter->count() > FixedDelimiterCount)
            cbDelimiter->removeItem(cbDelimiter->count() - 1);
        cbDelimiter->addItem(Tr("Other ( %1 )").arg(delimiter), delimiter);
        index = cbDelimiter->count() - 1;
    }
    cbDelimiter->setCurrentIndex(index);
}

void TImportFromCsvDialog::PreselectFromFile()
{
    // Set before reading, so a file that cannot be read is not tried again on later shows.
    m_preselected = true;
    QByteArray bytes;
    DelimitedFileHeader header;
    try {
        bytes = ReadWholeFile(FileName, Links::Follow);
        header = ReadDelimitedHeader(bytes, EncodingName());
    } catch (const AppError &) {
        // The preview tells the user.
        return;
    }
    // A separator named in the header wins; the guess from the bytes is made only when no stored
    // delimiter was chosen.
    if (header.separator)
        SelectDelimiter(*header.separator);
    else if (!HasStoredDelimiter)
        SelectDelimiter(GuessDelimiter(bytes));
    // A flashcard program's export has no row of names; `columns` gives them.
    if (header.separator || !header.columns.isEmpty() || header.hasSpecialColumns())
        cbFirstRowEdit->setChecked(false);
    // When the header lists the columns, the header-row box is fixed as set above.
    cbFirstRowEdit->setEnabled(header.columns.isEmpty());
    if (header.html) {
        cbFieldsHtml->setChecked(*header.html);
        // Stops showEvent's guess from overriding what the header says about HTML.
        m_htmlFromHeader = true;
    }
}

void TImportFromCsvDialog::ShowReplacedBytes()
{
    // The count comes from the table of the last read.
    const qsizetype replaced = DataSet().replacedBytes();
    lbReplacedBytes->setText(TrN("%1 byte of the file is not text in this encoding; it shows as �.",
                                 "%1 bytes of the file are not text in this encoding; they show as �.", replaced)
                                 .arg(replaced));
    lbReplacedBytes->setVisible(replaced > 0);
}

void TImportFromCsvDialog::FillColumnLists()
{
    // Remembered before clearing, since clear() leaves no current entry.
    const int questionWas = cbQuestionColumn->currentIndex();
    const int notesWas = cbNotesColumn->currentIndex();
    const int countWas = cbNotesColumn->count();

    cbQuestionColumn->clear();
    cbNotesColumn->clear();
    cbQuestionColumn->addItem(Tr("<Don't import questions>"));
    cbQuestionColumn->addItems(DataSet().columnNames());
    cbNotesColumn->addItems(DataSet().columnNames());

    const int count = cbNotesColumn->count();
    if (count > 0) {
        // With the same number of columns as before, e.g. after changing the encoding, the user's
        // picks stay.
        if (count == countWas && questionWas >= 0 && notesWas >= 0) {
            cbQuestionColumn->setCurrentIndex(questionWas);
            cbNotesColumn->setCurrentIndex(notesWas);
        } else {
            // The tags, deck, note type and GUID a header names are no question or note.
            QList<int> texts;
            for (int column = 0; column < count; ++column) {
                if (!DataSet().header().isSpecialColumn(column))
                    texts << column;
            }
            if (texts.isEmpty())
                texts << 0;
            // Question and notes take the first two text columns: with columns tags, front, back
            // and tags special, question becomes front and notes back. With one text column,
            // questions are not imported and notes take it.
            cbQuestionColumn->setCurrentIndex(texts.size() > 1 ? texts[0] + 1 : 0);
            cbNotesColumn->setCurrentIndex(texts.size() > 1 ? texts[1] : texts[0]);
        }
    }
    // With no columns the lists, their labels and OK are disabled, so nothing can be accepted.
    const bool enabled = count > 0;
    for (QWidget *w :
         {static_cast<QWidget *>(cbQuestionColumn), static_cast<QWidget *>(lbQuestionColumn),
          static_cast<QWidget *>(cbNotesColumn), static_cast<QWidget *>(lbNotesColumn), static_cast<QWidget *>(btnOk)})
        w->setEnabled(enabled);
}
