#pragma once

#include <QDialog>

class QChartView;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;
class TCategoryTree;

// The statistics of one category, or of all notes: how many there are, when
// the first was made, and four charts. Changes no data.
class TfrmStatsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmStatsDialog(QWidget *owner = nullptr);
    ~TfrmStatsDialog() override;

    // The category whose charts are drawn; empty stands for All.
    QString FCategoryId;

    // The number of days of the period chosen in cbStatsPeriod.
    int PeriodDays() const;
    // Fills the four charts for FCategoryId and the chosen period.
    void UpdateCharts();

    QLabel *lbCategoryNameValue;
    QComboBox *cbStatsPeriod;
    QScrollArea *scrollStats;
    QLabel *lbTotalItemsValue;
    QLabel *lbCategoryAgeValue;
    QChartView *chartDueNotes;
    QChartView *chartDueNotesTotal;
    QChartView *chartNotesByAge;
    QChartView *chartAddedNotes;
    QPushButton *btnOk;

protected:
    void showEvent(QShowEvent *event) override;
};

// The Statistics command: shows the dialog for the category focused in the
// tree and returns when it closes.
void RunStatsDialog(const TCategoryTree &tree, QWidget *owner);
