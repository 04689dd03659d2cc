#include "ui/dialogs/Unit5.h"

#include "ui/kit/Button.h"
#include "ui/kit/EventEntry.h"
#include "ui/kit/Label.h"
#include "ui/kit/ListBox.h"
#include "ui/kit/NameMatcher.h"
#include "ui/main/Unit1.h"

#include <QLineEdit>
#include <limits>

TForm5* Form5 = nullptr;
std::int32_t findpos = 0;

namespace {

kit::Button* makeButton(const QString& caption, int top, QWidget* parent)
{
    auto* button = new kit::Button(caption, parent);
    button->setGeometry(128, top, 75, 17);
    return button;
}

} // namespace

TForm5::TForm5() : kit::DialogForm(kit::Placement::OverMainForm)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Поиск"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // The window fits its controls: a 203 x 73 client area inside a 3-pixel border.
    setClientSize(209, 79);
    auto* area = new QWidget(this);
    area->setGeometry(3, 3, 203, 73);

    // Created in tab order: Edit1, "Найти", "Найти далее", "Закрыть".
    Edit1 = new QLineEdit(area);
    Edit1->setGeometry(0, 32, 121, 21);
    Edit1->setMaxLength(std::numeric_limits<int>::max());
    Label1 = new kit::Label(QStringLiteral("Введите название"), area);
    Button1 = makeButton(QStringLiteral("Найти"), 8, area);
    Button2 = makeButton(QStringLiteral("Найти далее"), 32, area);
    Button3 = makeButton(QStringLiteral("Закрыть"), 56, area);
    Label2 = new kit::Label(QStringLiteral("или начало названия:"), area);
    Label2->move(0, 16);

    // Only the user's edits search: textEdited, unlike textChanged, ignores setText.
    connect(Edit1, &QLineEdit::textEdited, this,
            [this] { kit::runHandler([this] { Button1Click(); }); });
    Button1->onClick([this] { Button1Click(); });
    Button2->onClick([this] { Button2Click(); });
    Button3->onClick([this] { Button3Click(); });
}

void TForm5::Button3Click()
{
    close();
}

void TForm5::Button1Click()
{
    findpos = 0;
    findFrom(0);
}

void TForm5::Button2Click()
{
    findFrom(findpos);
}

void TForm5::findFrom(std::int32_t start)
{
    // Unit for unit: no case folding, no locale, no trimming; an empty text begins every name.
    const kit::NameMatcher text(Edit1->text(), kit::NameMatcher::Kind::BeginsWith);
    const int found = Form1->ListBox1->find(text, start, reccount);
    if (found < 0)
        return;
    Form1->ListBox1->setItemIndex(found);
    Form1->select();
    findpos = found + 1;
}
