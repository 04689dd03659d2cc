#include "registry/requisites/Requisites.h"

#include "registry/core/ToolText.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

namespace registry {

namespace {

bool allDigits(QStringView text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

int digitAt(QStringView text, qsizetype at)
{
    return text[at].unicode() - u'0';
}

// The weighted sum of the first weights.size() digits.
template <std::size_t N> int weighted(QStringView digits, const std::array<int, N>& weights)
{
    int sum = 0;
    for (std::size_t i = 0; i < N; ++i) {
        sum += digitAt(digits, static_cast<qsizetype>(i)) * weights[i];
    }
    return sum;
}

// The tax service's check digits: one for a firm's ten digits, two for a person's twelve, each
// the weighted sum of the digits before it modulo 11, then modulo 10.
constexpr std::array<int, 9> kInnFirm{2, 4, 10, 3, 5, 9, 4, 6, 8};
constexpr std::array<int, 10> kInnEleventh{7, 2, 4, 10, 3, 5, 9, 4, 6, 8};
constexpr std::array<int, 11> kInnTwelfth{3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8};

template <std::size_t N> int innDigit(QStringView digits, const std::array<int, N>& weights)
{
    return weighted(digits, weights) % 11 % 10;
}

bool innHolds(QStringView inn)
{
    if (inn.size() == 10) {
        return innDigit(inn, kInnFirm) == digitAt(inn, 9);
    }
    return innDigit(inn, kInnEleventh) == digitAt(inn, 10) &&
           innDigit(inn, kInnTwelfth) == digitAt(inn, 11);
}

// OGRN and OGRNIP: the number without its last digit, modulo 11 (13 digits) or 13 (15), then
// modulo 10, is the last digit. Computed digit by digit: 14 digits pass what a long holds, but
// the remainder needs no more.
int registrationDigit(QStringView body, int modulus)
{
    int remainder = 0;
    for (qsizetype i = 0; i < body.size(); ++i) {
        remainder = (remainder * 10 + digitAt(body, i)) % modulus;
    }
    return remainder % 10;
}

bool registrationHolds(QStringView number, int modulus)
{
    return registrationDigit(number.chopped(1), modulus) == digitAt(number, number.size() - 1);
}

// The statistics service's check number: weights 1, 2, 3, ... over the digits before it, the
// sum modulo 11; a remainder of 10 is computed again with weights from 3, and 10 once more
// gives 0.
int okpoDigit(QStringView body)
{
    const auto remainder = [&](int first) {
        int sum = 0;
        for (qsizetype i = 0; i < body.size(); ++i) {
            sum += digitAt(body, i) * (static_cast<int>((i + first - 1) % 10) + 1);
        }
        return sum % 11;
    };
    const int check = remainder(1);
    return check == 10 ? remainder(3) % 10 : check;
}

bool okpoHolds(QStringView okpo)
{
    return okpoDigit(okpo.chopped(1)) == digitAt(okpo, okpo.size() - 1);
}

// The central bank's key: the bank's three digits, then the twenty of the account, weighed 7 1 3
// in turn; the sum ends in 0 when the key is right.
int keySum(QStringView bankDigits, QStringView account)
{
    constexpr std::array<int, 3> weights{7, 1, 3};
    int sum = 0;
    qsizetype position = 0;
    for (QStringView part : {bankDigits, account}) {
        for (qsizetype i = 0; i < part.size(); ++i, ++position) {
            sum += digitAt(part, i) * weights[static_cast<std::size_t>(position % 3)];
        }
    }
    return sum;
}

bool keyHolds(QStringView bankDigits, QStringView account)
{
    return keySum(bankDigits, account) % 10 == 0;
}

bool kppForm(QStringView kpp)
{
    if (kpp.size() != 9) {
        return false;
    }
    for (qsizetype i = 0; i < 9; ++i) {
        const QChar c = kpp[i];
        const bool digit = c >= u'0' && c <= u'9';
        const bool capital = c >= u'A' && c <= u'Z';
        if (!(digit || ((i == 4 || i == 5) && capital))) {
            return false;
        }
    }
    return true;
}

// A BIC of the central bank's directory: nine digits, the first 0 (04 for banks, the others
// for the treasury's offices).
bool bicForm(QStringView bic)
{
    return bic.size() == 9 && allDigits(bic) && bic[0] == u'0';
}

// Accounts held at the central bank (a bank's correspondent account, the single treasury
// account under a treasury's BIC) take the settlement centre's digits, 0 and the fifth and sixth
// of the BIC; a bank's clients' accounts the bank's, the BIC's last three.
QString bankDigits(RequisiteKind kind, QStringView bic)
{
    const bool atTheCentre = kind == RequisiteKind::CorrespondentAccount || !bic.startsWith(u"04");
    return atTheCentre ? u'0' + bic.sliced(4, 2).toString() : bic.sliced(6).toString();
}

RequisiteFault judgeAccount(RequisiteKind kind, QStringView account, QStringView bic)
{
    if (account.size() != 20 || !allDigits(account)) {
        return RequisiteFault::Form;
    }
    // A treasury account carries no key; without a sound BIC there is nothing to judge it by.
    if (account.startsWith(u"03") || !bicForm(bic)) {
        return RequisiteFault::None;
    }
    return keyHolds(bankDigits(kind, bic), account) ? RequisiteFault::None : RequisiteFault::Key;
}

struct Label
{
    const char16_t* text; // as written, compared ignoring case
    RequisiteKind kind;
    bool innAndKpp = false; // "ИНН/КПП 7707083893/773601001"
};

// Longer spellings first, so that a label is never taken for the start of another.
constexpr Label kLabels[] = {
    {u"инн/кпп", RequisiteKind::Inn, true},
    {u"инн / кпп", RequisiteKind::Inn, true},
    {u"огрнип", RequisiteKind::Ogrnip},
    {u"огрн ип", RequisiteKind::Ogrnip},
    {u"огрн", RequisiteKind::Ogrn},
    {u"инн", RequisiteKind::Inn},
    {u"кпп", RequisiteKind::Kpp},
    {u"окпо", RequisiteKind::Okpo},
    {u"бик", RequisiteKind::Bic},
    {u"корреспондентский счёт", RequisiteKind::CorrespondentAccount},
    {u"корреспондентский счет", RequisiteKind::CorrespondentAccount},
    {u"корр. счёт", RequisiteKind::CorrespondentAccount},
    {u"корр. счет", RequisiteKind::CorrespondentAccount},
    {u"кор. счёт", RequisiteKind::CorrespondentAccount},
    {u"кор. счет", RequisiteKind::CorrespondentAccount},
    {u"корр/сч", RequisiteKind::CorrespondentAccount},
    {u"корр/с", RequisiteKind::CorrespondentAccount},
    {u"кор/сч", RequisiteKind::CorrespondentAccount},
    {u"кор/с", RequisiteKind::CorrespondentAccount},
    {u"к/счёт", RequisiteKind::CorrespondentAccount},
    {u"к/счет", RequisiteKind::CorrespondentAccount},
    {u"к/сч", RequisiteKind::CorrespondentAccount},
    {u"к/с", RequisiteKind::CorrespondentAccount},
    {u"екс", RequisiteKind::CorrespondentAccount},
    {u"расчётный счёт", RequisiteKind::SettlementAccount},
    {u"расчетный счет", RequisiteKind::SettlementAccount},
    {u"расчётный счет", RequisiteKind::SettlementAccount},
    {u"расчетный счёт", RequisiteKind::SettlementAccount},
    {u"расч. счёт", RequisiteKind::SettlementAccount},
    {u"расч. счет", RequisiteKind::SettlementAccount},
    {u"расч/сч", RequisiteKind::SettlementAccount},
    {u"казначейский счёт", RequisiteKind::SettlementAccount},
    {u"казначейский счет", RequisiteKind::SettlementAccount},
    {u"р/счёт", RequisiteKind::SettlementAccount},
    {u"р/счет", RequisiteKind::SettlementAccount},
    {u"р/сч", RequisiteKind::SettlementAccount},
    {u"р/с", RequisiteKind::SettlementAccount},
};

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber();
}

bool isAccount(RequisiteKind kind)
{
    return kind == RequisiteKind::SettlementAccount || kind == RequisiteKind::CorrespondentAccount;
}

// A value found, with where it stands in the text.
struct Placed
{
    Requisite requisite;
    qsizetype at;
};

class Reader
{
public:
    explicit Reader(QStringView text) : m_text(text) {}

