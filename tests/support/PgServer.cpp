#include "tests/support/PgServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <unistd.h>

namespace {

constexpr char kUser[] = "lorven";

bool privileged()
{
    return geteuid() == 0;
}

} // namespace

PgServer::PgServer(const QString& password) : m_password(password)
{
    if (!m_folder.isValid()) {
        m_failure = QStringLiteral("no temporary folder");
        return;
    }
    // The newest installed server.
    const QStringList versions =
        QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& version : versions) {
        const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(version);
        if (QFile::exists(bin + QStringLiteral("/initdb")))
            m_bin = bin;
    }
    if (m_bin.isEmpty()) {
        m_failure = QStringLiteral("PostgreSQL's server is missing: run scripts/bootstrap");
        return;
    }
    // The server's own user must own its folder; the socket stays inside it.
    QFile::setPermissions(m_folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                               QFileDevice::WriteOther | QFileDevice::ExeOther);
    QStringList initdb{QStringLiteral("-D"),
                       m_folder.filePath(QStringLiteral("data")),
                       QStringLiteral("-U"),
                       QString::fromLatin1(kUser),
                       QStringLiteral("-E"),
                       QStringLiteral("UTF8"),
                       QStringLiteral("--locale=C.UTF-8"),
                       QStringLiteral("--no-sync")};
    // The password reaches initdb in a file its user may read, gone once the cluster is made.
    const QString passwordFile = m_folder.filePath(QStringLiteral("password"));
    if (m_password.isEmpty()) {
        initdb << QStringLiteral("-A") << QStringLiteral("trust");
    } else {
        QFile file(passwordFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(m_password.toUtf8() + '\n') < 0) {
            m_failure = QStringLiteral("cannot write the password for initdb");
            return;
        }
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadOther);
        initdb << QStringLiteral("-A") << QStringLiteral("scram-sha-256")
               << QStringLiteral("--pwfile=") + passwordFile;
    }
    QString said;
    const bool made = run(m_bin + QStringLiteral("/initdb"), initdb, &said);
    QFile::remove(passwordFile);
    if (!made) {
        m_failure = QStringLiteral("initdb failed: ") + said;
        return;
    }
    if (!start())
        return;
}

PgServer::~PgServer()
{
    run(m_bin + QStringLiteral("/pg_ctl"),
        {QStringLiteral("-D"), m_folder.filePath(QStringLiteral("data")), QStringLiteral("-m"),
         QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
}

bool PgServer::run(const QString& program, const QStringList& arguments, QString* output) const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (privileged()) {
        process.start(QStringLiteral("setpriv"),
                      QStringList{QStringLiteral("--reuid=nobody"),
                                  QStringLiteral("--regid=nogroup"),
                                  QStringLiteral("--clear-groups"), QStringLiteral("--"), program} +
                          arguments);
    } else {
        process.start(program, arguments);
    }
    const bool finished = process.waitForFinished(60000);
    if (output)
        *output = QString::fromUtf8(process.readAll());
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool PgServer::start()
{
    QString said;
    // No TCP at all, the socket in the folder, nothing synced: a test server.
    const QString options = QStringLiteral("-c listen_addresses='' -k %1 -c fsync=off "
                                           "-c full_page_writes=off -c synchronous_commit=off")
                                .arg(m_folder.path());
    if (!run(m_bin + QStringLiteral("/pg_ctl"),
             {QStringLiteral("-D"), m_folder.filePath(QStringLiteral("data")), QStringLiteral("-o"),
              options, QStringLiteral("-l"), m_folder.filePath(QStringLiteral("log")),
              QStringLiteral("-w"), QStringLiteral("start")},
             &said)) {
        QFile log(m_folder.filePath(QStringLiteral("log")));
        log.open(QIODevice::ReadOnly);
        m_failure =
            QStringLiteral("the server did not start: ") + said + QString::fromUtf8(log.readAll());
        return false;
    }
    m_failure.clear();
    return true;
}

bool PgServer::stop()
{
    return run(m_bin + QStringLiteral("/pg_ctl"),
               {QStringLiteral("-D"), m_folder.filePath(QStringLiteral("data")),
                QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"),
                QStringLiteral("stop")});
}

QString PgServer::freshDatabase()
{
    const QString name = QStringLiteral("registry%1").arg(++m_databases);
    const QString server = QStringLiteral("host=%1 user=%2 dbname=postgres")
                               .arg(m_folder.path(), QString::fromLatin1(kUser));
    psql(server, QStringLiteral("CREATE DATABASE %1").arg(name));
    return QStringLiteral("host=%1 user=%2 dbname=%3")
        .arg(m_folder.path(), QString::fromLatin1(kUser), name);
}

QString PgServer::psql(const QString& conninfo, const QString& sql) const
{
    QProcess process;
    if (!m_password.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PGPASSWORD"), m_password);
        process.setProcessEnvironment(environment);
    }
    process.start(QStandardPaths::findExecutable(QStringLiteral("psql")),
                  {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"),
                   QStringLiteral("-t"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                   QStringLiteral("-d"), conninfo, QStringLiteral("-c"), sql});
    process.waitForFinished(60000);
    const QString out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("ERROR ") + QString::fromUtf8(process.readAllStandardError());
    return out;
}
