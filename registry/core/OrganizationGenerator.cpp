#include "registry/core/OrganizationGenerator.h"

#include "registry/requisites/Requisites.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

constexpr QLatin1String kCrLf("\r\n");

// An adjective in masculine, feminine and neuter form, to agree with the noun it precedes.
struct Adjective
{
    const char* forms[3];
};

enum Gender
{
    Masculine,
    Feminine,
    Neuter
};

struct Noun
{
    const char* word;
    Gender gender;
};

constexpr Adjective kAdjectives[] = {
    {{"Северный", "Северная", "Северное"}},
    {{"Уральский", "Уральская", "Уральское"}},
    {{"Сибирский", "Сибирская", "Сибирское"}},
    {{"Волжский", "Волжская", "Волжское"}},
    {{"Торговый", "Торговая", "Торговое"}},
    {{"Строительный", "Строительная", "Строительное"}},
    {{"Новый", "Новая", "Новое"}},
    {{"Первый", "Первая", "Первое"}},
    {{"Промышленный", "Промышленная", "Промышленное"}},
    {{"Столичный", "Столичная", "Столичное"}},
    {{"Южный", "Южная", "Южное"}},
    {{"Деловой", "Деловая", "Деловое"}},
};

constexpr Noun kNouns[] = {
    {"дом", Masculine},      {"альянс", Masculine},   {"центр", Masculine},
    {"союз", Masculine},     {"металл", Masculine},   {"звезда", Feminine},
    {"компания", Feminine},  {"линия", Feminine},     {"мануфактура", Feminine},
    {"энергия", Feminine},   {"партнёрство", Neuter}, {"агентство", Neuter},
    {"объединение", Neuter}, {"снабжение", Neuter},
};

constexpr const char* kBrands[] = {
    "Ромашка",  "Вектор",  "Гарант",   "Меридиан", "Стройресурс", "Техносервис",
    "Промснаб", "Импульс", "Кристалл", "Орион",    "Светоч",      "Атлант",
    "Берёзка",  "Радуга",  "Спектр",   "Феникс",   "Полюс",       "Электрон",
};

constexpr const char* kBrandSuffixes[] = {"-М", " Плюс", "-Групп", "-Сервис", "-2000", "-Трейд"};

// Repeated entries weight the pick: most firms are ООО.
constexpr const char* kLegalForms[] = {"ООО", "ООО", "ООО", "ЗАО", "ЗАО", "ОАО"};

// Surnames whose feminine form adds "а".
constexpr const char* kSurnames[] = {
    "Иванов",   "Смирнов", "Кузнецов", "Попов",    "Васильев", "Петров",   "Соколов",
    "Михайлов", "Новиков", "Фёдоров",  "Морозов",  "Волков",   "Алексеев", "Лебедев",
    "Семёнов",  "Егоров",  "Павлов",   "Козлов",   "Степанов", "Николаев", "Орлов",
    "Никитин",  "Захаров", "Зайцев",   "Соловьёв", "Борисов",  "Яковлев",  "Григорьев",
    "Романов",  "Сергеев", "Кузьмин",  "Фролов",   "Королёв",  "Гусев",    "Ильин",
    "Поляков",  "Сорокин", "Белов",    "Медведев", "Тарасов",  "Калинин",  "Константинов",
};

constexpr const char* kInitials[] = {"А", "Б", "В", "Г", "Д", "Е", "И", "К", "Л",
                                     "М", "Н", "О", "П", "Р", "С", "Т", "Ю", "Я"};

constexpr const char* kStreets[] = {
    "ул. Ленина",     "ул. Гагарина",   "пр. Мира",         "ул. Советская",
    "ул. Садовая",    "ул. Пушкина",    "ул. Кирова",       "ул. Строителей",
    "ул. Молодёжная", "пер. Школьный",  "наб. Речная",      "б-р Победы",
    "ул. Лесная",     "ш. Энтузиастов", "ул. Промышленная", "ул. Октябрьская",
};

constexpr const char* kAddressSuffixes[] = {", оф. ", ", кв. ", ", корп. "};

constexpr const char* kMobileCodes[] = {"903", "905", "910", "915", "916", "921", "926", "960"};

constexpr const char* kNotes[] = {
    "Работаем по предоплате",      "Звонить с 9:00 до 18:00",   "Постоянный клиент, скидка 5%",
    "Доставка за счёт покупателя", "Счёт выставлять на e-mail", "Обед с 13:00 до 14:00",
};

constexpr const char* kPositions[] = {"Директор: ", "Гл. бухгалтер: ", "Менеджер: "};

QString utf8(const char* text)
{
    return QString::fromUtf8(text);
}

QString zeroPadded(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

} // namespace

// A city, its telephone code and the first two digits of its taxpayer numbers.
struct OrganizationGenerator::City
{
    const char* name;
    const char* phoneCode;
    const char* region;
};

OrganizationGenerator::OrganizationGenerator(std::uint64_t seed) : m_state(seed) {}

