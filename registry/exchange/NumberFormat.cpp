/*
 * Turns a number into the text a spreadsheet cell shows for it, given the cell's format code, with
 * Russian separators and day and month names. shownNumber picks the code's section by the value's
 * sign, cuts it into tokens, and hands value and tokens to one of four writers: dates, the General
 * form, exponents or digit placeholders. The sign is settled at that point: a section chosen for
 * negative numbers gets the absolute value, since its own text marks the sign. Nothing is kept
 * between calls but one constant locale.
 */
#include "registry/exchange/NumberFormat.h"

#include <QDate>
#include <QLocale>
#include <QStringList>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <vector>

namespace registry {

namespace {

// One piece of a number format's section.
struct FormatToken
{
    // The kind decides both which writer shownNumber calls and what that writer does with the
    // token.
    enum Kind
    {
        // Text shown as it stands; neighbouring pieces are joined into one token.
        Literal,
        Digit, // 0, # or ?
        // The first one parts the integer placeholders from the fraction's in shownDigits.
        Point,
        // Groups digits or divides by a thousand, depending on where it stands; shownDigits
        // decides.
        Comma,
        Percent,
        // "E+" or "E-"; Digit tokens after it count the exponent's digits, not the mantissa's.
        Exponent,
        DatePart, // a run of one of y m d h s, or AM/PM
        General
    } kind;
    // What the token was read from: a placeholder's character, a date part's run in lower case, a
    // literal without its quotes or backslash. Empty for General.
    QString text;
};

// The sections of a format code, split at ";" outside quotes, escapes and brackets.
QStringList formatSections(QStringView code)
{
    // Starts with one empty section, so that last() is valid and even an empty code has a section
    // 0.
    QStringList sections{QString()};
    bool quoted = false;
    bool bracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u';' && !quoted && !bracket) {
            sections << QString();
            continue;
        }
        // Quotes, backslashes and brackets stay in the section, because formatTokens reads them
        // again. So "a;b" in quotes followed by 0;-0 gives two sections, the first still with its
        // quotes.
        sections.last() += c;
        if (c == u'"') {
            quoted = !quoted;
        } else if (!quoted && c == u'[') {
            bracket = true;
        } else if (!quoted && c == u']') {
            bracket = false;
        } else if (!quoted && c == u'\\' && i + 1 < code.size()) {
            // The escaped character is copied here and skipped by the loop, so an escaped
            // semicolon or quote neither splits the code nor opens a quotation.
            sections.last() += code[++i];
        }
    }
    return sections;
}

