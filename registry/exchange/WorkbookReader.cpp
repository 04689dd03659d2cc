#include "registry/exchange/WorkbookReader.h"

#include "registry/core/Registry.h"
#include "registry/core/ShownText.h"
#include "registry/core/ToolText.h"
#include "registry/exchange/NumberFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <minizip/unzip.h>
#include <vector>

namespace registry {

namespace {

// The largest sheet spreadsheets make: columns A to XFD, 2^20 rows.
constexpr qsizetype kMaxColumns = 16384;
constexpr qint64 kMaxRows = 1048576;
constexpr qint64 kPieceBytes = 256 * 1024;
// More sheets than any workbook of records has; each is looked into for its header.
constexpr qsizetype kMaxSheets = 256;

// Bounds on the XML of any part, far beyond what a spreadsheet writes, within which the XML
// reader's memory and work stay small: it holds a whole token (a text, a tag) before it gives
// it, keeps every open element, and compares each attribute of a tag with those before it.
constexpr qint64 kLongestXmlToken = 16 << 20; // bytes; also characters of one cell's text
constexpr int kMostAttributes = 128;
constexpr int kDeepestNesting = 256;

const QString kOdsMimeType = QStringLiteral("application/vnd.oasis.opendocument.spreadsheet");

// The reason may carry text from the file: shown with its control characters escaped.
[[noreturn]] void refuse(const QString& path, const QString& reason)
{
    throw RegistryError(ToolText::tr("cannot read %1: %2").arg(path, shownText(reason)));
}

// "C" for column 3 (1-based), as cell references name columns.
QString columnName(qsizetype column)
{
    QString name;
    for (; column > 0; column = (column - 1) / 26) {
        name.prepend(QChar(u'A' + static_cast<char16_t>((column - 1) % 26)));
    }
    return name;
}

// The 1-based column of a reference such as "C5"; 0 when it is none.
qsizetype columnOf(QStringView reference)
{
    qsizetype column = 0;
    qsizetype i = 0;
    for (; i < reference.size() && reference[i].isLetter(); ++i) {
        const char16_t c = reference[i].toUpper().unicode();
        if (c < u'A' || c > u'Z' || column > kMaxColumns) {
            return 0;
        }
        column = column * 26 + (c - u'A' + 1);
    }
    return i > 0 && i < reference.size() ? column : 0;
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Whether text holds "_x", the start of an escape: looked for by its rare underscore, so that
// the texts of most cells are passed over at once.
bool mayHoldEscapes(QStringView text)
{
    for (qsizetype at = text.indexOf(u'_'); at >= 0 && at + 1 < text.size();
         at = text.indexOf(u'_', at + 1)) {
        if (text[at + 1] == u'x') {
            return true;
        }
    }
    return false;
}

// XLSX text with its "_xHHHH_" escapes decoded, as spreadsheets read them.
QString unescaped(const QString& text)
{
    if (!mayHoldEscapes(text)) {
        return text;
    }
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_' &&
            std::all_of(text.begin() + i + 2, text.begin() + i + 6, isHexDigit)) {
            out += QChar(static_cast<char16_t>(text.mid(i + 2, 4).toUInt(nullptr, 16)));
            i += 6;
        } else {
            out += text[i];
        }
    }
    return out;
}

// An open zip archive, read through minizip (Debian: libminizip-dev), the library that
// libxlsxwriter writes workbooks through. Short-lived RAII wrapper; one part at a time is open.
class ZipArchive
{
public:
    explicit ZipArchive(const QString& path) : m_zip(unzOpen64(QFile::encodeName(path).constData()))
    {}
    ~ZipArchive()
    {
        if (m_zip) {
            unzClose(m_zip);
        }
    }
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool isOpen() const { return m_zip != nullptr; }
    // Makes the part of that exact name the current one; false when there is none.
    bool locate(const QString& part)
    {
        return unzLocateFile(m_zip, part.toUtf8().constData(), 1) == UNZ_OK;
    }
    unzFile handle() const { return m_zip; }

private:
    unzFile m_zip;
};

// A name without its namespace prefix. The parts are read without namespace processing,
// which costs a good part of the parsing: their elements are known by local names, whatever
// prefix a writer chose (ODS writes "table:table-cell", some XLSX writers "x:c").
QStringView localName(QStringView qualified)
{
    // Names are short: looked through in place, as every tag and attribute is.
    for (qsizetype at = qualified.size(); at > 0; --at) {
        if (qualified[at - 1] == u':') {
            return qualified.sliced(at);
        }
    }
    return qualified;
}

// Watches the bytes of a part on their way to the XML reader and says where they pass one of
// the bounds above: a token longer than kLongestXmlToken, a tag with more than kMostAttributes,
// elements nested deeper than kDeepestNesting. Knows texts, tags (their quoted values too),
// comments, CDATA sections and processing instructions, as far as telling where each ends.
class XmlBounds
{
public:
    enum class Passed
    {
        Nothing,
        Token,
        Attributes,
        Nesting
    };

    // The bound the bytes pass, if any.
    Passed scan(QByteArrayView bytes)
    {
        const char* at = bytes.data();
        const char* const end = at + bytes.size();
        while (at < end) {
            if (m_state == State::Text) {
                // Most bytes are text: skipped to the next tag at once.
                const auto* open =
                    static_cast<const char*>(std::memchr(at, '<', static_cast<size_t>(end - at)));
                const qint64 taken = (open ? open : end) - at;
                m_run += taken;
                at += taken;
                if (m_run > kLongestXmlToken) {
                    return Passed::Token;
                }
                if (!open) {
                    break;
                }
                ++at;
                m_state = State::Opened;
                m_run = 1;
                m_opening.clear();
                continue;
            }
            const char c = *at++;
            if (++m_run > kLongestXmlToken) {
                return Passed::Token;
            }
            switch (m_state) {
            case State::Text:
                break;
            case State::Opened:
                m_attributes = 0;
                m_previous = 0;
                if (c == '/') {
                    m_state = State::EndTag;
                } else if (c == '?') {
                    m_state = State::Instruction;
                } else if (c == '!') {
                    m_state = State::Bang;
                    m_opening = "!";
                } else {
                    m_state = State::Tag;
                }
                break;
            case State::Bang:
                m_opening += c;
                if (m_opening == "!--") {
                    m_state = State::Comment;
                } else if (m_opening == "![CDATA[") {
                    m_state = State::CData;
                } else if (!QByteArrayView("!--").startsWith(m_opening) &&
                           !QByteArrayView("![CDATA[").startsWith(m_opening)) {
                    m_state = c == '>' ? endToken() : State::Declaration;
                }
                m_previous = 0;
                break;
            case State::Tag:
            case State::EndTag:
                if (c == '"' || c == '\'') {
                    m_quote = c;
                    m_inTag = m_state;
                    m_state = State::Quoted;
                } else if (c == '=' && ++m_attributes > kMostAttributes) {
                    return Passed::Attributes;
                } else if (c == '>') {
                    if (m_state == State::EndTag) {
                        m_depth = std::max(0, m_depth - 1);
                    } else if (m_previous != '/' && ++m_depth > kDeepestNesting) {
                        return Passed::Nesting;
                    }
                    m_state = endToken();
                }
                m_previous = c;
                break;
            case State::Quoted:
                if (c == m_quote) {
                    m_state = m_inTag;
                    m_previous = c;
                }
                break;
            case State::Comment:
            case State::CData:
            case State::Instruction:
                if (c == '>' &&
                    m_previous == (m_state == State::Instruction ? '?'
                                   : m_state == State::Comment   ? '-'
                                                                 : ']') &&
                    (m_state == State::Instruction || m_beforePrevious == m_previous)) {
                    m_state = endToken();
                }
                m_beforePrevious = m_previous;
                m_previous = c;
                break;
            case State::Declaration:
                if (c == '>') {
                    m_state = endToken();
                }
                break;
            }
        }
        return Passed::Nothing;
    }

private:
    enum class State
    {
        Text,
        Opened, // after '<'
        Bang,   // after "<!", not yet known which
        Tag,
        EndTag,
        Quoted, // a value inside a tag
        Comment,
        CData,
        Instruction,
        Declaration
    };

