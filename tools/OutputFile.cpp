#include "OutputFile.h"

#include "TableTool.h"
#include "ToolText.h"

#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tabletool {

OutputFile::OutputFile(const QString& path) : m_path(path == u"-" ? QString() : path)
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
    if (device().write(bytes.data(), bytes.size()) != bytes.size())
        fail(device().errorString());
}

void OutputFile::commit()
{
    if (toStandardOutput()) {
        if (!m_stdout.flush())
            fail(m_stdout.errorString());
        if (std::fflush(stdout) != 0 || std::ferror(stdout))
            fail(QString::fromLocal8Bit(std::strerror(errno)));
    } else if (!m_file.commit()) {
        fail(m_file.errorString());
    }
}

void OutputFile::fail(const QString& reason) const
{
    throw TableToolError(toStandardOutput()
                             ? ToolText::tr("cannot write to standard output: %1").arg(reason)
                             : ToolText::tr("cannot write %1: %2").arg(m_path, reason));
}

} // namespace tabletool
