#include "registry/core/OutputFile.h"

#include "registry/core/Registry.h"
#include "registry/core/ToolText.h"

#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace registry {

namespace {

std::filesystem::path fsPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

bool isSqliteDatabase(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3", 16);
}

} // namespace

OutputFile::OutputFile(const QString& path, const QString& tablePath, bool replaceDatabase)
    : m_path(path == u"-" ? QString() : path)
{
    if (toStandardOutput()) {
        if (!m_stdout.open(stdout, QIODevice::WriteOnly))
            fail(m_stdout.errorString());
        return;
    }
    const QFileInfo target(m_path);
    if (target.exists() && !target.isFile()) {
        fail(ToolText::tr("it exists and is not a regular file (a folder, device or pipe is "
                          "never replaced)"));
    }
    // Same device and inode, however either is named.
    std::error_code error;
    if (target.exists() && !tablePath.isEmpty() &&
        std::filesystem::equivalent(fsPath(m_path), fsPath(tablePath), error)) {
        fail(ToolText::tr("it is the table file %1 itself, which an output never replaces")
                 .arg(tablePath));
    }
    if (target.exists() && !replaceDatabase && isSqliteDatabase(m_path)) {
        fail(ToolText::tr("it is an SQLite database, perhaps a table file; --force replaces it"));
    }
    m_file.setFileName(m_path);
    if (!m_file.open(QIODevice::WriteOnly))
        fail(m_file.errorString());
}

QIODevice& OutputFile::device()
{
    return toStandardOutput() ? static_cast<QIODevice&>(m_stdout) : m_file;
}

void OutputFile::write(QByteArrayView bytes)
{
    // A full disk or a closed pipe shows at the latest at the next flush of the buffer.
    errno = 0;
    if (device().write(bytes.data(), bytes.size()) != bytes.size())
        fail(systemReason(device(), errno));
}

// The system's reason for a failure (errno, cleared before the call that failed), which Qt
// may have lost on the way ("No space left on device", not "Unknown error"); else the device's.
QString OutputFile::systemReason(const QIODevice& failed, int code)
{
    return code != 0 ? QString::fromLocal8Bit(std::strerror(code)) : failed.errorString();
}

void OutputFile::commit()
{
    if (toStandardOutput()) {
        if (!m_stdout.flush())
            fail(m_stdout.errorString());
        if (std::fflush(stdout) != 0 || std::ferror(stdout))
            fail(QString::fromLocal8Bit(std::strerror(errno)));
    } else {
        errno = 0;
        if (!m_file.commit())
            fail(systemReason(m_file, errno));
    }
}

void OutputFile::fail(const QString& reason) const
{
    throw RegistryError(toStandardOutput()
                            ? ToolText::tr("cannot write to standard output: %1").arg(reason)
                            : ToolText::tr("cannot write %1: %2").arg(m_path, reason));
}

} // namespace registry