    State endToken()
    {
        m_run = 0;
        m_previous = 0;
        m_beforePrevious = 0;
        return State::Text;
    }

    State m_state = State::Text;
    State m_inTag = State::Tag; // the tag a quoted value is in
    char m_quote = 0;
    char m_previous = 0;
    char m_beforePrevious = 0;
    qint64 m_run = 0; // bytes of the token being read
    int m_attributes = 0;
    int m_depth = 0;
    QByteArray m_opening;
};

// One part of the archive as XML, unpacked piece by piece as it is read, within its cap.
class ZipXml
{
public:
    ZipXml(ZipArchive& zip, const QString& path, const QString& part, qint64 cap)
        : m_path(path), m_part(part), m_cap(cap), m_zip(zip)
    {
        if (!zip.locate(part)) {
            refuse(path, ToolText::tr("the workbook has no part %1").arg(part));
        }
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip.handle(), &info, nullptr, 0, nullptr, 0, nullptr, 0) !=
            UNZ_OK) {
            unreadable();
        }
        if (info.flag & 1) {
            refuse(path, ToolText::tr("its part %1 is encrypted").arg(part));
        }
        // Checked before anything is unpacked, and again as it is.
        if (info.uncompressed_size > static_cast<ZPOS64_T>(cap)) {
            tooLarge(static_cast<qint64>(std::min<ZPOS64_T>(info.uncompressed_size, INT64_MAX)));
        }
        if (unzOpenCurrentFile(zip.handle()) != UNZ_OK) {
            unreadable();
        }
        m_open = true;
        m_xml.setNamespaceProcessing(false);
    }
    ~ZipXml()
    {
        if (m_open) {
            unzCloseCurrentFile(m_zip.handle());
        }
    }
    ZipXml(const ZipXml&) = delete;
    ZipXml& operator=(const ZipXml&) = delete;

    // The next token; throws for malformed XML, a document type declaration and a part larger
    // than its cap.
    QXmlStreamReader::TokenType readNext()
    {
        for (;;) {
            const QXmlStreamReader::TokenType token = m_xml.readNext();
            if (token == QXmlStreamReader::DTD) {
                refuse(m_path, ToolText::tr("its part %1 declares a document type, which no "
                                            "workbook does")
                                   .arg(m_part));
            }
            if (token == QXmlStreamReader::EndDocument) {
                finish();
            }
            if (token != QXmlStreamReader::Invalid) {
                return token;
            }
            if (m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError || !feed()) {
                refuse(m_path,
                       ToolText::tr("its part %1, line %2: %3")
                           .arg(m_part, QString::number(m_xml.lineNumber()), m_xml.errorString()));
            }
        }
    }

    // Reads up to the next start of an element or the end of the document; false at the end.
    bool readNextStart()
    {
        for (;;) {
            const QXmlStreamReader::TokenType token = readNext();
            if (token == QXmlStreamReader::StartElement) {
                return true;
            }
            if (token == QXmlStreamReader::EndDocument) {
                return false;
            }
        }
    }

    // The text of the current element and all its descendants, up to its end.
    QString text()
    {
        QString text;
        for (int depth = 1; depth > 0;) {
            switch (readNext()) {
            case QXmlStreamReader::StartElement:
                ++depth;
                break;
            case QXmlStreamReader::EndElement:
                --depth;
                break;
            case QXmlStreamReader::Characters:
                appendText(text);
                break;
            default:
                break;
            }
        }
        return text;
    }

    // The text inside the current element's descendants named part, outside any named skip.
    QString textIn(QStringView part, QStringView skip)
    {
        QString text;
        for (int depth = 1, skipping = 0, inside = 0; depth > 0;) {
            switch (readNext()) {
            case QXmlStreamReader::StartElement:
                ++depth;
                if (skipping == 0 && name() == skip) {
                    skipping = depth;
                } else if (skipping == 0 && inside == 0 && name() == part) {
                    inside = depth;
                }
                break;
            case QXmlStreamReader::EndElement:
                skipping = depth == skipping ? 0 : skipping;
                inside = depth == inside ? 0 : inside;
                --depth;
                break;
            case QXmlStreamReader::Characters:
                if (skipping == 0 && inside != 0) {
                    appendText(text);
                }
                break;
            default:
                break;
            }
        }
        return text;
    }

    // Past the end of the current element.
    void skip() { text(); }

    // Reads what is left of the part without parsing it, so that closing it checks its
    // checksum: a part is taken only whole and undamaged, whatever of it was needed.
    void finish()
    {
        if (!m_open) {
            return;
        }
        QByteArray piece(kPieceBytes, Qt::Uninitialized);
        for (;;) {
            const int read = unzReadCurrentFile(m_zip.handle(), piece.data(), kPieceBytes);
            if (read < 0) {
                unreadable();
            }
            if (read == 0) {
                break;
            }
            m_read += read;
            if (m_read > m_cap) {
                tooLarge(m_read);
            }
        }
        close();
    }

    qint64 unpackedBytes() const { return m_read; }

    QStringView name() const { return localName(m_xml.qualifiedName()); }
    QStringView tokenText() const { return m_xml.text(); }
    // The value of the current element's attribute of that local name; empty when it has none.
    QStringView attribute(QStringView local) const
    {
        const QXmlStreamAttributes& attributes = m_xml.attributes();
        for (const QXmlStreamAttribute& attribute : attributes) {
            if (localName(attribute.qualifiedName()) == local) {
                return attribute.value();
            }
        }
        return {};
    }

