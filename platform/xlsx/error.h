#pragma once

#include "core/errors.h"

namespace xlsx {

// A workbook that cannot be built or written: bad sheet name, cell outside the
// sheet, file that cannot be created, program that cannot be started.
class Error : public core::Exception
{
public:
    using core::Exception::Exception;
    ~Error() override;
};

} // namespace xlsx
