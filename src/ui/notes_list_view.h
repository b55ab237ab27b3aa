#pragma once

#include <QTreeView>

#include <functional>

class QAction;
class TNotesList;

// The notes list as the user sees it: group rows that take the focus from
// the keyboard only, to be opened and closed; arrow keys that step across
// them; drags of note rows only; and the columns fitted by the program.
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

    // Fits the columns to their contents, but those the user sized; the note
    // column keeps the spare width.
    void fitColumns();
    // The widths the user gave the columns by hand, per column; 0 where fitted.
    QList<int> userColumnWidths() const { return m_userWidths; }
    void setUserColumnWidths(const QList<int> &widths);
    void setColumnShownByTag(int tag, bool shown);

    // Every note of the list, in closed groups too.
    void selectAll() override;
    // Review keys are letters and digits: the list has no type-ahead.
    void keyboardSearch(const QString &) override { }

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
    QList<int> m_userWidths;
    bool m_fitting = false;
    // The last press was on a group row: no drag starts from it.
    bool m_pressOnGroup = false;

    // Keys that open, close and step across groups; true when taken.
    bool groupKey(QKeyEvent *event);
};
