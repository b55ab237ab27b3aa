#include "stats_dialog.h"

#include "categories.h"
#include "designed_widgets.h"
#include "category_tree.h"
#include "guarded.h"
#include "items.h"
#include "modal_dialog.h"
#include "statistics.h"
#include "translate.h"

#include <QAreaSeries>
#include <QChart>
#include <QGuiApplication>
#include <QChartView>
#include <QComboBox>
#include <QFrame>
#include <QGraphicsLayout>
#include <QLegend>
#include <QLabel>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QValueAxis>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace {

// The days each entry of cbStatsPeriod stands for, in the list's order.
constexpr std::array<int, 6> PeriodDaysByIndex = {7, 30, 90, 180, 365, 1095};
constexpr int DefaultPeriodIndex = 1;

const QColor AreaColour(0x7A, 0xA0, 0x54);

// The pie's chart as designed, and the width of the charts it may grow to.
constexpr int PieChartWidth = 363;
constexpr int FullChartWidth = 570;
// A chart gives a legend beside its plot no more than this part of its width.
constexpr double LegendShare = 0.4;

QLabel *makeLabel(QWidget *parent, const char *name, const QString &caption, int left, int top)
{
    auto *label = new QLabel(caption, parent);
    if (name)
        label->setObjectName(QLatin1String(name));
    label->move(left, top);
    label->adjustSize();
    return label;
}

QFont pixelFont(const QFont &from, int pixels, bool bold)
{
    QFont font = from;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QChartView *makeChartView(QWidget *parent, const char *name, const QString &title, const QRect &place)
{
    auto *chart = new QChart;
    chart->setTitle(title);
    chart->setTitleFont(pixelFont(chart->titleFont(), 19, true));
    // The face and the writing in the palette's colours: white and black on
    // a light desktop, and a dark face under a dark theme.
    const QPalette palette = parent ? parent->palette() : QGuiApplication::palette();
    chart->setTitleBrush(palette.color(QPalette::Text));
    chart->setBackgroundBrush(palette.color(QPalette::Base));
    chart->setBackgroundPen(QPen(palette.color(QPalette::Mid)));
    chart->setBackgroundRoundness(0);
    chart->setDropShadowEnabled(false);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setVisible(false);
    chart->legend()->setFont(pixelFont(chart->legend()->font(), 11, false));
    chart->legend()->setLabelColor(palette.color(QPalette::Text));
    // The chart's white face fills the whole view, its border on the view's edge.
    chart->layout()->setContentsMargins(0, 0, 0, 0);

    auto *view = new QChartView(chart, parent);
    view->setObjectName(QLatin1String(name));
    view->setFrameShape(QFrame::NoFrame);
    view->setRenderHint(QPainter::Antialiasing);
    view->setRubberBand(QChartView::NoRubberBand);
    view->setInteractive(false);
    view->setGeometry(place);
    view->setAccessibleName(title);
    return view;
}

QValueAxis *makeAxis(QChart *chart, const QString &title, Qt::Alignment alignment)
{
    auto *axis = new QValueAxis(chart);
    axis->setTitleText(title);
    // Written like the chart's title, which has the palette's text colour.
    const QColor text = chart->titleBrush().color();
    axis->setTitleBrush(text);
    axis->setLabelsColor(text);
    axis->setLinePenColor(text);
    QColor grid = text;
    grid.setAlphaF(0.2f);
    axis->setGridLineColor(grid);
    axis->setTitleFont(pixelFont(axis->titleFont(), 13, false));
    // Counts and day numbers are whole; "%d" makes the axis print them so.
    axis->setLabelFormat(QStringLiteral("%d"));
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    chart->addAxis(axis, alignment);
    return axis;
}

// The notes axis starts a quarter of its length down: the plot and its axes
// keep to the lower three quarters of the place they would have, the title
// stays on top.
// The place is worked out afresh after every change of the data, when the
// plot area has been set back to automatic.
void lowerPlot(QChart *chart)
{
    auto lowered = std::make_shared<QRectF>();
    QObject::connect(chart, &QChart::plotAreaChanged, chart, Guarded([chart, lowered](const QRectF &area) {
                         // Its own change coming back, give or take a rounding.
                         if (std::abs(area.top() - lowered->top()) < 1
                             && std::abs(area.bottom() - lowered->bottom()) < 1)
                             return;
                         *lowered = area.adjusted(0, area.height() / 4, 0, 0);
                         chart->setPlotArea(*lowered);
                         // Set within the layout's pass, the area moves the series but not the axes,
                         // already placed: laid out once more, the axes and their grid follow it.
                         chart->layout()->invalidate();
                     }));
}

// One area series over a days axis and a notes axis.
void addAreaSeries(QChartView *view, bool axisFromQuarterHeight)
{
    QChart *chart = view->chart();
    auto *area = new QAreaSeries(chart);
    area->setUpperSeries(new QLineSeries(area));
    area->setColor(AreaColour);
    area->setBorderColor(AreaColour);
    area->setPointsVisible(false);
    area->setPointLabelsVisible(false);
    chart->addSeries(area);
    area->attachAxis(makeAxis(chart, Tr("Days"), Qt::AlignBottom));
    area->attachAxis(makeAxis(chart, Tr("Notes"), Qt::AlignLeft));
    if (axisFromQuarterHeight)
        lowerPlot(chart);
}

void addPieSeries(QChartView *view)
{
    QChart *chart = view->chart();
    auto *pie = new QPieSeries(chart);
    chart->addSeries(pie);
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignRight);
}