// Reads a section from left to right, each branch leaving i on the last character it used, as the
// loop's own step moves past it. What no branch knows, such as a space, a slash, a colon or a
// hyphen, becomes literal text.
std::vector<FormatToken> formatTokens(QStringView section)
{
    std::vector<FormatToken> tokens;
    const auto literal = [&](const QString& text) {
        if (!tokens.empty() && tokens.back().kind == FormatToken::Literal) {
            tokens.back().text += text;
        } else {
            tokens.push_back({FormatToken::Literal, text});
        }
    };
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        const char16_t lower = c.toLower().unicode();
        if (c == u'"') {
            // A quotation never closed runs to the section's end.
            const qsizetype end = section.indexOf(u'"', i + 1);
            literal(section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1).toString());
            i = end < 0 ? section.size() : end;
        } else if (c == u'\\' && i + 1 < section.size()) {
            literal(section[++i]);
        } else if (c == u'_' && i + 1 < section.size()) {
            literal(QStringLiteral(" ")); // the width of the next character
            ++i;
        } else if (c == u'*' && i + 1 < section.size()) {
            ++i; // fills the cell's width: nothing in text
        } else if (c == u'[') {
            // An unclosed bracket also runs to the section's end. A locale without a currency, as
            // in [$-419], adds only an empty literal.
            const qsizetype end = section.indexOf(u']', i);
            const QStringView inside = section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1);
            if (inside.startsWith(u'$')) {
                // A currency or a locale: [$₽-419] shows ₽.
                literal(inside.mid(1, inside.indexOf(u'-') < 0 ? -1 : inside.indexOf(u'-') - 1)
                            .toString());
            } else if (!inside.isEmpty() && QStringView(u"hms").contains(inside[0].toLower())) {
                tokens.push_back({FormatToken::DatePart, inside.toString().toLower()});
            }
            i = end < 0 ? section.size() : end;
        } else if (c == u'0' || c == u'#' || c == u'?') {
            tokens.push_back({FormatToken::Digit, QString(c)});
        } else if (c == u'.') {
            tokens.push_back({FormatToken::Point, QString(c)});
        } else if (c == u',') {
            tokens.push_back({FormatToken::Comma, QString(c)});
        } else if (c == u'%') {
            tokens.push_back({FormatToken::Percent, QString(c)});
        } else if (lower == u'e' && i + 1 < section.size() &&
                   (section[i + 1] == u'+' || section[i + 1] == u'-')) {
            // Taken together with its sign, which shownScientific needs: "E+" writes a plus before
            // an exponent that is not negative, "E-" does not. An e followed by neither is literal
            // text.
            tokens.push_back({FormatToken::Exponent, section.mid(i, 2).toString()});
            ++i;
        } else if (section.mid(i).startsWith(u"General", Qt::CaseInsensitive)) {
            tokens.push_back({FormatToken::General, QString()});
            // Six of the seven letters; the loop steps over the last.
            i += 6;
        } else if (section.mid(i).startsWith(u"AM/PM", Qt::CaseInsensitive)) {
            // Taken whole, as its M's would otherwise be read as months or minutes. This token
            // also switches shownDate to the twelve-hour clock.
            tokens.push_back({FormatToken::DatePart, QStringLiteral("am/pm")});
            i += 4;
        } else if (QStringView(u"ymdhs").contains(QChar(lower))) {
            // The whole run makes one token, since its length chooses the form: d, dd, ddd and
            // dddd all differ.
            qsizetype end = i;
            while (end < section.size() && section[end].toLower() == QChar(lower)) {
                ++end;
            }
            tokens.push_back({FormatToken::DatePart, section.mid(i, end - i).toString().toLower()});
            i = end - 1;
        } else if (c == u'@') {
            // The value itself, which for a number is its General form.
            tokens.push_back({FormatToken::General, QString()});
        } else {
            literal(c);
        }
    }
    return tokens;
}

// The one source of the decimal and group separators and of the day and month names, made on first
// use.
const QLocale& russian()
{
    static const QLocale locale(QLocale::Russian, QLocale::Russia);
    return locale;
}

// Digits with a decimal comma; an exponent as spreadsheets write it.
QString localized(QString number)
{
    number.replace(u'.', russian().decimalPoint());
    number.replace(u'e', u'E');
    return number;
}

// A whole number below 1e15 is written with all its digits: 1200000 stays 1200000. Others get up
// to 15 significant digits, without trailing zeros, so 0.1 + 0.2 shows 0,3 and 1e20 shows 1E+20.
QString general(double value)
{
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        return QString::number(static_cast<qint64>(value));
    }
    return localized(QString::number(value, 'g', 15));
}

