#pragma once

#include "registry/core/Organization.h"

#include <QString>
#include <cstdint>
#include <vector>

// Makes plausible Russian organizations for demo and test tables. The sequence depends on the
// seed alone: the generator uses its own random numbers and no standard distributions, so a
// seed gives the same table with every compiler and library. Every string field fits in 50
// characters and every memo in 100; now and then a name repeats an earlier one, as real
// registries have namesakes. Requisites carry right check digits and keys.
class OrganizationGenerator
{
public:
    explicit OrganizationGenerator(std::uint64_t seed);

    Organization next();

    // Makes the INN in the organization's requisites wrong by its last digit, a check digit,
    // as a slip of the pen would; the rest stays.
    static void spoilInn(Organization& organization);

private:
    struct City;

    std::uint64_t nextRandom();
    int below(int bound); // in [0, bound)
    bool chance(int percent);
    QString digits(int count);
    template <typename T, std::size_t N> const T& pick(const T (&items)[N])
    {
        return items[below(static_cast<int>(N))];
    }

    QString personName(bool female);
    QString companyName();
    QString address(const City& city);
    QString telephone(const char* code);
    QString requisites(const City& city, bool soleTrader);
    QString note();

    std::uint64_t m_state;
    std::vector<QString> m_names;
};
