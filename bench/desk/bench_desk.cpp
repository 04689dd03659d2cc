// The desk's start: the time from starting lorven-desk on a registry of 100,000 generated
// organizations until its first window is on the screen, against the time lorven-launcher
// takes today to put up its own first window. The launcher shows a window only when it has a
// question (with a table.db there it starts Lorven and shows none), so its first window is
// its question box for a registry folder that is missing, the one a clerk sees when a network
// folder is not connected. Both run as processes on Qt's offscreen platform, each as its
// program's main makes it (first_window.cpp, linked as that program is), until their first
// window is exposed; both with the same Russian locale. The desk's registry page counts the
// records on a thread of its own, which may still be counting then: the window is up, the
// count follows within a tenth of a second. Timed in alternating pairs after one
// untimed start of each (the table's pages then in the system's cache, as for a clerk who
// works with it daily), judged by the median of the pairwise ratios.
// The preview's first page: the time from asking for the preview of the list of the same
// 100,000 records until its first page is shown, against the time to write the same list as a
// PDF, in alternating pairs, in this process on Qt's offscreen platform. `bench_desk preview`
// measures only that.
#include "bench/common/BenchSupport.h"
#include "desk/PreviewWindow.h"
#include "registry/core/Registry.h"
#include "registry/print/RegistryPdf.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

constexpr int Records = 100000;
constexpr int Pairs = 11;
constexpr int PreviewPairs = 5;

// The preview's first page against the PDF written, in pairs.
void previewFigure(const QString& table, const QString& pdf)
{
    std::vector<double> preview;
    std::vector<double> written;
    for (int pair = 0; pair < PreviewPairs; ++pair) {
        QFile::remove(pdf);
        written.push_back(
            bench::elapsedMs([&] { registry::writePdf(table, pdf, registry::PdfLayout::List); }));
        std::optional<PreviewWindow> window;
        preview.push_back(bench::elapsedMs([&] {
            window.emplace(table, registry::PdfLayout::List, registry::RecordOrder::Table);
            window->show();
            QEventLoop loop;
            QObject::connect(&*window, &PreviewWindow::pageShown, &loop, &QEventLoop::quit);
            if (window->pageImage(1).isNull()) {
                loop.exec();
            }
        }));
        if (window->pageImage(1).isNull()) {
            throw std::runtime_error("the preview showed no first page");
        }
    }
    const bench::Paired measured = bench::paired(preview, written);
    std::printf("preview-first-page: %.0f ms to the first page of the list of %d records, the "
                "same PDF written in %.0f ms (medians of %d pairs)\n",
                measured.value, Records, measured.floor, PreviewPairs);
    bench::figure("preview-first-page", measured.ratio, 0.2);
}

// Milliseconds from starting `program` until it printed that its first window was shown.
double firstWindowMs(const QString& program, const QString& settings)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
    environment.remove(QStringLiteral("LC_ALL"));
    environment.remove(QStringLiteral("LANGUAGE"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    child.start(program, {settings});
    if (!child.waitForReadyRead(60000)) {
        throw std::runtime_error(qPrintable(program + QStringLiteral(" showed no window")));
    }
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    const QByteArray line = child.readLine().trimmed();
    if (!child.waitForFinished(60000) || line != "shown") {
        throw std::runtime_error(qPrintable(program + QStringLiteral(" did not end as told")));
    }
    return ms;
}

QString settingsFor(const QTemporaryDir& dir, const QString& name, const QString& folder)
{
    const QString path = dir.filePath(name);
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(QStringLiteral("registryFolder"), folder);
    settings.sync();
    return path;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    try {
        QTemporaryDir dir;
        if (!dir.isValid()) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        const QString registry = dir.filePath(QStringLiteral("registry"));
        const QString backups = registry + QStringLiteral("/backups");
        if (!QDir().mkpath(backups)) {
            throw std::runtime_error("cannot make the registry's folder");
        }
        registry::create(registry + QStringLiteral("/table.db"), Records, 1);
        if (argc > 1 && qstrcmp(argv[1], "preview") == 0) {
            previewFigure(registry + QStringLiteral("/table.db"),
                          dir.filePath(QStringLiteral("list.pdf")));
            return 0;
        }
        // A month of daily backups for the page to look through (their names only matter).
        for (int day = 1; day <= 30; ++day) {
            QFile backup(
                backups +
                QStringLiteral("/table-2026-11-%1_18-00-00.db").arg(day, 2, 10, QLatin1Char('0')));
            if (!backup.open(QIODevice::WriteOnly)) {
                throw std::runtime_error("cannot write a backup's name");
            }
        }
        const QString desk = settingsFor(dir, QStringLiteral("desk.ini"), registry);
        const QString launcher = settingsFor(dir, QStringLiteral("launcher.ini"),
                                             dir.filePath(QStringLiteral("not connected")));

        const QString deskProgram = QStringLiteral(LORVEN_DESK_FIRST_WINDOW);
        const QString launcherProgram = QStringLiteral(LORVEN_LAUNCHER_FIRST_WINDOW);
        firstWindowMs(launcherProgram, launcher);
        firstWindowMs(deskProgram, desk);
        std::vector<double> launcherRuns;
        std::vector<double> deskRuns;
        for (int pair = 0; pair < Pairs; ++pair) {
            launcherRuns.push_back(firstWindowMs(launcherProgram, launcher));
            deskRuns.push_back(firstWindowMs(deskProgram, desk));
        }
        const bench::Paired measured = bench::paired(deskRuns, launcherRuns);
        std::printf("desk-first-window: %.0f ms with %d records, the launcher's question box "
                    "%.0f ms (medians of %d pairs)\n",
                    measured.value, Records, measured.floor, Pairs);
        bench::figure("desk-first-window", measured.ratio, 1.5);
        previewFigure(registry + QStringLiteral("/table.db"),
                      dir.filePath(QStringLiteral("list.pdf")));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