// A whole step of 1, 2 or 5 times a power of ten that cuts the span into at
// most about the given number of pieces.
double wholeStep(double span, int pieces)
{
    const double raw = span / pieces;
    if (raw <= 1)
        return 1;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double r = raw / magnitude;
    return (r <= 1 ? 1 : r <= 2 ? 2 : r <= 5 ? 5 : 10) * magnitude;
}

QValueAxis *axisOf(QChart *chart, Qt::Orientation orientation)
{
    return static_cast<QValueAxis *>(chart->axes(orientation).constFirst());
}

const StatsSeries *firstSeries(const StatsChart &data)
{
    return data.series.empty() ? nullptr : &data.series.front();
}

// The axes are set first and the points go over in one replace, so the
// series works out its shape once, not once per point or per axis change.
void showArea(QChartView *view, const StatsChart &data)
{
    QChart *chart = view->chart();
    auto *area = static_cast<QAreaSeries *>(chart->series().constFirst());
    QList<QPointF> points;
    double highest = 0;
    if (const StatsSeries *series = firstSeries(data)) {
        points.reserve(qsizetype(series->points.size()));
        for (const StatsPoint &p : series->points) {
            points.append(QPointF(p.x, p.y));
            highest = std::max(highest, p.y);
        }
    }

    area->upperSeries()->clear();
    const double first = points.isEmpty() ? 0 : points.constFirst().x();
    const double last = points.isEmpty() ? 0 : points.constLast().x();
    QValueAxis *days = axisOf(chart, Qt::Horizontal);
    days->setTickInterval(wholeStep(last - first, 10));
    days->setRange(first, std::max(last, first + 1));
    // A flat chart still shows a notes axis from 0 to 1.
    QValueAxis *notes = axisOf(chart, Qt::Vertical);
    const double step = wholeStep(std::max(highest, 1.0), 5);
    notes->setTickInterval(step);
    notes->setRange(0, std::ceil(std::max(highest, 1.0) / step) * step);
    // New labels may need another width: the plot area is worked out again.
    chart->setPlotArea(QRectF());
    area->upperSeries()->replace(points);
}

// The slices are kept and given their new values, so the legend stays put.
void showPie(QChartView *view, const StatsChart &data)
{
    auto *pie = static_cast<QPieSeries *>(view->chart()->series().constFirst());
    const StatsSeries *series = firstSeries(data);
    const qsizetype count = series ? qsizetype(series->slices.size()) : 0;
    if (pie->count() != count) {
        pie->clear();
        for (qsizetype i = 0; i < count; ++i)
            pie->append(new QPieSlice(pie));
    }
    const QList<QPieSlice *> slices = pie->slices();
    QLegend *legend = view->chart()->legend();
    const QFontMetrics metrics(legend->font());
    int widest = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const StatsSlice &from = series->slices[size_t(i)];
        QPieSlice *slice = slices[i];
        slice->setLabel(from.label);
        slice->setValue(double(from.count));
        slice->setColor(from.color);
        slice->setLabelVisible(false);
        widest = std::max(widest, metrics.horizontalAdvance(from.label));
    }
    // Room for the whole of every label beside its marker; longer captions (German ones) widen the chart.
    legend->setMinimumWidth(widest + 3 * metrics.height());
    const int wanted = int(std::ceil((widest + 4 * metrics.height()) / LegendShare));
    view->resize(std::clamp(wanted, PieChartWidth, FullChartWidth), view->height());
}

} // namespace

