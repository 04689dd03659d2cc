// The requisites of a record read from its free text and judged by the registers' rules, against
// the worked examples the registers publish and the numbers of real firms and offices: Sberbank
// (INN 7707083893, KPP 773601001, OGRN 1027700132195, OKPO 00032537, BIC 044525225, its
// correspondent account), the central bank's examples of an account's key, and the treasury's
// office in Moscow (BIC 004525988, its single treasury account and a treasury account).

#include "registry/requisites/Requisites.h"

#include <QTest>

using registry::RequisiteFault;
using registry::RequisiteKind;

Q_DECLARE_METATYPE(RequisiteKind)
Q_DECLARE_METATYPE(RequisiteFault)

namespace {

QString described(const registry::Requisite& requisite)
{
    QString text = registry::requisiteLabel(requisite.kind) + u' ' + requisite.value;
    if (!requisite.labelled) {
        text += QStringLiteral(" (unlabelled)");
    }
    switch (requisite.fault) {
    case RequisiteFault::None:
        break;
    case RequisiteFault::Form:
        text += QStringLiteral(": form");
        break;
    case RequisiteFault::CheckDigit:
        text += QStringLiteral(": check digit");
        break;
    case RequisiteFault::Key:
        text += QStringLiteral(": key");
        break;
    }
    return text;
}

} // namespace

class TestRequisites : public QObject
{
    Q_OBJECT

private slots:
    void judgesEachValue_data();
    void judgesEachValue();
    void readsTheValuesOfAText_data();
    void readsTheValuesOfAText();
    void saysWhatIsWrongOfEachWrongValue();
};

