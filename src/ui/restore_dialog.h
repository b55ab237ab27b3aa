#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeView;
class TSnapshotList;
struct SnapshotInfo;

// The snapshots of the collection, newest first, to choose one to go back to.
// Restore is offered only once a row is chosen.
class TfrmRestoreDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmRestoreDialog(QWidget *owner = nullptr);
    ~TfrmRestoreDialog() override;

    // The chosen snapshot, or nullptr.
    const SnapshotInfo *selectedSnapshot() const;
    TSnapshotList *snapshots() const { return m_snapshots; }

    QTreeView *lvSnapshots;
    QLabel *lblExplanation;
    QPushButton *btnRestore;
    QPushButton *btnCancel;

private:
    void updateButtons();

    TSnapshotList *m_snapshots;
};

// The Restore From Backup command: the user chooses a snapshot and confirms;
// then the collection is restored from it. True when it was, after which the
// caller reads the tables again. Says so and gives false when there is no
// snapshot yet; throws AppError when the restore fails, the collection then
// being as it was.
bool RunRestoreDialog(QWidget *owner);