private:
    // Most texts come in one piece: taken whole, not grown.
    void appendText(QString& text) const
    {
        checkCellText(text.size() + m_xml.text().size());
        if (text.isEmpty()) {
            text = m_xml.text().toString();
        } else {
            text += m_xml.text();
        }
    }

    bool feed()
    {
        if (!m_open) {
            return false;
        }
        QByteArray piece(kPieceBytes, Qt::Uninitialized);
        const int read = unzReadCurrentFile(m_zip.handle(), piece.data(), kPieceBytes);
        if (read < 0) {
            unreadable();
        }
        if (read == 0) {
            close();
            return false;
        }
        piece.truncate(read);
        m_read += read;
        if (m_read > m_cap) {
            tooLarge(m_read);
        }
        switch (m_bounds.scan(piece)) {
        case XmlBounds::Passed::Nothing:
            break;
        case XmlBounds::Passed::Token:
            refuse(m_path, ToolText::tr("its part %1 holds a piece of XML (a text or a tag) "
                                        "longer than %2 bytes, far longer than any workbook's")
                               .arg(m_part, QString::number(kLongestXmlToken)));
        case XmlBounds::Passed::Attributes:
            refuse(m_path, ToolText::tr("its part %1 has an element with more than %2 "
                                        "attributes, far more than any workbook's")
                               .arg(m_part, QString::number(kMostAttributes)));
        case XmlBounds::Passed::Nesting:
            refuse(m_path, ToolText::tr("its part %1 nests elements more than %2 deep, far "
                                        "deeper than any workbook's")
                               .arg(m_part, QString::number(kDeepestNesting)));
        }
        m_xml.addData(piece);
        return true;
    }

    // Closing a part read to its end checks its checksum.
    void close()
    {
        m_open = false;
        const int closed = unzCloseCurrentFile(m_zip.handle());
        if (closed == UNZ_CRCERROR) {
            refuse(m_path, ToolText::tr("its part %1 is damaged: its checksum does not match "
                                        "what it unpacks to")
                               .arg(m_part));
        }
        if (closed != UNZ_OK) {
            unreadable();
        }
    }

    [[noreturn]] void tooLarge(qint64 bytes) const
    {
        refuse(m_path, ToolText::tr("its part %1 unpacks to %2 bytes or more, beyond the %3 a "
                                    "workbook is read to")
                           .arg(m_part, QString::number(bytes), QString::number(m_cap)));
    }

    [[noreturn]] void unreadable() const
    {
        refuse(m_path, ToolText::tr("its part %1 cannot be unpacked").arg(m_part));
    }

public:
    // Refuses the text of one cell, or of one shared text, growing to characters: far more
    // than a cell holds, and the way a part of many small pieces would fill the memory.
    void checkCellText(qint64 characters) const
    {
        if (characters > kLongestXmlToken) {
            refuse(m_path, ToolText::tr("its part %1 has a text of %2 characters or more, far "
                                        "more than a cell holds")
                               .arg(m_part, QString::number(characters)));
        }
    }

private:
    QString m_path;
    QString m_part;
    qint64 m_cap;
    qint64 m_read = 0;
    ZipArchive& m_zip;
    bool m_open = false;
    XmlBounds m_bounds;
    QXmlStreamReader m_xml;
};

// The first bytes of a part, at most size of them.
QByteArray partStart(ZipArchive& zip, const QString& path, const QString& part, int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    int read = -1;
    if (zip.locate(part) && unzOpenCurrentFile(zip.handle()) == UNZ_OK) {
        read = unzReadCurrentFile(zip.handle(), bytes.data(), size);
        unzCloseCurrentFile(zip.handle());
    }
    if (read < 0) {
        refuse(path, ToolText::tr("its part %1 cannot be unpacked").arg(part));
    }
    bytes.truncate(read);
    return bytes;
}

// A part's name from a relationship's target, relative to the folder of the part that has it.
QString partNamed(QStringView target, const QString& fromFolder)
{
    QString joined =
        target.startsWith(u'/') ? target.mid(1).toString() : fromFolder + target.toString();
    QStringList parts;
    for (const QString& piece : joined.split(u'/', Qt::SkipEmptyParts)) {
        if (piece == u"..") {
            if (!parts.isEmpty()) {
                parts.removeLast();
            }
        } else if (piece != u".") {
            parts << piece;
        }
    }
    return parts.join(u'/');
}

QString folderOf(const QString& part)
{
    return part.left(part.lastIndexOf(u'/') + 1);
}

// Relationship type → target of a relationships part, targets made part names.
QHash<QString, QString> relationships(ZipArchive& zip, const QString& path, const QString& relsPart,
                                      const QString& fromFolder, qint64 cap,
                                      QHash<QString, QString>* byId = nullptr)
{
    QHash<QString, QString> byType;
    ZipXml xml(zip, path, relsPart, cap);
    while (xml.readNextStart()) {
        if (xml.name() == u"Relationship") {
            const QString target = partNamed(xml.attribute(u"Target"), fromFolder);
            const QString type = xml.attribute(u"Type").toString();
            byType.insert(type.mid(type.lastIndexOf(u'/') + 1), target);
            if (byId) {
                byId->insert(xml.attribute(u"Id").toString(), target);
            }
        }
    }
    return byType;
}

// The format codes of the built-in number formats, as a Russian spreadsheet shows them.
QString builtInFormat(int id)
{
    switch (id) {
    case 1:
        return QStringLiteral("0");
    case 2:
        return QStringLiteral("0.00");
    case 3:
        return QStringLiteral("#,##0");
    case 4:
        return QStringLiteral("#,##0.00");
    case 9:
        return QStringLiteral("0%");
    case 10:
        return QStringLiteral("0.00%");
    case 11:
        return QStringLiteral("0.00E+00");
    case 14:
        return QStringLiteral("dd.mm.yyyy");
    case 15:
        return QStringLiteral("d-mmm-yy");
    case 16:
        return QStringLiteral("d-mmm");
    case 17:
        return QStringLiteral("mmm-yy");
    case 18:
        return QStringLiteral("h:mm AM/PM");
    case 19:
        return QStringLiteral("h:mm:ss AM/PM");
    case 20:
        return QStringLiteral("h:mm");
    case 21:
        return QStringLiteral("h:mm:ss");
    case 22:
        return QStringLiteral("dd.mm.yyyy h:mm");
    case 37:
    case 38:
        return QStringLiteral("#,##0;-#,##0");
    case 39:
    case 40:
        return QStringLiteral("#,##0.00;-#,##0.00");
    case 45:
        return QStringLiteral("mm:ss");
    case 46:
        return QStringLiteral("[h]:mm:ss");
    case 47:
        return QStringLiteral("mm:ss.0");
    case 48:
        return QStringLiteral("##0.0E+0");
    default:
        return QStringLiteral("General");
    }
}

