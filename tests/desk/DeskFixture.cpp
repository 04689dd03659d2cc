#include "tests/desk/DeskFixture.h"

#include "launcher/Launcher.h"
#include "store/NumericLocale.h"
#include "ui/kit/MessageBoxes.h"

#include <QDir>
#include <QPrinter>

DeskFixture::DeskFixture()
{
    keepNumericLocaleC(); // as the desk's start does, after the test's application object
    kit::setFlavour(kit::Flavour::Russian); // as the desk's start does
    if (!m_dir.isValid() || !QDir().mkpath(path(QStringLiteral("registry"))) ||
        !QDir().mkpath(documents())) {
        qFatal("cannot make the desk's folders");
    }
    m_settings =
        std::make_unique<QSettings>(path(QStringLiteral("launcher.ini")), QSettings::IniFormat);
    m_settings->setValue(QStringLiteral("registryFolder"), path(QStringLiteral("registry")));

    Desk::Seams seams;
    const auto nextChosen = [this](const QString& caption) {
        dialogCaptions << caption;
        return chosenFiles.isEmpty() ? QString() : chosenFiles.takeFirst();
    };
    seams.chooseOpenFile = [this, nextChosen](QWidget*, const QString& caption, const QString&,
                                              const QString& filter) {
        openFilters << filter;
        return nextChosen(caption);
    };
    seams.chooseSaveFile = [this, nextChosen](QWidget*, const QString& caption,
                                              const QString& suggested, const QString&) {
        suggestedFiles << suggested;
        return nextChosen(caption);
    };
    seams.chooseFolder = [nextChosen](QWidget*, const QString& caption, const QString&) {
        return nextChosen(caption);
    };
    seams.openFile = [this](const QString& file) {
        openedFiles << file;
        return viewerAvailable;
    };
    seams.showFolder = [this](const QString& folder) {
        shownFolders << folder;
        return viewerAvailable;
    };
    seams.setUpPrinter = [this](QPrinter& printer, QWidget*) { return printerSetUp(printer); };
    seams.runCommand = [this](const QString& program, const QStringList& arguments,
                              const QByteArray& input) {
        commands << (QStringList{program} + arguments);
        return commandAnswer(program, arguments, input);
    };
    seams.askServer = [this](QWidget* parent, Desk::ServerLogin& login) {
        return askServer(parent, login);
    };
    seams.documentsFolder = documents();
    // The launcher the desk runs, here in this process on the desk's settings.
    Launcher::Seams launcher;
    launcher.startLorven = [this](const QString& folder) {
        startedLorvenIn << folder;
        return true;
    };
    launcher.chooseTable = [nextChosen](QWidget*, const QString&) {
        return nextChosen(QStringLiteral("table.db"));
    };
    launcher.chooseFolder = [nextChosen](QWidget*, const QString&) {
        return nextChosen(QStringLiteral("folder"));
    };
    launcher.documentsFolder = documents();
    seams.runLauncher = [this, launcher](const std::function<void()>& ended) {
        Launcher(*m_settings, launcher).start();
        ended();
        return true;
    };
    m_desk = std::make_unique<Desk>(*m_settings, std::move(seams));
    m_window = std::make_unique<DeskWindow>(*m_desk);
    m_window->show();
}

bool DeskFixture::click(QAbstractButton& button)
{
    if (!button.isEnabled() || !button.isVisible()) {
        qWarning("the button '%s' is not there to click", qPrintable(button.text()));
        return false;
    }
    QTest::mouseClick(&button, Qt::LeftButton);
    return true;
}

bool DeskFixture::waitFor(TaskPanel& panel)
{
    return QTest::qWaitFor([&panel] { return !panel.isRunning(); }, 60000);
}
