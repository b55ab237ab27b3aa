#pragma once

#include <QTreeView>

#include <functional>

class QAction;
class TNotesList;

// The notes list as the user sees it: group rows that never take the focus,
// arrow keys that step over them, drags of note rows only, and the columns
// fitted by the program.
class TNotesListView : public QTreeView
{
    Q_OBJECT

public:
    explicit TNotesListView(TNotesList *list, QWidget *parent = nullptr);

    TNotesList *list() const { return m_list; }

    // The Delete key runs this action (which does nothing while disabled).
    void setDeleteAction(QAction *action) { m_deleteAction = action; }
    // Keys the list does not handle itself go here first; true when taken.
    void setKeyHandler(std::function<bool(QKeyEvent *)> handler) { m_keyHandler = std::move(handler); }

    // Fits the columns to their contents; the note column keeps the spare width.
    void fitColumns();
    void setColumnShownByTag(int tag, bool shown);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;
    void startDrag(Qt::DropActions supportedActions) override;
    bool viewportEvent(QEvent *event) override;

private:
    TNotesList *m_list;
    QAction *m_deleteAction = nullptr;
    std::function<bool(QKeyEvent *)> m_keyHandler;
};