// A row as a reader of either kind gives it: its number and its cells up to the last value.
struct SheetRow
{
    qint64 number = 0;
    QStringList cells;
    bool hidden = false;
    QList<CellFault> faults;
};

// The 1-based row of a reference such as "C5"; 0 when it is none.
qint64 rowOf(QStringView reference)
{
    qsizetype i = 0;
    while (i < reference.size() && reference[i].isLetter()) {
        ++i;
    }
    bool ok = false;
    const qint64 row = reference.sliced(i).toLongLong(&ok);
    return ok && row > 0 && row <= kMaxRows ? row : 0;
}

// A merged range of cells, 1-based and inclusive: its first cell's value is the range's.
struct MergedCells
{
    qint64 firstRow;
    qint64 lastRow;
    qsizetype column; // the first
    QString value;    // once the first row is read
};

// How many merged ranges a sheet may have, far more than any sheet of records.
constexpr qsizetype kMostMerges = 1 << 20;

// Whether a number a cell stores has lost digits before it reached the file: a spreadsheet keeps
// 15 significant digits, so a longer integer (an account, a card number typed as a number) is
// already rounded, and one it shows as an exponent is not what was typed.
bool lostDigits(double number, QStringView shown)
{
    return std::fabs(number) >= 1e15 || shown.contains(u'E') || shown.contains(u'e');
}

} // namespace

// The first sheet of one kind of workbook.
class WorkbookReader::Sheet
{
public:
    explicit Sheet(const QString& path) : m_path(path) {}
    virtual ~Sheet() = default;
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;

    // The next row that holds a value; nothing at the end.
    virtual std::optional<SheetRow> next() = 0;

    const QStringList& sheets() const { return m_sheets; }
    const QString& sheet() const { return m_sheetName; }

protected:
    // The sheet of that name among those the workbook has (the first for an empty name): its
    // index, or the refusal naming them.
    qsizetype chooseSheet(const QString& name)
    {
        if (m_sheets.isEmpty()) {
            refuse(m_path, ToolText::tr("the workbook has no sheet"));
        }
        const qsizetype index = name.isEmpty() ? 0 : m_sheets.indexOf(name);
        if (index < 0) {
            refuse(m_path, ToolText::tr("the workbook has no sheet \"%1\"; its sheets are %2")
                               .arg(name, quotedList(m_sheets)));
        }
        m_sheetName = m_sheets[index];
        return index;
    }

    // Gives a merged range's value to the rows below its first that it covers, in its first
    // column, where the row holds values of its own. Ranges come in any order.
    void fillMerged(SheetRow& row)
    {
        for (std::size_t i = 0; i < m_merges.size();) {
            MergedCells& merged = m_merges[i];
            if (merged.lastRow < row.number) {
                // Passed: taken out, the order of the rest does not matter.
                std::swap(merged, m_merges.back());
                m_merges.pop_back();
                continue;
            }
            if (merged.firstRow == row.number && merged.column <= row.cells.size()) {
                merged.value = row.cells[merged.column - 1];
            } else if (merged.firstRow < row.number && !merged.value.isEmpty() &&
                       !row.cells.isEmpty() &&
                       (merged.column > row.cells.size() ||
                        row.cells[merged.column - 1].isEmpty())) {
                placeCell(row, merged.column, merged.value);
            }
            ++i;
        }
    }

    // A merged range of the sheet, as its reader finds it; a single cell or row is none to fill.
    void addMerge(qint64 firstRow, qint64 lastRow, qsizetype column)
    {
        if (firstRow <= 0 || lastRow <= firstRow || column <= 0 || column > kMaxColumns) {
            return;
        }
        if (static_cast<qsizetype>(m_merges.size()) >= kMostMerges) {
            refuse(m_path, ToolText::tr("its sheet has more than %1 merged ranges, far more than "
                                        "any sheet of records")
                               .arg(kMostMerges));
        }
        m_merges.push_back({firstRow, lastRow, column, QString()});
    }

    static QString quotedList(const QStringList& names)
    {
        QStringList quoted;
        for (const QString& name : names) {
            quoted << u'"' + shownText(name) + u'"';
        }
        return quoted.join(QStringLiteral(", "));
    }

    QStringList m_sheets;
    // How much of the sheet's XML has been unpacked so far.
    virtual qint64 unpackedBytes() const = 0;

    // Places value at its 1-based column in row, refusing one beyond the sheet's width.
    void placeCell(SheetRow& row, qsizetype column, const QString& value)
    {
        if (value.isEmpty()) {
            return;
        }
        if (column > kMaxColumns) {
            throw csv::ParseError(row.number,
                                  ToolText::tr("a value lies beyond column %1, the last a sheet "
                                               "has")
                                      .arg(columnName(kMaxColumns)));
        }
        spend(value.size());
        while (row.cells.size() < column) {
            row.cells.append(QString());
        }
        row.cells[column - 1] = value;
    }

    // Counts characters the sheet gives. A shared text used again, a repeated cell or row and a
    // run of spaces make more text than the file holds; beyond a generous measure of the XML
    // read so far that is an archive built to swell, and it is refused before memory runs out.
    void spend(qint64 characters)
    {
        // Counted without overflow: a repeat count may be as large as the file writes it.
        const qint64 allowed = 4 * unpackedBytes() + kFreeCharacters;
        m_characters =
            characters > allowed - m_characters ? allowed + 1 : m_characters + characters;
        if (m_characters > allowed) {
            refuse(m_path,
                   ToolText::tr("its sheet repeats text to %1 characters or more, far "
                                "beyond what its %2 bytes hold")
                       .arg(QString::number(m_characters), QString::number(unpackedBytes())));
        }
    }

    QString m_path;

private:
    QString m_sheetName;
    std::vector<MergedCells> m_merges; // those not yet passed
    static constexpr qint64 kFreeCharacters = qint64(64) << 20;
    qint64 m_characters = 0;
};