    std::vector<Requisite> read()
    {
        readLabelled();
        readUnlabelled();
        judgeAccounts();
        std::stable_sort(m_found.begin(), m_found.end(),
                         [](const Placed& a, const Placed& b) { return a.at < b.at; });
        std::vector<Requisite> requisites;
        requisites.reserve(m_found.size());
        for (Placed& placed : m_found) {
            requisites.push_back(std::move(placed.requisite));
        }
        return requisites;
    }

private:
    bool startsWord(qsizetype at) const { return at == 0 || !isWordCharacter(m_text[at - 1]); }

    std::optional<Label> labelAt(qsizetype at) const
    {
        const QStringView rest = m_text.sliced(at);
        const QChar first = rest.front().toLower();
        for (const Label& label : kLabels) {
            const QStringView spelled(label.text);
            // Every label's first letter is written in lower case in the table.
            if (spelled.front() == first && rest.startsWith(spelled, Qt::CaseInsensitive) &&
                (rest.size() == spelled.size() || !rest[spelled.size()].isLetter())) {
                return label;
            }
        }
        return std::nullopt;
    }

    // Skips what stands between a label and its value on the same line.
    qsizetype skipSeparators(qsizetype at) const
    {
        static const QString separators = QStringLiteral(" \t:№#-–—.=");
        while (at < m_text.size() && separators.contains(m_text[at])) {
            ++at;
        }
        return at;
    }

