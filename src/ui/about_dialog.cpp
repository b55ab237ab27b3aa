/*
 * Builds the About dialog at fixed positions, makes the web-site label act as a link through an
 * event filter, and paints the program picture with QPainter. RunAboutDialog fills the name and
 * web-site labels only after construction, so the constructor leaves both empty.
 */
#include "about_dialog.h"

#include "constants.h"
#include "designed_widgets.h"
#include "desktop.h"
#include "modal_dialog.h"
#include "translate.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include <cmath>

TfrmAboutDialog::TfrmAboutDialog(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmAboutDialog"));
    setWindowTitle(Tr("About"));
    SetFixedDialogFrame(*this, 262, 176);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(ProgramPicture(48));
    Image1->setGeometry(8, 8, 48, 48);

    lbAppName = new QLabel(this);
    lbAppName->setObjectName(QStringLiteral("lbAppName"));
    lbAppName->setGeometry(68, 8, 186, 16);

    lbWebSite = new QLabel(this);
    lbWebSite->setObjectName(QStringLiteral("lbWebSite"));
    lbWebSite->setGeometry(68, 27, 186, 16);
    QFont link = lbWebSite->font();
    link.setUnderline(true);
    lbWebSite->setFont(link);
    QPalette linkColour = lbWebSite->palette();
    // Painting WindowText in the palette's Link colour makes a plain QLabel look like a link.
    linkColour.setColor(QPalette::WindowText, linkColour.color(QPalette::Link));
    lbWebSite->setPalette(linkColour);
    lbWebSite->setCursor(Qt::PointingHandCursor);
    // QLabel has no click signal, so eventFilter watches the label's mouse releases instead.
    lbWebSite->installEventFilter(this);

    lbNotice = new QLabel(Tr("Copyright (C) The Ravelstock developers.\nAll rights reserved."), this);
    lbNotice->setObjectName(QStringLiteral("lbNotice"));
    lbNotice->setWordWrap(true);
    lbNotice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbNotice->setGeometry(8, 96, 253, 41);

    btnOk = new QPushButton(Tr("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(179, 146, 75, 22);
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

TfrmAboutDialog::~TfrmAboutDialog() = default;

// OK is the cancel button too: Esc and the close box answer OK.
void TfrmAboutDialog::reject()
{
    accept();
}

bool TfrmAboutDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lbWebSite && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        lbWebSiteClick();
        // Returning true consumes the release, so the label does nothing more with it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmAboutDialog::lbWebSiteClick()
{
    OpenDocument(lbWebSite->text());
}

QPixmap ProgramPicture(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything below is drawn in a 48-unit square and scaled, so at size 16 every coordinate is
    // multiplied by 16/48 = 1/3.
    p.scale(size / 48.0, size / 48.0);

    p.setPen(QPen(QColor(0x4E, 0x6E, 0x30), 1.5));
    p.setBrush(QColor(0x7A, 0xA0, 0x54));
    p.drawRoundedRect(QRectF(1.5, 1.5, 45, 45), 9, 9);

    // Seven of the nine dots reached: a note well on its way to being learned.
    constexpr int Dots = 9;
    for (int i = 0; i < Dots; ++i) {
        // Angles start at -π/2 and grow in steps of 2π/9; with y pointing down, the dots run
        // clockwise from the top, and dot 0 sits at (24, 24 − 14) = (24, 10).
        const double a = -M_PI / 2 + i * 2 * M_PI / Dots;
        const QPointF centre(24 + 14 * std::cos(a), 24 + 14 * std::sin(a));
        p.setPen(Qt::NoPen);
        // Dots 0 to 6 are white and dots 7 and 8 pale, so the pale pair sits just left of the top.
        p.setBrush(i < 7 ? QColor(Qt::white) : QColor(0xC8, 0xDC, 0xB4));
        p.drawEllipse(centre, 4, 4);
    }
    // The centre dot is drawn last so it lies over the tile, still with no pen from the loop.
    p.setBrush(QColor(0xFF, 0xD2, 0x30));
    p.drawEllipse(QPointF(24, 24), 5, 5);
    return pixmap;
}

void RunAboutDialog(QWidget *owner)
{
    TfrmAboutDialog dialog(owner);
    dialog.lbAppName->setText(AppTitleVersion);
    dialog.lbWebSite->setText(AppWebSite);
    // Sized to its text so that only the text, not the label's designed width, reacts to the
    // click.
    dialog.lbWebSite->adjustSize();
    FitToTexts(&dialog);
    RunDialog(dialog);
}
