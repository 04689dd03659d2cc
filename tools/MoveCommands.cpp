// move-to-server FILE CONNINFO and move-to-file FILE: the registry onto a PostgreSQL server
// behind a link in FILE, and back into FILE.

#include "registry/core/OutputFile.h"
#include "registry/core/ToolText.h"
#include "registry/server/ServerRegistry.h"
#include "tools/Command.h"

namespace tool {
namespace {

class MoveToServerCommand final : public Command
{
public:
    MoveToServerCommand()
        : Command({.name = u"move-to-server",
                   .summary =
                       QT_TRANSLATE_NOOP("ToolText", "move the registry onto a PostgreSQL server"),
                   .details = QT_TRANSLATE_NOOP(
                       "ToolText",
                       "Copies every record of FILE onto the PostgreSQL server CONNINFO names, "
                       "compares them, then puts a link to the server in place of the table in "
                       "FILE, which is backed up first. CONNINFO is libpq's connection string "
                       "(host, port, dbname, user) and holds no password: libpq takes it from "
                       "~/.pgpass."),
                   .usage = {{"FILE", kTableFile},
                             {"CONNINFO",
                              QT_TRANSLATE_NOOP("ToolText", "The server, its database and user, "
                                                            "as libpq reads them.")}},
                   .operands = QT_TRANSLATE_NOOP("ToolText", "a table file and a server"),
                   .operandCount = 2,
                   .maxOperandCount = 0,
                   .options = {}})
    {}

    void validate(const CommandLine& line) override
    {
        m_file = line.operands()[0];
        m_conninfo = line.operands()[1];
    }

    void run() override
    {
        registry::OutputFile out(QString(), m_file);
        const registry::Moved moved = registry::moveToServer(m_file, m_conninfo);
        reportDone(out, ToolText::tr("Moved %1 records of %2 onto the server; the file was kept "
                                     "as %3.\n")
                            .arg(moved.records)
                            .arg(m_file, moved.keptAs));
    }

private:
    QString m_file;
    QString m_conninfo;
};

class MoveToFileCommand final : public Command
{
public:
    MoveToFileCommand()
        : Command({.name = u"move-to-file",
                   .summary =
                       QT_TRANSLATE_NOOP("ToolText", "move the registry from its server back into "
                                                     "the file"),
                   .details = QT_TRANSLATE_NOOP(
                       "ToolText",
                       "Reads every record of the server registry that the link FILE names, "
                       "compares them, and puts them in place of the link; the server's table "
                       "is renamed, so that other links to it fail instead of going on alone."),
                   .usage = {{"FILE", QT_TRANSLATE_NOOP("ToolText", "The link file.")}},
                   .operands = kOneFile,
                   .operandCount = 1,
                   .maxOperandCount = 0,
                   .options = {}})
    {}

    void validate(const CommandLine& line) override { m_file = line.operands()[0]; }

    void run() override
    {
        registry::OutputFile out(QString(), m_file);
        const registry::Moved moved = registry::moveToFile(m_file);
        reportDone(out, ToolText::tr("Moved %1 records from the server into %2.\n")
                            .arg(moved.records)
                            .arg(m_file));
    }

private:
    QString m_file;
};

} // namespace

std::unique_ptr<Command> makeMoveToServerCommand()
{
    return std::make_unique<MoveToServerCommand>();
}

std::unique_ptr<Command> makeMoveToFileCommand()
{
    return std::make_unique<MoveToFileCommand>();
}

} // namespace tool