// The whole part of value counts days, the fraction is the time of day. The tokens are then
// written in order, each date part looking at its neighbours only where its meaning depends on
// them.
QString shownDate(double value, const std::vector<FormatToken>& tokens, bool date1904)
{
    // floor, not truncation, keeps the fraction from 0 up to 1 for negative values too.
    qint64 days = static_cast<qint64>(std::floor(value));
    qint64 seconds = std::llround((value - static_cast<double>(days)) * 86400.0);
    // Rounding can reach a full day: 1.999999 gives 86399.9 seconds, rounded to 86400. Without the
    // carry the time would wrap to midnight of the day before. It must come before the base date
    // is chosen by days.
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    // Serial 1 is 1900-01-01, and 60 the 29th of February 1900 that never was.
    const QDate base = date1904    ? QDate(1904, 1, 1)
                       : days < 60 ? QDate(1899, 12, 31)
                                   : QDate(1899, 12, 30);
    // From serial 61 on, the earlier base makes up for the day that never was: 61 is 1900-03-01.
    // Serials 59 and 60 both come out as 1900-02-28.
    const QDate date = base.addDays(days);
    const QTime time = QTime(0, 0).addSecs(static_cast<int>(seconds));
    // Looked for ahead of the loop, because the hour is usually written before the AM/PM that
    // changes it.
    const bool twelveHours = std::any_of(tokens.begin(), tokens.end(), [](const FormatToken& t) {
        return t.kind == FormatToken::DatePart && t.text == u"am/pm";
    });
    QString text;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const FormatToken& token = tokens[i];
        if (token.kind != FormatToken::DatePart) {
            // A point between date parts is itself (fractions of a second are not shown).
            text += token.kind == FormatToken::Literal ? token.text
                    : token.kind == FormatToken::Point ? QStringLiteral(".")
                                                       : QString();
            continue;
        }
        const QString& part = token.text;
        // A single letter shows the number bare, a longer run pads it to two digits: the 5th is 5
        // under d and 05 under dd.
        const auto twoDigits = [&](int n) {
            return part.size() > 1 ? QStringLiteral("%1").arg(n, 2, 10, QChar(u'0'))
                                   : QString::number(n);
        };
        if (part == u"am/pm") {
            text += time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
        } else if (part[0] == u'y') {
            text += part.size() > 2
                        ? QString::number(date.year())
                        : QStringLiteral("%1").arg(date.year() % 100, 2, 10, QChar(u'0'));
        } else if (part[0] == u'd') {
            text += part.size() == 3   ? russian().dayName(date.dayOfWeek(), QLocale::ShortFormat)
                    : part.size() >= 4 ? russian().dayName(date.dayOfWeek())
                                       : twoDigits(date.day());
        } else if (part[0] == u'h') {
            // Maps 0 to 12, 12 to 12 and 13 to 1, so that no hour shows as 0.
            const int hour = twelveHours ? (time.hour() + 11) % 12 + 1 : time.hour();
            text += twoDigits(hour);
        } else if (part[0] == u's') {
            text += twoDigits(time.second());
        } else {
            // m is minutes after an hour or before seconds, otherwise the month.
            const auto datePart = [&](std::size_t from, int step) -> QString {
                // Finds the nearest date part in the direction of step, passing over literals. The
                // index is signed because a search to the left ends at -1.
                for (auto j = static_cast<std::ptrdiff_t>(from) + step;
                     j >= 0 && j < static_cast<std::ptrdiff_t>(tokens.size()); j += step) {
                    if (tokens[static_cast<std::size_t>(j)].kind == FormatToken::DatePart) {
                        return tokens[static_cast<std::size_t>(j)].text;
                    }
                }
                return QString();
            };
            const QString before = datePart(i, -1);
            const QString after = datePart(i, 1);
            // In hh:mm the part before is an hour, so mm is minutes; in dd.mm.yyyy the neighbours
            // are dd and yyyy, so it is the month. Three letters or more are a month's name
            // wherever they stand.
            if (part.size() <= 2 && (before.startsWith(u'h') || after.startsWith(u's'))) {
                text += twoDigits(time.minute());
            } else {
                text += part.size() == 3   ? russian().monthName(date.month(), QLocale::ShortFormat)
                        : part.size() >= 4 ? russian().monthName(date.month())
                                           : twoDigits(date.month());
            }
        }
    }
    return text;
}

// Writes value as mantissa, E and exponent; a negative value carries its minus in the mantissa.
// The tokens only give counts and surrounding text: literals before the first placeholder go in
// front, later ones to the end.
QString shownScientific(double value, const std::vector<FormatToken>& tokens)
{
    int decimals = 0;
    int exponentDigits = 0;
    bool afterPoint = false;
    bool afterExponent = false;
    QString prefix;
    QString suffix;
    bool seenDigit = false;
    QString sign = QStringLiteral("+");
    for (const FormatToken& token : tokens) {
        if (token.kind == FormatToken::Exponent) {
            afterExponent = true;
            sign = token.text.mid(1);
        } else if (token.kind == FormatToken::Point) {
            afterPoint = true;
        } else if (token.kind == FormatToken::Digit) {
            seenDigit = true;
            decimals += afterPoint && !afterExponent ? 1 : 0;
            exponentDigits += afterExponent ? 1 : 0;
        } else if (token.kind == FormatToken::Literal) {
            (seenDigit ? suffix : prefix) += token.text;
        }
    }
    // Zero has no logarithm and is given exponent 0.
    const int exponent =
        value == 0 ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(value))));
    double mantissa = value / std::pow(10.0, exponent);
    QString digits = QString::number(mantissa, 'f', decimals);
    int shownExponent = exponent;
    // Rounding may lift the mantissa to 10: 9996 under 0.00E+00 gives 9.996, rounded to 10.00. It
    // is divided once more and the exponent raised, for 1,00E+04.
    if (digits.startsWith(u"10") || digits.startsWith(u"-10")) {
        mantissa /= 10;
        ++shownExponent;
        digits = QString::number(mantissa, 'f', decimals);
    }
    const QString exponentText = QStringLiteral("%1").arg(
        std::abs(shownExponent), std::max(exponentDigits, 1), 10, QChar(u'0'));
    return prefix + localized(digits) + u'E' +
           (shownExponent < 0 ? QStringLiteral("-")
            : sign == u"+"    ? QStringLiteral("+")
                              : QString()) +
           exponentText + suffix;
}