// SplitMix64: small, fast and fully specified, so every platform sees the same numbers.
std::uint64_t OrganizationGenerator::nextRandom()
{
    std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

int OrganizationGenerator::below(int bound)
{
    return static_cast<int>(nextRandom() % static_cast<std::uint64_t>(bound));
}

bool OrganizationGenerator::chance(int percent)
{
    return below(100) < percent;
}

QString OrganizationGenerator::digits(int count)
{
    QString result;
    result.reserve(count);
    for (int i = 0; i < count; ++i) {
        result += QChar(u'0' + below(10));
    }
    return result;
}

QString OrganizationGenerator::personName(bool female)
{
    QString surname = utf8(pick(kSurnames));
    if (female) {
        surname += u'а';
    }
    return surname + u' ' + utf8(pick(kInitials)) + QStringLiteral(". ") + utf8(pick(kInitials)) +
           u'.';
}

QString OrganizationGenerator::companyName()
{
    QString core;
    if (chance(50)) {
        core = utf8(pick(kBrands));
        if (chance(30)) {
            core += utf8(pick(kBrandSuffixes));
        }
    } else {
        const Noun& noun = pick(kNouns);
        core = utf8(pick(kAdjectives).forms[noun.gender]) + u' ' + utf8(noun.word);
    }
    return utf8(pick(kLegalForms)) + QStringLiteral(" «") + core + u'»';
}

QString OrganizationGenerator::address(const City& city)
{
    QString result = QStringLiteral("г. ") + utf8(city.name) + QStringLiteral(", ") +
                     utf8(pick(kStreets)) + QStringLiteral(", д. ") +
                     QString::number(1 + below(150));
    if (chance(60)) {
        const QString suffix = utf8(pick(kAddressSuffixes)) + QString::number(1 + below(420));
        if (result.size() + suffix.size() <= record::kLineCharacters) {
            result += suffix;
        }
    }
    return result;
}

QString OrganizationGenerator::telephone(const char* code)
{
    const QString subscriber = digits(7);
    return QStringLiteral("+7 (") + utf8(code) + QStringLiteral(") ") + subscriber.left(3) + u'-' +
           subscriber.mid(3, 2) + u'-' + subscriber.mid(5, 2);
}

// Requisites whose check digits and keys are right, as the registers issue them, so that a
// generated registry checks clean.
QString OrganizationGenerator::requisites(const City& city, bool soleTrader)
{
    using registry::completeRequisite;
    using registry::RequisiteKind;
    const QString region = utf8(city.region);
    const QString bic = QStringLiteral("04") + digits(7);
    QStringList lines;
    if (soleTrader) {
        lines << QStringLiteral("ИНН ") + completeRequisite(RequisiteKind::Inn, region + digits(8))
              << QStringLiteral("ОГРНИП ") +
                     completeRequisite(RequisiteKind::Ogrnip, u'3' + region + digits(11))
              << QStringLiteral("р/с ") + completeRequisite(RequisiteKind::SettlementAccount,
                                                            QStringLiteral("40802810") + digits(12),
                                                            bic);
    } else {
        const QString inspection = zeroPadded(1 + below(50), 2);
        lines << QStringLiteral("ИНН ") +
                     completeRequisite(RequisiteKind::Inn, region + inspection + digits(5))
              << QStringLiteral("КПП ") + region + inspection + QStringLiteral("01001")
              << QStringLiteral("р/с ") + completeRequisite(RequisiteKind::SettlementAccount,
                                                            QStringLiteral("40702810") + digits(12),
                                                            bic);
        if (chance(50)) {
            lines << QStringLiteral("БИК ") + bic;
        }
    }
    return lines.join(kCrLf);
}

void OrganizationGenerator::spoilInn(Organization& organization)
{
    static const QRegularExpression inn(QStringLiteral("ИНН \\d+"));
    const QRegularExpressionMatch found = inn.match(organization.Rek);
    if (!found.hasMatch()) {
        return;
    }
    const qsizetype last = found.capturedEnd() - 1;
    const int digit = organization.Rek.at(last).digitValue();
    organization.Rek[last] = QChar(u'0' + (digit + 1) % 10);
}

QString OrganizationGenerator::note()
{
    if (chance(70)) {
        return utf8(pick(kNotes));
    }
    const int year = 1998 + below(10);
    return QStringLiteral("Договор № %1 от %2.%3.%4")
        .arg(1 + below(999))
        .arg(zeroPadded(1 + below(28), 2), zeroPadded(1 + below(12), 2))
        .arg(year);
}

Organization OrganizationGenerator::next()
{
    static constexpr City kCities[] = {
        {"Москва", "495", "77"},          {"Москва", "499", "77"},
        {"Санкт-Петербург", "812", "78"}, {"Новосибирск", "383", "54"},
        {"Екатеринбург", "343", "66"},    {"Казань", "843", "16"},
        {"Нижний Новгород", "831", "52"}, {"Самара", "846", "63"},
        {"Ростов-на-Дону", "863", "61"},  {"Уфа", "347", "02"},
        {"Красноярск", "391", "24"},      {"Пермь", "342", "59"},
        {"Воронеж", "473", "36"},         {"Волгоград", "844", "34"},
        {"Челябинск", "351", "74"},       {"Тула", "487", "71"},
    };
    const City& city = pick(kCities);
    const bool soleTrader = chance(15);

    Organization result;
    if (!m_names.empty() && chance(4)) {
        result.Name = m_names[below(static_cast<int>(m_names.size()))];
    } else if (soleTrader) {
        result.Name = QStringLiteral("ИП ") + personName(chance(40));
    } else {
        result.Name = companyName();
    }
    m_names.push_back(result.Name);

    result.Adress = address(city);
    result.Rek = requisites(city, soleTrader);
    result.Tel1 = telephone(city.phoneCode);
    if (chance(30)) {
        result.Tel2 = telephone(pick(kMobileCodes));
    } else if (chance(40)) {
        result.Tel2 = telephone(city.phoneCode);
    }

    QStringList notes;
    if (chance(60)) {
        notes << note();
    }
    if (chance(40)) {
        notes << utf8(pick(kPositions)) + personName(chance(50));
    }
    result.Prim = notes.join(kCrLf);
    return result;
}
