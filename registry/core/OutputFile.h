#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QSaveFile>
#include <QString>

namespace registry {

// Where a command's output goes: a regular file that appears only whole (written to a
// temporary file beside it and renamed over it at commit), or standard output for an empty
// path or "-". A path that exists and is not a regular file (a pipe, a device, a folder) is
// refused: renaming over it would replace it. So is the table file the command reads, through
// whatever path, symlink or hard link it is named (an output never replaces its own input),
// and, unless `replaceDatabase`, an existing SQLite database (another table file, perhaps).
// Every write is checked; a failure throws RegistryError naming the output. Not committed, a
// file leaves nothing behind.
class OutputFile
{
public:
    explicit OutputFile(const QString& path, const QString& tablePath = {},
                        bool replaceDatabase = false);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // The file written, empty for standard output.
    const QString& path() const { return m_path; }
    // For writers that take a device, such as QPdfWriter; check with commit().
    QIODevice& device();
    void write(QByteArrayView bytes);
    // Makes the file appear, or flushes standard output; throws when either fails.
    void commit();

private:
    [[noreturn]] void fail(const QString& reason) const;
    static QString systemReason(const QIODevice& failed, int code);
    bool toStandardOutput() const { return m_path.isEmpty(); }

    QString m_path; // empty for standard output
    QSaveFile m_file;
    QFile m_stdout;
};

} // namespace registry
