#include "core/rolepassword.h"

namespace core {

bool isValidRolePassword(const QString &password)
{
    if (password.size() != RolePasswordLength)
        return false;
    for (const QChar c : password) {
        const char16_t u = c.unicode();
        if (!((u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')))
            return false;
    }
    return true;
}

} // namespace core
