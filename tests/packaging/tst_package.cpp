// The Debian package as CPack makes it from this build (the test make_package), unpacked into
// a temporary root and checked there: its files, its metadata, the desktop entry, the icons and
// the manual pages; lintian, which runs meanwhile, finds no error and no warning in it.

#include "tests/support/ToolFixture.h"
#include "ui/pictures/Pictures.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>

using namespace toolfixture;

namespace {

const QList<int> kIconSizes{16, 32, 48, 64, 128, 256};
const QString kScalableIcon = QStringLiteral("usr/share/icons/hicolor/scalable/apps/lorven.svg");

// Whether this build has the address and undefined-behaviour sanitizers, which glibc's checked
// functions would bypass, so it is built without Debian's hardening.
bool sanitized()
{
    const QString value = qEnvironmentVariable("LORVEN_SANITIZE").toUpper();
    return value == u"ON" || value == u"1" || value == u"TRUE" || value == u"YES";
}

QString iconPath(int size)
{
    return QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/lorven.png").arg(size);
}

// "Key: value" lines, as dpkg-deb -f and the desktop entry's group have them (with '=').
QMap<QString, QString> keyValues(const QString& text, QChar separator)
{
    QMap<QString, QString> values;
    for (const QString& line : text.split(u'\n')) {
        const qsizetype at = line.indexOf(separator);
        if (at > 0 && !line.startsWith(u'#')) {
            values.insert(line.first(at).trimmed(), line.sliced(at + 1).trimmed());
        }
    }
    return values;
}

// The program and arguments an Exec value stands for: the desktop entry's escapes (\\ for \)
// undone first, then its double quotes, inside which \ takes the next character literally.
QStringList execArguments(const QString& exec)
{
    QString value;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec[i] == u'\\' && i + 1 < exec.size()) {
            const QChar next = exec[++i];
            value += next == u's' ? QChar(u' ') : next == u'n' ? QChar(u'\n') : next;
        } else {
            value += exec[i];
        }
    }
    QStringList arguments;
    QString current;
    bool quoted = false, started = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (quoted && c == u'\\' && i + 1 < value.size()) {
            current += value[++i];
        } else if (c == u'"') {
            quoted = !quoted;
            started = true;
        } else if (c == u' ' && !quoted) {
            if (started) {
                arguments << current;
            }
            current.clear();
            started = false;
        } else {
            current += c;
            started = true;
        }
    }
    if (started) {
        arguments << current;
    }
    return arguments;
}

// The set of colours of a picture.
QSet<QRgb> coloursOf(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QSet<QRgb> colours;
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            colours.insert(argb.pixel(x, y));
        }
    }
    return colours;
}

} // namespace

class TestPackage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void holdsExactlyTheProgramsFiles();
    void metadataNamesThePackageAndItsDependencies();
    void desktopEntryIsValidAndStartsLorvenInTheHomeFolder();
    void deskEntryIsValidAndTheDeskRuns();
    void metainfoIsValidAndNamesTheEntries_data();
    void metainfoIsValidAndNamesTheEntries();
    void iconsAreTheProgramsIconAtEachSize();
    void scalableIconRendersTheLargerSizesSharp();
    void manualPagesAreCompressedAndWellFormed_data();
    void manualPagesAreCompressedAndWellFormed();
    void installedToolRuns();
    void lintianFindsNothing();

private:
    QString root(const QString& relative = {}) const { return m_work.filePath("root/" + relative); }

    QTemporaryDir m_work;
    QString m_deb;
    QMap<QString, QString> m_control;
    QProcess m_lintian; // started once the package is made, read by the last case
};

void TestPackage::initTestCase()
{
    QVERIFY(m_work.isValid());
    // Made by the test make_package from this build.
    const QString out = qEnvironmentVariable("LORVEN_PACKAGE_DIR");
    QVERIFY2(!out.isEmpty(), "LORVEN_PACKAGE_DIR is not set");
    const QStringList debs = QDir(out).entryList({"*.deb"}, QDir::Files);
    QCOMPARE(debs.size(), 1);
    QVERIFY2(debs.front().startsWith("lorven_1.0_"), qPrintable(debs.front()));
    m_deb = QDir(out).filePath(debs.front());

    // The slowest check, so it runs while the others do.
    const QString lintian = QStandardPaths::findExecutable("lintian");
    QVERIFY2(!lintian.isEmpty(), "lintian is missing: run scripts/bootstrap");
    m_lintian.setProcessChannelMode(QProcess::MergedChannels);
    if (!sanitized()) {
        m_lintian.start(lintian, {"--fail-on", "error,warning", m_deb});
    }

    const Run unpacked = runProgram("dpkg-deb", {"-x", m_deb, root()}, {});
    QVERIFY2(unpacked.exitCode == 0, qPrintable(unpacked.err));
    const Run fields = runProgram("dpkg-deb", {"-f", m_deb}, {});
    QCOMPARE(fields.exitCode, 0);
    m_control = keyValues(QString::fromUtf8(fields.out), u':');
}