    // The value starting at `at`, up to a blank, a comma, a semicolon or a slash where one
    // parts two values; trailing punctuation is not the value's.
    QStringView tokenAt(qsizetype at, bool slashEnds) const
    {
        qsizetype end = at;
        while (end < m_text.size() && !m_text[end].isSpace() && m_text[end] != u',' &&
               m_text[end] != u';' && !(slashEnds && m_text[end] == u'/')) {
            ++end;
        }
        while (end > at && !isWordCharacter(m_text[end - 1])) {
            --end;
        }
        return m_text.sliced(at, end - at);
    }

    void add(RequisiteKind kind, QStringView value, qsizetype at, bool labelled)
    {
        Requisite requisite{kind, value.toString(), labelled, RequisiteFault::None, {}};
        if (!isAccount(kind)) {
            requisite.fault = judgeRequisite(kind, value);
        }
        m_found.push_back({std::move(requisite), at});
        m_taken.push_back({at, at + value.size()});
    }

    void readLabelled()
    {
        for (qsizetype at = 0; at < m_text.size(); ++at) {
            if (!startsWord(at) || !m_text[at].isLetter()) {
                continue;
            }
            const std::optional<Label> label = labelAt(at);
            if (!label) {
                continue;
            }
            const qsizetype labelEnd =
                at + static_cast<qsizetype>(std::char_traits<char16_t>::length(label->text));
            qsizetype valueAt = skipSeparators(labelEnd);
            const QStringView token = tokenAt(valueAt, label->innAndKpp);
            if (token.isEmpty()) {
                at = labelEnd - 1;
                continue;
            }
            qsizetype end = valueAt + token.size();
            QString value = token.toString();
            // An account written in groups of digits: "4070 2810 ...".
            while (isAccount(label->kind) && allDigits(value) && value.size() < 20 &&
                   end + 1 < m_text.size() && m_text[end] == u' ') {
                const QStringView next = tokenAt(end + 1, false);
                if (!allDigits(next) || value.size() + next.size() > 20) {
                    break;
                }
                value += next;
                end += 1 + next.size();
            }
            add(label->kind, value, valueAt, true);
            if (label->innAndKpp) {
                qsizetype next = end;
                while (next < m_text.size() && (m_text[next] == u' ' || m_text[next] == u'\t')) {
                    ++next;
                }
                if (next < m_text.size() && m_text[next] == u'/') {
                    next = skipSeparators(next + 1);
                    const QStringView kpp = tokenAt(next, true);
                    if (!kpp.isEmpty()) {
                        add(RequisiteKind::Kpp, kpp, next, true);
                        end = next + kpp.size();
                    }
                }
            }
            m_taken.push_back({at, end});
            at = end - 1;
        }
    }

    bool taken(qsizetype from, qsizetype to) const
    {
        return std::any_of(m_taken.begin(), m_taken.end(),
                           [&](const std::pair<qsizetype, qsizetype>& span) {
                               return from < span.second && span.first < to;
                           });
    }

