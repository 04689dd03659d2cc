#include "registry/telephone/Telephone.h"

#include <phonenumbers/phonenumberutil.h>

namespace registry {

namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

// A registry of Russian firms: a number without its country is Russian.
constexpr const char* kRegion = "RU";

std::optional<PhoneNumber> parsed(std::string_view text)
{
    const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
    PhoneNumber number;
    if (util.Parse(std::string(text), kRegion, &number) != PhoneNumberUtil::NO_PARSING_ERROR ||
        !util.IsPossibleNumber(number)) {
        return std::nullopt;
    }
    return number;
}

} // namespace

std::optional<std::string> nationalTelephoneNumber(std::string_view text)
{
    const std::optional<PhoneNumber> number = parsed(text);
    if (!number) {
        return std::nullopt;
    }
    std::string national;
    PhoneNumberUtil::GetInstance()->GetNationalSignificantNumber(*number, &national);
    return national;
}

std::optional<std::string> internationalTelephoneNumber(std::string_view text)
{
    const std::optional<PhoneNumber> number = parsed(text);
    if (!number) {
        return std::nullopt;
    }
    std::string international;
    PhoneNumberUtil::GetInstance()->Format(*number, PhoneNumberUtil::E164, &international);
    return international;
}

} // namespace registry
