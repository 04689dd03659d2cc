#pragma once

#include <QString>
#include <QStringView>
#include <vector>

// The requisites an office keeps in a record's Rek, read from its free text and judged by the
// rules of the registers that issue them: the check digits of INN, OGRN, OGRNIP and OKPO, the
// form of KPP and BIC, and an account's key against its bank's BIC. Everything here is
// computed offline from the text alone.
namespace registry {

enum class RequisiteKind
{
    Inn,
    Kpp,
    Ogrn,
    Ogrnip,
    Okpo,
    Bic,
    SettlementAccount,
    CorrespondentAccount,
};

// What is wrong with a value, or nothing.
enum class RequisiteFault
{
    None,
    Form,       // not of its length, or of characters it never holds
    CheckDigit, // its own check digit does not follow from the rest
    Key,        // an account whose key does not follow from its bank's BIC
};

struct Requisite
{
    RequisiteKind kind;
    QString value;        // as written
    bool labelled = true; // after its label; otherwise its digits and check left no doubt
    RequisiteFault fault = RequisiteFault::None;
    QString bic; // for an account: the BIC its key was judged against, if any
};

// The requisites of a Rek text in the order they stand, each judged. A labelled value (ИНН,
// КПП, ИНН/КПП, ОГРН, ОГРНИП, ОКПО, БИК, р/с, к/с and their usual spellings, with or without a
// colon) is taken whatever it holds; an unlabelled number only where its digits and its check
// leave no doubt: an INN of 10 or 12 digits, an OGRN of 13 or an OGRNIP of 15 whose check digits
// hold, an account of 20 whose key holds against a BIC of the same text. An account is judged
// against the BIC written nearest to it; without one its key is not judged, and neither is a
// treasury account (beginning with 03), which carries none.
std::vector<Requisite> readRequisites(QStringView rek);

// One value judged on its own. A correspondent account's key follows from the settlement
// centre's digits of the BIC, a settlement account's from the bank's own (or the centre's, for
// an account held at the central bank itself); an empty bic leaves the key unjudged.
RequisiteFault judgeRequisite(RequisiteKind kind, QStringView value, QStringView bic = {});

// A number completed with its check digits, as its register issues it: an INN's first 9 (a firm)
// or 10 (a person) digits, an OGRN's first 12, an OGRNIP's first 14, an OKPO's first 7 or 9,
// or an account's 20 digits whose key (the ninth) is set from the BIC's. Other values come back
// as they are.
QString completeRequisite(RequisiteKind kind, QStringView body, QStringView bic = {});

// The label an office writes before the value: ИНН, КПП, ..., р/с, к/с.
QString requisiteLabel(RequisiteKind kind);

// What is wrong with a judged requisite, in a line of the tool's language: "INN 7707083894:
// the check digit does not match". Empty for a right one.
QString requisiteFaultText(const Requisite& requisite);

} // namespace registry
