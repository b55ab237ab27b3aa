/*
 * Lists the collection's snapshots from a TSnapshotList model in a fixed-size dialog and lets the
 * user pick one. Restore stays enabled only while a row is selected: updateButtons runs on each
 * selection change and model reset. RunRestoreDialog builds the dialog, stops with a message when
 * there is no snapshot, runs it, copies the chosen snapshot, asks for confirmation naming its
 * date, time and note count, and only then restores.
 */
#include "restore_dialog.h"

#include "designed_widgets.h"
#include "guarded.h"
#include "message_boxes.h"
#include "modal_dialog.h"
#include "snapshot_list.h"
#include "snapshots.h"
#include "translate.h"

#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeView>

// The model has the dialog as its parent, so it is deleted with it; it exists before the view
// needs it.
TfrmRestoreDialog::TfrmRestoreDialog(QWidget *owner) : QDialog(owner), m_snapshots(new TSnapshotList(this))
{
    setObjectName(QStringLiteral("frmRestoreDialog"));
    setWindowTitle(Tr("Restore From Backup"));
    // The widgets below are placed at fixed coordinates within this 329 × 305 frame.
    SetFixedDialogFrame(*this, 329, 305);

    lvSnapshots = new QTreeView(this);
    lvSnapshots->setObjectName(QStringLiteral("lvSnapshots"));
    lvSnapshots->setGeometry(8, 8, 313, 201);
    lvSnapshots->setRootIsDecorated(false);
    lvSnapshots->setUniformRowHeights(true);
    lvSnapshots->setAllColumnsShowFocus(true);
    lvSnapshots->setSelectionMode(QAbstractItemView::SingleSelection);
    lvSnapshots->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvSnapshots->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // setModel gives the view a new selection model, so the selectionChanged connection below has
    // to come after it.
    lvSnapshots->setModel(m_snapshots);
    lvSnapshots->setAccessibleName(Tr("Backups"));
    lvSnapshots->header()->setStretchLastSection(false);
    // The date column takes the spare width; time and note count keep just their contents' width.
    lvSnapshots->header()->setSectionResizeMode(TSnapshotList::ColDate, QHeaderView::Stretch);
    lvSnapshots->header()->setSectionResizeMode(TSnapshotList::ColTime, QHeaderView::ResizeToContents);
    lvSnapshots->header()->setSectionResizeMode(TSnapshotList::ColNotes, QHeaderView::ResizeToContents);

    lblExplanation = new QLabel(Tr("The collection is replaced by the backup you choose. The collection as it is "
                                   "now is kept as a backup of its own, so you can go back to it."),
                                this);
    lblExplanation->setObjectName(QStringLiteral("lblExplanation"));
    lblExplanation->setWordWrap(true);
    lblExplanation->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblExplanation->setGeometry(8, 217, 313, 46);

    btnRestore = MakeButton(this, "btnRestore", Tr("&Restore"), QRect(165, 275, 75, 22));
    // Enter restores.
    btnRestore->setDefault(true);
    btnCancel = MakeButton(this, "btnCancel", Tr("Cancel"), QRect(246, 275, 75, 22));

    connect(btnRestore, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lvSnapshots->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfrmRestoreDialog::updateButtons);
    // A reset clears the selection, so the button is checked again.
    connect(m_snapshots, &QAbstractItemModel::modelReset, this, &TfrmRestoreDialog::updateButtons);
    connect(lvSnapshots, &QAbstractItemView::doubleClicked, this, Guarded([this](const QModelIndex &index) {
                // A double-click on empty space gives an invalid index and does nothing.
                if (index.isValid())
                    accept();
            }));
    // Nothing is selected yet, so Restore starts disabled.
    updateButtons();
    FitToTexts(this);
}

TfrmRestoreDialog::~TfrmRestoreDialog() = default;

const SnapshotInfo *TfrmRestoreDialog::selectedSnapshot() const
{
    const QModelIndexList rows = lvSnapshots->selectionModel()->selectedRows();
    // Single selection leaves at most one row; the pointer refers into the model and holds only
    // while the model keeps that row.
    return rows.isEmpty() ? nullptr : &m_snapshots->snapshot(rows.first().row());
}

void TfrmRestoreDialog::updateButtons()
{
    btnRestore->setEnabled(selectedSnapshot() != nullptr);
}

bool RunRestoreDialog(QWidget *owner)
{
    TfrmRestoreDialog dialog(owner);
    // With an empty model the dialog is never shown.
    if (dialog.snapshots()->rowCount() == 0) {
        ShowInformation(Tr("There are no backups yet."));
        return false;
    }
    // Accepted with no row selected also counts as no restore.
    if (RunDialog(dialog) != QDialog::Accepted || !dialog.selectedSnapshot())
        return false;
    // A copy, so the values used below stay fixed whatever happens to the model.
    const SnapshotInfo snapshot = *dialog.selectedSnapshot();
    const QLocale locale = QLocale::system();
    const QString date = locale.toString(snapshot.taken.date(), QLocale::ShortFormat);
    const QString time = locale.toString(snapshot.taken.time(), QLocale::ShortFormat);
    // A negative count means the number of notes is unknown, and the question leaves it out;
    // otherwise it is written in the system locale, e.g. 1200 as "1,200" in English.
    const QString question = snapshot.noteCount >= 0
        ? Tr("Replace the collection with the backup of %1, %2, which holds %3 notes?\n\n"
             "The collection as it is now is kept as a backup of its own.")
              .arg(date, time, locale.toString(qlonglong(snapshot.noteCount)))
        : Tr("Replace the collection with the backup of %1, %2?\n\n"
             "The collection as it is now is kept as a backup of its own.")
              .arg(date, time);
    if (!AskYesNo(Tr("Restore From Backup"), question))
        return false;
    // True is returned only once this has returned.
    RestoreSnapshot(snapshot);
    return true;
}
