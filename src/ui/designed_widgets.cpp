/*
 * Widens and lengthens panels whose controls sit at fixed designed places, so that captions fit.
 * CaptionRoom measures the size each kind of control needs for its text. fitPanel records the
 * designed rectangle of each visible direct child. It then grows controls from left to right and
 * pushes the controls beside them along, moves or stretches what stood at the right edge, and
 * finally lets word-wrapped labels grow down, pushing what lies below them. Nested panels, the
 * pages of scroll areas and the pages of stacked widgets are fitted recursively through
 * growToContent, and the panel keeps its designed right and bottom margins.
 */
#include "designed_widgets.h"

#include "captions.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <map>
#include <vector>

// The action is added to its owner so that its shortcut works while the owner's window is active.
QAction *MakeAction(QWidget *owner, const char *name, const QString &caption, const QString &hint,
                    const QKeySequence &shortcut)
{
    auto *action = new QAction(caption, owner);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(hint);
    action->setShortcut(shortcut);
    owner->addAction(action);
    return action;
}

QPushButton *MakeButton(QWidget *parent, const char *name, const QString &caption, const QRect &place)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(place);
    return button;
}

// An empty size means the control has no caption to fit, so it never makes the control grow.
QSize CaptionRoom(const QWidget *control)
{
    if (auto *label = qobject_cast<const QLabel *>(control)) {
        if (label->text().isEmpty())
            return {};
        if (label->wordWrap())
            return {label->width(), label->heightForWidth(label->width())};
        return label->sizeHint();
    }
    if (auto *button = qobject_cast<const QPushButton *>(control)) {
        if (button->text().isEmpty())
            return {};
        const QStyle *style = button->style();
        // A button needs the width of its text without the access-key mark, plus margin and frame
        // on both sides; an icon adds its own width and 4 pixels.
        int width = button->fontMetrics().horizontalAdvance(WithoutAccessKey(button->text()))
            + 2
                * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button)
                   + style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button));
        if (!button->icon().isNull())
            width += button->iconSize().width() + 4;
        return {width, button->fontMetrics().height()};
    }
    if (qobject_cast<const QCheckBox *>(control) || qobject_cast<const QRadioButton *>(control))
        return static_cast<const QAbstractButton *>(control)->text().isEmpty() ? QSize() : control->sizeHint();
    if (auto *box = qobject_cast<const QComboBox *>(control)) {
        int widest = 0;
        // A combo needs the width of its widest item, and the first item's icon is taken to stand
        // for the icons of all items.
        for (int i = 0; i < box->count(); ++i)
            widest = std::max(widest, box->fontMetrics().horizontalAdvance(box->itemText(i)));
        if (widest == 0)
            return {};
        if (!box->itemIcon(0).isNull())
            widest += box->iconSize().width() + 4;
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = box->isEditable();
        // The style turns this content size into the whole box size, adding the arrow and the
        // frame.
        return box->style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(widest, box->fontMetrics().height()),
                                              box);
    }
    return {};
}