// Fills the placeholders with the digits of value, which comes without its sign; minus asks for
// one in front. The order matters: percent and commas scale the value first, then it is rounded to
// the fraction's placeholders, and only then are digits laid out. 1234.5 under #,##0.00 becomes
// 1234,50 with a group separator after the 1.
QString shownDigits(double value, std::vector<FormatToken> tokens, bool minus)
{
    for (const FormatToken& token : tokens) {
        if (token.kind == FormatToken::Percent) {
            value *= 100;
        }
    }
    // Where the integer part's placeholders end and the fraction's begin.
    const auto point = std::find_if(tokens.begin(), tokens.end(), [](const FormatToken& t) {
        return t.kind == FormatToken::Point;
    });
    std::vector<FormatToken> integer(tokens.begin(), point);
    std::vector<FormatToken> fraction(point == tokens.end() ? point : point + 1, tokens.end());
    // A comma after the last digit divides by a thousand; between digits it groups them.
    bool grouped = false;
    // In "#,##0," the first comma groups and the last divides, so 1234567 is shown as 1235
    // thousands, grouped.
    for (std::size_t i = 0; i < integer.size(); ++i) {
        if (integer[i].kind != FormatToken::Comma) {
            continue;
        }
        const bool digitAfter =
            std::any_of(integer.begin() + static_cast<std::ptrdiff_t>(i), integer.end(),
                        [](const FormatToken& t) { return t.kind == FormatToken::Digit; });
        if (digitAfter) {
            grouped = true;
        } else {
            value /= 1000;
        }
    }
    // So do the commas after a fraction's last digit ("0.0,," shows millions).
    for (auto it = fraction.rbegin(); it != fraction.rend() && it->kind != FormatToken::Digit;
         ++it) {
        value /= it->kind == FormatToken::Comma ? 1000 : 1;
    }
    int decimals = 0;
    for (const FormatToken& token : fraction) {
        decimals += token.kind == FormatToken::Digit ? 1 : 0;
    }
    // Rounded only after scaling: 0.256 under 0% is 25.6 by now and gives 26.
    const QString number = QString::number(std::fabs(value), 'f', decimals);
    QString integerDigits = number.section(u'.', 0, 0);
    QString fractionDigits = number.section(u'.', 1);

    // The fraction: '#' drops a trailing zero, '?' shows it as a blank.
    QString fractionText;
    {
        // Position in fractionDigits. It stays in range because the number was written with
        // exactly one decimal for each Digit token of the fraction.
        qsizetype digit = 0;
        int trailingZeros = 0;
        while (trailingZeros < fractionDigits.size() &&
               fractionDigits[fractionDigits.size() - 1 - trailingZeros] == u'0') {
            ++trailingZeros;
        }
        for (const FormatToken& token : fraction) {
            if (token.kind == FormatToken::Digit) {
                // 1.5 under 0.0## is written 1.500: the 5 is kept and both zeros, falling on '#',
                // are dropped, for 1,5.
                const bool trailing = digit >= fractionDigits.size() - trailingZeros;
                if (!trailing || token.text == u"0") {
                    fractionText += fractionDigits[digit];
                } else if (token.text == u"?") {
                    fractionText += u' ';
                }
                ++digit;
            } else if (token.kind == FormatToken::Literal) {
                fractionText += token.text;
            }
        }
    }

    // The integer part filled from the right; the leftmost placeholder takes what is left.
    int zeros = 0;
    int placeholders = 0;
    for (const FormatToken& token : integer) {
        if (token.kind == FormatToken::Digit) {
            ++placeholders;
            zeros += token.text != u"#" ? 1 : 0;
        }
    }
    // With nothing but '#' before the point, a zero integer part is left out: 0.5 under #.0 shows
    // ,5.
    if (integerDigits == u"0" && zeros == 0) {
        integerDigits.clear();
    }
    QString integerText;
    qsizetype left = integerDigits.size();
    int seen = 0;
    int emitted = 0;
    // Going from the right puts literals between the right digits: 1234567 under 000-00-00 gives
    // 123-45-67, and 12345678 gives 1234-56-78, the leftmost placeholder taking both digits left.
    for (auto it = integer.rbegin(); it != integer.rend(); ++it) {
        if (it->kind == FormatToken::Literal) {
            integerText.prepend(it->text);
        } else if (it->kind == FormatToken::Digit) {
            ++seen;
            const bool last = seen == placeholders;
            const qsizetype take = last ? left : std::min<qsizetype>(1, left);
            for (qsizetype k = 0; k < take; ++k) {
                // Counted in digits written, not by where the format has its commas, so one comma
                // groups a number of any length.
                if (grouped && emitted > 0 && emitted % 3 == 0) {
                    integerText.prepend(russian().groupSeparator());
                }
                integerText.prepend(integerDigits[--left]);
                ++emitted;
            }
            // The number has run out of digits: '0' pads with a zero, '?' with a blank, '#' with
            // nothing, so 7 under 000 is 007. Padding counts towards the groups as digits do.
            if (take == 0 && it->text != u"#") {
                if (grouped && emitted > 0 && emitted % 3 == 0) {
                    integerText.prepend(russian().groupSeparator());
                }
                integerText.prepend(it->text == u"0" ? u'0' : u' ');
                ++emitted;
            }
        } else if (it->kind == FormatToken::Percent) {
            integerText.prepend(u'%');
        }
    }
    QString text = integerText;
    // The separator stays even when '#' dropped the whole fraction: 5 under 0.## shows as "5,".
    if (point != tokens.end()) {
        text += russian().decimalPoint() + fractionText;
    }
    for (const FormatToken& token : fraction) {
        if (token.kind == FormatToken::Percent) {
            text += u'%';
        }
    }
    // Judged on the rounded digits, so that -0.001 under 0.00 shows 0,00 and not -0,00.
    const bool zero =
        std::all_of(number.begin(), number.end(), [](QChar c) { return c == u'0' || c == u'.'; });
    return minus && !zero ? u'-' + text : text;
}

} // namespace

