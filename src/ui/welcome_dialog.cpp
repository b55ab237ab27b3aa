#include "welcome_dialog.h"

#include "designed_widgets.h"
#include "modal_dialog.h"
#include "translate.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>

#include <cmath>

namespace {

struct Page
{
    const char *page;
    const char *label;
    QString text;
};

QList<Page> pages()
{
    return {
        {"tbsIntro", "lblIntro",
         Tr("Welcome to Ravelstock. I will help you memorize and remember anything you want to know.\n"
            "\n"
            "Working with Ravelstock is easy as 1, 2, 3...\n"
            "\n"
            "1) Input\n"
            "2) Review\n"
            "3) Learn")},
        {"tbsInput", "lblInput",
         Tr("When you find something that you want to remember, create a new note in Ravelstock (click the Add "
            "Note button on the toolbar) and type in the information.\n"
            "\n"
            "There are two types of notes in Ravelstock:\n"
            "\n"
            "1) Note - this is for information, where exact memorization is not a priority (articles, jokes, "
            "instructions)\n"
            "\n"
            "2) Question & Answer - this is for information, which you want to remember exactly as is (words, "
            "dates, names)")},
        {"tbsReview", "lblReview",
         Tr("Check Ravelstock regularly (look at it as another email client) for new due notes. After reviewing "
            "a note (by clicking Mark Learned for a note, or by rating you answser from 1 to 5 for a question), "
            "Ravelstock will schedule the next due date for this note.\n"
            "\n"
            "Ravelstock will do this intelligently, so that the due date is far enough to not annoy you and soon "
            "enough to not forget it completely. This is the best way for the brain to remember something.")},
        {"tbsLearn", "lblLearn",
         Tr("After reviewing a note ten times, you have already learned it so well, that you don't need to review "
            "it again in foreseeable future. Ravelstock will stop showing you this note when reviewing your "
            "notes.")},
        {"tbsFinish", "lblFinish",
         Tr("Now you're ready to start!\n"
            "\n"
            "Remember, there is no need to save your notes. Ravelstock will do so automatically.\n"
            "\n"
            "It's best to review your notes every day, but you will do just fine, if you postpone some of the "
            "reviews or learn some notes ahead of time.\n"
            "\n"
            "Happy learning!")},
    };
}

// The three steps of the first page, input, review and learn, as a path of
// three numbered stones climbing to a star.
QPixmap illustration()
{
    QPixmap pixmap(65, 128);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    const QPointF stones[] = {{20, 108}, {44, 76}, {20, 44}};
    p.setPen(QPen(QColor(0xB8, 0xCF, 0xA0), 4, Qt::DotLine, Qt::RoundCap));
    p.drawPolyline(stones, 3);
    p.drawLine(stones[2], QPointF(44, 16));

    const QColor fills[] = {QColor(0x30, 0x7B, 0x19), QColor(0x4A, 0xB5, 0x39), QColor(0x7A, 0xA0, 0x54)};
    QFont font = p.font();
    font.setPixelSize(14);
    font.setBold(true);
    p.setFont(font);
    for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(fills[i].darker(130), 1.5));
        p.setBrush(fills[i]);
        p.drawEllipse(stones[i], 12, 12);
        p.setPen(Qt::white);
        p.drawText(QRectF(stones[i].x() - 12, stones[i].y() - 12, 24, 24), Qt::AlignCenter, QString::number(i + 1));
    }

    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? 4.5 : 11;
        const double a = -M_PI / 2 + i * M_PI / 5;
        const QPointF pt(44 + r * std::cos(a), 16 + r * std::sin(a));
        i ? star.lineTo(pt) : star.moveTo(pt);
    }
    star.closeSubpath();
    p.setPen(QPen(QColor(0xB0, 0x80, 0x00), 1));
    p.setBrush(QColor(0xFF, 0xD2, 0x30));
    p.drawPath(star);
    return pixmap;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, int left)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(left, 7, 75, 25);
    return button;
}

} // namespace

TfrmWelcomeDialog::TfrmWelcomeDialog(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmWelcomeDialog"));
    setWindowTitle(Tr("Getting Started"));
    SetFixedDialogFrame(*this, 484, 249);
    // The face of a page: white with black writing on a light desktop, dark
    // with light writing under a dark theme.
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Base));
    face.setColor(QPalette::WindowText, face.color(QPalette::Text));
    setPalette(face);
    setAutoFillBackground(true);

    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setPixmap(illustration());
    Image->setGeometry(28, 20, 65, 128);

    // The pages have no tabs: only the buttons turn them.
    Pages = new QStackedWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    Pages->setGeometry(120, 0, 353, 205);
    for (const Page &page : pages()) {
        auto *sheet = new QWidget(Pages);
        sheet->setObjectName(QLatin1String(page.page));
        auto *label = new QLabel(page.text, sheet);
        label->setObjectName(QLatin1String(page.label));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setGeometry(0, 10, 345, 159);
        Pages->addWidget(sheet);
    }

    pnlButtons = new QWidget(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->setGeometry(0, 249 - 38, 484, 38);
    btnBack = makeButton(pnlButtons, "btnBack", Tr("<< &Back"), 235);
    btnNext = makeButton(pnlButtons, "btnNext", Tr("&Next >>"), 316);
    btnNext->setDefault(true);
    btnClose = makeButton(pnlButtons, "btnClose", Tr("&Close"), 401);

    connect(Pages, &QStackedWidget::currentChanged, this, &TfrmWelcomeDialog::PagesChange);
    connect(btnNext, &QPushButton::clicked, this, &TfrmWelcomeDialog::btnNextClick);
    connect(btnBack, &QPushButton::clicked, this, &TfrmWelcomeDialog::btnBackClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // Wide enough for the caption the last page gives it.
    btnNext->setText(Tr("&Finish"));
    btnNext->resize(btnNext->size().expandedTo(CaptionRoom(btnNext)));
    Pages->setCurrentIndex(0);
    PagesChange();
    FitToTexts(this);
}

TfrmWelcomeDialog::~TfrmWelcomeDialog() = default;

// Esc and the close box close it as Close does.
void TfrmWelcomeDialog::reject()
{
    accept();
}

void TfrmWelcomeDialog::PagesChange()
{
    const bool last = Pages->currentIndex() == Pages->count() - 1;
    btnBack->setEnabled(Pages->currentIndex() > 0);
    btnNext->setText(last ? Tr("&Finish") : Tr("&Next >>"));
}

void TfrmWelcomeDialog::btnNextClick()
{
    if (Pages->currentIndex() == Pages->count() - 1)
        accept();
    else
        Pages->setCurrentIndex(Pages->currentIndex() + 1);
}

void TfrmWelcomeDialog::btnBackClick()
{
    if (Pages->currentIndex() > 0)
        Pages->setCurrentIndex(Pages->currentIndex() - 1);
}

void RunWelcomeDialog(QWidget *owner)
{
    TfrmWelcomeDialog dialog(owner);
    RunDialog(dialog);
}
