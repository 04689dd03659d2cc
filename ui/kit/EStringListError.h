#pragma once

#include "base/Exception.h"

namespace kit {

// A failure of a list of texts: a position the list does not hold ("List index out of
// bounds (5)") or a name the list cannot take ("Unable to insert a line").
class EStringListError : public Exception
{
public:
    using Exception::Exception;
    const char* kindName() const noexcept override { return "EStringListError"; }
};

} // namespace kit