    // Numbers without a label, where their digits and check leave no doubt.
    void readUnlabelled()
    {
        std::vector<std::pair<QStringView, qsizetype>> accounts;
        for (qsizetype at = 0; at < m_text.size();) {
            if (!m_text[at].isDigit() || !startsWord(at)) {
                ++at;
                continue;
            }
            qsizetype end = at;
            while (end < m_text.size() && m_text[end] >= u'0' && m_text[end] <= u'9') {
                ++end;
            }
            const QStringView digits = m_text.sliced(at, end - at);
            const bool whole = end == m_text.size() || !isWordCharacter(m_text[end]);
            if (whole && allDigits(digits) && !taken(at, end)) {
                switch (digits.size()) {
                case 9:
                    if (bicForm(digits)) {
                        m_bicCandidates.push_back({digits, at});
                    }
                    break;
                case 10:
                case 12:
                    if (innHolds(digits)) {
                        add(RequisiteKind::Inn, digits, at, false);
                    }
                    break;
                case 13:
                    if (registrationHolds(digits, 11)) {
                        add(RequisiteKind::Ogrn, digits, at, false);
                    }
                    break;
                case 15:
                    if (registrationHolds(digits, 13)) {
                        add(RequisiteKind::Ogrnip, digits, at, false);
                    }
                    break;
                case 20:
                    accounts.push_back({digits, at});
                    break;
                default:
                    break;
                }
            }
            at = end;
        }
        // An account only where a BIC of the text confirms its key; that BIC is then one too.
        for (const auto& [digits, at] : accounts) {
            const RequisiteKind kind = digits.startsWith(u"301")
                                           ? RequisiteKind::CorrespondentAccount
                                           : RequisiteKind::SettlementAccount;
            std::vector<std::pair<QStringView, qsizetype>> bics = m_bicCandidates;
            for (const Placed& placed : m_found) {
                if (placed.requisite.kind == RequisiteKind::Bic) {
                    bics.push_back({placed.requisite.value, placed.at});
                }
            }
            for (const auto& [bic, bicAt] : bics) {
                if (!digits.startsWith(u"03") && bicForm(bic) &&
                    judgeAccount(kind, digits, bic) == RequisiteFault::None) {
                    if (!confirmed(bicAt)) {
                        add(RequisiteKind::Bic, bic, bicAt, false);
                    }
                    add(kind, digits, at, false);
                    break;
                }
            }
        }
    }

    bool confirmed(qsizetype at) const
    {
        return std::any_of(m_found.begin(), m_found.end(), [&](const Placed& placed) {
            return placed.requisite.kind == RequisiteKind::Bic && placed.at == at;
        });
    }

    // Each account against the BIC written nearest to it.
    void judgeAccounts()
    {
        for (Placed& account : m_found) {
            if (!isAccount(account.requisite.kind)) {
                continue;
            }
            const Placed* nearest = nullptr;
            for (const Placed& bic : m_found) {
                if (bic.requisite.kind == RequisiteKind::Bic &&
                    (!nearest ||
                     std::abs(bic.at - account.at) < std::abs(nearest->at - account.at))) {
                    nearest = &bic;
                }
            }
            const QString bic = nearest ? nearest->requisite.value : QString();
            account.requisite.fault =
                judgeRequisite(account.requisite.kind, account.requisite.value, bic);
            if (bicForm(bic) && !account.requisite.value.startsWith(u"03")) {
                account.requisite.bic = bic;
            }
        }
    }