void TestRequisites::judgesEachValue_data()
{
    QTest::addColumn<RequisiteKind>("kind");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("bic");
    QTest::addColumn<RequisiteFault>("fault");

    using K = RequisiteKind;
    using F = RequisiteFault;
    const QString sber = QStringLiteral("044525225");
    const QString treasury = QStringLiteral("004525988");
    QTest::newRow("INN of a firm") << K::Inn << "7707083893"
                                   << "" << F::None;
    QTest::newRow("INN, last digit off by one") << K::Inn << "7707083894"
                                                << "" << F::CheckDigit;
    QTest::newRow("INN, a middle digit changed") << K::Inn << "7707183893"
                                                 << "" << F::CheckDigit;
    QTest::newRow("INN of a person") << K::Inn << "500100732259"
                                     << "" << F::None;
    QTest::newRow("INN of a person, 11th digit") << K::Inn << "500100732269"
                                                 << "" << F::CheckDigit;
    QTest::newRow("INN of a person, 12th digit") << K::Inn << "500100732258"
                                                 << "" << F::CheckDigit;
    QTest::newRow("INN of 9 digits") << K::Inn << "770708389"
                                     << "" << F::Form;
    QTest::newRow("INN of 11 digits") << K::Inn << "77070838931"
                                      << "" << F::Form;
    QTest::newRow("INN with a letter O") << K::Inn << "77O7083893"
                                         << "" << F::Form;
    QTest::newRow("KPP") << K::Kpp << "773601001"
                         << "" << F::None;
    QTest::newRow("KPP with capital Latin letters") << K::Kpp << "7736AB001"
                                                    << "" << F::None;
    QTest::newRow("KPP with small letters") << K::Kpp << "7736ab001"
                                            << "" << F::Form;
    QTest::newRow("KPP with Cyrillic letters") << K::Kpp << "7736АВ001"
                                               << "" << F::Form;
    QTest::newRow("KPP with a letter out of place") << K::Kpp << "77A601001"
                                                    << "" << F::Form;
    QTest::newRow("KPP of 8 characters") << K::Kpp << "77360100"
                                         << "" << F::Form;
    QTest::newRow("OGRN") << K::Ogrn << "1027700132195"
                          << "" << F::None;
    QTest::newRow("OGRN, the tax service's example") << K::Ogrn << "1037739010891"
                                                     << "" << F::None;
    QTest::newRow("OGRN off by one") << K::Ogrn << "1027700132196"
                                     << "" << F::CheckDigit;
    QTest::newRow("OGRN of 12 digits") << K::Ogrn << "102770013219"
                                       << "" << F::Form;
    QTest::newRow("OGRNIP") << K::Ogrnip << "304500116000157"
                            << "" << F::None;
    QTest::newRow("OGRNIP off by one") << K::Ogrnip << "304500116000158"
                                       << "" << F::CheckDigit;
    QTest::newRow("OGRNIP of 14 digits") << K::Ogrnip << "30450011600015"
                                         << "" << F::Form;
    QTest::newRow("OGRNIP taken mod 11 would pass") << K::Ogrnip << "304500116000190"
                                                    << "" << F::CheckDigit;
    QTest::newRow("OKPO") << K::Okpo << "00032537"
                          << "" << F::None;
    QTest::newRow("OKPO off by one") << K::Okpo << "00032538"
                                     << "" << F::CheckDigit;
    QTest::newRow("OKPO of 7 digits") << K::Okpo << "0003253"
                                      << "" << F::Form;
    QTest::newRow("BIC of a bank") << K::Bic << "044525225"
                                   << "" << F::None;
    QTest::newRow("BIC of the treasury") << K::Bic << treasury << "" << F::None;
    QTest::newRow("BIC of 8 digits") << K::Bic << "04452522"
                                     << "" << F::Form;
    QTest::newRow("BIC not beginning with 0") << K::Bic << "144525225"
                                              << "" << F::Form;
    QTest::newRow("correspondent account")
        << K::CorrespondentAccount << "30101810400000000225" << sber << F::None;
    QTest::newRow("correspondent account off by one")
        << K::CorrespondentAccount << "30101810400000000226" << sber << F::Key;
    QTest::newRow("correspondent account of the central bank's example")
        << K::CorrespondentAccount << "30101810800000000746"
        << "049805000" << F::None;
    QTest::newRow("settlement account of the central bank's example")
        << K::SettlementAccount << "40602810700000000025"
        << "049805746" << F::None;
    QTest::newRow("settlement account, key off by one")
        << K::SettlementAccount << "40602810800000000025"
        << "049805746" << F::Key;
    QTest::newRow("settlement account under another bank")
        << K::SettlementAccount << "40602810700000000025"
        << "044525974" << F::Key;
    QTest::newRow("settlement account of 19 digits")
        << K::SettlementAccount << "4060281070000000002" << sber << F::Form;
    QTest::newRow("settlement account without a BIC")
        << K::SettlementAccount << "40602810800000000025"
        << "" << F::None;
    QTest::newRow("treasury account: no key")
        << K::SettlementAccount << "03100643000000017300" << treasury << F::None;
    QTest::newRow("single treasury account")
        << K::CorrespondentAccount << "40102810545370000003" << treasury << F::None;
    QTest::newRow("single treasury account written as a settlement one")
        << K::SettlementAccount << "40102810545370000003" << treasury << F::None;
    QTest::newRow("single treasury account off by one")
        << K::CorrespondentAccount << "40102810545370000004" << treasury << F::Key;
}

void TestRequisites::judgesEachValue()
{
    QFETCH(RequisiteKind, kind);
    QFETCH(QString, value);
    QFETCH(QString, bic);
    QFETCH(RequisiteFault, fault);
    QCOMPARE(registry::judgeRequisite(kind, value, bic), fault);
}

