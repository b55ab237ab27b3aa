#include "import_dialog.h"

#include "app_error.h"
#include "file_io.h"
#include "message_boxes.h"
#include "translate.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>

#include <limits>

// The dialog's table, as the preview grid shows it. The model holds it, so
// that the grid can still ask while the dialog is being destroyed.
class DelimitedTableModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    const DelimitedTable &table() const { return m_table; }
    void setTable(DelimitedTable table)
    {
        beginResetModel();
        m_table = std::move(table);
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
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
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    DelimitedTable m_table;
};

namespace {

constexpr qsizetype PreviewLastRow = 10;

QLabel *makeLabel(QWidget *parent, const char *name, const QString &caption, int left, int top)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->move(left, top);
    label->adjustSize();
    return label;
}

QFrame *makeBevel(QWidget *parent, const char *name, const QRect &place)
{
    auto *bevel = new QFrame(parent);
    bevel->setObjectName(QLatin1String(name));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(place);
    return bevel;
}

QComboBox *makeList(QWidget *parent, const char *name, const QRect &place)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setEditable(false);
    combo->setGeometry(place);
    return combo;
}

class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace

TImportFromCsvDialog::TImportFromCsvDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ImportFromCsvDialog"));
    setWindowTitle(Tr("Import From Delimited Text File"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(515, 344);

    m_model = new DelimitedTableModel(this);
    gridPreview = new QTableView(this);
    gridPreview->setObjectName(QStringLiteral("gridPreview"));
    gridPreview->setGeometry(8, 8, 499, 157);
    gridPreview->setModel(m_model);
    gridPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridPreview->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridPreview->setSelectionMode(QAbstractItemView::SingleSelection);
    gridPreview->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);

    cbFirstRowEdit = new QCheckBox(Tr("First &row contains field names"), this);
    cbFirstRowEdit->setObjectName(QStringLiteral("cbFirstRowEdit"));
    cbFirstRowEdit->setGeometry(8, 171, 221, 17);
    cbFirstRowEdit->setChecked(true);

    DelimitersLabel = makeLabel(this, "DelimitersLabel", Tr("&Delimiter:"), 8, 197);
    cbDelimiter = makeList(this, "cbDelimiter", QRect(76, 194, 118, 21));
    cbDelimiter->addItems({Tr("Comma ( , )"), Tr("Semicolon ( ; )"),
                           Tr("Tabulator"), Tr("Space")});
    DelimitersLabel->setBuddy(cbDelimiter);

    lbColumnSelections = makeLabel(this, "lbColumnSelections", Tr("Select columns to import:"), 9, 224);
    Bevel1 = makeBevel(this, "Bevel1", QRect(8, 238, 499, 4));

    lbQuestionColumn = makeLabel(this, "lbQuestionColumn", Tr("&Questions column:"), 8, 250);
    cbQuestionColumn = makeList(this, "cbQuestionColumn", QRect(120, 247, 185, 21));
    lbQuestionColumn->setBuddy(cbQuestionColumn);
    lbNotesColumn = makeLabel(this, "lbNotesColumn", Tr("&Notes column:"), 8, 278);
    cbNotesColumn = makeList(this, "cbNotesColumn", QRect(120, 274, 185, 21));
    lbNotesColumn->setBuddy(cbNotesColumn);

    Bevel2 = makeBevel(this, "Bevel2", QRect(8, 307, 499, 3));
    btnOk = new QPushButton(Tr("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(351, 316, 75, 22);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(Tr("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(432, 316, 75, 22);

    setTabOrder(gridPreview, cbFirstRowEdit);
    setTabOrder(cbFirstRowEdit, cbDelimiter);
    setTabOrder(cbDelimiter, cbQuestionColumn);
    setTabOrder(cbQuestionColumn, cbNotesColumn);
    setTabOrder(cbNotesColumn, btnOk);
    setTabOrder(btnOk, btnCancel);

    // Only the user's choices re-read the file; the creator's preselection does not.
    connect(cbFirstRowEdit, &QCheckBox::clicked, this, &TImportFromCsvDialog::ImportSettingsUpdate);
    connect(cbDelimiter, &QComboBox::activated, this, &TImportFromCsvDialog::ImportSettingsUpdate);
    connect(btnOk, &QPushButton::clicked, this, &TImportFromCsvDialog::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    FillColumnLists();
}

TImportFromCsvDialog::~TImportFromCsvDialog() = default;

const DelimitedTable &TImportFromCsvDialog::DataSet() const
{
    return m_model->table();
}

int TImportFromCsvDialog::QuestionColumn() const
{
    return cbQuestionColumn->currentIndex() - 1;
}

int TImportFromCsvDialog::NotesColumn() const
{
    return cbNotesColumn->currentIndex();
}

void TImportFromCsvDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        RefreshPreview();
}

void TImportFromCsvDialog::ImportSettingsUpdate()
{
    RefreshPreview();
}

void TImportFromCsvDialog::btnOkClick()
{
    if (cbQuestionColumn->currentIndex() == cbNotesColumn->currentIndex() + 1) {
        ShowWarning(Tr("Question and notes fields could not be the same!"));
        return;
    }
    const QStringList chosenFrom = DataSet().columnNames();
    try {
        ReadRows(false);
    } catch (const AppError &e) {
        ShowWarning(e.message());
        return;
    }
    // The chosen positions would name other columns now.
    if (DataSet().columnNames() != chosenFrom) {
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
        ReadRows(true);
    } catch (const AppError &e) {
        FillColumnLists();
        ShowWarning(e.message());
        return;
    }
    FillColumnLists();
}

void TImportFromCsvDialog::ReadRows(bool preview)
{
    const WaitCursor wait;
    DelimitedReadSettings settings;
    settings.lastRow = preview ? PreviewLastRow : std::numeric_limits<qsizetype>::max();
    settings.firstRowHoldsNames = cbFirstRowEdit->isChecked();
    settings.delimiter = ApplyDelimiter();

    m_model->setTable({});

    const QByteArray bytes = ReadWholeFile(FileName);
    DelimitedTable table;
    try {
        table = ReadDelimitedText(bytes, settings);
    } catch (const AppError &e) {
        throw AppError(Tr("The file \"%1\" cannot be imported: %2.")
                           .arg(QDir::toNativeSeparators(FileName), e.message()));
    }
    m_model->setTable(std::move(table));
}

// By position rather than by caption, which a translation may change.
QChar TImportFromCsvDialog::ApplyDelimiter() const
{
    switch (cbDelimiter->currentIndex()) {
    case 1:
        return u';';
    case 2:
        return u'\t';
    case 3:
        return u' ';
    default:
        return u',';
    }
}

void TImportFromCsvDialog::FillColumnLists()
{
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
        if (count == countWas && questionWas >= 0 && notesWas >= 0) {
            cbQuestionColumn->setCurrentIndex(questionWas);
            cbNotesColumn->setCurrentIndex(notesWas);
        } else if (count == 1) {
            cbQuestionColumn->setCurrentIndex(0);
            cbNotesColumn->setCurrentIndex(0);
        } else {
            cbQuestionColumn->setCurrentIndex(1);
            cbNotesColumn->setCurrentIndex(1);
        }
    }
    const bool enabled = count > 0;
    for (QWidget *w : {static_cast<QWidget *>(cbQuestionColumn), static_cast<QWidget *>(lbQuestionColumn),
                       static_cast<QWidget *>(cbNotesColumn), static_cast<QWidget *>(lbNotesColumn),
                       static_cast<QWidget *>(btnOk)})
        w->setEnabled(enabled);
}