namespace {

class XlsxSheet : public WorkbookReader::Sheet
{
public:
    XlsxSheet(const QString& path, const QString& name, const WorkbookLimits& limits)
        : Sheet(path), m_zip(path)
    {
        if (!m_zip.isOpen()) {
            refuse(path, ToolText::tr("it is not a zip archive, as XLSX workbooks are"));
        }
        const QString workbook =
            relationships(m_zip, path, QStringLiteral("_rels/.rels"), QString(),
                          limits.otherPartBytes)
                .value(QStringLiteral("officeDocument"), QStringLiteral("xl/workbook.xml"));
        const QString folder = folderOf(workbook);
        QHash<QString, QString> byId;
        const QHash<QString, QString> parts =
            relationships(m_zip, path,
                          folder + QStringLiteral("_rels/") + workbook.mid(folder.size()) +
                              QStringLiteral(".rels"),
                          folder, limits.otherPartBytes, &byId);
        const QStringList sheetParts = readSheets(workbook, byId, limits.otherPartBytes);
        const QString sheet = sheetParts[chooseSheet(name)];
        if (sheet.isEmpty()) {
            refuse(m_path, ToolText::tr("its sheet \"%1\" is not in the workbook")
                               .arg(shownText(this->sheet())));
        }
        // Both are optional: a workbook of plain numbers and inline texts needs neither.
        if (const QString styles = parts.value(QStringLiteral("styles"));
            !styles.isEmpty() && m_zip.locate(styles)) {
            readStyles(styles, limits.otherPartBytes);
        }
        if (const QString strings = parts.value(QStringLiteral("sharedStrings"));
            !strings.isEmpty() && m_zip.locate(strings)) {
            readSharedStrings(strings, limits.sharedStringBytes);
        }
        findMerges(sheet, limits.sheetBytes);
        m_sheet.emplace(m_zip, path, sheet, limits.sheetBytes);
    }

    std::optional<SheetRow> next() override
    {
        while (m_sheet->readNextStart()) {
            if (m_sheet->name() != u"row") {
                continue;
            }
            SheetRow row;
            const QStringView number = m_sheet->attribute(u"r");
            row.number = number.isEmpty() ? m_lastRow + 1 : number.toLongLong();
            if (row.number <= m_lastRow || row.number > kMaxRows) {
                throw csv::ParseError(
                    m_lastRow + 1,
                    ToolText::tr("row number \"%1\" after row %2 is out of order or beyond the "
                                 "last row a sheet has")
                        .arg(shownText(number), QString::number(m_lastRow)));
            }
            m_lastRow = row.number;
            const QStringView hidden = m_sheet->attribute(u"hidden");
            row.hidden = hidden == u"1" || hidden == u"true";
            readCells(row);
            fillMerged(row);
            if (!row.cells.isEmpty()) {
                return row;
            }
        }
        return std::nullopt;
    }

protected:
    qint64 unpackedBytes() const override { return m_sheet->unpackedBytes() + m_sharedStringBytes; }

private:
    // The sheets' names into m_sheets and their parts, in the same order (empty for a sheet
    // whose part the workbook does not relate).
    QStringList readSheets(const QString& workbook, const QHash<QString, QString>& byId, qint64 cap)
    {
        ZipXml xml(m_zip, m_path, workbook, cap);
        QStringList parts;
        while (xml.readNextStart()) {
            if (xml.name() == u"workbookPr") {
                const QStringView date1904 = xml.attribute(u"date1904");
                m_date1904 = date1904 == u"1" || date1904 == u"true";
            } else if (xml.name() == u"sheet") {
                if (m_sheets.size() >= kMaxSheets) {
                    refuse(m_path, ToolText::tr("the workbook has more than %1 sheets, far more "
                                                "than any workbook of records")
                                       .arg(kMaxSheets));
                }
                // The relationship's id is the attribute "id" in the relationships namespace,
                // beside the sheet's own "sheetId".
                parts << byId.value(xml.attribute(u"id").toString());
                m_sheets << xml.attribute(u"name").toString();
            }
        }
        return parts;
    }

    // The sheet's merged ranges, before its rows are read: a sheet lists them after its data.
    // Looked for in its bytes, which are unpacked once more but not parsed (the parse that
    // follows refuses what is not XML).
    void findMerges(const QString& part, qint64 cap)
    {
        if (!m_zip.locate(part) || unzOpenCurrentFile(m_zip.handle()) != UNZ_OK) {
            return; // the parse says why
        }
        const auto closePart = qScopeGuard([this] { unzCloseCurrentFile(m_zip.handle()); });
        constexpr QByteArrayView kTag = "mergeCell";
        constexpr qsizetype kLongestTag = 4096;
        QByteArray bytes;
        qint64 read = 0;
        QByteArray piece(kPieceBytes, Qt::Uninitialized);
        for (;;) {
            const int got = unzReadCurrentFile(m_zip.handle(), piece.data(), kPieceBytes);
            if (got <= 0) {
                return; // the end, or a fault the parse reports
            }
            read += got;
            if (read > cap) {
                return;
            }
            bytes.append(piece.constData(), got);
            // A tag's name and the character before it may be cut between pieces.
            qsizetype kept = std::max<qsizetype>(0, bytes.size() - kTag.size() - 1);
            for (qsizetype at = 0;;) {
                const qsizetype found = bytes.indexOf(kTag, at);
                if (found < 0) {
                    break;
                }
                const qsizetype end = bytes.indexOf('>', found);
                if (end < 0) {
                    kept = bytes.size() - found > kLongestTag ? bytes.size()
                                                              : std::max<qsizetype>(0, found - 1);
                    break;
                }
                if (found > 0 && (bytes[found - 1] == '<' || bytes[found - 1] == ':')) {
                    addMergeOf(QByteArrayView(bytes).sliced(found + kTag.size(),
                                                            end - found - kTag.size()));
                }
                at = end + 1;
                kept = std::max(kept, at);
            }
            bytes.remove(0, std::min(kept, bytes.size()));
        }
    }

    // A mergeCell tag's attributes after its name: ref="A3:A5".
    void addMergeOf(QByteArrayView attributes)
    {
        if (attributes.isEmpty() || !(attributes[0] == ' ' || attributes[0] == '\t' ||
                                      attributes[0] == '\n' || attributes[0] == '\r')) {
            return; // "mergeCells", or no tag
        }
        const qsizetype ref = attributes.indexOf("ref=");
        if (ref < 0 || ref + 5 >= attributes.size()) {
            return;
        }
        const char quote = attributes[ref + 4];
        const qsizetype close = attributes.indexOf(quote, ref + 5);
        if ((quote != '"' && quote != '\'') || close < 0) {
            return;
        }
        const QString range =
            QString::fromLatin1(attributes.sliced(ref + 5, close - ref - 5).toByteArray());
        const qsizetype colon = range.indexOf(u':');
        if (colon < 0) {
            return;
        }
        const QStringView first = QStringView(range).first(colon);
        addMerge(rowOf(first), rowOf(QStringView(range).sliced(colon + 1)), columnOf(first));
    }

    void readStyles(const QString& part, qint64 cap)
    {
        ZipXml xml(m_zip, m_path, part, cap);
        QHash<int, QString> custom;
        bool inCellFormats = false;
        while (xml.readNextStart()) {
            if (xml.name() == u"numFmt") {
                custom.insert(xml.attribute(u"numFmtId").toInt(),
                              xml.attribute(u"formatCode").toString());
            } else if (xml.name() == u"cellXfs") {
                inCellFormats = true;
            } else if (xml.name() == u"cellStyleXfs" || xml.name() == u"dxfs") {
                inCellFormats = false;
            } else if (xml.name() == u"xf" && inCellFormats) {
                const int id = xml.attribute(u"numFmtId").toInt();
                m_formats.push_back(custom.contains(id) ? custom.value(id) : builtInFormat(id));
            }
        }
    }

