#include "xlsx/error.h"

namespace xlsx {

Error::~Error() = default;

} // namespace xlsx