void TestRequisites::readsTheValuesOfAText_data()
{
    QTest::addColumn<QString>("rek");
    QTest::addColumn<QStringList>("read");

    QTest::newRow("labels, one a line")
        << "ИНН 7707083893\r\nКПП 773601001\r\nОГРН 1027700132195\r\nОКПО 00032537"
        << QStringList{"ИНН 7707083893", "КПП 773601001", "ОГРН 1027700132195", "ОКПО 00032537"};
    QTest::newRow("colons, any order, any case")
        << "кпп: 773601001; Инн: 7707083894.\r\nогрнип:304500116000157"
        << QStringList{"КПП 773601001", "ИНН 7707083894: check digit", "ОГРНИП 304500116000157"};
    QTest::newRow("INN and KPP under one label")
        << "ИНН/КПП 7707083893/7736АВ001, ИНН / КПП: 500100732259 / 773601001"
        << QStringList{"ИНН 7707083893", "КПП 7736АВ001: form", "ИНН 500100732259",
                       "КПП 773601001"};
    QTest::newRow("a bank's accounts against its BIC")
        << "р/с 40702810938000012345 в ПАО Сбербанк\r\nк/с 30101810400000000226\r\nБИК 044525225"
        << QStringList{"р/с 40702810938000012345", "к/с 30101810400000000226: key",
                       "БИК 044525225"};
    QTest::newRow("spellings of the accounts")
        << "Расчётный счёт: 40702810938000012345, корр. счет 30101810400000000225, БИК: "
           "044525225"
        << QStringList{"р/с 40702810938000012345", "к/с 30101810400000000225", "БИК 044525225"};
    QTest::newRow("an account written in groups")
        << "р/сч 4070 2810 9380 0001 2345 БИК 044525225"
        << QStringList{"р/с 40702810938000012345", "БИК 044525225"};
    QTest::newRow("the treasury")
        << "БИК 004525988\r\nКазначейский счёт 03100643000000017300\r\nЕКС 40102810545370000003"
        << QStringList{"БИК 004525988", "р/с 03100643000000017300", "к/с 40102810545370000003"};
    QTest::newRow("each account against the BIC nearest to it")
        << "БИК 049805746 р/с 40602810700000000025\r\nБИК 044525225 к/с 30101810400000000225"
        << QStringList{"БИК 049805746", "р/с 40602810700000000025", "БИК 044525225",
                       "к/с 30101810400000000225"};
    QTest::newRow("unlabelled where the check leaves no doubt")
        << "7707083893 773601001\r\n1027700132195; 044525225 30101810400000000225"
        << QStringList{"ИНН 7707083893 (unlabelled)", "ОГРН 1027700132195 (unlabelled)",
                       "БИК 044525225 (unlabelled)", "к/с 30101810400000000225 (unlabelled)"};
    QTest::newRow("unlabelled numbers whose check fails are not requisites")
        << "Договор 7707083894 от 2020 г., тел. 84951234567, 30101810400000000226 044525225"
        << QStringList{};
    QTest::newRow("a label inside a word, or without a value")
        << "ВИННИЦА 7707083894, ИНН\r\nБИКА 1" << QStringList{};
}

void TestRequisites::readsTheValuesOfAText()
{
    QFETCH(QString, rek);
    QFETCH(QStringList, read);
    QStringList found;
    for (const registry::Requisite& requisite : registry::readRequisites(rek)) {
        found << described(requisite);
    }
    QCOMPARE(found, read);
}

void TestRequisites::saysWhatIsWrongOfEachWrongValue()
{
    const std::vector<registry::Requisite> read = registry::readRequisites(
        u"ИНН 7707083894 КПП 77360100 БИК 044525225 р/с 40702810938000012346");
    QStringList said;
    for (const registry::Requisite& requisite : read) {
        said << registry::requisiteFaultText(requisite);
    }
    QCOMPARE(said, (QStringList{
                       "INN 7707083894: the check digit does not match",
                       "KPP 77360100: a KPP has four digits, then two digits or capital Latin "
                       "letters, then three digits",
                       "",
                       "settlement account 40702810938000012346: its key does not match BIC "
                       "044525225",
                   }));
}

QTEST_APPLESS_MAIN(TestRequisites)
#include "tst_requisites.moc"
