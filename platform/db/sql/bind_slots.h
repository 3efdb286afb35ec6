#pragma once

// The numbered parameters of a statement being translated: the parser
// numbers its binds here as it meets them, and a generator that converts a
// user bind read as a number once, when it is bound, asks here for the
// slot of that reading.

#include "db/handle_p.h"

#include <QHash>
#include <QString>

#include <vector>

namespace db::sql {

class BindSlots
{
public:
    // slotList: the translation's; clockIsBound: whether SYSDATE and USER are
    // parameters of the statement (else the target has functions for them).
    BindSlots(std::vector<Slot> &slotList, bool clockIsBound);

    // The slot of a bind (numbered from 1), or 0 for SYSDATE and USER where
    // the target has functions for them.
    int slot(Slot::Kind kind, const QString &name = QString());
    // The slot of a user bind read as a number, one per name; 0 when slot
    // is not a user bind.
    int numberSlot(int slot);

private:
    std::vector<Slot> &m_slots;
    bool m_clockIsBound;
    QHash<QString, int> m_index;
    int m_sysdateIndex = 0;
    int m_userIndex = 0;
};

} // namespace db::sql