TfrmStatsDialog::TfrmStatsDialog(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmStatsDialog"));
    setWindowTitle(Tr("Statistics"));
    SetFixedDialogFrame(*this, 628, 408);

    makeLabel(this, "lbCategoryName", Tr("Category:"), 10, 9);
    lbCategoryNameValue = makeLabel(this, "lbCategoryNameValue", QString(), 74, 9);
    lbCategoryNameValue->resize(290, lbCategoryNameValue->fontMetrics().height());
    QLabel *lbStatsPeriod = makeLabel(this, "lbStatsPeriod", Tr("Statistics period:"), 375, 9);
    cbStatsPeriod = new QComboBox(this);
    lbStatsPeriod->setBuddy(cbStatsPeriod);
    cbStatsPeriod->setObjectName(QStringLiteral("cbStatsPeriod"));
    cbStatsPeriod->setEditable(false);
    cbStatsPeriod->setGeometry(475, 4, 145, 21);
    cbStatsPeriod->addItems({Tr("7 Days"), Tr("1 Month"), Tr("3 Months"), Tr("6 Months"), Tr("1 Year"), Tr("3 Years")});
    cbStatsPeriod->setCurrentIndex(DefaultPeriodIndex);

    scrollStats = new QScrollArea(this);
    scrollStats->setObjectName(QStringLiteral("scrollStats"));
    scrollStats->setGeometry(8, 28, 612, 333);
    scrollStats->setAccessibleName(Tr("Statistics"));
    scrollStats->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollStats->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollStats->verticalScrollBar()->setTracking(true);
    scrollStats->verticalScrollBar()->setSingleStep(20);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("scrollStatsContent"));
    content->setAutoFillBackground(true);
    content->setFixedSize(590, 1102);

    makeLabel(content, "lbTotalItems", Tr("Total number of notes in this category:"), 9, 9);
    lbTotalItemsValue = makeLabel(content, "lbTotalItemsValue", QString(), 256, 9);
    makeLabel(content, "lbCategoryAge", Tr("First note in this category created on:"), 9, 28);
    lbCategoryAgeValue = makeLabel(content, "lbCategoryAgeValue", QString(), 256, 28);
    for (QLabel *value : {lbTotalItemsValue, lbCategoryAgeValue})
        value->resize(320, value->fontMetrics().height());

    // The line under a chart explains it; a screen reader hears it as the chart's description.
    const auto explain = [content](QChartView *chart, const char *name, const QString &text, int top) {
        chart->setAccessibleDescription(makeLabel(content, name, text, 9, top)->text());
    };
    chartDueNotes = makeChartView(content, "chartDueNotes", Tr("Due Notes"), QRect(9, 59, FullChartWidth, 223));
    addAreaSeries(chartDueNotes, false);
    explain(chartDueNotes, "lbDueNotes",
            Tr("Shows the number of notes due for a given day. 0 is today, 1 is tomorrow.."), 288);
    chartDueNotesTotal =
        makeChartView(content, "chartDueNotesTotal", Tr("Due Notes (Cumulative)"), QRect(9, 323, FullChartWidth, 223));
    addAreaSeries(chartDueNotesTotal, true);
    explain(chartDueNotesTotal, "lbDueNotesTotal",
            Tr("Shows the total number of notes due for a given day, if you don't learn them sooner."), 549);
    chartNotesByAge = makeChartView(content, "chartNotesByAge", Tr("Notes By Age"), QRect(9, 584, PieChartWidth, 223));
    addPieSeries(chartNotesByAge);
    explain(chartNotesByAge, "lbNotesByAge",
            Tr("Shows how much of the notes in this category are new, young, mature or completed."), 813);
    chartAddedNotes = makeChartView(content, "chartAddedNotes", Tr("Added Notes"), QRect(9, 850, FullChartWidth, 223));
    addAreaSeries(chartAddedNotes, true);
    explain(chartAddedNotes, "lbAddedNotes",
            Tr("Shows the number of notes added on a particular day. 0 is today, -1 is yesterday.."), 1078);
    scrollStats->setWidget(content);

    auto *bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(8, 370, 612, 2);

    btnOk = new QPushButton(Tr("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(537, 378, 83, 22);
    btnOk->setDefault(true);
    // Esc closes the dialog too; there is nothing to cancel.
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

    // The charts are filled when the dialog shows; until then a change of
    // period has nothing to redraw.
    connect(cbStatsPeriod, &QComboBox::currentIndexChanged, this, Guarded([this] {
                if (isVisible())
                    UpdateCharts();
            }));
    FitToTexts(this);
}

TfrmStatsDialog::~TfrmStatsDialog() = default;

int TfrmStatsDialog::PeriodDays() const
{
    const int index = cbStatsPeriod->currentIndex();
    return index >= 0 && index < int(PeriodDaysByIndex.size()) ? PeriodDaysByIndex[size_t(index)]
                                                               : PeriodDaysByIndex[DefaultPeriodIndex];
}

void TfrmStatsDialog::UpdateCharts()
{
    const int days = PeriodDays();
    StatsChart data;
    const std::array<std::pair<int, QChartView *>, 4> charts = {{
        {StatsDueNotes, chartDueNotes},
        {StatsDueNotesTotal, chartDueNotesTotal},
        {StatsAddedNotes, chartAddedNotes},
        {StatsNotesByAge, chartNotesByAge},
    }};
    for (const auto &[kind, view] : charts) {
        Items().FillStatsChart(kind, FCategoryId, data, days);
        if (kind == StatsNotesByAge)
            showPie(view, data);
        else
            showArea(view, data);
    }
}

void TfrmStatsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        UpdateCharts();
}

void RunStatsDialog(const TCategoryTree &tree, QWidget *owner)
{
    TfrmStatsDialog dialog(owner);
    const QString id = FocusedCategoryId(tree);
    dialog.lbCategoryNameValue->setText(FocusedCategoryName(tree));
    dialog.lbTotalItemsValue->setText(Items().GetStatsText(StatsTotalItems, id));
    dialog.lbCategoryAgeValue->setText(Items().GetStatsText(StatsCategoryAge, id));
    dialog.FCategoryId = id;
    RunDialog(dialog);
}