void TestPackage::holdsExactlyTheProgramsFiles()
{
    QStringList expected{"usr/bin/lorven",
                         "usr/bin/lorven-table",
                         "usr/bin/lorven-launcher",
                         "usr/bin/lorven-desk",
                         "usr/share/applications/lorven.desktop",
                         "usr/share/applications/lorven-desk.desktop",
                         "usr/share/metainfo/org.example.lorven.metainfo.xml",
                         "usr/share/metainfo/org.example.lorven.desk.metainfo.xml",
                         "usr/share/man/man1/lorven.1.gz",
                         "usr/share/man/man1/lorven-table.1.gz",
                         "usr/share/man/man1/lorven-launcher.1.gz",
                         "usr/share/man/man1/lorven-desk.1.gz",
                         "usr/share/man/ru/man1/lorven.1.gz",
                         "usr/share/man/ru/man1/lorven-table.1.gz",
                         "usr/share/man/ru/man1/lorven-launcher.1.gz",
                         "usr/share/man/ru/man1/lorven-desk.1.gz",
                         "usr/share/doc/lorven/README.md",
                         "usr/share/doc/lorven/copyright",
                         "usr/share/doc/lorven/changelog.gz"};
    for (int size : kIconSizes) {
        expected << iconPath(size);
    }
    expected << kScalableIcon;
    QStringList files;
    for (QDirIterator it(root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();) {
        files << QDir(root()).relativeFilePath(it.next());
    }
    files.sort();
    expected.sort();
    QCOMPARE(files, expected);
    for (const char* program : {"usr/bin/lorven", "usr/bin/lorven-table", "usr/bin/lorven-launcher",
                                "usr/bin/lorven-desk"}) {
        QVERIFY(QFileInfo(root(program)).isExecutable());
    }
}

void TestPackage::metadataNamesThePackageAndItsDependencies()
{
    QCOMPARE(m_control.value("Package"), QString("lorven"));
    QCOMPARE(m_control.value("Version"), QString("1.0"));
    QCOMPARE(m_control.value("Maintainer"), QString("Lorven developers <lorven@example.org>"));
    const QString depends = m_control.value("Depends");
    // Computed from the executables, and what they load at run time.
    for (const char* package :
         {"libqt6widgets6", "libqt6gui6", "libqt6core6", "libqt6printsupport6", "libqt6network6",
          "libsqlite3-0", "libxlsxwriter4", "qt6-qpa-plugins", "fonts-dejavu-core",
          "qt6-translations-l10n"}) {
        QVERIFY2(depends.contains(package), qPrintable(depends));
    }
    const QString recommends = m_control.value("Recommends");
    for (const char* package : {"xdg-utils", "pdf-viewer", "cron"}) {
        QVERIFY2(recommends.contains(package), qPrintable(recommends));
    }
}

void TestPackage::desktopEntryIsValidAndStartsLorvenInTheHomeFolder()
{
    const QString entry = root("usr/share/applications/lorven.desktop");
    const Run validated = runProgram("desktop-file-validate", {entry}, {});
    QVERIFY2(validated.exitCode == 0 && validated.out.isEmpty() && validated.err.isEmpty(),
             qPrintable(QString::fromUtf8(validated.out) + validated.err));

    // The main group, then each action's group.
    const QStringList groups = QString::fromUtf8(readFile(entry)).split("\n[");
    const QMap<QString, QString> keys = keyValues(groups.front(), u'=');
    QCOMPARE(keys.value("Type"), QString("Application"));
    QCOMPARE(keys.value("Name"), QString("Lorven"));
    QCOMPARE(keys.value("GenericName[ru]"), QStringLiteral("Реестр организаций"));
    QVERIFY(!keys.value("Comment[ru]").isEmpty() && !keys.value("Keywords[ru]").isEmpty());
    QCOMPARE(keys.value("Actions"), QString("backup;list;desk;"));
    QStringList actionExecs;
    for (const QString& group : groups.sliced(1)) {
        actionExecs << keyValues(group, u'=').value("Exec");
    }
    QCOMPARE(actionExecs,
             QStringList({"lorven-launcher --backup", "lorven-launcher --list", "lorven-desk"}));
    QCOMPARE(keys.value("Icon"), QString("lorven"));
    QVERIFY(keys.value("Categories").split(u';').contains("Office"));

    // The packaged launcher beside a stand-in lorven that tells where it was started; the
    // entry is run from elsewhere, for a user with a registry in the home folder.
    const QString bin = m_work.filePath("bin"), home = m_work.filePath("home");
    QVERIFY(QDir().mkpath(bin) && QDir().mkpath(home));
    QVERIFY(QFile::copy(root("usr/bin/lorven-launcher"), bin + "/lorven-launcher"));
    writeFile(bin + "/lorven", "#!/bin/sh\npwd > \"$HOME/started\"\n");
    QVERIFY(QFile::setPermissions(bin + "/lorven", QFile::ReadOwner | QFile::ExeOwner));
    writeTable(home + "/table.db", {});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    environment.insert("XDG_CONFIG_HOME", home + "/.config");
    environment.insert("PATH", bin + ":" + environment.value("PATH"));
    const QStringList exec = execArguments(keys.value("Exec"));
    QCOMPARE(exec, QStringList{"lorven-launcher"});
    // Found on the PATH the entry is run with, as the desktop finds it.
    const Run started = runProgram(QStandardPaths::findExecutable(exec.front(), {bin}),
                                   exec.sliced(1), m_work.path(), environment);
    QCOMPARE(started.exitCode, 0);
    QTRY_COMPARE(QString::fromUtf8(readFile(home + "/started")).trimmed(),
                 QDir(home).canonicalPath());
}

void TestPackage::deskEntryIsValidAndTheDeskRuns()
{
    const QString entry = root("usr/share/applications/lorven-desk.desktop");
    const Run validated = runProgram("desktop-file-validate", {entry}, {});
    QVERIFY2(validated.exitCode == 0 && validated.out.isEmpty() && validated.err.isEmpty(),
             qPrintable(QString::fromUtf8(validated.out) + validated.err));
    const QMap<QString, QString> keys = keyValues(QString::fromUtf8(readFile(entry)), u'=');
    QCOMPARE(keys.value("Name"), QString("Registry care"));
    QCOMPARE(keys.value("Name[ru]"), QStringLiteral("Реестр организаций — обслуживание"));
    QCOMPARE(keys.value("Icon"), QString("lorven"));
    QCOMPARE(execArguments(keys.value("Exec")), QStringList{"lorven-desk"});
    // Its help needs no display.
    const Run help = runProgram(root("usr/bin/lorven-desk"), {"--help"}, {});
    QCOMPARE(help.exitCode, 0);
    QVERIFY2(QString::fromUtf8(help.out).contains(QStringLiteral("Обслуживание реестра")),
             qPrintable(QString::fromUtf8(help.out)));
}

void TestPackage::metainfoIsValidAndNamesTheEntries_data()
{
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("entry");
    QTest::addRow("Lorven") << "org.example.lorven"
                            << "lorven.desktop";
    QTest::addRow("the desk") << "org.example.lorven.desk"
                              << "lorven-desk.desktop";
}

// Software centres show a program from its metainfo: valid by AppStream's own validator (no
// network: the screenshots' addresses are not fetched), launching an entry the package holds.
void TestPackage::metainfoIsValidAndNamesTheEntries()
{
    QFETCH(QString, component);
    QFETCH(QString, entry);
    QVERIFY2(!QStandardPaths::findExecutable("appstreamcli").isEmpty(),
             "appstreamcli is missing: run scripts/bootstrap");
    const QString file = root("usr/share/metainfo/" + component + ".metainfo.xml");
    const Run validated =
        runProgram("appstreamcli", {"validate", "--no-net", "--pedantic", file}, {});
    // Not even a pedantic remark.
    static const QRegularExpression remark("^[EWIP]: ", QRegularExpression::MultilineOption);
    const QString said = QString::fromUtf8(validated.out) + validated.err;
    QVERIFY2(validated.exitCode == 0 && !said.contains(remark), qPrintable(said));
    const QString text = QString::fromUtf8(readFile(file));
    QVERIFY(text.contains("<id>" + component + "</id>"));
    QVERIFY(text.contains("<launchable type=\"desktop-id\">" + entry + "</launchable>"));
    QVERIFY(QFileInfo::exists(root("usr/share/applications/" + entry)));
    QVERIFY2(text.contains(QStringLiteral("xml:lang=\"ru\"")), "no Russian texts");
}

void TestPackage::iconsAreTheProgramsIconAtEachSize()
{
    const QImage drawn =
        pictures::mainIcon().pixmap(32).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int size : kIconSizes) {
        const QImage icon(root(iconPath(size)));
        QCOMPARE(icon.size(), QSize(size, size));
        QVERIFY(icon.hasAlphaChannel());
        QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
        if (size == 32) {
            QCOMPARE(icon.convertToFormat(QImage::Format_ARGB32), drawn);
        }
    }
}