// Chooses the section and the writer. The tests run from the most particular kind of token to the
// plainest, as a section may hold several kinds: a date's may have digit placeholders, an
// exponent's always needs them.
QString shownNumber(double value, QStringView formatCode, bool date1904)
{
    // Infinities and NaN have no digits or date to lay out, and the casts to integers further on
    // need a finite value.
    if (!std::isfinite(value)) {
        return QString::number(value);
    }
    // Which also keeps the work on a code small, whatever a file holds.
    constexpr qsizetype kLongestFormatCode = 255;
    if (formatCode.size() > kLongestFormatCode) {
        formatCode = u"General";
    }
    const QStringList sections = formatSections(formatCode);
    // Negative numbers take the second section, without a sign of their own; zero the third.
    qsizetype index = 0;
    // A section is used only if the code has it; otherwise the first serves. So -5 under 0;(0)
    // shows (5), while under 0 alone it shows -5.
    if (value < 0 && sections.size() > 1) {
        index = 1;
    } else if (value == 0 && sections.size() > 2) {
        index = 2;
    }
    // Only a negative number left to the first section needs a minus added.
    const bool ownSign = index == 0 && value < 0;
    const std::vector<FormatToken> tokens = formatTokens(sections[index]);
    const auto has = [&](FormatToken::Kind kind) {
        return std::any_of(tokens.begin(), tokens.end(),
                           [kind](const FormatToken& t) { return t.kind == kind; });
    };
    if (has(FormatToken::DatePart)) {
        return shownDate(value, tokens, date1904);
    }
    // An empty section has no tokens and shows nothing: under "0;;" negative numbers and zero give
    // an empty text.
    if (has(FormatToken::General) || !has(FormatToken::Digit)) {
        QString text;
        for (const FormatToken& token : tokens) {
            text += token.kind == FormatToken::Literal ? token.text
                    : token.kind == FormatToken::General
                        ? general(index == 0 ? value : std::fabs(value))
                        : QString();
        }
        return text; // a section of text alone shows that text
    }
    if (has(FormatToken::Exponent)) {
        return shownScientific(index == 0 ? value : std::fabs(value), tokens);
    }
    return shownDigits(std::fabs(value), tokens, ownSign);
}

} // namespace registry
