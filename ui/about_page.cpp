#include "ui/about_page.h"

#include "ui/keyboard_access.h"
#include "ui/screen_units.h"

#include <QLabel>
#include <QPixmap>

namespace domira {

AboutPage::AboutPage(QWidget* parent) : QWidget(parent) {
    setObjectName("frmAbout");
    picture_ = new QLabel(this);
    picture_->setObjectName("Picture2");
    QRect area = TwipsRect(135, 180, 1980, 4560);
    picture_->setGeometry(area);
    picture_->setPixmap(ScreenPicture(":/domira/about.png", area.size(), Qt::KeepAspectRatio));
    picture_->setAlignment(Qt::AlignCenter);
    Describe(picture_, QStringLiteral("Domira"), QStringLiteral("The program's picture"));

    lblAboutText_ = new QLabel(this);
    lblAboutText_->setObjectName("lblAboutText");
    lblAboutText_->setFrameStyle(QFrame::Box | QFrame::Plain);
    lblAboutText_->setTextFormat(Qt::PlainText);
    lblAboutText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblAboutText_->setMargin(2);
    PlaceTwips(lblAboutText_, 2250, 180, 5190, 4560);
    Describe(lblAboutText_, QStringLiteral("About Domira"),
             QStringLiteral("The program's name, version and build date"));
}

void AboutPage::setAboutText(const std::string& text) {
    text_ = text;
    // The label breaks lines at LF; the CR of each CR LF would show as a box.
    QString shown = QString::fromStdString(text);
    shown.remove(QChar('\r'));
    lblAboutText_->setText(shown);
    lblAboutText_->setAccessibleName(shown.simplified());
}

} // namespace domira