    void readSharedStrings(const QString& part, qint64 cap)
    {
        ZipXml xml(m_zip, m_path, part, cap);
        while (xml.readNextStart()) {
            if (xml.name() == u"si") {
                // Phonetic runs are readings shown above the text, not the text.
                m_strings.push_back(m_stringText.size());
                m_stringText += unescaped(xml.textIn(u"t", u"rPh"));
            }
        }
        m_strings.push_back(m_stringText.size());
        m_sharedStringBytes = xml.unpackedBytes();
    }

    QString sharedString(QStringView index, const SheetRow& row, qsizetype column) const
    {
        bool ok = false;
        const qsizetype i = index.toLongLong(&ok);
        // m_strings holds one more than the texts: their end.
        if (!ok || i < 0 || i >= static_cast<qsizetype>(m_strings.size()) - 1) {
            throw csv::ParseError(
                row.number,
                ToolText::tr("cell %1 refers to shared text %2, which the "
                             "workbook does not have")
                    .arg(columnName(column) + QString::number(row.number), shownText(index)));
        }
        return m_stringText.mid(m_strings[i], m_strings[i + 1] - m_strings[i]);
    }

    // The cells of the row just started, up to its end.
    void readCells(SheetRow& row)
    {
        qsizetype column = 0;
        for (;;) {
            const QXmlStreamReader::TokenType token = m_sheet->readNext();
            if (token == QXmlStreamReader::EndElement) {
                return;
            }
            if (token != QXmlStreamReader::StartElement) {
                continue;
            }
            if (m_sheet->name() != u"c") {
                m_sheet->skip();
                continue;
            }
            // Read before the children, which move the reader on; nothing allocated per cell.
            const QStringView reference = m_sheet->attribute(u"r");
            const qsizetype at = reference.isEmpty() ? column + 1 : columnOf(reference);
            if (at <= 0) {
                throw csv::ParseError(
                    row.number, ToolText::tr("\"%1\" names no cell").arg(shownText(reference)));
            }
            column = at;
            const CellType type = cellType(m_sheet->attribute(u"t"));
            const int style = m_sheet->attribute(u"s").toInt();
            QString raw;
            QString inlineText;
            bool formula = false;
            // Each child is read to its end, so the next end is the cell's.
            for (QXmlStreamReader::TokenType child = m_sheet->readNext();
                 child != QXmlStreamReader::EndElement; child = m_sheet->readNext()) {
                if (child != QXmlStreamReader::StartElement) {
                    continue;
                }
                if (m_sheet->name() == u"v") {
                    raw = m_sheet->text();
                } else if (m_sheet->name() == u"is") {
                    inlineText = unescaped(m_sheet->textIn(u"t", u"rPh"));
                } else if (m_sheet->name() == u"f") {
                    formula = true;
                    m_sheet->skip();
                } else {
                    m_sheet->skip(); // a formula, among others: its value is in "v"
                }
            }
            if (formula && raw.isEmpty() && type != CellType::Inline) {
                row.faults.append({CellFault::FormulaWithoutValue, column, QString()});
            }
            placeCell(row, column, value(type, style, raw, inlineText, row, column));
        }
    }

    enum class CellType
    {
        Number,
        Shared,
        Inline,
        Formula,
        Boolean,
        AsWritten // an error or an ISO date
    };

    static CellType cellType(QStringView t)
    {
        if (t == u"s") {
            return CellType::Shared;
        }
        if (t == u"inlineStr") {
            return CellType::Inline;
        }
        if (t == u"str") {
            return CellType::Formula;
        }
        if (t == u"b") {
            return CellType::Boolean;
        }
        return t == u"e" || t == u"d" ? CellType::AsWritten : CellType::Number;
    }

    QString value(CellType type, int style, const QString& raw, const QString& inlineText,
                  SheetRow& row, qsizetype column) const
    {
        if (type == CellType::Inline) {
            return inlineText;
        }
        if (raw.isEmpty()) {
            return raw; // a cell with a style and no value
        }
        switch (type) {
        case CellType::Shared:
            return sharedString(raw, row, column);
        case CellType::Formula:
            return unescaped(raw);
        case CellType::Boolean:
            return raw == u"0" ? QStringLiteral("ЛОЖЬ") : QStringLiteral("ИСТИНА");
        case CellType::AsWritten:
            return raw;
        default:
            break;
        }
        bool ok = false;
        const double number = raw.toDouble(&ok);
        if (!ok) {
            return raw;
        }
        const QString format = style >= 0 && style < static_cast<int>(m_formats.size())
                                   ? m_formats[static_cast<std::size_t>(style)]
                                   : QStringLiteral("General");
        QString shown = shownNumber(number, format, m_date1904);
        if (lostDigits(number, shown)) {
            row.faults.append({CellFault::LostDigits, column, raw});
        }
        return shown;
    }

    ZipArchive m_zip;
    std::optional<ZipXml> m_sheet;
    bool m_date1904 = false;
    std::vector<QString> m_formats;   // of each cell format, by its index
    QString m_stringText;             // the shared texts one after another
    std::vector<qsizetype> m_strings; // where each begins, and the end
    qint64 m_sharedStringBytes = 0;
    qint64 m_lastRow = 0;
};

// OpenDocument's spreadsheet: its content part holds every sheet, each cell with the text it
// shows in paragraphs. Runs of equal cells and rows are written once with a repeat count,
// which is how the empty rest of a sheet is written: repeats of nothing cost nothing here.
class OdsSheet : public WorkbookReader::Sheet
{
public:
    OdsSheet(const QString& path, const QString& name, const WorkbookLimits& limits)
        : Sheet(path), m_zip(path)
    {
        if (!m_zip.isOpen()) {
            refuse(path, ToolText::tr("it is not a zip archive, as ODS workbooks are"));
        }
        findSheets(limits.sheetBytes);
        m_wanted = chooseSheet(name);
        m_content.emplace(m_zip, path, QStringLiteral("content.xml"), limits.sheetBytes);
    }