    QStringView m_text;
    std::vector<Placed> m_found;
    std::vector<std::pair<qsizetype, qsizetype>> m_taken; // spans read as labels and values
    std::vector<std::pair<QStringView, qsizetype>> m_bicCandidates;
};

} // namespace

std::vector<Requisite> readRequisites(QStringView rek)
{
    return Reader(rek).read();
}

RequisiteFault judgeRequisite(RequisiteKind kind, QStringView value, QStringView bic)
{
    switch (kind) {
    case RequisiteKind::Inn:
        if ((value.size() != 10 && value.size() != 12) || !allDigits(value)) {
            return RequisiteFault::Form;
        }
        return innHolds(value) ? RequisiteFault::None : RequisiteFault::CheckDigit;
    case RequisiteKind::Kpp:
        return kppForm(value) ? RequisiteFault::None : RequisiteFault::Form;
    case RequisiteKind::Ogrn:
    case RequisiteKind::Ogrnip: {
        const bool sole = kind == RequisiteKind::Ogrnip;
        if (value.size() != (sole ? 15 : 13) || !allDigits(value)) {
            return RequisiteFault::Form;
        }
        return registrationHolds(value, sole ? 13 : 11) ? RequisiteFault::None
                                                        : RequisiteFault::CheckDigit;
    }
    case RequisiteKind::Okpo:
        if ((value.size() != 8 && value.size() != 10) || !allDigits(value)) {
            return RequisiteFault::Form;
        }
        return okpoHolds(value) ? RequisiteFault::None : RequisiteFault::CheckDigit;
    case RequisiteKind::Bic:
        return bicForm(value) ? RequisiteFault::None : RequisiteFault::Form;
    case RequisiteKind::SettlementAccount:
    case RequisiteKind::CorrespondentAccount:
        return judgeAccount(kind, value, bic);
    }
    return RequisiteFault::None;
}

QString completeRequisite(RequisiteKind kind, QStringView body, QStringView bic)
{
    if (!allDigits(body)) {
        return body.toString();
    }
    const auto digit = [](int value) { return QChar(u'0' + value); };
    QString number = body.toString();
    switch (kind) {
    case RequisiteKind::Inn:
        if (body.size() == 9) {
            number += digit(innDigit(number, kInnFirm));
        } else if (body.size() == 10) {
            number += digit(innDigit(number, kInnEleventh));
            number += digit(innDigit(number, kInnTwelfth));
        }
        break;
    case RequisiteKind::Ogrn:
    case RequisiteKind::Ogrnip:
        if (body.size() == (kind == RequisiteKind::Ogrn ? 12 : 14)) {
            number += digit(registrationDigit(number, kind == RequisiteKind::Ogrn ? 11 : 13));
        }
        break;
    case RequisiteKind::Okpo:
        if (body.size() == 7 || body.size() == 9) {
            number += digit(okpoDigit(number));
        }
        break;
    case RequisiteKind::SettlementAccount:
    case RequisiteKind::CorrespondentAccount:
        if (body.size() == 20 && bicForm(bic)) {
            // The key weighs 3 (its place is the twelfth of the 23 digits weighed): 3 times the
            // key must bring the sum to a multiple of 10, and 3 x 3 = 9 is -1 modulo 10.
            number[8] = u'0';
            number[8] = digit(keySum(bankDigits(kind, bic), number) % 10 * 3 % 10);
        }
        break;
    case RequisiteKind::Kpp:
    case RequisiteKind::Bic:
        break;
    }
    return number;
}

QString requisiteLabel(RequisiteKind kind)
{
    switch (kind) {
    case RequisiteKind::Inn:
        return QStringLiteral("ИНН");
    case RequisiteKind::Kpp:
        return QStringLiteral("КПП");
    case RequisiteKind::Ogrn:
        return QStringLiteral("ОГРН");
    case RequisiteKind::Ogrnip:
        return QStringLiteral("ОГРНИП");
    case RequisiteKind::Okpo:
        return QStringLiteral("ОКПО");
    case RequisiteKind::Bic:
        return QStringLiteral("БИК");
    case RequisiteKind::SettlementAccount:
        return QStringLiteral("р/с");
    case RequisiteKind::CorrespondentAccount:
        return QStringLiteral("к/с");
    }
    return {};
}

QString requisiteFaultText(const Requisite& requisite)
{
    const QString& value = requisite.value;
    const bool check = requisite.fault == RequisiteFault::CheckDigit;
    switch (requisite.fault) {
    case RequisiteFault::None:
        return {};
    case RequisiteFault::Form:
    case RequisiteFault::CheckDigit:
    case RequisiteFault::Key:
        break;
    }
    switch (requisite.kind) {
    case RequisiteKind::Inn:
        return check ? ToolText::tr("INN %1: the check digit does not match").arg(value)
                     : ToolText::tr("INN %1: an INN has 10 digits (a firm) or 12 (a person)")
                           .arg(value);
    case RequisiteKind::Kpp:
        return ToolText::tr("KPP %1: a KPP has four digits, then two digits or capital Latin "
                            "letters, then three digits")
            .arg(value);
    case RequisiteKind::Ogrn:
        return check ? ToolText::tr("OGRN %1: the check digit does not match").arg(value)
                     : ToolText::tr("OGRN %1: an OGRN has 13 digits").arg(value);
    case RequisiteKind::Ogrnip:
        return check ? ToolText::tr("OGRNIP %1: the check digit does not match").arg(value)
                     : ToolText::tr("OGRNIP %1: an OGRNIP has 15 digits").arg(value);
    case RequisiteKind::Okpo:
        return check ? ToolText::tr("OKPO %1: the check digit does not match").arg(value)
                     : ToolText::tr("OKPO %1: an OKPO has 8 digits (a firm) or 10 (a sole trader)")
                           .arg(value);
    case RequisiteKind::Bic:
        return ToolText::tr("BIC %1: a BIC has 9 digits, the first of them 0").arg(value);
    case RequisiteKind::SettlementAccount:
        return requisite.fault == RequisiteFault::Key
                   ? ToolText::tr("settlement account %1: its key does not match BIC %2")
                         .arg(value, requisite.bic)
                   : ToolText::tr("settlement account %1: an account has 20 digits").arg(value);
    case RequisiteKind::CorrespondentAccount:
        return requisite.fault == RequisiteFault::Key
                   ? ToolText::tr("correspondent account %1: its key does not match BIC %2")
                         .arg(value, requisite.bic)
                   : ToolText::tr("correspondent account %1: an account has 20 digits").arg(value);
    }
    return {};
}

} // namespace registry
