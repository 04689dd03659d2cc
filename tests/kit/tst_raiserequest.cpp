// Another start bringing a running copy's window to the front: real windows, a real local
// socket between the listener and the one that asks (both in this process, the asker's wait
// running the listener's events).

#include "ui/kit/RaiseRequest.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>

using namespace std::chrono_literals;

class TestRaiseRequest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void bringsTheWindowForward_data();
    void bringsTheWindowForward();
    void answersBehindWhenNoWindowBecomesActive();
    void findsTheFolderHoweverItIsSpelt();
    void nameIsAHashInAFolderOfTheUsersOwn_data();
    void nameIsAHashInAFolderOfTheUsersOwn();
    void secondListenerLeavesTheFirstItsName();
    void silentListenerIsWaitedForOnlyAsLongAsAsked();
    void waitsForAListenerThatIsStarting();
    void staleNameIsTakenOver();

private:
    QString folder(const QString& name) const
    {
        const QString path = m_dir->filePath(name);
        QDir().mkpath(path);
        return path;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QWidget> m_window; // the running copy's main window
    std::unique_ptr<QWidget> m_other;  // another program's window, in front of it
};

void TestRaiseRequest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_window = std::make_unique<QWidget>();
    m_window->setWindowTitle(QStringLiteral("Lorven"));
    m_window->resize(300, 200);
    m_other = std::make_unique<QWidget>();
    m_other->resize(300, 200);
}

void TestRaiseRequest::cleanup()
{
    m_other.reset();
    m_window.reset();
    m_dir.reset();
}

void TestRaiseRequest::bringsTheWindowForward_data()
{
    QTest::addColumn<QString>("where"); // where the window is when asked
    QTest::newRow("minimized") << "minimized";
    QTest::newRow("minimized while maximized") << "minimized while maximized";
    QTest::newRow("behind another window") << "behind";
    QTest::newRow("a dialog open over it") << "dialog";
    QTest::newRow("in front already") << "in front";
}

void TestRaiseRequest::bringsTheWindowForward()
{
    QFETCH(QString, where);
    const kit::RaiseListener listener(*m_window, folder(QStringLiteral("registry")));
    QVERIFY(listener.isListening());
    QDialog dialog(m_window.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    Qt::WindowStates kept = Qt::WindowNoState;
    if (where.startsWith(u"minimized")) {
        if (where.endsWith(u"maximized")) {
            m_window->showMaximized();
            kept = Qt::WindowMaximized;
        }
        m_window->setWindowState(m_window->windowState() | Qt::WindowMinimized);
        QTRY_VERIFY(m_window->isMinimized());
    } else if (where == u"behind" || where == u"dialog") {
        if (where == u"dialog") {
            dialog.setWindowModality(Qt::WindowModal);
            dialog.show();
        }
        m_other->show();
        m_other->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_other.get()));
    } else {
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }
    const QRect geometry = m_window->geometry();

    QCOMPARE(kit::askToRaise(folder(QStringLiteral("registry")), 5s, false),
             kit::RaiseOutcome::Forward);
    QCOMPARE(m_window->windowState() & ~Qt::WindowActive, kept);
    QVERIFY(m_window->isVisible());
    QWidget* const expected = where == u"dialog" ? static_cast<QWidget*>(&dialog) : m_window.get();
    QCOMPARE(QApplication::activeWindow(), expected);
    if (kept == Qt::WindowNoState) {
        QCOMPARE(m_window->geometry(), geometry); // nothing else of it changed
    }
}

void TestRaiseRequest::answersBehindWhenNoWindowBecomesActive()
{
    // A window that is not shown is never made active: the copy says so rather than claim it
    // came forward, and still shows nothing of its own accord.
    const kit::RaiseListener listener(*m_window, folder(QStringLiteral("registry")));
    QCOMPARE(kit::askToRaise(folder(QStringLiteral("registry")), 5s, false),
             kit::RaiseOutcome::Behind);
    QVERIFY(!m_window->isVisible());
}

void TestRaiseRequest::findsTheFolderHoweverItIsSpelt()
{
    const kit::RaiseListener listener(*m_window, folder(QStringLiteral("registry")));
    m_window->show();
    QVERIFY(QFile::link(folder(QStringLiteral("registry")), m_dir->filePath("link")));
    for (const QString& spelt :
         {m_dir->filePath(QStringLiteral("registry/../registry/")), m_dir->filePath("link")}) {
        QCOMPARE(kit::askToRaise(spelt, 5s, false), kit::RaiseOutcome::Forward);
    }
    // Another folder has a name of its own, which nothing listens on: told at once.
    QElapsedTimer asked;
    asked.start();
    QCOMPARE(kit::askToRaise(folder(QStringLiteral("other")), 5s, false),
             kit::RaiseOutcome::Silent);
    QVERIFY2(asked.elapsed() < 1000, qPrintable(QString::number(asked.elapsed())));
}

