#include "app/Application.h"

#include "store/Exception.h"
#include "store/Unit2.h"
#include "ui/dialogs/Unit3.h"
#include "ui/dialogs/Unit5.h"
#include "ui/dialogs/Unit6.h"
#include "ui/kit/EventEntry.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/MessageBoxes.h"
#include "ui/kit/RaiseRequest.h"
#include "ui/main/Unit1.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdint>

namespace {

// The location the last-chance report names; its meaning is free, so one fixed value
// marks a failure in start-up.
constexpr std::uint32_t startUpAddress = 0x0040A1C4;

QString programFileName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

} // namespace

Application::Application()
{
    kit::setApplicationTitle(titleFor(QCoreApplication::applicationFilePath()));
    kit::installFonts();
    // Other programs may commit to the table between two actions of the user: each action
    // sees their commits (once, not on every read).
    kit::setActionStart([] {
        if (DataModule2)
            DataModule2->Table1->beginUserAction();
    });
}

Application::~Application()
{
    kit::setActionStart({});
    while (!m_owned.empty()) {
        Owned& newest = m_owned.back();
        newest.forget();
        newest.object.reset();
        m_owned.pop_back();
    }
}

QString Application::titleFor(const QString& programFilePath)
{
    const QString fileName = QFileInfo(programFilePath).fileName();
    const QString name = fileName.left(fileName.indexOf(u'.'));
    // The first character stays as written; only the rest is folded to lower case.
    return name.left(1) + name.mid(1).toLower();
}

template <class T> void Application::create(T*& reference)
{
    auto object = std::make_unique<T>();
    reference = object.get();
    m_owned.push_back({std::move(object), [global = &reference] { *global = nullptr; }});
}

bool Application::startUp()
{
    QString kindName;
    QString message;
    try {
        create(Form1);
        create(DataModule2);
        create(Form5);
        create(AboutBox);
        create(Form3);
        return true;
    } catch (const Exception& failure) {
        kindName = QString::fromLatin1(failure.kindName());
        message = failure.message();
    } catch (const std::exception& failure) {
        kindName = QStringLiteral("Exception");
        message = QString::fromUtf8(failure.what());
    }
    kit::showLastChanceReport(
        kit::lastChanceText(kindName, programFileName(), startUpAddress, message));
    return false;
}

int Application::run()
{
    if (!startUp())
        return 1;
    Form1->show();
    // Another start on the registry's folder (the menu's launcher) brings this window to the
    // front rather than starting a second copy beside it.
    const kit::RaiseListener raiseRequests(*Form1, QDir::currentPath());
    return QApplication::exec();
}
