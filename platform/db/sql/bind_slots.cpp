// Numbering a statement's parameters.

#include "db/sql/bind_slots.h"

namespace db::sql {

BindSlots::BindSlots(std::vector<Slot> &slotList, bool clockIsBound)
    : m_slots(slotList)
    , m_clockIsBound(clockIsBound)
{
}

int BindSlots::numberSlot(int slot)
{
    if (slot < 1 || size_t(slot) > m_slots.size())
        return 0;
    // A slot that already is a number reading is handed back as it is. With user binds A and B in
    // slots 1 and 2, numberSlot(2) appends slot 3; asking again for 2, or for 3, gives 3.
    const Slot &bound = m_slots[size_t(slot - 1)];
    if (bound.kind != Slot::UserBind || bound.number)
        return bound.number ? slot : 0;
    // one slot per name, shared by every place that reads it as a number
    const QString key = QLatin1Char('#') + bound.name;
    if (const auto it = m_index.constFind(key); it != m_index.constEnd())
        return *it;
    // The append may move the vector's storage and leave `bound` dangling, so it must not be read
    // after this line.
    m_slots.push_back(Slot {Slot::UserBind, bound.name, true});
    const int index = int(m_slots.size());
    m_index.insert(key, index);
    return index;
}

int BindSlots::slot(Slot::Kind kind, const QString &name)
{
    int *fixed = kind == Slot::Sysdate ? &m_sysdateIndex : kind == Slot::User ? &m_userIndex
                                                                              : nullptr;
    if (kind != Slot::UserBind && !m_clockIsBound)
        return 0;
    int index = 0;
    // Slots count from 1, so 0 means SYSDATE or USER has no slot yet. Later uses share the first
    // one's slot, as repeated user binds do by name.
    if (fixed && *fixed) {
        index = *fixed;
    } else if (!fixed && m_index.contains(name)) {
        index = m_index.value(name);
    } else {
        m_slots.push_back(Slot {kind, name});
        index = int(m_slots.size());
        if (fixed)
            *fixed = index;
        else
            m_index.insert(name, index);
    }
    return index;
}

} // namespace db::sql