void TestRaiseRequest::nameIsAHashInAFolderOfTheUsersOwn_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "registry";
    QTest::newRow("Cyrillic and blanks") << "Реестр организаций 2026";
    QTest::newRow("a line break, a quote and a backslash") << "a\nb'\"\\c";
    QTest::newRow("long") << QString(120, u'я');
}

void TestRaiseRequest::nameIsAHashInAFolderOfTheUsersOwn()
{
    QFETCH(QString, name);
    const QString path = folder(name);
    QVERIFY(QFileInfo(path).isDir());
    const QString socketName = kit::raiseListenerName(path);
    const QFileInfo socket(socketName);
    // Nothing of the user's path reaches the name, and the name fits a local socket's address.
    QVERIFY2(QRegularExpression(QStringLiteral("^lorven-window-[0-9a-f]{32}$"))
                 .match(socket.fileName())
                 .hasMatch(),
             qPrintable(socketName));
    QVERIFY(socketName.toUtf8().size() < 100);
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(QFileInfo(socket.path()).permissions() & others, QFile::Permissions());

    // The socket itself is its user's alone too.
    const kit::RaiseListener listener(*m_window, path);
    QVERIFY(listener.isListening());
    QVERIFY(QFileInfo::exists(socketName));
    QCOMPARE(QFileInfo(socketName).permissions() & others, QFile::Permissions());
}

void TestRaiseRequest::secondListenerLeavesTheFirstItsName()
{
    // A second copy started by hand on the folder does not listen, and takes nothing from the
    // first; once the first has ended, its name is gone with it.
    const QString registry = folder(QStringLiteral("registry"));
    auto first = std::make_unique<kit::RaiseListener>(*m_window, registry);
    m_window->show();
    QWidget secondWindow;
    const kit::RaiseListener second(secondWindow, registry);
    QVERIFY(first->isListening());
    QVERIFY(!second.isListening());
    QCOMPARE(kit::askToRaise(registry, 5s, false), kit::RaiseOutcome::Forward);
    QCOMPARE(QApplication::activeWindow(), m_window.get());
    first.reset();
    QVERIFY(!QFileInfo::exists(kit::raiseListenerName(registry)));
    QCOMPARE(kit::askToRaise(registry, 5s, false), kit::RaiseOutcome::Silent);
}

void TestRaiseRequest::silentListenerIsWaitedForOnlyAsLongAsAsked()
{
    // Something listens under the name and never answers (a copy that hangs).
    const QString registry = folder(QStringLiteral("registry"));
    QLocalServer hung;
    QVERIFY(hung.listen(kit::raiseListenerName(registry)));
    QElapsedTimer asked;
    asked.start();
    QCOMPARE(kit::askToRaise(registry, 400ms, true), kit::RaiseOutcome::Silent);
    QVERIFY2(asked.elapsed() >= 400 && asked.elapsed() < 3000,
             qPrintable(QString::number(asked.elapsed())));
}

void TestRaiseRequest::waitsForAListenerThatIsStarting()
{
    const QString registry = folder(QStringLiteral("registry"));
    m_window->show();
    std::unique_ptr<kit::RaiseListener> listener;
    QTimer::singleShot(
        300ms, this, [&] { listener = std::make_unique<kit::RaiseListener>(*m_window, registry); });
    QCOMPARE(kit::askToRaise(registry, 5s, true), kit::RaiseOutcome::Forward);
    QVERIFY(listener && listener->isListening());
}

void TestRaiseRequest::staleNameIsTakenOver()
{
    // What a copy that was killed leaves: its socket's name, which nothing answers on.
    const QString registry = folder(QStringLiteral("registry"));
    QFile stale(kit::raiseListenerName(registry));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.close();
    QCOMPARE(kit::askToRaise(registry, 5s, false), kit::RaiseOutcome::Silent);
    const kit::RaiseListener listener(*m_window, registry);
    QVERIFY(listener.isListening());
    m_window->show();
    QCOMPARE(kit::askToRaise(registry, 5s, false), kit::RaiseOutcome::Forward);
}

QTEST_MAIN(TestRaiseRequest)
#include "tst_raiserequest.moc"