namespace {

// Between a caption that ran into the control beside it and that control.
constexpr int PushGap = 6;
// Buttons this close stand in one row and go together.
constexpr int ButtonRowGap = 12;

// A child together with the rectangle it had before fitting; later steps compare against that
// rectangle to tell what has moved or grown.
struct Placed
{
    QWidget *widget;
    QRect designed;
};

int rightEdge(const QRect &r)
{
    return r.x() + r.width();
}

int bottomEdge(const QRect &r)
{
    return r.y() + r.height();
}

bool sideBySide(const QRect &a, const QRect &b)
{
    // True when the vertical ranges overlap by at least one pixel line; edges that only touch do
    // not count.
    return a.top() < bottomEdge(b) && b.top() < bottomEdge(a);
}

bool aboveOneAnother(const QRect &a, const QRect &b)
{
    return a.left() < rightEdge(b) && b.left() < rightEdge(a);
}

bool explicitlyHidden(const QWidget *widget)
{
    // Only a widget hidden by an explicit hide is skipped; one that is hidden only because its
    // parent is not yet shown still counts.
    return widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

bool isWrapped(const QWidget *widget)
{
    auto *label = qobject_cast<const QLabel *>(widget);
    return label && label->wordWrap();
}

// A plain panel of the design, its controls at fixed places.
bool isPanel(const QWidget *widget)
{
    const QMetaObject *type = widget->metaObject();
    // This is an exact type match, so subclasses of QWidget or QFrame never count as panels.
    return (type == &QWidget::staticMetaObject || type == &QFrame::staticMetaObject) && !widget->layout();
}

void setSize(QWidget *widget, const QSize &size)
{
    if (size == widget->size())
        return;
    // A fixed-size widget stays fixed, at the new size. Otherwise a nonzero minimum is raised so
    // the widget cannot shrink back below its fitted size.
    if (widget->minimumSize() == widget->maximumSize()) {
        widget->setFixedSize(size);
        return;
    }
    if (!widget->minimumSize().isNull())
        widget->setMinimumSize(widget->minimumSize().expandedTo(size));
    widget->resize(size);
}

void fitPanel(QWidget *panel);

// Lets a control take the width its caption, or its own controls, need.
void growToContent(QWidget *control)
{
    if (isPanel(control)) {
        fitPanel(control);
    } else if (auto *area = qobject_cast<QScrollArea *>(control)) {
        // The page scrolls down, never across: the area widens with it.
        QWidget *page = area->widget();
        if (page && isPanel(page)) {
            const int before = page->width();
            fitPanel(page);
            // The area widens by the width the page gained and never narrows.
            area->resize(area->width() + std::max(0, page->width() - before), area->height());
        }
    } else if (auto *pages = qobject_cast<QStackedWidget *>(control)) {
        QSize needed = pages->size();
        for (int i = 0; i < pages->count(); ++i) {
            QWidget *page = pages->widget(i);
            if (isPanel(page)) {
                // Each page starts at the stack's size, and the stack then takes the largest size
                // that any page reached.
                page->resize(pages->size());
                fitPanel(page);
                needed = needed.expandedTo(page->size());
            }
        }
        pages->resize(needed);
    } else if (!isWrapped(control)) {
        // Wrapped labels keep their width here; they grow in height later, in growToLines.
        control->resize(control->size().expandedTo(CaptionRoom(control)));
    }
}

// A word-wrapped caption takes the lines it needs at the width it has.
void growToLines(QWidget *control)
{
    if (isWrapped(control))
        control->resize(control->size().expandedTo(CaptionRoom(control)));
}

void moveBy(QWidget *widget, int dx, int dy)
{
    widget->move(widget->x() + dx, widget->y() + dy);
}

// What stood at the right edge of a grown panel goes with the edge; what
// spanned it stretches.
void keepAtRightEdge(std::vector<Placed> &placed, int designedRight, int left, int grown)
{
    for (Placed &p : placed) {
        // Only widgets whose designed right edge was the rightmost content edge, and which have
        // not moved or been resized, are handled.
        if (rightEdge(p.designed) != designedRight || p.widget->geometry() != p.designed)
            continue;
        // A widget that starts at or left of the leftmost content edge spans the panel, so it is
        // stretched, and so is any combo.
        if (p.designed.left() <= left || qobject_cast<QComboBox *>(p.widget)) {
            p.widget->resize(p.widget->width() + grown, p.widget->height());
            continue;
        }
        moveBy(p.widget, grown, 0);
        // The buttons of its row come along.
        QRect lead = p.designed;
        // Repeats until no more buttons join. Each button lying within 12 pixels to the left of
        // the lead, on the same row band, becomes the new lead, so a chain of buttons moves as
        // one.
        for (bool more = true; more;) {
            more = false;
            for (Placed &q : placed) {
                if (!qobject_cast<QAbstractButton *>(q.widget) || q.widget->geometry() != q.designed
                    || !sideBySide(q.designed, lead) || rightEdge(q.designed) > lead.left()
                    || lead.left() - rightEdge(q.designed) > ButtonRowGap)
                    continue;
                moveBy(q.widget, grown, 0);
                lead = q.designed;
                more = true;
            }
        }
    }
}

// How far a control moves on, across or down, after the one before it: as far
// as that one grew, keeping their designed gap, or clear of it where it ran in.
int pushAlong(int designedStart, int designedEndBefore, int endBefore, int start, bool grew)
{
    // Example: a label ends at 100 and a field is designed at 108, a gap of 8. If the label grew
    // to end at 130 while the field is still at 108, the field moves by 130 + 8 - 108 = 30.
    // Without growth, a field designed at 95 overlaps a label ending at 100 and moves by 100 + 6 -
    // 95 = 11.
    const int gap = designedStart - designedEndBefore;
    if (gap > 0 && grew)
        return std::max(0, endBefore + gap - start);
    return start < endBefore ? endBefore + PushGap - start : 0;
}

void fitPanel(QWidget *panel)
{
    std::vector<Placed> placed;
    // Only direct children are placed here; deeper children are fitted when growToContent recurses
    // into a nested panel.
    for (QWidget *child : panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow() && !explicitlyHidden(child))
            placed.push_back({child, child->geometry()});
    }
    if (placed.empty())
        return;
    int left = panel->width();
    int right = 0;
    int bottom = 0;
    for (const Placed &p : placed) {
        left = std::min(left, p.designed.left());
        right = std::max(right, rightEdge(p.designed));
        bottom = std::max(bottom, bottomEdge(p.designed));
    }
    // The space right of the content, and below it on a later line, is kept as a margin when the
    // panel grows.
    const int rightMargin = std::max(0, panel->width() - right);

    // Controls of one kind designed one under another at one width (a column of
    // panels or buttons) keep one width.
    std::map<const QWidget *, int> columnWidth;
    // When a control needs more than its designed width, every control of the same class with the
    // same designed left edge and width gets that width too, so a column stays even.
    for (const Placed &p : placed) {
        const int room = CaptionRoom(p.widget).width();
        if (room <= p.designed.width() || isWrapped(p.widget))
            continue;
        for (const Placed &q : placed) {
            if (q.designed.left() == p.designed.left() && q.designed.width() == p.designed.width()
                && q.widget->metaObject() == p.widget->metaObject())
                columnWidth[q.widget] = std::max(room, columnWidth[q.widget]);
        }
    }
    const int bottomMargin = std::max(0, panel->height() - bottom);

    // Across, from the left: a control that grew or ran into the next pushes it on.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed &a, const Placed &b) { return a.designed.left() < b.designed.left(); });
    // With controls sorted by designed left edge, each one pushes only later controls that start
    // further right and share its row band. A shift is computed from the neighbour's current
    // position, so a neighbour already pushed far enough moves no further.
    for (size_t i = 0; i < placed.size(); ++i) {
        QWidget *control = placed[i].widget;
        const QRect designed = placed[i].designed;
        growToContent(control);
        if (const auto column = columnWidth.find(control); column != columnWidth.end())
            control->resize(std::max(control->width(), column->second), control->height());
        const bool grew = control->width() > designed.width();
        for (size_t j = i + 1; j < placed.size(); ++j) {
            const Placed &next = placed[j];
            if (next.designed.left() <= designed.left() || !sideBySide(designed, next.designed))
                continue;
            const int shift = pushAlong(next.designed.left(), rightEdge(designed), rightEdge(control->geometry()),
                                        next.widget->x(), grew);
            moveBy(next.widget, shift, 0);
        }
    }
    int width = panel->width();
    for (const Placed &p : placed)
        width = std::max(width, rightEdge(p.widget->geometry()) + rightMargin);
    // The panel grows to the rightmost edge plus its old margin, and this extra width is passed on
    // to the controls that stood at the right edge.
    if (width > panel->width())
        keepAtRightEdge(placed, right, left, width - panel->width());

    // Down, from the top, once the widths are settled: a word-wrapped caption may need more lines.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed &a, const Placed &b) { return a.designed.top() < b.designed.top(); });
    // The overlap test for columns uses current geometry, because the first pass changed both
    // widths and positions.
    for (size_t i = 0; i < placed.size(); ++i) {
        QWidget *control = placed[i].widget;
        const QRect designed = placed[i].designed;
        growToLines(control);
        const bool grew = control->height() > designed.height();
        for (size_t j = i + 1; j < placed.size(); ++j) {
            const Placed &below = placed[j];
            if (below.designed.top() <= designed.top()
                || !aboveOneAnother(control->geometry(), below.widget->geometry()))
                continue;
            const int shift = pushAlong(below.designed.top(), bottomEdge(designed), bottomEdge(control->geometry()),
                                        below.widget->y(), grew);
            moveBy(below.widget, 0, shift);
        }
    }
    int height = panel->height();
    for (const Placed &p : placed)
        height = std::max(height, bottomEdge(p.widget->geometry()) + bottomMargin);
    // setSize leaves the panel alone when nothing grew.
    setSize(panel, QSize(width, height));
}

} // namespace

void FitToTexts(QWidget *window)
{
    // Only a plain panel, or a window without a layout, is fitted; a window with a layout is left
    // to that layout.
    if (isPanel(window) || !window->layout())
        fitPanel(window);
}