    std::optional<SheetRow> next() override
    {
        if (m_repeats > 0) {
            --m_repeats;
            ++m_repeated.number;
            for (const QString& cell : m_repeated.cells) {
                spend(cell.size());
            }
            return m_repeated;
        }
        while (m_state != State::Done) {
            const QXmlStreamReader::TokenType token = m_content->readNext();
            if (token == QXmlStreamReader::EndDocument) {
                break;
            }
            if (token == QXmlStreamReader::EndElement && m_state == State::InTable &&
                m_content->name() == u"table") {
                break; // the sheet is read
            }
            if (token != QXmlStreamReader::StartElement) {
                continue;
            }
            if (m_content->name() == u"table" && m_state == State::BeforeTable) {
                // The sheets before the one chosen are passed over whole.
                if (m_tables++ == m_wanted) {
                    m_state = State::InTable;
                } else {
                    m_content->skip();
                }
            } else if (m_state == State::InTable && m_content->name() == u"table-row") {
                if (std::optional<SheetRow> row = readRow()) {
                    return row;
                }
            }
        }
        m_content->finish(); // the sheets after it are not read, but the part is checked whole
        m_state = State::Done;
        return std::nullopt;
    }

protected:
    qint64 unpackedBytes() const override { return m_content->unpackedBytes(); }

private:
    static qint64 repeatCount(QStringView value)
    {
        return value.isEmpty() ? 1 : std::max<qint64>(1, value.toLongLong());
    }

    // The row just started, to its end; nothing when it holds no value.
    std::optional<SheetRow> readRow()
    {
        const qint64 repeats = repeatCount(m_content->attribute(u"number-rows-repeated"));
        SheetRow row;
        row.number = m_nextRow;
        const QStringView visibility = m_content->attribute(u"visibility");
        row.hidden = visibility == u"collapse" || visibility == u"filter";
        // Past the last row a sheet has, rows only count as beyond it: nothing overflows.
        m_nextRow = std::min(m_nextRow + std::min(repeats, kMaxRows + 1), kMaxRows + 2);
        qsizetype column = 0; // cells so far
        for (QXmlStreamReader::TokenType token = m_content->readNext();
             token != QXmlStreamReader::EndElement; token = m_content->readNext()) {
            if (token != QXmlStreamReader::StartElement) {
                continue;
            }
            if (m_content->name() != u"table-cell" && m_content->name() != u"covered-table-cell") {
                m_content->skip();
                continue;
            }
            const qint64 cells = repeatCount(m_content->attribute(u"number-columns-repeated"));
            if (const qint64 spanned = repeatCount(m_content->attribute(u"number-rows-spanned"));
                spanned > 1 && column < kMaxColumns) {
                addMerge(row.number, std::min(row.number + std::min(spanned, kMaxRows), kMaxRows),
                         column + 1);
            }
            const Cell cell = cellText();
            if (cell.fault && column < kMaxColumns) {
                for (qint64 i = 0; i < std::min<qint64>(cells, kMaxColumns - column); ++i) {
                    row.faults.append(
                        {*cell.fault, column + 1 + static_cast<qsizetype>(i), cell.value});
                }
            }
            for (qint64 i = 0; !cell.text.isEmpty() && i < cells; ++i) {
                placeCell(row, column + 1 + static_cast<qsizetype>(i), cell.text);
            }
            column += static_cast<qsizetype>(std::min<qint64>(cells, kMaxColumns + 1));
        }
        fillMerged(row);
        if (row.cells.isEmpty()) {
            return std::nullopt;
        }
        if (row.number > kMaxRows || repeats - 1 > kMaxRows - row.number) {
            throw csv::ParseError(
                std::min(row.number, kMaxRows),
                ToolText::tr("a value lies beyond row %1, the last a sheet has").arg(kMaxRows));
        }
        m_repeats = repeats - 1;
        m_repeated = row;
        return row;
    }

    struct Cell
    {
        QString text;
        std::optional<CellFault::Kind> fault;
        QString value; // as stored, for a LostDigits fault
    };

    // The text the cell just started shows, to its end: its paragraphs one a line. A cell
    // without them gives its value (a writer may leave the shown text out).
    Cell cellText()
    {
        QString value;
        for (const char16_t* attribute :
             {u"string-value", u"value", u"date-value", u"time-value", u"boolean-value"}) {
            if (value.isEmpty()) {
                value = m_content->attribute(attribute).toString();
            }
        }
        const bool formula = !m_content->attribute(u"formula").isEmpty();
        const QStringView type = m_content->attribute(u"value-type");
        const bool number = type == u"float" || type == u"percentage" || type == u"currency";
        QStringList paragraphs;
        qint64 characters = 0;
        bool shown = false;
        for (QXmlStreamReader::TokenType token = m_content->readNext();
             token != QXmlStreamReader::EndElement; token = m_content->readNext()) {
            if (token != QXmlStreamReader::StartElement) {
                continue;
            }
            if (m_content->name() == u"p" || m_content->name() == u"h") {
                paragraphs << paragraph();
                characters += paragraphs.constLast().size() + 1;
                m_content->checkCellText(characters);
                shown = true;
            } else {
                m_content->skip(); // a comment, a drawing
            }
        }
        Cell cell{shown ? paragraphs.join(u'\n') : value, std::nullopt, QString()};
        if (formula && value.isEmpty() && cell.text.isEmpty()) {
            cell.fault = CellFault::FormulaWithoutValue;
        } else if (bool ok = false; number && !value.isEmpty()) {
            if (const double stored = value.toDouble(&ok); ok && lostDigits(stored, cell.text)) {
                cell.fault = CellFault::LostDigits;
                cell.value = value;
            }
        }
        return cell;
    }

    // The sheets' names, from the tables' tags in the content's bytes, unpacked once more but
    // not parsed: the parse that follows refuses what is not XML, and passes over the tables
    // before the one chosen by their count.
    void findSheets(qint64 cap)
    {
        const QString part = QStringLiteral("content.xml");
        if (!m_zip.locate(part) || unzOpenCurrentFile(m_zip.handle()) != UNZ_OK) {
            refuse(m_path, ToolText::tr("the workbook has no part %1").arg(part));
        }
        const auto closePart = qScopeGuard([this] { unzCloseCurrentFile(m_zip.handle()); });
        constexpr QByteArrayView kTag = "<table:table";
        constexpr qsizetype kLongestTag = 64 * 1024;
        QByteArray bytes;
        qint64 read = 0;
        QByteArray piece(kPieceBytes, Qt::Uninitialized);
        for (int got = 0;
             (got = unzReadCurrentFile(m_zip.handle(), piece.data(), kPieceBytes)) > 0;) {
            read += got;
            if (read > cap) {
                break; // the parse refuses it
            }
            bytes.append(piece.constData(), got);
            qsizetype kept = std::max<qsizetype>(0, bytes.size() - kTag.size());
            for (qsizetype at = 0;;) {
                const qsizetype found = bytes.indexOf(kTag, at);
                if (found < 0) {
                    break;
                }
                const qsizetype end = bytes.indexOf('>', found);
                if (end < 0) {
                    kept = bytes.size() - found > kLongestTag ? bytes.size() : found;
                    break;
                }
                at = end + 1;
                kept = std::max(kept, at);
                if (const char after = bytes[found + kTag.size()]; after != ' ' && after != '\t' &&
                                                                   after != '\n' && after != '\r' &&
                                                                   after != '>' && after != '/') {
                    continue; // table:table-row, table:table-cell...
                }
                if (m_sheets.size() >= kMaxSheets) {
                    refuse(m_path, ToolText::tr("the workbook has more than %1 sheets, far more "
                                                "than any workbook of records")
                                       .arg(kMaxSheets));
                }
                m_sheets << nameOf(QByteArrayView(bytes).sliced(found, end - found));
            }
            bytes.remove(0, std::min(kept, bytes.size()));
        }
        if (m_sheets.isEmpty()) {
            // An empty table is written "<table:table .../>" too: none at all is no sheet.
            m_sheets << QString();
        }
    }