void TestPackage::manualPagesAreCompressedAndWellFormed_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("nameHeading");
    QTest::addColumn<QString>("descriptionHeading");
    for (const char* program : {"lorven", "lorven-table", "lorven-launcher", "lorven-desk"}) {
        QTest::addRow("%s", program) << "man1" << program << "NAME"
                                     << "DESCRIPTION";
        QTest::addRow("%s in Russian", program)
            << "ru/man1" << program << QStringLiteral("ИМЯ") << QStringLiteral("ОПИСАНИЕ");
    }
}

// The sizes above the program's own drawing come from the installed SVG. At 48 pixels, its
// grid, they hold exactly the drawing's colours, with no blend between them; at other sizes
// blends stay at the shapes' edges.
void TestPackage::scalableIconRendersTheLargerSizesSharp()
{
    QSvgRenderer svg(root(kScalableIcon));
    QVERIFY(svg.isValid());
    QCOMPARE(svg.viewBoxF(), QRectF(0, 0, 48, 48));
    const QSet<QRgb> colours = coloursOf(pictures::mainIcon().pixmap(32).toImage());
    for (int size : kIconSizes) {
        if (size <= 32) {
            continue;
        }
        QImage rendered(size, size, QImage::Format_ARGB32_Premultiplied);
        rendered.fill(Qt::transparent);
        {
            QPainter painter(&rendered);
            svg.render(&painter);
        }
        const QImage icon = QImage(root(iconPath(size))).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(icon, rendered.convertToFormat(QImage::Format_ARGB32));
        if (size == 48) {
            QCOMPARE(coloursOf(icon), colours);
        }
        qsizetype blended = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                blended += colours.contains(icon.pixel(x, y)) ? 0 : 1;
            }
        }
        // Edges only (a fifth of the pixels at 64, a tenth at 128): the 32-pixel drawing scaled
        // up smoothly blends half of them.
        QVERIFY2(blended * 3 < size * size, qPrintable(QString::number(blended)));
    }
}

