#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace registry {
class OutputFile;
}

// One command of lorven-table. A command declares what it takes (its operands and its
// options, with the texts of its help), reads its line and refuses what it cannot use, then
// runs. main.cpp only dispatches: it reads the line with every command's options, so that
// another command's option is refused naming the command it was given to, finds the command,
// holds it to the operands it declares, and hands it the rest.
namespace tool {

constexpr int kFailed = 1;       // the work failed, or check found something
constexpr int kBadArguments = 2; // the line was refused

// An option as a command takes it. Commands that share an option say each what it does for
// them (-o is export's output and pdf's PDF file).
struct CommandOption
{
    const char* name;        // the long name
    const char* valueName;   // nullptr for a switch
    const char* description; // translated when shown
    const char* shortName = nullptr;

    QStringList names() const;
};

// An operand as the command's usage line and help name it.
struct Operand
{
    const char* syntax;      // FILE, [DIR], TEXT...
    const char* description; // translated when shown
};

// What the help and the reading of the line know of a command.
struct CommandInfo
{
    const char16_t* name;
    const char* summary; // its line in the list of commands (translated when shown)
    const char* details; // what its own help says of it (translated when shown)
    std::vector<Operand> usage;
    const char* operands; // what follows the command, for messages (translated when shown)
    qsizetype operandCount;
    qsizetype maxOperandCount; // more operands it may take; 0: exactly operandCount, -1: any
    std::vector<CommandOption> options;
    bool needsGui = false; // the printout's fonts
};

// The line as the command reads it: what follows the command, and its own options (no other
// command's option is set by the time a command sees the line).
class CommandLine
{
public:
    CommandLine(const QCommandLineParser& parser, QStringList operands)
        : m_parser(parser), m_operands(std::move(operands))
    {}

    // Every operand after the command, as many as it declares.
    const QStringList& operands() const { return m_operands; }
    bool isSet(const char* option) const { return m_parser.isSet(QLatin1String(option)); }
    QString value(const char* option) const { return m_parser.value(QLatin1String(option)); }

private:
    const QCommandLineParser& m_parser;
    QStringList m_operands;
};

// Thrown by a command's validate(): the line is refused for this reason, with exit status 2.
struct Refusal
{
    QString reason;
};

class Command
{
public:
    explicit Command(CommandInfo info) : m_info(std::move(info)) {}
    virtual ~Command() = default;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    const CommandInfo& info() const { return m_info; }
    QString name() const { return QString::fromUtf16(m_info.name); }

    // Reads the line into the command; throws Refusal when it cannot be used.
    virtual void validate(const CommandLine& line) = 0;
    // The work, once validated; failures are exceptions. A command that writes to standard
    // output makes its OutputFile first: a refused target fails before the table is read.
    virtual void run() = 0;

protected:
    // A failure or warning of this command on standard error.
    void printError(const QString& message) const;
    // Says that committed work is done. The work stands whether or not this can be said, so a
    // failure to say it goes to standard error and does not fail the command.
    void reportDone(registry::OutputFile& out, const QString& said) const;

private:
    CommandInfo m_info;
};

// A failure or warning on standard error, after the command it concerns when there is one.
void printError(const QString& message, const QString& command = {});

// Texts that several commands' help and messages share.
extern const char* const kTableFile; // the table file operand's description
extern const char* const kOneFile;   // the operands of a command that takes one file
extern const char* const kForce;     // --force of the commands that write a file

// The commands, each in its own file, in the order the help lists them.
std::unique_ptr<Command> makeCreateCommand();
std::unique_ptr<Command> makeShowCommand();
std::unique_ptr<Command> makeExportCommand();
std::unique_ptr<Command> makeImportCommand();
std::unique_ptr<Command> makePdfCommand();
std::unique_ptr<Command> makeBackupCommand();
std::unique_ptr<Command> makeRestoreCommand();
std::unique_ptr<Command> makeCheckCommand();
std::unique_ptr<Command> makeFindCommand();
std::unique_ptr<Command> makeDuplicatesCommand();
std::unique_ptr<Command> makeMoveToServerCommand();
std::unique_ptr<Command> makeMoveToFileCommand();

} // namespace tool
