#include "ui/dialogs/Unit6.h"

#include "ui/kit/Button.h"
#include "ui/kit/EventEntry.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Label.h"
#include "ui/kit/MemoEdit.h"
#include "ui/pictures/Pictures.h"

#include <QDesktopServices>
#include <QFrame>
#include <QMouseEvent>
#include <QUrl>

TAboutBox* AboutBox = nullptr;

namespace {

const QColor silver(192, 192, 192);
const QColor lime(0, 255, 0);
const QColor blue(0, 0, 255);

void openInBrowser(const QString& address)
{
    QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

void setColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

} // namespace

TAboutBox::TAboutBox() : kit::DialogForm(kit::Placement::ScreenCenter), m_openUrl(openInBrowser)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    setWindowIcon(pictures::programIcon());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setClientSize(298, 254);
    setColour(this, QPalette::Window, Qt::black);
    setAutoFillBackground(true);

    // A raised inner bevel inside a lowered outer one: a sunken box of 1-pixel lines.
    Panel1 = new QFrame(this);
    Panel1->setGeometry(8, 8, 281, 193);
    Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Panel1->setLineWidth(1);
    Panel1->setMidLineWidth(0);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setGeometry(8, 8, 33, 33);
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setPixmap(pictures::programPicture(32));

    // The memo comes before "OK" in tab order, the panel taking no focus itself.
    Memo1 = new kit::MemoEdit(Panel1, kit::MemoEdit::Mode::ReadOnly);
    Memo1->setGeometry(8, 48, 265, 137);
    Memo1->setText(QStringLiteral("Программа написана Vexlo`ом.\r\n"
                                  "Предназначена для хранения информации о \r\n"
                                  "чём-то там в базе данных."));
    QPalette memoColours = Memo1->palette();
    memoColours.setColor(QPalette::Base, Qt::black);
    memoColours.setColor(QPalette::Text, lime);
    Memo1->setPalette(memoColours);

    OKButton = new kit::Button(QStringLiteral("OK"), this);
    OKButton->setGeometry(119, 220, 75, 25);
    setColour(OKButton, QPalette::ButtonText, blue);
    setDefaultButton(OKButton);

    Label1 = new kit::Label(QString(), this);
    QFont link(QStringLiteral("Lucida Sans"));
    link.setPixelSize(16);
    link.setBold(true);
    link.setItalic(true);
    Label1->setFont(link);
    Label1->setCaption(QStringLiteral("lorven.example.org"));
    Label1->move(56, 200);
    setColour(Label1, QPalette::WindowText, blue);
    Label1->setCursor(Qt::PointingHandCursor);
    Label1->installEventFilter(this);

    Label2 = new kit::Label(QString(), Panel1);
    QFont title = kit::defaultFont();
    title.setPixelSize(13);
    title.setBold(true);
    Label2->setFont(title);
    Label2->setCaption(QStringLiteral("Лорвен v. 1.0."));
    Label2->move(48, 16);
    setColour(Label2, QPalette::WindowText, silver);

    OKButton->onClick([this] { OKButtonClick(); });
}

void TAboutBox::Label1Click()
{
    m_openUrl(QStringLiteral("http://") + Label1->caption());
}

void TAboutBox::OKButtonClick()
{
    close();
}

void TAboutBox::setUrlOpener(UrlOpener opener)
{
    m_openUrl = opener ? std::move(opener) : UrlOpener(openInBrowser);
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event)
{
    // A click: the left button released over the link after being pressed on it.
    if (watched == Label1 && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            Label1->rect().contains(mouse->position().toPoint()))
            kit::runHandler([this] { Label1Click(); });
    }
    return kit::DialogForm::eventFilter(watched, event);
}