void TestPackage::manualPagesAreCompressedAndWellFormed()
{
    QFETCH(QString, folder);
    QFETCH(QString, program);
    QFETCH(QString, nameHeading);
    QFETCH(QString, descriptionHeading);
    QVERIFY2(!QStandardPaths::findExecutable("groff").isEmpty(),
             "groff is missing: run scripts/bootstrap");
    const Run page =
        runProgram("gzip", {"-dc", root("usr/share/man/" + folder + "/" + program + ".1.gz")}, {});
    QCOMPARE(page.exitCode, 0);
    const QString text = QString::fromUtf8(page.out);
    QVERIFY(text.contains(QRegularExpression("^\\.TH " + program.toUpper() + " 1 ",
                                             QRegularExpression::MultilineOption)));
    QVERIFY(text.contains(".SH " + nameHeading + "\n" + program + " \\- "));

    // Read as man reads it: a Russian page is UTF-8, as its first line tells preconv (-k).
    // Plain text out, without the terminal's bold and underline.
    const QString plain = m_work.filePath(program + ".1");
    writeFile(plain, page.out);
    const Run formatted =
        runProgram("groff", {"-k", "-man", "-Tutf8", "-ww", "-P-cbou", plain}, {});
    QCOMPARE(formatted.exitCode, 0);
    QCOMPARE(formatted.err, QString());
    QVERIFY(QString::fromUtf8(formatted.out).contains(descriptionHeading));
}

void TestPackage::installedToolRuns()
{
    const QString tool = root("usr/bin/lorven-table");
    const Run help = runProgram(tool, {"--help"}, {});
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.contains("export"));
    const Run created = runProgram(tool, {"create", "table.db", "--fill", "3"}, m_work.path());
    QCOMPARE(created.exitCode, 0);
    QCOMPARE(readRows(m_work.filePath("table.db")).size(), 3);
    // Its Russian catalogue goes with it.
    const Run refused = runProgram(tool, {"create", "table.db"}, m_work.path(),
                                   inLocale(QStringLiteral("ru_RU.UTF-8")));
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains(QStringLiteral("файл уже существует")), qPrintable(refused.err));
}

// No error and no warning (there is no override), hardening and documentation included.
void TestPackage::lintianFindsNothing()
{
    if (sanitized()) {
        QSKIP("the sanitizers' build is not hardened as a shipped one is; the plain build's "
              "package is linted");
    }
    QVERIFY(m_lintian.waitForFinished(60000));
    const QString said = QString::fromUtf8(m_lintian.readAll());
    QVERIFY2(m_lintian.exitStatus() == QProcess::NormalExit && m_lintian.exitCode() == 0,
             qPrintable(said));
    static const QRegularExpression finding("^[EW]: ", QRegularExpression::MultilineOption);
    QVERIFY2(!said.contains(finding), qPrintable(said));
}

QTEST_MAIN(TestPackage)
#include "tst_package.moc"