    // The table:name of a table's tag, its entities decoded.
    static QString nameOf(QByteArrayView tag)
    {
        constexpr QByteArrayView kName = "table:name=";
        const qsizetype at = tag.indexOf(kName);
        if (at < 0 || at + kName.size() >= tag.size()) {
            return QString();
        }
        const char quote = tag[at + kName.size()];
        const qsizetype close = tag.indexOf(quote, at + kName.size() + 1);
        if (close < 0) {
            return QString();
        }
        QString name = QString::fromUtf8(
            tag.sliced(at + kName.size() + 1, close - at - kName.size() - 1).toByteArray());
        name.replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&apos;"), QLatin1String("'"))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
        return name;
    }

    // The paragraph just started, to its end. Its blanks are the document's own: runs of
    // white space in the XML are one space (none at the start), and text:s, text:tab and
    // text:line-break stand for the spaces, tabs and line breaks the text has.
    QString paragraph()
    {
        QString text;
        bool blank = true; // after white space of the XML, or at the start
        for (int depth = 1; depth > 0;) {
            switch (m_content->readNext()) {
            case QXmlStreamReader::StartElement:
                if (m_content->name() == u"s") {
                    const qint64 count = repeatCount(m_content->attribute(u"c"));
                    spend(count);
                    m_content->checkCellText(text.size() + count);
                    text += QString(static_cast<qsizetype>(count), u' ');
                    m_content->skip();
                } else if (m_content->name() == u"tab" || m_content->name() == u"line-break") {
                    text += m_content->name() == u"tab" ? u'\t' : u'\n';
                    m_content->skip();
                } else if (m_content->name() == u"annotation" || m_content->name() == u"note") {
                    m_content->skip();
                } else {
                    ++depth; // a span, a link: their text is the paragraph's
                }
                break;
            case QXmlStreamReader::EndElement:
                --depth;
                break;
            case QXmlStreamReader::Characters:
                m_content->checkCellText(text.size() + m_content->tokenText().size());
                for (const QChar c : m_content->tokenText()) {
                    const bool white = c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
                    if (!white) {
                        text += c;
                    } else if (!blank) {
                        text += u' ';
                    }
                    blank = white;
                }
                break;
            default:
                break;
            }
        }
        return text;
    }

    enum class State
    {
        BeforeTable,
        InTable,
        Done
    };

    ZipArchive m_zip;
    std::optional<ZipXml> m_content;
    State m_state = State::BeforeTable;
    qsizetype m_wanted = 0; // the sheet's index
    qsizetype m_tables = 0; // tables seen
    qint64 m_nextRow = 1;
    qint64 m_repeats = 0; // further copies of m_repeated still to give
    SheetRow m_repeated;
};

} // namespace

WorkbookKind workbookKind(const QString& path)
{
    // Only a regular file is looked into: opening a pipe would wait for its writer.
    if (!QFileInfo(path).isFile()) {
        return WorkbookKind::None;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return WorkbookKind::None; // the CSV reader says why
    }
    const QByteArray start = file.read(8);
    file.close();
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (start == QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        refuse(path, ToolText::tr("it is an old binary (XLS) or a password-protected workbook, "
                                  "which is not read; save it as XLSX or ODS without a password"));
    }
    if (!start.startsWith("PK\x03\x04")) {
        if (suffix == u"xlsx" || suffix == u"xlsm" || suffix == u"ods") {
            refuse(path, ToolText::tr("it is named as a workbook but is no zip archive, as XLSX "
                                      "and ODS workbooks are"));
        }
        return WorkbookKind::None;
    }
    ZipArchive zip(path);
    if (!zip.isOpen()) {
        refuse(path, ToolText::tr("it is a damaged zip archive"));
    }
    if (zip.locate(QStringLiteral("mimetype"))) {
        const QByteArray type = partStart(zip, path, QStringLiteral("mimetype"), 128).trimmed();
        if (type == kOdsMimeType.toLatin1()) {
            return WorkbookKind::Ods;
        }
        refuse(path, ToolText::tr("it is an OpenDocument file of another kind (%1), not a "
                                  "spreadsheet")
                         .arg(QString::fromLatin1(type)));
    }
    if (zip.locate(QStringLiteral("[Content_Types].xml"))) {
        return WorkbookKind::Xlsx;
    }
    refuse(path,
           ToolText::tr("it is a zip archive that holds neither an XLSX nor an ODS workbook"));
}

WorkbookReader::WorkbookReader(const QString& path, const WorkbookLimits& limits)
    : WorkbookReader(path, QString(), limits)
{}

WorkbookReader::WorkbookReader(const QString& path, const QString& sheet,
                               const WorkbookLimits& limits)
{
    switch (workbookKind(path)) {
    case WorkbookKind::Xlsx:
        m_sheet = std::make_unique<XlsxSheet>(path, sheet, limits);
        break;
    case WorkbookKind::Ods:
        m_sheet = std::make_unique<OdsSheet>(path, sheet, limits);
        break;
    case WorkbookKind::None:
        refuse(path, ToolText::tr("it is neither an XLSX nor an ODS workbook"));
    }
}

const QStringList& WorkbookReader::sheets() const
{
    return m_sheet->sheets();
}

QString WorkbookReader::sheet() const
{
    return m_sheet->sheet();
}

bool WorkbookReader::hidden() const
{
    return m_hidden;
}

const QList<CellFault>& WorkbookReader::faults() const
{
    return m_faults;
}

WorkbookReader::~WorkbookReader() = default;

QString workbookColumnName(qsizetype column)
{
    return columnName(column);
}

std::optional<csv::Record> WorkbookReader::next()
{
    std::optional<SheetRow> row = m_sheet->next();
    if (!row) {
        return std::nullopt;
    }
    const qint64 line = row->number;
    m_hidden = row->hidden;
    m_faults = std::move(row->faults);
    if (m_width < 0) {
        m_width = row->cells.size();
    }
    // The empty cells past the header's width are no values; the first value past it keeps
    // the row as wide as its last value.
    qsizetype width = row->cells.size();
    while (width > m_width && row->cells[width - 1].isEmpty()) {
        --width;
    }
    row->cells.resize(std::max(width, m_width));
    return csv::Record{line, std::move(row->cells)};
}

} // namespace registry
